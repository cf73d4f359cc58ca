// The settings record of one composed part: reading it from key/value
// pairs and spec texts, writing it back, summarising it, and the seeded
// generator every writer of one part shares.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "music/song_records.h"

namespace tovu::compose {

using music::ComposeRng;
using music::ComposeSpec;
using music::PartRole;
using SpecPairs = std::vector<std::pair<std::string, std::string>>;

// The generator of one composition; the state is always odd.
ComposeRng compose_rng_of_seed(std::uint64_t seed);

// "melody", "chords", "bass", "arp", "pad", "drums".
std::string_view part_role_name(PartRole role);
std::optional<PartRole> part_role_of_word(std::string_view word);
// "1/16" is 0.25 beats, "0.5" half a beat; clamped to 0.0625..4, 0 when the
// text does not read.
double parse_rate_text(std::string_view text);
std::vector<std::pair<std::uint8_t, music::ChordQuality>> prog_chords_of_text(std::string_view text,
                                                                             music::MusicKey key);

// Where every request starts: 8 bars of a melody in C minor, keys 60-84,
// density 0.5, seed 1 and the record's other defaults.
ComposeSpec default_compose_spec();
SpecPairs split_spec_text(std::string_view text);
// Later lists override earlier ones; for each field the last pair wins.
ComposeSpec parse_compose_spec(const std::vector<const SpecPairs*>& lists, std::uint8_t mode, std::uint8_t tonic,
                               PartRole kind);
ComposeSpec parse_spec_text(std::string_view text, std::uint8_t mode, std::uint8_t tonic, PartRole kind);
std::string format_spec_text(const ComposeSpec& spec);
std::string spec_summary(const ComposeSpec& spec);
// The pairs of a song-wide spec text that concern one role: shared keys,
// then the role's prefixed keys with the prefix removed.
SpecPairs role_spec_pairs(std::string_view text, PartRole role);
ComposeSpec build_part_spec(std::string_view text, PartRole role, std::uint32_t bars, std::uint8_t mode,
                            std::uint8_t tonic, std::uint64_t seed);

}  // namespace tovu::compose
