// Offline changes of duration and pitch of an interleaved stereo buffer:
// a waveform-similarity overlap-add stretch that keeps the pitch, a linear
// resampler that moves both, and their combinations. Each borrows its input
// and returns a new buffer; none fails.
//
// Arguments are held to sane ranges so that no caller can ask for an
// unbounded buffer: stretch factors to at most 16, resampling ratios to at
// least 1/16, semitones to +-48. A factor, ratio or semitone count that is
// not a number, and a factor or ratio of 0 or below, gives an empty result
// (an input too short to stretch is still copied by the stretch). A result
// never exceeds kMaxStretchFrames frames.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace tovu::daw {

inline constexpr std::size_t kMaxStretchFrames = std::size_t{1} << 26;

std::vector<float> time_stretch(std::span<const float> samples, double factor);
std::vector<float> resample_by_ratio(std::span<const float> samples, double ratio);
std::vector<float> pitch_shift_semitones(std::span<const float> samples, double semitones);
std::vector<float> stretch_and_shift(std::span<const float> samples, double factor, double semitones);

}  // namespace tovu::daw
