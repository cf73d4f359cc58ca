// Sample-level steps over index ranges: log-spaced frequencies, a quadratic
// curve, a 64-point resampling, block RMS, the every-fourth-frame down-mix,
// 8-bit to 16-bit samples and frames summed from harmonic tables (the
// whole-frame down-mix is imp/collection_rules_more.h's). Inputs stay
// unchanged.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace tovu::seqhelp {

// 40 * (x / 40)^(i / 12) for i in [a, b] (inclusive).
std::vector<double> log_spaced_frequencies(double top, std::int64_t a, std::int64_t b);
// (t, k t^2) with t = i / 6 for i in [a, b] (inclusive).
std::vector<std::pair<float, float>> quadratic_curve_points(float k, std::int64_t a, std::int64_t b);
// The value at position i (n - 1) / 63 (integer division) for i in [a, b).
std::vector<float> resample_to_64_points(std::span<const float> values, std::size_t n, std::size_t a, std::size_t b);
// The RMS of samples [j n, min((j + 1) n, size)) for blocks j in [a, b);
// an empty block gives 0.
std::vector<float> block_rms(std::span<const float> samples, std::size_t n, std::size_t a, std::size_t b);
// The mono value of the first frame of every group of four stereo frames.
std::vector<float> downmix_every_fourth_frame(std::span<const float> stereo, std::size_t a, std::size_t b);
std::vector<std::int16_t> pcm8_to_pcm16(std::span<const std::uint8_t> samples, bool is_signed);

struct HarmonicTable {
    std::array<float, 33> amplitudes{};  // entry k: harmonic k; entry 0 unused
    std::vector<float> sine;             // 2048 samples
};
// One 2048-sample frame per count N: sum over k <= N of amplitude k *
// sine[(k i) mod 2048], divided by the scale.
std::vector<std::vector<float>> harmonic_frames_scaled(std::span<const std::uint32_t> counts,
                                                       const HarmonicTable& table, float scale);

}  // namespace tovu::seqhelp
