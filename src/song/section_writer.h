// The notes one part plays in one section of a generated song: a sketch from
// the composer in the genre's style, shaped by the section's energy, chords
// and drum feel, then the melody (the hook in a variation the section picks,
// or call-and-answer phrases from the verse's motif) and the ornaments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "music/song_records.h"

namespace tovu::song {

struct PartSketch {
    music::ComposeSpec spec;
    music::PartRole role = music::kRoleLead;
    std::vector<music::TheoryNote> notes;
};

// Bit 0 of a variation word asks for a second voice of the part, its
// register's low key in bits 8..15 and high key in bits 16..23.
inline constexpr std::uint32_t kVariationVoice = 1;
inline std::uint32_t variation_voice_word(std::uint8_t low, std::uint8_t high) {
    return kVariationVoice | (static_cast<std::uint32_t>(low) << 8) | (static_cast<std::uint32_t>(high) << 16);
}

// `part` below the number of instruments; a `section` index past the end
// sketches without the section's own rules.
PartSketch sketch_section_part(const music::GeneratedSong& song, std::size_t part, std::size_t section,
                               std::uint32_t variation);
PartSketch write_section_part(const music::GeneratedSong& song, std::size_t part, std::size_t section,
                              std::uint32_t variation);

// The role a part plays: "voice" sings the lead, every other name by the
// instrument table.
music::PartRole song_part_role(const music::GeneratedSong& song, std::size_t part);

}  // namespace tovu::song
