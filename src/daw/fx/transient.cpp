/*
 * Applies one gain to both channels of a frame, taken from the dB gap between a fast and a slow
 * peak follower. Knob values arrive as 0..1 and are stored already scaled; time constants are
 * worked out once per block, while the followers carry on across blocks.
 */
#include "daw/fx/transient.h"

#include <algorithm>
#include <cmath>

#include "daw/dsp/safe_sample.h"
#include "daw/param.h"

namespace tovu::daw {

void TransientShaper::set_param(std::string_view name, float value) {
    if (!param_value_usable(value)) return;
    const float v = clamp01(value);
    // The middle of the knob, 0.5, means no change; below it the gain works the other way and
    // softens attacks.
    if (name == "attack") attack_ = (v - 0.5f) * 1.5f;
    else if (name == "sustain") sustain_ = (v - 0.5f) * 1.5f;
    else if (name == "speed") speed_ = v;
    else if (name == "out") out_ = (v - 0.5f) * 24.0f;
    else if (name == "mix") mix_ = v;
}

void TransientShaper::process(std::span<float> block) {
    const std::size_t frames = block.size() / 2;
    const float s = 1.0f - speed_;
    const float tf = 0.004f * s + 0.0008f;
    const float ts = 0.15f * s + 0.02f;
    const float cf = std::exp(-1.0f / (sample_rate_ * tf));
    const float cs = std::exp(-1.0f / (sample_rate_ * ts));
    const float go = std::pow(10.0f, out_ / 20.0f);
    for (std::size_t k = 0; k < frames; ++k) {
        const float xl = safe_sample(block[2 * k]);
        const float xr = safe_sample(block[2 * k + 1]);
        const float e = std::max(std::abs(xl), std::abs(xr));
        fast_ = e + (fast_ - e) * cf;
        slow_ = e + (slow_ - e) * cs;
        const float d = 20.0f * std::log10(std::max(fast_ + 1e-6f, 1e-9f)) -
                        20.0f * std::log10(std::max(slow_ + 1e-6f, 1e-9f));
        // With attack at 0.75, a gap of 24 dB asks for 18 dB, which the next line limits to 9.
        float g = d > 0.0f ? std::min(d, 24.0f) * attack_ : std::min(-d, 24.0f) * sustain_;
        g = std::clamp(g, -12.0f, 9.0f);
        const float w = std::pow(10.0f, g / 20.0f) * go;
        block[2 * k] = safe_sample(xl * w * mix_ + xl * (1.0f - mix_));
        block[2 * k + 1] = safe_sample(xr * w * mix_ + xr * (1.0f - mix_));
    }
}

}  // namespace tovu::daw
