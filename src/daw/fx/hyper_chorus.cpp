/*
 * Thickens the input with several detuned copies read from one mono delay line. process first
 * works out every voice's delay, sweep and pan and the filter coefficients for the block. Each
 * frame then writes the mono input, sums the voices' taps per side, high-passes the sum and mixes
 * it with the dry signal. Voice phases and filter states carry over between blocks.
 */
#include "daw/fx/hyper_chorus.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "daw/dsp/safe_sample.h"
#include "daw/dsp/svf.h"
#include "daw/param.h"

namespace tovu::daw {

HyperChorus::HyperChorus(float sample_rate)
    : line_(delay_line_holding(0.06f * sample_rate, 16)), sample_rate_(sample_rate) {}

void HyperChorus::set_param(std::string_view name, float value) {
    if (!param_value_usable(value)) return;
    const float x = clamp01(value);
    // Voices 0.5 gives round(3) + 2 = 5. The rate spans 0.05 to 6.4 Hz and the low cut 30 to 960
    // Hz.
    if (name == "mix") mix_ = x;
    else if (name == "rate") lfo_rate_ = 0.05f * std::exp2(7.0f * x);
    else if (name == "delay") delay_ms_ = 6.0f + 20.0f * x;
    else if (name == "voices") voices_ = static_cast<unsigned>(std::round(6.0f * x)) + 2;
    else if (name == "detune") detune_ = x;
    else if (name == "spread") spread_ = x;
    else if (name == "lo cut") low_cut_ = 30.0f * std::exp2(5.0f * x);
}

void HyperChorus::process(std::span<float> block) {
    const float rate = sample_rate_;
    const unsigned n = std::clamp(voices_, 2u, 8u);
    float base[8], step[8], depth[8], gain_l[8], gain_r[8];
    for (unsigned i = 0; i < n; ++i) {
        // l runs evenly from -0.5 to 0.5, so base delays span 0.65 to 1.35 times the setting. The
        // clamp to at least two voices keeps n - 1 from being zero.
        const float l = static_cast<float>(i) / static_cast<float>(n - 1) - 0.5f;
        base[i] = (1.0f + 0.7f * l) * delay_ms_ * 0.001f * rate;
        // Fractional parts of golden-ratio multiples scatter the voice rates over 0.62 to 1.38
        // times the LFO rate, so the voices do not move in step.
        float golden = 0.618034f * static_cast<float>(i);
        golden -= std::floor(golden);
        const float voice_rate = (0.62f + 0.76f * golden) * lfo_rate_;
        step[i] = voice_rate / rate;
        // Pitch shift is the slope of the delay, at most 2 pi * rate * depth, and 1731 cents make
        // a unit slope. Dividing by the rate thus keeps the cents constant: full detune at 1 Hz
        // sweeps about 2.3 ms each way.
        depth[i] = (detune_ * 25.0f / 1731.0f) / (2.0f * std::numbers::pi_v<float> * std::max(voice_rate, 0.05f)) * rate;
        const float mag = (0.35f + 0.65f * std::min(2.0f * std::fabs(l), 1.0f)) * spread_;
        const float pan = i % 2 == 0 ? -mag : mag;
        gain_l[i] = std::sqrt((1.0f - pan) / 2.0f);
        gain_r[i] = std::sqrt((1.0f + pan) / 2.0f);
    }
    // tan grows without bound towards half the sample rate, so the cutoff stops at 0.45 of it.
    const float fc = std::min(std::max(low_cut_, 10.0f), 0.45f * rate);
    constexpr float k = 1.4142135f;
    const float g = std::tan(std::numbers::pi_v<float> * fc / rate);
    const float a1 = 1.0f / (1.0f + g * (g + k));
    const float a2 = g * a1;
    const float a3 = g * a2;
    const float sum_gain = 1.2f / std::sqrt(static_cast<float>(n));
    const float dry = 1.0f - 0.5f * mix_;

    const std::size_t frames = block.size() / 2;
    for (std::size_t f = 0; f < frames; ++f) {
        const float x[2] = {safe_sample(block[2 * f]), safe_sample(block[2 * f + 1])};
        line_.write((x[0] + x[1]) / 2.0f);
        float sum[2] = {0.0f, 0.0f};
        for (unsigned i = 0; i < n; ++i) {
            float ph = phase_[i] + step[i];
            if (ph >= 1.0f) ph -= 1.0f;
            phase_[i] = ph;
            const float u = 2.0f * (ph - std::floor(ph)) - 1.0f;
            // A parabola stands in for the sine and the next line refines it: u = 0.25 gives y =
            // 0.75, then 0.708 against a true 0.707.
            const float y = 4.0f * u * (1.0f - std::fabs(u));
            const float s = y + 0.225f * (y * std::fabs(y) - y);
            const float tap = delay_line_read(line_, std::max(base[i] - s * depth[i], 1.0f));
            sum[0] += tap * gain_l[i];
            sum[1] += tap * gain_r[i];
        }
        for (int ch = 0; ch < 2; ++ch) {
            const float v = sum[ch] * sum_gain;
            const SvfStageOut o = svf_stage(hp_[ch].s1, hp_[ch].s2, v, a1, a2, a3);
            const float hp = v - k * o.bp - o.lp;
            block[2 * f + ch] = safe_sample(hp * mix_ + x[ch] * dry);
        }
    }
}

std::unique_ptr<Effect> hyper_chorus_new(float sample_rate) { return std::make_unique<HyperChorus>(sample_rate); }

}  // namespace tovu::daw
