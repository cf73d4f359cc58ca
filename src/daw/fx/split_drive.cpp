/*
 * Distorts the upper band of a stereo signal and recombines it with the untouched lower band.
 * set_param converts 0..1 values into stored settings, and process derives gains and filter
 * coefficients from them once per block. Each channel keeps its own filter, shaper and crusher
 * state in ch_, which must persist between blocks to avoid clicks.
 */
#include "daw/fx/split_drive.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "daw/dsp/safe_sample.h"
#include "daw/param.h"

namespace tovu::daw {
namespace {

// The tanh of 0.25, subtracted so that silence in gives silence out despite the shifted curve.
constexpr float kTanhQuarter = 0.244918659f;

// Handles modes 0 to 2; process treats mode 3 itself. In mode 1, z = 1 gives 1 and z = 2 folds
// back to 0.
inline float shape(unsigned mode, float z) {
    switch (mode) {
        case 0: return (std::tanh(z + 0.25f) - kTanhQuarter) * 0.9f;
        case 1: return std::sin(z * std::numbers::pi_v<float> / 2.0f);
        default: return std::clamp(z, -1.0f, 1.0f);
    }
}

// One trapezoidal state-variable stage with damping k; returns its low-pass.
inline float tone_low_pass(float& ic1, float& ic2, float x, float g) {
    constexpr float k = 0.9f;
    const float a1 = 1.0f / (1.0f + g * (g + k));
    const float a2 = g * a1;
    const float a3 = g * a2;
    const float d = x - ic2;
    const float bp = a1 * ic1 + a2 * d;
    const float lp = ic2 + a2 * ic1 + a3 * d;
    ic1 = 2.0f * bp - ic1;
    ic2 = 2.0f * lp - ic2;
    // Without this reset one non-finite value would circulate in the state for good.
    if (!std::isfinite(ic1) || !std::isfinite(ic2)) ic1 = ic2 = 0.0f;
    return lp;
}

}  // namespace

void SplitDrive::set_param(std::string_view name, float value) {
    if (!param_value_usable(value)) return;
    const float v = clamp01(value);
    // Spans 40 to about 788 Hz. Further down, mode rounds to the nearest of 0..3, and low and out
    // map 0.5 to 0 dB with 12 dB either way.
    if (name == "split") split_ = 40.0f * std::exp2(4.3f * v);
    else if (name == "drive") drive_ = v;
    else if (name == "tone") tone_ = v;
    else if (name == "mode") mode_ = static_cast<unsigned>(std::round(3.0f * v));
    else if (name == "mix") mix_ = v;
    else if (name == "low") low_db_ = (v - 0.5f) * 24.0f;
    else if (name == "out") out_db_ = (v - 0.5f) * 24.0f;
    else if (name == "mono low") mono_low_ = v > 0.5f;
}

void SplitDrive::process(std::span<float> block) {
    const std::size_t frames = block.size() / 2;
    const float fs = sample_rate_;
    const float pi = std::numbers::pi_v<float>;
    // Keeps cutoffs away from half the sample rate, where the tangent grows without bound.
    auto lim = [&](float f) { return std::min(std::max(f, 10.0f), 0.45f * fs); };
    const float gs = std::tan(pi * lim(split_) / fs);
    const float gt = std::tan(pi * lim(800.0f * std::exp2(4.6f * tone_)) / fs);
    const float drive_gain = 40.0f * drive_ * drive_ + 1.0f;
    const float makeup = 1.0f / (1.0f + 1.5f * drive_);
    // Crush resolution falls from 4096 steps per unit at no drive to 8 at full drive.
    const float q = std::exp2(12.0f - 9.0f * drive_);
    // Crushed values are held for 1 to 25 samples; drive 0.5 gives 6 + 1 = 7.
    const unsigned hold = static_cast<unsigned>(std::floor(24.0f * drive_ * drive_)) + 1;
    const float low_gain = std::pow(10.0f, low_db_ / 20.0f);
    const float trim = std::pow(10.0f, out_db_ / 20.0f);

    for (std::size_t k = 0; k < frames; ++k) {
        float low[2], high_part[2];
        for (int c = 0; c < 2; ++c) {
            Channel& st = ch_[c];
            const float s = safe_sample(block[2 * k + c]);
            const auto [lo, hi] = svf_tick(st.crossover, s, gs);
            const float u = hi * drive_gain;
            float y;
            if (mode_ == 3) {
                if (++st.crush_count >= hold) {
                    st.crush_count = 0;
                    st.crush_held = std::round(std::tanh(1.2f * u) * q) / q;
                }
                y = st.crush_held;
            } else {
                const float su = shape(mode_, u);
                // Also shapes the midpoint between the last and current input and averages the
                // three results, which softens aliasing.
                y = 0.25f * st.prev_shaped + 0.5f * shape(mode_, (st.prev_driven + u) / 2.0f) +
                    0.25f * su;
                st.prev_driven = u;
                st.prev_shaped = su;
            }
            // DC blocker: the asymmetric curve of mode 0 adds an offset that must not reach the
            // output.
            const float z = (y - st.dc_in) + 0.995f * st.dc_out;
            st.dc_in = y;
            st.dc_out = z;
            const float t = tone_low_pass(st.tone_ic1, st.tone_ic2, z, gt);
            low[c] = lo;
            // The mix acts on the upper band alone; at 0 the plain upper band returns.
            high_part[c] = t * makeup * mix_ + hi * (1.0f - mix_);
        }
        if (mono_low_) low[0] = low[1] = (low[0] + low[1]) * 0.5f;
        for (int c = 0; c < 2; ++c)
            block[2 * k + c] = safe_sample((low[c] * low_gain + high_part[c]) * trim);
    }
}

}  // namespace tovu::daw
