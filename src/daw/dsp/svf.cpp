/*
 * Holds the filter code kept out of line: a one-stage all-pass tick, the frequency prewarp, and
 * the retune that oversampled_svf_tick calls when its cutoff or rate differs from the cached one.
 */
#include "daw/dsp/svf.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tovu::daw {
float svf_allpass_tick(SvfAllpassState& s, float x, float g) {
    const SvfSplitCoeffs c = svf_split_coeffs(g);
    const SvfStageOut o = svf_stage(s.ic[0], s.ic[1], x, c.a1, c.a2, c.a3);
    return x - 2.0f * kSvfButterworthDamping * o.bp;
}

float svf_prewarp(float freq, float sample_rate) {
    const float f = std::min(std::max(freq, 10.0f), 0.45f * sample_rate);
    return std::tan(std::numbers::pi_v<float> * f / sample_rate);
}

void oversampled_svf_retune(OversampledSvf& s, float cutoff, float sample_rate) {
    s.cached_cutoff = cutoff;
    s.cached_rate = sample_rate;
    // Rates too low for the 20 Hz floor use the ceiling alone.
    const float hi = 0.45f * sample_rate;
    const float fc = std::min(std::max(cutoff, 20.0f), hi);
    // The 4 matches the tick's four steps per sample: 1 kHz at a 48 kHz rate gives about 0.033.
    s.coeff = std::min(2.0f * std::sin(std::numbers::pi_v<float> * fc / (4.0f * sample_rate)), 0.6f);
}

}  // namespace tovu::daw
