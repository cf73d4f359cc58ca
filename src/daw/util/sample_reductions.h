// Reductions of sample buffers for drawing and analysis: peak overviews,
// 64-point curves, mono mix-downs, and a plain 16-bit stereo WAV file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tovu::daw {

// n peaks of interleaved stereo samples; every bucket covers at least one
// frame, NaN samples are passed over.
std::vector<float> peak_overview(std::span<const float> stereo, std::size_t n);
// Means of 64 equal slices rounded to 3 decimals; a curve of 64 values or
// fewer is only rounded.
std::vector<double> curve_to_64_points(std::span<const double> curve);
// (first + second channel) / 2 per whole frame of c channels (c >= 2).
std::vector<float> downmix_to_mono(std::span<const float> samples, std::size_t channels);
// Samples clamped to -1..1, times 32767, truncated; NaN written as 0.
std::optional<std::string> write_stereo_wav16(const std::string& path, std::span<const float> stereo,
                                              std::uint32_t sample_rate);
bool any_positive_in_range(std::span<const float> values, std::size_t from, std::size_t to);

}  // namespace tovu::daw
