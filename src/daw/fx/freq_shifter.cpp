/*
 * Shifts the spectrum of each channel by a signed number of hertz. For every frame, process
 * advances one LFO, adds its sweep to the fixed shifts and calls run_side for each channel. Each
 * side keeps its own filter state and oscillator phase, so the two can move in different
 * directions.
 */
#include "daw/fx/freq_shifter.h"

#include <cmath>
#include <numbers>

#include "daw/dsp/safe_sample.h"
#include "daw/param.h"

namespace tovu::daw {
namespace {

constexpr float kChainA[4] = {0.48078665f, 0.8762184f, 0.97659755f, 0.9974991f};
constexpr float kChainB[4] = {0.16175847f, 0.7330289f, 0.9453495f, 0.99059916f};

// y[n] = c (x[n] + y[n-2]) - x[n-2], four sections in series.
template <class Chain>
float run_chain(Chain& ch, const float (&c)[4], float x) {
    for (int i = 0; i < 4; ++i) {
        float* s = ch.s[i];
        // s[1] and s[3] still hold the values from two samples ago here; the shifts below must
        // come after this line, older slot first.
        const float y = c[i] * (x + s[3]) - s[1];
        s[1] = s[0];
        s[0] = x;
        s[3] = s[2];
        s[2] = y;
        x = y;
    }
    return x;
}

}  // namespace

void FreqShifter::set_param(std::string_view name, float value) {
    if (!param_value_usable(value)) return;
    const float x = clamp01(value);
    if (name == "shift") {
        const float u = 2.0f * (x - 0.5f);
        // Squaring gives finer control near zero but loses the sign, which the factor restores:
        // 0.25 gives u = -0.5 and -500 Hz.
        shift_ = (u < 0.0f ? -1.0f : 1.0f) * u * u * 2000.0f;
    } else if (name == "fine") {
        fine_ = (x - 0.5f) * 20.0f;
    } else if (name == "rate") {
        lfo_rate_ = 0.02f * std::exp2(9.0f * x);
    } else if (name == "sweep") {
        sweep_ = x;
    } else if (name == "stereo") {
        stereo_ = x;
    } else if (name == "mix") {
        mix_ = x;
    }
}

float FreqShifter::run_side(Side& side, float input, double shift) {
    side.phase += shift / static_cast<double>(sample_rate_);
    // The phase counts cycles; floor also wraps downward shifts, so -0.1 becomes 0.9.
    side.phase -= std::floor(side.phase);
    const float x = safe_sample(input);
    const float a = run_chain(side.a, kChainA, x);
    const float q = run_chain(side.b, kChainB, x);
    // Chain A is used one sample late: that delay is what brings it into quadrature with chain B.
    float n = side.delayed;
    side.delayed = a;
    float qq = q;
    if (!std::isfinite(n) || !std::isfinite(qq) || !std::isfinite(a)) {
        // Bad values would stay in the recursive chains, so the filter state is cleared; the phase
        // is kept so the oscillator runs on.
        side = Side{{}, {}, 0.0f, side.phase};
        n = qq = 0.0f;
    }
    const double angle = 2.0 * std::numbers::pi * side.phase;
    const float s = static_cast<float>(std::sin(angle)), c = static_cast<float>(std::cos(angle));
    return safe_sample(mix_ * (qq * s + n * c) + (1.0f - mix_) * x);
}

void FreqShifter::process(std::span<float> block) {
    const float rate = sample_rate_;
    const std::size_t frames = block.size() / 2;
    for (std::size_t f = 0; f < frames; ++f) {
        lfo_ += lfo_rate_ / rate;
        lfo_ -= std::floor(lfo_);
        const float s = std::sin(2.0f * std::numbers::pi_v<float> * lfo_) * sweep_ * 400.0f + shift_ + fine_;
        block[2 * f] = run_side(side_[0], block[2 * f], s);
        // Stereo 0 gives both sides the same shift, 0.5 leaves the right at 0 Hz, and 1 mirrors
        // it: +100 Hz left, -100 Hz right.
        block[2 * f + 1] = run_side(side_[1], block[2 * f + 1], static_cast<double>(s * (1.0f - 2.0f * stereo_)));
    }
}

}  // namespace tovu::daw
