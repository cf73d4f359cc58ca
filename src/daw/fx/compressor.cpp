#include "daw/fx/compressor.h"

#include <algorithm>
#include <cmath>

#include "daw/param.h"

namespace tovu::daw {
namespace {

// 20 log10(2): decibels per doubling of the level, and its inverse.
constexpr float kDbPerOctave = 6.0205999f;
constexpr float kOctavesPerDb = 1.0f / kDbPerOctave;

}  // namespace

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
    // The envelope is one chain from frame to frame: kept in a register, not
    // stored to the member and read back on every frame (the block may alias
    // it as far as the compiler knows).
    float env = envelope_;
    const bool triggered = trigger_on_ != 0;
    const float trigger = trigger_level_;
    const float threshold = threshold_;
    float* x = block.data();
    for (std::size_t f = 0; f < frames; ++f) {
        const float left = x[2 * f];
        const float right = x[2 * f + 1];
        float detector;
        if (triggered) {
            detector = trigger;
        } else {
            // A NaN right sample falls back to the left one.
            detector = std::max(std::abs(left), std::abs(right));
            if (std::isnan(right)) detector = std::abs(left);
        }
        env = (env - detector) * (env < detector ? a : r) + detector;
        if (std::max(env, 1e-6f) < quiet_below) {
            x[2 * f] = left * g;
            x[2 * f + 1] = right * g;
            continue;
        }
        // 20 log10(env) and 10^(-over h / 20) through the base-2 logarithm
        // and power, the cheapest pair: the same curve to a few parts in
        // ten million.
        const float level = kDbPerOctave * std::log2(std::max(env, 1e-6f));
        const float over = level - threshold;
        const float gain = std::exp2(-std::max(over, 0.0f) * h * kOctavesPerDb) * g;
        x[2 * f] = left * gain;
        x[2 * f + 1] = right * gain;
    }
    envelope_ = env;
}

}  // namespace tovu::daw
