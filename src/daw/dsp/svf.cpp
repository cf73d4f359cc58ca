#include "daw/dsp/svf.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tovu::daw {
namespace {

constexpr float kButterworthDamping = 1.4142135f;

using StageOut = SvfStageOut;

inline StageOut stage_step(float& ic1, float& ic2, float x, float a1, float a2, float a3) {
    return svf_stage(ic1, ic2, x, a1, a2, a3);
}

// Returns (low-pass, high-pass).
inline std::pair<float, float> stage(float& ic1, float& ic2, float x, float a1, float a2,
                                     float a3) {
    const StageOut o = stage_step(ic1, ic2, x, a1, a2, a3);
    return {o.lp, x - kButterworthDamping * o.bp - o.lp};
}

}  // namespace

float svf_allpass_tick(SvfAllpassState& s, float x, float g) {
    const float a1 = 1.0f / (1.0f + g * (g + kButterworthDamping));
    const float a2 = g * a1;
    const float a3 = g * a2;
    const StageOut o = stage_step(s.ic[0], s.ic[1], x, a1, a2, a3);
    return x - 2.0f * kButterworthDamping * o.bp;
}

float svf_prewarp(float freq, float sample_rate) {
    const float f = std::min(std::max(freq, 10.0f), 0.45f * sample_rate);
    return std::tan(std::numbers::pi_v<float> * f / sample_rate);
}

std::pair<float, float> svf_tick(SvfState& s, float x, float g) {
    const float a1 = 1.0f / (1.0f + g * (g + kButterworthDamping));
    const float a2 = g * a1;
    const float a3 = g * a2;
    const float lp1 = stage(s.ic[0], s.ic[1], x, a1, a2, a3).first;
    const float low = stage(s.ic[2], s.ic[3], lp1, a1, a2, a3).first;
    const float hp1 = stage(s.ic[4], s.ic[5], x, a1, a2, a3).second;
    const float high = stage(s.ic[6], s.ic[7], hp1, a1, a2, a3).second;
    return {low, high};
}

void oversampled_svf_retune(OversampledSvf& s, float cutoff, float sample_rate) {
    s.cached_cutoff = cutoff;
    s.cached_rate = sample_rate;
    // Rates too low for the 20 Hz floor use the ceiling alone.
    const float hi = 0.45f * sample_rate;
    const float fc = std::min(std::max(cutoff, 20.0f), hi);
    s.coeff = std::min(2.0f * std::sin(std::numbers::pi_v<float> * fc / (4.0f * sample_rate)), 0.6f);
}

}  // namespace tovu::daw
