// Two audio-side steps: the order of the spectral peaks that key detection
// gathers, and the band meters of a wavetable morph table.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "seqhelp/level_maps.h"

namespace tovu::seqhelp {

// Ascending frequency (`hz`); peaks of equal frequency keep their order.
template <class Peak>
void peaks_by_frequency(std::vector<Peak>& peaks) {
    std::stable_sort(peaks.begin(), peaks.end(), [](const Peak& a, const Peak& b) { return a.hz < b.hz; });
}

// A band value as a meter: the one meter fraction (v / 1.6 held to 0..1).
inline float band_meter(float v) { return meter_fraction(v); }

// One meter per band from..to - 1 (nothing when to <= from), from the band
// value that band_at(position, band) reads off the morph table.
template <class BandAt>
void morph_band_meters(BandAt band_at, float position, std::size_t from, std::size_t to, std::vector<float>& out) {
    for (std::size_t b = from; b < to; ++b) out.push_back(band_meter(band_at(position, b)));
}

}  // namespace tovu::seqhelp
