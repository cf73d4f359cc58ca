// The OTT's band gains for one frame, the three bands side by side in the
// lanes of one register (low, mid, high; the fourth lane rides along). The
// levels are taken on the base-2 scale by log2_poly and the gains come back
// through exp2_poly: per band-frame that is a few multiplies instead of one
// or two log10f and a powf, within a few millionths of a dB of them.
#pragma once

#include "daw/dsp/floats4.h"
#include "daw/dsp/log_exp_poly.h"

namespace tovu::daw {

struct OttBandSettings {
    Floats4 attack{}, release{};  // the slow envelope's coefficients
    Floats4 threshold{};          // dB
    Floats4 band_gain{};          // the band's own level, as a gain
    float fast = 0.0f;            // the fast envelope's attack coefficient
    float downward = 0.0f, upward = 0.0f, depth = 0.0f;
};

// 20 log10(x) = kOttDbPerLog2 * log2(x); 10^(dB / 20) = 2^(dB * kOttLog2PerDb).
inline constexpr float kOttDbPerLog2 = 6.0205999f;
inline constexpr float kOttLog2PerDb = 0.16609640f;

// |x| in each lane, the sign bit cleared.
inline Floats4 ott_magnitude(Floats4 x) { return reinterpret_cast<Floats4>(reinterpret_cast<Bits4>(x) & 0x7FFFFFFFu); }

// One frame: each band's envelopes follow its peak (the louder channel's
// magnitude); over its threshold the slow envelope's level pushes the band
// down, under it the louder envelope's level lifts it (at most 36 dB, faded
// out towards -78 dB). `gain_change` takes the dB change, depth applied;
// the result is each band's gain.
inline Floats4 ott_band_gains(const OttBandSettings& s, Floats4 peak, Floats4& env_a, Floats4& env_b,
                              Floats4& gain_change) {
    env_a = peak + (env_a - peak) * (peak > env_a ? s.attack : s.release);
    env_b = peak + (env_b - peak) * (env_b < peak ? Floats4{} + s.fast : s.release);
    const Floats4 floor = Floats4{} + 1e-9f;
    const Floats4 slow = env_a < floor ? floor : env_a;
    const Floats4 louder0 = env_a < env_b ? env_b : env_a;
    const Floats4 louder = louder0 < floor ? floor : louder0;
    const Floats4 level = kOttDbPerLog2 * log2_poly(slow);
    const Floats4 level2 = kOttDbPerLog2 * log2_poly(louder);
    const Floats4 down = (level - s.threshold) * -(65.0f / 66.0f) * s.downward;
    const Floats4 under0 = s.threshold - level2;
    const Floats4 under = under0 < 0.0f ? Floats4{} : under0;
    const Floats4 lift0 = under * 0.75f * s.upward;
    const Floats4 lift = lift0 > 36.0f ? Floats4{} + 36.0f : lift0;
    const Floats4 fade0 = (level2 + 78.0f) / 18.0f;
    const Floats4 fade1 = fade0 < 0.0f ? Floats4{} : fade0;
    const Floats4 fade = fade1 > 1.0f ? Floats4{} + 1.0f : fade1;
    const Floats4 gc = (level > s.threshold ? down : lift * fade) * s.depth;
    gain_change = gc;
    // The envelopes are finite and at least 1e-9 (-180 dB), so the change
    // lies far inside exp2_poly's range; the bounds only keep a runaway
    // setting there.
    const Floats4 power0 = gc * kOttLog2PerDb;
    const Floats4 power1 = power0 < -126.0f ? Floats4{} - 126.0f : power0;
    const Floats4 power = power1 > 126.0f ? Floats4{} + 126.0f : power1;
    return exp2_poly(power) * s.band_gain;
}

}  // namespace tovu::daw
