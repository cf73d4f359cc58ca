// Constant tables shared by oscillators and resamplers, built once per
// process on first use and read-only afterwards.
#pragma once

#include <span>

namespace tovu::daw {

inline constexpr int kSineTableSize = 2048;

// sin(2*pi*i/2048), i = 0..2047.
std::span<const float> sine_table();

// 31 taps of a Blackman-windowed half-band low-pass for 2:1 decimation,
// normalised to sum to 1.
std::span<const float> halfband_taps();

}  // namespace tovu::daw
