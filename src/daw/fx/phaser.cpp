/*
 * Sweeps a chain of all-pass filters over interleaved stereo audio in place and adds the result to
 * the input, so their phase differences cut moving notches. Parameter changes only store scaled
 * values. For each frame, process advances one LFO, asks swept_frequency for each side's corner,
 * and runs the stages on the input plus that side's previous output, so filter state and feedback
 * carry over between blocks.
 */
#include "daw/fx/phaser.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "daw/dsp/safe_sample.h"
#include "daw/param.h"

namespace tovu::daw {

void Phaser::set_param(std::string_view name, float value) {
    if (!param_value_usable(value)) return;
    const float x = clamp01(value);
    if (name == "mix") mix_ = x;
    else if (name == "rate") lfo_rate_ = 0.02f * std::exp2(9.0f * x);
    else if (name == "depth") depth_ = x;
    else if (name == "stages") stages_ = 4 + 2 * static_cast<unsigned>(std::round(4.0f * x));
    else if (name == "center") center_ = 100.0f * std::exp2(6.5f * x);
    else if (name == "stereo") stereo_ = x;
    else if (name == "feedback") feedback_ = (2.0f * x - 1.0f) * 0.9f;
}

float Phaser::swept_frequency(float phase) const {
    // Phase 0 is the bottom of the sweep: depth 0.7 at centre 800 runs from about 187 to 3430 Hz.
    const float f = center_ * std::exp2(-3.0f * depth_ * std::cos(2.0f * std::numbers::pi_v<float> * phase));
    // Staying under half the sample rate keeps the tangent in process away from its pole.
    return std::clamp(f, 30.0f, 0.45f * sample_rate_);
}

void Phaser::process(std::span<float> block) {
    const float rate = sample_rate_;
    const float step = lfo_rate_ / rate;
    const float offset = 0.25f * stereo_;
    const float dry = 1.0f - 0.5f * mix_;
    const unsigned stages = std::min(stages_, 12u);
    const std::size_t frames = block.size() / 2;
    for (std::size_t f = 0; f < frames; ++f) {
        phase_ += step;
        phase_ -= std::floor(phase_);
        for (int ch = 0; ch < 2; ++ch) {
            const float fr = swept_frequency(ch == 0 ? phase_ : phase_ + offset);
            const float t = std::tan(std::numbers::pi_v<float> * fr / rate);
            const float a = (t - 1.0f) / (t + 1.0f);
            const float x = safe_sample(block[2 * f + ch]);
            float v = feedback_ * last_[ch] + x;
            float* s = state_[ch];
            for (unsigned k = 0; k < stages; ++k) {
                const float y = a * v + s[k];
                s[k] = v - a * y;
                v = y;
            }
            // Bounds what re-enters the loop next frame.
            last_[ch] = std::clamp(safe_sample(v), -2.0f, 2.0f);
            block[2 * f + ch] = safe_sample(v * mix_ * 0.5f + x * dry);
        }
    }
}

}  // namespace tovu::daw
