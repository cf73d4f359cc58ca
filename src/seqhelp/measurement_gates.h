// Steps over audio measurements: the two gates of block loudness
// (-0.691 + 10 log10 of a block's mean square), range tests over pitch and
// level lists, zero-crossing and onset-window tests on time lists, the
// quiet-gap finder for cut points, additive wavetable frames and the mono
// mix of interleaved frames. Steps taking a list by value return a new one.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tovu::seqhelp {

// Loudness of a block power, 1e-12 the least power.
double block_loudness(double power);
float block_loudness_f32(float power);

std::vector<double> blocks_above_absolute_gate(std::vector<double> powers);  // above -70
std::vector<double> blocks_above_gate(std::vector<double> powers, double gate);
std::vector<float> blocks_above_gate_f32(std::vector<float> powers, float gate);

// 0.42 <= x < 0.78
std::vector<double> values_in_middle_band(std::vector<double> values);
inline bool is_above_20(float x) { return x > 20.0f; }
inline bool is_positive(float x) { return x > 0.0f; }
// Strictly between 60 and 1400 (Hz).
inline bool in_voice_range(float x) { return x > 60.0f && x < 1400.0f; }
bool any_above_20(std::span<const float> values);
bool any_in_voice_range(std::span<const float> values);

// samples[i - 1] <= 0 < samples[i], for 0 < i < limit.
bool rising_zero_crossing(std::size_t index, std::size_t limit, std::span<const float> samples);

// From 90 ms before the target to 20 ms after it.
inline bool in_onset_window(double time, double target) { return target - 0.09 <= time && time <= target + 0.02; }
bool time_near_target(std::span<const double> times, double target);
// The latest time in the window (a later equal time wins), or `initial`.
double latest_time_near(std::span<const double> times, double target, double initial);

// The quiet-gap test of a cut point: the 5 ms envelope (frame floor(t /
// 0.005), frame 0 for a time before 0, level 0 past the end) over the 60 ms
// before the time, NaN levels passed over, dips below 0.55 of the range's
// reference level, and the time lies 90 ms clear of either end of the range.
// The reference is the median of the range's floor(length / 0.005) levels.
float quiet_gap_reference(std::span<const float> envelope, double range_start, double range_end);
bool is_quiet_gap(double time, std::span<const float> envelope, double range_start, double range_end,
                  float reference);
// The first time that passes the quiet-gap test.
std::optional<double> first_quiet_gap_time(std::span<const double> times, std::span<const float> envelope,
                                           double range_start, double range_end);

// The first value strictly nearest the target, folding from `initial`.
float nearest_value_f32(std::span<const float> values, float target, float initial);
// The greatest value; NaN loses to any number.
float max_level_f32(std::span<const float> values, float initial);

// Sample i: sum over k = 1..n of amplitudes[k] * table[(i k) mod 2048]; 2048
// samples, all 0 when n is 0. The table holds 2048 samples and the
// amplitudes at least n + 1 entries.
std::vector<float> additive_frame(std::size_t n, std::span<const float> amplitudes, std::span<const float> table);
// One additive frame per harmonic list (its harmonics 1 .. size - 1), each
// sample divided by the scale.
std::vector<std::vector<float>> normalised_additive_frames(std::span<const std::vector<float>> harmonic_lists,
                                                           std::span<const float> table, float scale);
// Over the 2048-point sine cycle (`sine_cycle_2048`).
std::vector<std::vector<float>> normalised_additive_frames(std::span<const std::vector<float>> harmonic_lists,
                                                           float scale);

// (first + second) / 2 per frame of `channels` samples; a one-sample frame
// gives the sample itself. `channels` 0 is taken as 1. The one downmix of
// the tree: the workstation's (daw::downmix_to_mono) keeps whole frames of
// two or more channels only.
std::vector<float> frames_to_mono(std::span<const float> samples, std::size_t channels);

}  // namespace tovu::seqhelp
