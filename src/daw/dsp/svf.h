// State-variable filters: the four-stage Linkwitz-Riley band split shared by
// the multiband effects, and the four-times oversampled filter of the drum kit.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace tovu::daw {

// tan(pi * f / fs) with f held to 10 Hz .. 0.45 * fs.
float svf_prewarp(float freq, float sample_rate);

struct SvfStageOut {
    float lp, bp;
};

// One trapezoidal state-variable stage with coefficients a1 = 1 / (1 + g (g
// + k)), a2 = g a1, a3 = g a2; the high-pass is x - k bp - lp. Integrator
// states that stop being finite restart from zero (the outputs stand).
inline SvfStageOut svf_stage(float& ic1, float& ic2, float x, float a1, float a2, float a3) {
    const float d = x - ic2;
    const float bp = a1 * ic1 + a2 * d;
    const float lp = ic2 + a2 * ic1 + a3 * d;
    ic1 = 2.0f * bp - ic1;
    ic2 = 2.0f * lp - ic2;
    if (!std::isfinite(ic1) || !std::isfinite(ic2)) ic1 = ic2 = 0.0f;
    return {lp, bp};
}

// Integrator states of four trapezoidal stages: low-pass 1, low-pass 2,
// high-pass 1, high-pass 2.
struct SvfState {
    float ic[8] = {};
};

// The Butterworth damping of each stage of the split.
inline constexpr float kSvfButterworthDamping = 1.4142135f;

// The stage coefficients of a split at prewarped `g`: a caller whose
// frequency holds over a block takes them once for the block.
struct SvfSplitCoeffs {
    float a1, a2, a3;
};
inline SvfSplitCoeffs svf_split_coeffs(float g) {
    const float a1 = 1.0f / (1.0f + g * (g + kSvfButterworthDamping));
    const float a2 = g * a1;
    return {a1, a2, g * a2};
}

// One sample through a 4th-order Linkwitz-Riley split with the coefficients
// of `svf_split_coeffs(g)`: returns (low, high); low + high is an all-pass copy of
// the input. A stage whose state stops being finite restarts from zero.
inline std::pair<float, float> svf_tick(SvfState& s, float x, const SvfSplitCoeffs& c) {
    const float lp1 = svf_stage(s.ic[0], s.ic[1], x, c.a1, c.a2, c.a3).lp;
    const float low = svf_stage(s.ic[2], s.ic[3], lp1, c.a1, c.a2, c.a3).lp;
    const SvfStageOut h1 = svf_stage(s.ic[4], s.ic[5], x, c.a1, c.a2, c.a3);
    const float hp1 = x - kSvfButterworthDamping * h1.bp - h1.lp;
    const SvfStageOut h2 = svf_stage(s.ic[6], s.ic[7], hp1, c.a1, c.a2, c.a3);
    return {low, hp1 - kSvfButterworthDamping * h2.bp - h2.lp};
}

// The high output of the same split alone: the high-pass stages step as in
// svf_tick and the low-pass stages' states are left as they are, for a
// caller that never reads the low output of this state.
inline float svf_tick_high(SvfState& s, float x, const SvfSplitCoeffs& c) {
    const SvfStageOut h1 = svf_stage(s.ic[4], s.ic[5], x, c.a1, c.a2, c.a3);
    const float hp1 = x - kSvfButterworthDamping * h1.bp - h1.lp;
    const SvfStageOut h2 = svf_stage(s.ic[6], s.ic[7], hp1, c.a1, c.a2, c.a3);
    return hp1 - kSvfButterworthDamping * h2.bp - h2.lp;
}

// The same at prewarped `g`, its coefficients taken for this sample.
inline std::pair<float, float> svf_tick(SvfState& s, float x, float g) { return svf_tick(s, x, svf_split_coeffs(g)); }

// The integrator states of one second-order all-pass stage.
struct SvfAllpassState {
    float ic[2] = {};
};

// One sample through a single Butterworth-damped stage used as an all-pass
// (x - 2k * band-pass): the phase of a split at `g` without its band division,
// so a band that skips a later split stays aligned with the bands that took it.
float svf_allpass_tick(SvfAllpassState& state, float x, float g);

enum SvfMode : std::uint8_t { kSvfLowPass = 0, kSvfHighPass = 1, kSvfBandPass = 2 };

struct OversampledSvf {
    float low = 0.0f;
    float band = 0.0f;
    float cached_cutoff = std::numeric_limits<float>::quiet_NaN();
    float cached_rate = std::numeric_limits<float>::quiet_NaN();
    float coeff = 0.0f;
    std::uint8_t mode = kSvfLowPass;  // any value but 0 and 2 gives high-pass
};

// Takes the coefficient of a new cutoff or rate.
void oversampled_svf_retune(OversampledSvf& state, float cutoff, float sample_rate);

// One sample, stepped four times: cutoff held to 20 Hz .. 0.45 * rate (the
// coefficient tops out at 0.6), resonance 0 gives q = 2 and 1 gives q = 0.1.
// Always inline: the drum kit calls it for every sample of its noise voices,
// from a function too large for the compiler to inline it by itself.
[[gnu::always_inline]] inline float oversampled_svf_tick(OversampledSvf& s, float x, float cutoff,
                                                         float resonance, float sample_rate) {
    // NaN compares unequal, so a NaN cache or argument always recomputes.
    if (!(cutoff == s.cached_cutoff) || !(sample_rate == s.cached_rate)) [[unlikely]]
        oversampled_svf_retune(s, cutoff, sample_rate);
    const float q = 2.0f * (1.0f - std::min(resonance, 0.95f));
    float low = s.low, band = s.band, hp = 0.0f;
    for (int i = 0; i < 4; ++i) {
        hp = x - low - q * band;
        band += s.coeff * hp;
        low += s.coeff * band;
    }
    s.low = low;
    s.band = band;
    if (s.mode == kSvfLowPass) return low;
    if (s.mode == kSvfBandPass) return band;
    return hp;
}

}  // namespace tovu::daw
