// Chord reading: the chords of a passage, one reading per span of equal
// length, equal neighbours merged.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "music/theory_types.h"

namespace tovu::music {

std::vector<ChordSpan> read_chord_spans(const std::vector<TheoryNote>& notes, double total, double span,
                                        std::int8_t tag);

// The quality whose suffix is exactly the text ("" is the major triad).
std::optional<ChordQuality> chord_quality_code(std::string_view suffix);

}  // namespace tovu::music
