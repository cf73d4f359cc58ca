#include "daw/fx/imager.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "daw/dsp/safe_sample.h"
#include "daw/param.h"

namespace tovu::daw {

void Imager::set_param(std::string_view name, float value) {
    if (!param_value_usable(value)) return;
    const float v = clamp01(value);
    if (name == "width") width_ = 2.0f * v;
    else if (name == "mono below") mono_below_ = v < 0.02f ? 0.0f : 20.0f * std::exp2(5.0f * v);
    else if (name == "out") trim_ = (v - 0.5f) * 24.0f;
}

void Imager::process(std::span<float> block) {
    const std::size_t frames = block.size() / 2;
    const float f = std::min(std::max(mono_below_, 20.0f), 0.45f * sample_rate_);
    const SvfSplitCoeffs c = svf_split_coeffs(std::tan(std::numbers::pi_v<float> * f / sample_rate_));
    const float gain = std::pow(10.0f, trim_ / 20.0f);
    const bool split = mono_below_ > 21.0f;
    for (std::size_t k = 0; k < frames; ++k) {
        const float l = safe_sample(block[2 * k]);
        const float r = safe_sample(block[2 * k + 1]);
        float m = (l + r) * 0.5f;
        float s = (l - r) * 0.5f;
        if (split) {
            // The side keeps only its high part: its low stages never sound.
            s = svf_tick_high(side_split_, s, c);
            const auto [ml, mh] = svf_tick(mid_split_, m, c);
            m = ml + mh;
        }
        block[2 * k] = safe_sample((m + s * width_) * gain);
        block[2 * k + 1] = safe_sample((m - s * width_) * gain);
    }
}

}  // namespace tovu::daw
