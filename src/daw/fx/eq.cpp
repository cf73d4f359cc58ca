/*
 * Splits each interleaved stereo sample into three bands with two running low-passes and sums them
 * back in place, each with its own gain. set_param keeps the gains in dB, and process converts
 * them once per block.
 */
#include "daw/fx/eq.h"

#include <cmath>
#include <numbers>

#include "daw/param.h"

namespace tovu::daw {

ThreeBandEq::ThreeBandEq(float sample_rate)
    : c_low_(1.0f - std::exp(-2.0f * std::numbers::pi_v<float> * 250.0f / sample_rate)),
      c_high_(1.0f - std::exp(-2.0f * std::numbers::pi_v<float> * 3500.0f / sample_rate)) {}

void ThreeBandEq::set_param(std::string_view name, float x) {
    if (!param_value_usable(x)) return;
    // 0.5 is flat and 0..1 spans -12..+12 dB: 0.75 gives 24 * 0.25 = 6 dB.
    const float db = 24.0f * (x - 0.5f);
    if (name == "low")
        low_ = db;
    else if (name == "mid")
        mid_ = db;
    else if (name == "high")
        high_ = db;
}

void ThreeBandEq::process(std::span<float> block) {
    const float gl = std::pow(10.0f, low_ / 20.0f);
    const float gm = std::pow(10.0f, mid_ / 20.0f);
    const float gh = std::pow(10.0f, high_ / 20.0f);
    const std::size_t frames = block.size() / 2;
    for (std::size_t f = 0; f < frames; ++f) {
        for (int ch = 0; ch < 2; ++ch) {
            float& x = block[2 * f + ch];
            float& s1 = state_[ch];
            float& s2 = state_[2 + ch];
            s1 = s1 + (x - s1) * c_low_;
            s2 = s2 + (x - s2) * c_high_;
            // The bands s1, s2 - s1 and x - s2 add up to x. Both states must be updated first,
            // because x refers into the block and is overwritten here.
            x = gl * s1 + gm * (s2 - s1) + gh * (x - s2);
        }
    }
}

}  // namespace tovu::daw
