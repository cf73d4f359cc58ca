// The list rules the vocal tools share: the frame loudness, magnitude
// spectrum and spectral peaks of an analysis block, the selections of pitch
// values, and every sort they do. Each is a pure function; the sorts are
// stable and ascending, so equal keys keep their order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "daw/vocal/tune_types.h"

namespace tovu::daw::vocal {

struct SpectralPeak {
    double hz = 0.0;
    float magnitude = 0.0f;
};

// RMS of the window of `window` samples centred on i * hop (held at 0 at the
// start, cut at the end), for each i in [first, end); summed in f32.
std::vector<float> centred_frame_rms(std::span<const float> mono, std::size_t hop, std::size_t window,
                                     std::size_t first, std::size_t end);

// sqrt(re^2 + im^2) for each bin in [first, end) (both lists must reach end).
std::vector<float> bin_magnitudes(std::span<const float> re, std::span<const float> im, std::size_t first,
                                  std::size_t end);

// Bins first..last of a 4096-point magnitude spectrum that rise above 0.2 x
// peak_max, strictly above the left neighbour and at least the right one.
// The caller keeps 1 <= first and last + 1 < magnitude.size().
std::vector<SpectralPeak> spectral_peaks(std::span<const float> magnitude, float peak_max, double sample_rate,
                                         std::size_t first, std::size_t last);

// The voiced values (above 0) of frames i-2..i+2, in frame order; needs
// 2 <= i and i + 2 < track.size().
std::vector<float> voiced_neighbours(std::span<const float> track, std::size_t i);
// Values above 0, in order (NaN, 0 and negative values go).
std::vector<float> voiced_values(std::span<const float> values);
// Values above 20 Hz, in order.
std::vector<float> audible_pitches(std::span<const float> values);

// The orders. Pitch lists sort by value, guides by start, peaks by
// frequency. (The melody order of the project description and the lyric
// note order live with their users in compose and lyrics.)
void pitch_window_order(std::vector<float>& values);
void take_pitch_order(std::vector<float>& values);
void segment_pitch_order(std::vector<double>& values);
void guide_order(std::vector<const TuneTarget*>& guides);
std::vector<TuneTarget> sorted_guide_notes(std::span<const TuneTarget> guides);
void peak_order(std::vector<SpectralPeak>& peaks);

// Element n / 2 of the values sorted in the segment-pitch order (the upper
// median); the list must not be empty.
double segment_pitch(std::vector<double> values);

}  // namespace tovu::daw::vocal
