// Where the assistant's target comes from: the user's loudness choice (ten
// presets or a typed value) or the usual loudness of the song's genre, the
// genre stored in the project or guessed from tempo and note density, and
// the exchange with a language model that corrects roles and sets a style.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "daw/analysis/mix_measure.h"
#include "daw/project/model.h"
#include "mix/mix_moves.h"
#include "mix/mix_roles.h"

namespace tovu::mix {

struct SongGenre {
    std::string name = "unknown";  // canonical genre name
    float space = 0.5f;            // 0..1
    bool is_dub = false;
    bool from_metadata = false;
};
SongGenre guess_song_genre(const daw::Project& project);

// The usual master loudness of a genre word, LUFS; -14 when unknown.
float genre_loudness_target(std::string_view genre);

struct LoudnessPreset {
    std::string_view name;
    std::string_view description;
    float target;  // NaN for the automatic row
    float ceiling;
};
std::span<const LoudnessPreset> mix_loudness_presets();

// Absent means "Auto (genre)".
struct MixLoudnessSetting {
    float target = -14.0f;
    float ceiling = -1.0f;
    std::string label;
};
// The preset of that row when it has a target; nothing (automatic) for
// the automatic row and for rows past the table.
std::optional<MixLoudnessSetting> loudness_preset_setting(std::size_t index);
// A typed target below -1 LUFS, held to -30..-4; nothing otherwise.
std::optional<MixLoudnessSetting> typed_loudness_setting(std::optional<double> lufs);

struct ResolvedLoudness {
    float target = -14.0f;
    float ceiling = -1.0f;
    std::string label;
};
ResolvedLoudness resolve_mix_loudness(const std::optional<MixLoudnessSetting>& setting, const daw::Project& project);
// "a <genre> master", with ", genre guessed from the music" when guessed.
std::string genre_loudness_label(const SongGenre& genre);

std::string_view mix_system_text();

// One measured track as the prompt describes it.
struct PromptTrack {
    std::size_t track = 0;
    std::string name;
    std::string instrument;  // "audio" for a track without one
    daw::MixMeasure measure;
    MixRole role = kRoleOther;
};
std::string mix_prompt_text(std::span<const PromptTrack> tracks);

// What a reply sets: roles by track index and, when it has a style object,
// the style (loudness NaN).
struct MixReply {
    std::map<std::size_t, MixRole> roles;
    std::optional<MixStyle> style;
    std::size_t taken = 0;  // roles that counted
    bool read = false;      // the braced span was one JSON document
};
// Linear in the reply's length; JSON nesting is bounded.
MixReply read_mix_reply(std::string_view reply);

}  // namespace tovu::mix
