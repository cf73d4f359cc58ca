#include "daw/dsp/reverb_core.h"

#include <algorithm>
#include <cmath>
#include <limits>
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

namespace {

// The tank's step after its taps are read: damping, the Hadamard mix and
// the writes; returns the wet pair.
std::pair<float, float> tank_step(ReverbCore& c, const float (&taps)[8], float comp, float left, float right) {
    float y[8];
    float input_gain;
    if (c.freeze) {
        for (int i = 0; i < 8; ++i) {
            c.lowpass[i] = taps[i];
            y[i] = taps[i];
        }
        input_gain = 0.0f;
    } else {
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

// The modulation's phase steps by one frame; returns its offset in samples.
float tank_swing(ReverbCore& c) {
    const float rate = c.sample_rate;
    c.phase += 0.37f / rate;
    c.phase -= std::floor(c.phase);
    return std::sin(2.0f * std::numbers::pi_v<float> * c.phase) * c.depth * 0.0016f * rate;
}

float tank_delay(const ReverbCore& c, int i, float m) {
    const float offset = i == 1 ? m : (i == 6 ? -m : 0.0f);
    return std::max(c.lengths[i] + offset, 2.0f);
}

float tank_comp(const ReverbCore& c) {
    return c.freeze ? 0.0f : std::sqrt(1.0f - std::clamp(c.feed_compensation, 0.0f, 0.9f));
}

}  // namespace

std::pair<float, float> cinefx_tick(ReverbCore& c, float left, float right) {
    const float m = tank_swing(c);
    float taps[8];
    for (int i = 0; i < 8; ++i) taps[i] = delay_line_read(c.lines[i], tank_delay(c, i, m));
    return tank_step(c, taps, tank_comp(c), left, right);
}

void cinefx_run(ReverbCore& c, std::span<const float> in, std::span<float> out) {
    const std::size_t frames = std::min(in.size(), out.size()) / 2;
    // The nearest any read of a frame comes to the write slot: the lines'
    // delays, less the modulation's whole swing (and a sample) on the two
    // modulated lines, held as the reads hold them.
    const float swing = std::fabs(c.depth * 0.0016f * c.sample_rate) + 1.0f;
    float nearest = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 8; ++i) {
        const float hi = static_cast<float>(c.lines[i].capacity()) - 3.0f;
        float d = std::max(c.lengths[i] - (i == 1 || i == 6 ? swing : 0.0f), 2.0f);
        if (!(d >= 1.0f)) d = 1.0f;  // NaN too, as the read takes it
        if (d > hi) d = hi;
        if (d < nearest) nearest = d;
    }
    // A read at frame j of a piece takes samples up to d - 2 behind the
    // frame's slot, so pieces of at most d - 3 frames read nothing they
    // write; lines too short for that take the frames one by one.
    constexpr std::size_t kPiece = 64;
    const float reach = std::floor(nearest) - 3.0f;
    if (!(reach >= 1.0f)) {
        for (std::size_t f = 0; f < frames; ++f) {
            const auto [l, r] = cinefx_tick(c, in[2 * f], in[2 * f + 1]);
            out[2 * f] = l;
            out[2 * f + 1] = r;
        }
        return;
    }
    const std::size_t piece = reach >= static_cast<float>(kPiece) ? kPiece : static_cast<std::size_t>(reach);
    const float comp = tank_comp(c);
    float m[kPiece];
    float taps[8][kPiece];
    for (std::size_t at = 0; at < frames; at += piece) {
        const std::size_t n = std::min(piece, frames - at);
        for (std::size_t j = 0; j < n; ++j) m[j] = tank_swing(c);
        for (int i = 0; i < 8; ++i) {
            const DelayLine& line = c.lines[i];
            const float* b = line.buf.data();
            const std::size_t cap = line.buf.size();
            std::size_t pos = line.pos;
            for (std::size_t j = 0; j < n; ++j) {
                taps[i][j] = delay_line_read_at(b, cap, pos, tank_delay(c, i, m[j]));
                if (++pos == cap) pos = 0;
            }
        }
        for (std::size_t j = 0; j < n; ++j) {
            float t[8];
            for (int i = 0; i < 8; ++i) t[i] = taps[i][j];
            const std::size_t f = at + j;
            const auto [l, r] = tank_step(c, t, comp, in[2 * f], in[2 * f + 1]);
            out[2 * f] = l;
            out[2 * f + 1] = r;
        }
    }
}

}  // namespace tovu::daw
