#include "daw/dsp/reverb_core.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tovu::daw {
namespace {

constexpr float kBaseMs[8] = {29.7f, 37.1f, 41.1f, 43.7f, 53.0f, 59.9f, 67.7f, 73.1f};

}  // namespace

ReverbCore reverb_core_new(float sample_rate) {
    ReverbCore core;
    core.sample_rate = sample_rate;
    for (auto& line : core.lines) line = delay_line_holding(0.36f * sample_rate);
    reverb_core_set(core, 0.6f, 2.5f, 0.3f);
    return core;
}

void reverb_core_set(ReverbCore& core, float size, float decay_seconds, float damping) {
    const float s = std::isnan(size) ? 0.0f : std::clamp(size, 0.0f, 1.0f);
    const float scale = 0.4f + 3.6f * s;
    const float rate = core.sample_rate;
    const float t = std::isnan(decay_seconds) ? 0.1f : std::clamp(decay_seconds, 0.1f, 60.0f);
    for (int i = 0; i < 8; ++i) {
        core.lengths[i] = std::min(kBaseMs[i] / 1000.0f * scale * rate, 0.34f * rate);
        core.gains[i] = std::pow(10.0f, -3.0f * (core.lengths[i] / rate) / t);
    }
    core.damping = std::isnan(damping) ? 0.0f : std::clamp(damping, 0.0f, 0.95f);
}

std::pair<float, float> cinefx_tick(ReverbCore& c, float left, float right) {
    const float rate = c.sample_rate;
    c.phase += 0.37f / rate;
    c.phase -= std::floor(c.phase);
    const float m = std::sin(2.0f * std::numbers::pi_v<float> * c.phase) * c.depth * 0.0016f * rate;

    float taps[8];
    for (int i = 0; i < 8; ++i) {
        const float offset = i == 1 ? m : (i == 6 ? -m : 0.0f);
        taps[i] = delay_line_read(c.lines[i], std::max(c.lengths[i] + offset, 2.0f));
    }
    float y[8];
    float input_gain;
    if (c.freeze) {
        for (int i = 0; i < 8; ++i) {
            c.lowpass[i] = taps[i];
            y[i] = taps[i];
        }
        input_gain = 0.0f;
    } else {
        const float comp = std::sqrt(1.0f - std::clamp(c.feed_compensation, 0.0f, 0.9f));
        for (int i = 0; i < 8; ++i) {
            c.lowpass[i] += (taps[i] - c.lowpass[i]) * (1.0f - c.damping);
            y[i] = c.gains[i] * comp * c.lowpass[i];
        }
        input_gain = 0.35f;
    }
    // The Hadamard matrix of order 8 in natural order, as three butterfly
    // passes, then scaled by 1/sqrt(8).
    for (int h = 1; h < 8; h <<= 1) {
        for (int i = 0; i < 8; i += h << 1) {
            for (int j = i; j < i + h; ++j) {
                const float a = y[j], b = y[j + h];
                y[j] = a + b;
                y[j + h] = a - b;
            }
        }
    }
    for (int k = 0; k < 8; ++k) {
        float v = 0.3535534f * y[k] + input_gain * ((k & 1) == 0 ? left : right);
        if (!std::isfinite(v)) v = 0.0f;
        c.lines[k].write(v);
    }
    const float out_l = 0.35f * (taps[0] + taps[2] + taps[4] + taps[6]);
    const float out_r = 0.35f * (taps[1] + taps[3] + taps[5] + taps[7]);
    return {safe_sample(out_l), safe_sample(out_r)};
}

}  // namespace tovu::daw
