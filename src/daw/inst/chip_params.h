// Positions of the chip synth's parameters in its value array (the order of
// chip_param_names) and the small rounding rules its settings share.
#pragma once

#include <cmath>
#include <cstdint>
#include <string_view>

namespace tovu::daw::chip {

enum Param : int {
    kChip, kWave, kDuty, kPwm, kPwmRate, kAmpA, kAmpD, kAmpS, kAmpR, kArp, kArpShape, kArpSpeed,
    kArpOct, kSync, kSweep, kSweepTime, kVib, kVibRate, kVibDelay, kGlide, kCutoff, kRes, kFilter,
    kRing, kNoise, kBits, kRate, kEcho, kEchoTime, kEchoFb, kPoly, kLevel, kMRate, kSample, kSloop,
    kSroot, kWidth, kTempo, kDetune,
    kSeqStart = 39,  // v, a, d, p: len, loop, then 16 steps each
};
inline constexpr int kSeqSize = 18;

// round(v) half away from zero as an index: negatives and NaN give 0, at
// most `top`.
inline unsigned round_index(float v, unsigned top) {
    const float r = std::round(v);
    if (!(r > 0.0f)) return 0;
    return r >= static_cast<float>(top) ? top : static_cast<unsigned>(r);
}

// The index of a parameter name, or -1.
int param_index(std::string_view name);

// The description of the preset spelled exactly `name`, or an empty text.
std::string_view preset_description_exact(std::string_view name);

inline std::uint32_t xorshift32(std::uint32_t x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

inline float unit(std::uint32_t x) { return static_cast<float>(static_cast<double>(x) * (1.0 / 4294967296.0)); }

}  // namespace tovu::daw::chip
