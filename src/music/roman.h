// Roman numerals: writing a chord as a numeral of a key, and reading
// numeral symbols and progression texts back into chords.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "music/theory_types.h"

namespace tovu::music {

// "vi", "bVII7", "#vii°" (only root and quality are read).
std::string roman_numeral_label(const ChordSpan& chord, bool minor, std::uint8_t tonic);

struct RomanChord {
    std::uint8_t root = 0;
    ChordQuality quality = 0;
    bool operator==(const RomanChord&) const = default;
};
std::optional<RomanChord> parse_roman_symbol(std::string_view token, std::uint8_t mode, std::uint8_t tonic);
std::vector<RomanChord> parse_roman_chords(std::string_view text, std::uint8_t mode, std::uint8_t tonic);

}  // namespace tovu::music
