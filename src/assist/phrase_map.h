// The phrase map of a track over a span: phrases of one common length, a
// label shared by phrases of the same rhythm, an energy arc, and where runs
// of equal labels end.
#pragma once

#include <cstdint>
#include <vector>

#include "assist/artic_types.h"

namespace tovu::assist {

// Sixteenth steps (from `window_start`) of the notes starting in
// [from, to), sorted and duplicate-free.
std::vector<std::uint32_t> onset_set(const std::vector<NoteSpan>& notes, double window_start, double from,
                                     double to);

// Jaccard index of two sorted onset sets; two empty sets are alike.
double rhythm_similarity(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b);

// `bars` of 1 or more fixes the phrase length; below 1 (or NaN) detects it.
std::vector<PhraseSpan> articulation_points(double start, double end, const std::vector<NoteSpan>& notes,
                                            double bars);

}  // namespace tovu::assist
