/*
 * Mixes each channel with a swept, fed-back copy of itself. set_param turns 0..1 values into
 * units, and process derives its constants from them once per block. Each frame then advances one
 * shared phase, reads each side's line and afterwards writes input plus feedback into it.
 */
#include "daw/fx/flanger.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "daw/dsp/safe_sample.h"
#include "daw/param.h"

namespace tovu::daw {

Flanger::Flanger(float sample_rate)
    : line_{delay_line_holding(0.03f * sample_rate), delay_line_holding(0.03f * sample_rate)},
      sample_rate_(sample_rate) {}

void Flanger::set_param(std::string_view name, float value) {
    if (!param_value_usable(value)) return;
    const float x = clamp01(value);
    // The rate runs exponentially from 0.02 to 0.02 * 512 = 10.24 Hz. Feedback is signed, 0.5
    // meaning none, and stays within +-0.95 so that the loop decays.
    if (name == "mix") mix_ = x;
    else if (name == "rate") lfo_rate_ = 0.02f * std::exp2(9.0f * x);
    else if (name == "delay") delay_ms_ = 0.3f + 9.7f * x;
    else if (name == "depth") depth_ = x;
    else if (name == "stereo") stereo_ = x;
    else if (name == "feedback") feedback_ = (2.0f * x - 1.0f) * 0.95f;
}

void Flanger::process(std::span<float> block) {
    const float rate = sample_rate_;
    // The delay moves between sweep_base and sweep_base + 2 * sweep: 3 ms at depth 0.6 gives 1.39
    // to 4.81 ms. The longest possible, 19.6 ms, fits the 30 ms line.
    const float sweep_base = (1.0f - 0.95f * depth_) * delay_ms_ + 0.1f;
    const float sweep = 0.95f * depth_ * delay_ms_;
    const float step = lfo_rate_ / rate;
    const float offset = 0.25f * stereo_;
    const float dry = 1.0f - 0.5f * mix_;
    const float wet = 0.5f * mix_ * (1.0f - 0.5f * std::fabs(feedback_));
    constexpr float two_pi = 2.0f * std::numbers::pi_v<float>;
    const std::size_t frames = block.size() / 2;
    for (std::size_t f = 0; f < frames; ++f) {
        phase_ += step;
        phase_ -= std::floor(phase_);
        for (int ch = 0; ch < 2; ++ch) {
            const float ph = ch == 0 ? phase_ : phase_ + offset;
            const float delay = std::max((sweep_base + (1.0f - std::cos(two_pi * ph)) * sweep) * 0.001f * rate, 1.0f);
            const float x = safe_sample(block[2 * f + ch]);
            const float tap = delay_line_read(line_[ch], delay);
            const float w = feedback_ * tap + x;
            // A value that is not finite would keep circulating through the feedback, so silence
            // is stored instead.
            line_[ch].write(std::isfinite(w) ? w : 0.0f);
            block[2 * f + ch] = safe_sample(tap * wet + x * dry);
        }
    }
}

std::unique_ptr<Effect> flanger_new(float sample_rate) { return std::make_unique<Flanger>(sample_rate); }

}  // namespace tovu::daw
