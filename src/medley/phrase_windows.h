// The phrase grid of a span: windows of whole bars, their length fixed by
// the caller or chosen from how well note onsets fit the bar lines and how
// often the rhythm repeats.
#pragma once

#include <utility>
#include <vector>

namespace tovu::medley {

// onsets: (start, length) pairs sorted by start. bars >= 1 fixes the step
// (round(bars) x 4 beats, 4..256); anything else chooses 4..64 bars.
std::vector<std::pair<double, double>> segment_phrase_windows(double a, double b,
                                                              const std::vector<std::pair<double, double>>& onsets,
                                                              double bars);

}  // namespace tovu::medley
