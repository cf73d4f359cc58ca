// Next-chord suggestions in a key and the diatonic test of a chord.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "music/theory_types.h"

namespace tovu::music {

struct ChordSuggestion {
    std::string label;
    ChordQuality quality = 0;
    std::uint8_t root = 0;
    double weight = 0;
};

// Up to 8 suggestions, best first; `history` oldest first.
std::vector<ChordSuggestion> suggest_next_chords(std::uint8_t mode, std::uint8_t tonic, const ChordSpan* previous,
                                                 const std::vector<ChordSpan>& history);
bool chord_is_diatonic(const ChordSpan& chord, std::uint8_t mode, std::uint8_t tonic);

}  // namespace tovu::music
