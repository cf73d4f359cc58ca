// The sound a planned part or a role gets, for builders that make tracks
// from words rather than from imported parts: the medley's parts, its riser
// and the vocoder's pad carrier. A thin layer over the song parts' sound
// pick, so that one word gives one sound wherever it is asked for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "music/genre_tables.h"
#include "song/part_sounds.h"

namespace tovu::song {

// The palette word a free instrument text stands for ("big wobble bass
// line" plays the wobble bass); the trimmed, lower-cased text when no word
// fits.
std::string instrument_text_word(std::string_view text);

// The kind and preset file of a part that plays `instrument` in a genre.
// `variant` moves through the genre's candidates for the word and `seed`
// varies them per build; the same four inputs always give the same sound.
// The kind is one the instrument factory builds and the path, when there
// is one, a preset file that exists under the context's root.
SoundChoice choose_part_instrument(const music::GenrePreset& genre, std::string_view instrument, std::uint64_t variant,
                                   std::uint64_t seed, const SoundPickContext& ctx = {});

// The instrument for a role word ("riser", "pad", "bass", ...): the kind
// and, when there is one, a preset file to build the track from. With
// `in_tune` set, candidates that measure out of tune are passed over
// (slower: each is played and tracked).
struct RoleInstrument {
    std::string kind;
    std::optional<std::string> patch;
    bool operator==(const RoleInstrument&) const = default;
};
RoleInstrument pick_role_instrument(const music::GenrePreset& genre, std::string_view role, std::uint64_t variation,
                                    bool in_tune, const SoundPickContext& ctx = {}, float sample_rate = 48000.0f);

}  // namespace tovu::song
