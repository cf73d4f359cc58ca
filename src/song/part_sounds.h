// The sound of a song part: which instrument kind and preset file a track
// named "bass", "strings" or "hand drums" starts with, chosen from the part's
// name and the song's genre, and the in-tune pick that measures candidates
// and moves on from one that plays out of tune. Only chooses; building the
// track is the caller's work.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "daw/inst/instrument.h"
#include "daw/vocal/tuning_check.h"
#include "music/genre_tables.h"

namespace tovu::song {

struct SoundChoice {
    std::string kind;
    std::optional<std::string> path;
    bool operator==(const SoundChoice&) const = default;
};

// A sound catalogue's answer for a part: a kind ("auto" when any sound will
// do) and a preset name.
struct CatalogueSound {
    std::string kind;
    std::string preset;
};
using CatalogueAsk =
    std::function<CatalogueSound(std::string_view genre, std::string_view part, std::uint64_t index, double tempo)>;
using TuningAsk = std::function<daw::vocal::TuningCheck(daw::Instrument&, float sample_rate)>;

// Where the picks look. `root` is the folder holding "instruments" (the
// working folder when empty). Without a catalogue, drums take the genre's
// kit, the riser the cinematic riser, parts with a General MIDI program of
// their own that program and every other part the General MIDI synth sound
// of its role.
// Without a tuning measure, the pitch tracker's check runs.
// `first_pick`, when set, hears each part's first candidate (the part's
// index and the sound) before its tune check starts, from the pick's own
// thread: work that follows from the sound can start beside the checks.
struct SoundPickContext {
    std::string root;
    CatalogueAsk catalogue;
    TuningAsk tuning;
    std::function<void(std::size_t part, const SoundChoice& first)> first_pick{};
};

// The catalogue's genre for a song genre ("afrobeat" looks like "disco").
std::string_view catalogue_genre(std::string_view genre);
// The General MIDI program (from 0) a part name falls back to.
std::uint8_t part_gm_program(std::string_view part);
// The file of "instruments/GM" whose name starts with the program (from 1)
// in three digits and a blank, or nothing.
std::optional<std::string> gm_preset_for_program(unsigned program, std::string_view root = {});

SoundChoice pick_kit_candidate(const music::GenrePreset& preset, std::string_view part, std::uint64_t index,
                               std::uint64_t seed, const SoundPickContext& ctx = {});

struct InTuneSound {
    SoundChoice sound;
    std::string note;  // empty when nothing was passed over
};
InTuneSound pick_in_tune_sound(const music::GenrePreset& preset, std::string_view part, std::uint64_t index,
                               std::uint64_t variant, std::uint64_t seed, float sample_rate,
                               const SoundPickContext& ctx = {});

// pick_in_tune_sound for every part of a song, part p at index p: each
// pick measures its own candidates and nothing else, so the parts are
// measured side by side (the context's asks must bear calls from several
// threads at once) and the answers come in part order, the same as one
// part after another.
std::vector<InTuneSound> pick_in_tune_sounds(const music::GenrePreset& preset, const std::vector<std::string>& parts,
                                             std::uint64_t variant, std::uint64_t seed, float sample_rate,
                                             const SoundPickContext& ctx = {});

// "hand drums" -> "Hand Drums".
std::string part_label(std::string_view part);
// The preset file's stem with '_' as blanks, else the kind.
std::string candidate_label(const SoundChoice& choice);

}  // namespace tovu::song
