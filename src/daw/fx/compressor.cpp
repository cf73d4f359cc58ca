#include "daw/fx/compressor.h"

#include <algorithm>
#include <cmath>

#include "daw/param.h"

namespace tovu::daw {

void Compressor::set_param(std::string_view name, float x) {
    if (!param_value_usable(x)) return;
    if (name == "threshold")
        threshold_ = 60.0f * x - 60.0f;
    else if (name == "ratio")
        ratio_ = 19.0f * x + 1.0f;
    else if (name == "attack")
        attack_ = (199.0f * x + 1.0f) / 1000.0f;
    else if (name == "release")
        release_ = (990.0f * x + 10.0f) / 1000.0f;
    else if (name == "makeup")
        makeup_ = 24.0f * x - 12.0f;
}

void Compressor::process(std::span<float> block) {
    const float a = std::exp(-1.0f / (attack_ * sample_rate_));
    const float r = std::exp(-1.0f / (sample_rate_ * release_));
    const float g = std::pow(10.0f, makeup_ / 20.0f);
    const float h = 1.0f - 1.0f / ratio_;
    // Below this envelope the level is surely under the threshold (a margin
    // of 0.01 dB against rounding), the gain is the makeup alone, and the
    // logarithm and power need not be taken.
    const float quiet_below = std::pow(10.0f, (threshold_ - 0.01f) / 20.0f);
    const std::size_t frames = block.size() / 2;
    for (std::size_t f = 0; f < frames; ++f) {
        float& left = block[2 * f];
        float& right = block[2 * f + 1];
        float detector;
        if (trigger_on_ != 0) {
            detector = trigger_level_;
        } else {
            // A NaN right sample falls back to the left one.
            detector = std::max(std::abs(left), std::abs(right));
            if (std::isnan(right)) detector = std::abs(left);
        }
        envelope_ = (envelope_ - detector) * (envelope_ < detector ? a : r) + detector;
        if (std::max(envelope_, 1e-6f) < quiet_below) {
            left *= g;
            right *= g;
            continue;
        }
        const float level = 20.0f * std::log10(std::max(envelope_, 1e-6f));
        const float over = level - threshold_;
        const float gain = std::pow(10.0f, -std::max(over, 0.0f) * h / 20.0f) * g;
        left *= gain;
        right *= gain;
    }
}

}  // namespace tovu::daw
