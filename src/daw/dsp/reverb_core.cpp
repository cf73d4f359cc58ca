#include "daw/dsp/reverb_core.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "daw/dsp/floats4.h"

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

// The tank's step after its taps are read: damping and the Hadamard mix
// into the values the lines take next (`feed`, the gains already times the
// feed compensation); returns the wet pair.
std::pair<float, float> tank_step(ReverbCore& c, const float (&taps)[8], const float (&feed)[8], float left,
                                  float right, float (&next)[8]) {
    float y[8];
    float input_gain;
    if (c.freeze) {
        for (int i = 0; i < 8; ++i) {
            c.lowpass[i] = taps[i];
            y[i] = taps[i];
        }
        input_gain = 0.0f;
    } else {
        const float pass = 1.0f - c.damping;
        for (int i = 0; i < 8; ++i) {
            c.lowpass[i] += (taps[i] - c.lowpass[i]) * pass;
            y[i] = feed[i] * c.lowpass[i];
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
        next[k] = v;
    }
    const float out_l = 0.35f * (taps[0] + taps[2] + taps[4] + taps[6]);
    const float out_r = 0.35f * (taps[1] + taps[3] + taps[5] + taps[7]);
    return {safe_sample(out_l), safe_sample(out_r)};
}

// tank_step unfrozen, the eight lines four to a register: the same
// operations on each line's values (the butterflies' sums and differences
// are the pairs tank_step takes), so the same bits. The damping's states
// stay in `low` between frames.
struct TankLanes {
    Floats4 low[2];
};

inline Floats4 tank_lane_finite(Floats4 v) {
    const Bits4 magnitude = reinterpret_cast<Bits4>(v) & 0x7FFFFFFFu;
    return magnitude < 0x7F800000u ? v : Floats4{};
}

std::pair<float, float> tank_step_lanes(TankLanes& s, float pass, const Floats4 (&feed)[2], const float (&taps)[8],
                                        float left, float right, float (&next)[8]) {
    const Floats4 t0{taps[0], taps[1], taps[2], taps[3]};
    const Floats4 t1{taps[4], taps[5], taps[6], taps[7]};
    s.low[0] += (t0 - s.low[0]) * pass;
    s.low[1] += (t1 - s.low[1]) * pass;
    Floats4 y[2] = {feed[0] * s.low[0], feed[1] * s.low[1]};
    for (Floats4& q : y) {
        // Pairs one apart, then two apart, within each register.
        const Floats4 a1 = __builtin_shufflevector(q, q, 0, 0, 2, 2);
        const Floats4 b1 = __builtin_shufflevector(q, q, 1, 1, 3, 3);
        const Floats4 h1 = __builtin_shufflevector(a1 + b1, a1 - b1, 0, 5, 2, 7);
        const Floats4 a2 = __builtin_shufflevector(h1, h1, 0, 1, 0, 1);
        const Floats4 b2 = __builtin_shufflevector(h1, h1, 2, 3, 2, 3);
        q = __builtin_shufflevector(a2 + b2, a2 - b2, 0, 1, 6, 7);
    }
    // Pairs four apart, across the two.
    const Floats4 lo = y[0] + y[1], hi = y[0] - y[1];
    const Floats4 in{left, right, left, right};
    const Floats4 v0 = tank_lane_finite(0.3535534f * lo + 0.35f * in);
    const Floats4 v1 = tank_lane_finite(0.3535534f * hi + 0.35f * in);
    for (int k = 0; k < 4; ++k) {
        next[k] = v0[k];
        next[4 + k] = v1[k];
    }
    const float out_l = 0.35f * (taps[0] + taps[2] + taps[4] + taps[6]);
    const float out_r = 0.35f * (taps[1] + taps[3] + taps[5] + taps[7]);
    return {safe_sample(out_l), safe_sample(out_r)};
}

// The gains times the feed compensation (unused while frozen).
void tank_feed(const ReverbCore& c, float (&feed)[8]) {
    const float comp = c.freeze ? 0.0f : std::sqrt(1.0f - std::clamp(c.feed_compensation, 0.0f, 0.9f));
    for (int i = 0; i < 8; ++i) feed[i] = c.gains[i] * comp;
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

// `n` reads of a line at a fixed delay from write slot `pos` on, as
// delay_line_read_at gives them, when they are one run of the ring: the
// slot does not wrap, the samples read lie in one stretch, and the read
// positions (cap + pos + j - d, rounded) lie in one binade, where their
// fractions are all the same (the steps are whole multiples of its
// spacing). Otherwise false and nothing read.
bool steady_read(const float* b, std::size_t cap, std::size_t pos, float d, std::size_t n, float* out) {
    if (pos + n > cap) return false;
    const float first = delay_line_position(cap, pos, d);
    const float last = delay_line_position(cap, pos + n - 1, d);
    int e0 = 0, e1 = 0;
    std::frexp(first, &e0);
    std::frexp(last, &e1);
    if (e0 != e1 || e0 > 23 || last - first != static_cast<float>(n - 1)) return false;
    const auto i = static_cast<std::size_t>(first);
    const float t = first - static_cast<float>(i);
    std::size_t w = i - 1;
    if (w >= cap) w -= cap;
    if (w >= cap) w -= cap;
    if (w + n + 3 > cap) return false;
    const float* s = b + w;
    for (std::size_t j = 0; j < n; ++j) out[j] = delay_line_cubic(s[j], s[j + 1], s[j + 2], s[j + 3], t);
    return true;
}

}  // namespace

std::pair<float, float> cinefx_tick(ReverbCore& c, float left, float right) {
    const float m = tank_swing(c);
    float taps[8], feed[8], next[8];
    for (int i = 0; i < 8; ++i) taps[i] = delay_line_read(c.lines[i], tank_delay(c, i, m));
    tank_feed(c, feed);
    const auto wet = tank_step(c, taps, feed, left, right, next);
    for (int k = 0; k < 8; ++k) c.lines[k].write(next[k]);
    return wet;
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
    float feed[8];
    tank_feed(c, feed);
    float m[kPiece];
    float taps[8][kPiece], next[8][kPiece];
    for (std::size_t at = 0; at < frames; at += piece) {
        const std::size_t n = std::min(piece, frames - at);
        for (std::size_t j = 0; j < n; ++j) m[j] = tank_swing(c);
        for (int i = 0; i < 8; ++i) {
            const DelayLine& line = c.lines[i];
            const float* b = line.buf.data();
            const std::size_t cap = line.buf.size();
            std::size_t pos = line.pos;
            if (i != 1 && i != 6 && steady_read(b, cap, pos, tank_delay(c, i, 0.0f), n, taps[i])) continue;
            for (std::size_t j = 0; j < n; ++j) {
                taps[i][j] = delay_line_read_at(b, cap, pos, tank_delay(c, i, m[j]));
                if (++pos == cap) pos = 0;
            }
        }
        if (c.freeze) {
            for (std::size_t j = 0; j < n; ++j) {
                float t[8], v[8];
                for (int i = 0; i < 8; ++i) t[i] = taps[i][j];
                const std::size_t f = at + j;
                const auto [l, r] = tank_step(c, t, feed, in[2 * f], in[2 * f + 1], v);
                for (int k = 0; k < 8; ++k) next[k][j] = v[k];
                out[2 * f] = l;
                out[2 * f + 1] = r;
            }
        } else {
            TankLanes lanes;
            lanes.low[0] = Floats4{c.lowpass[0], c.lowpass[1], c.lowpass[2], c.lowpass[3]};
            lanes.low[1] = Floats4{c.lowpass[4], c.lowpass[5], c.lowpass[6], c.lowpass[7]};
            const Floats4 feed4[2] = {Floats4{feed[0], feed[1], feed[2], feed[3]},
                                      Floats4{feed[4], feed[5], feed[6], feed[7]}};
            const float pass = 1.0f - c.damping;
            for (std::size_t j = 0; j < n; ++j) {
                float t[8], v[8];
                for (int i = 0; i < 8; ++i) t[i] = taps[i][j];
                const std::size_t f = at + j;
                const auto [l, r] = tank_step_lanes(lanes, pass, feed4, t, in[2 * f], in[2 * f + 1], v);
                for (int k = 0; k < 8; ++k) next[k][j] = v[k];
                out[2 * f] = l;
                out[2 * f + 1] = r;
            }
            for (int k = 0; k < 4; ++k) {
                c.lowpass[k] = lanes.low[0][k];
                c.lowpass[4 + k] = lanes.low[1][k];
            }
        }
        // The piece's writes, after its reads.
        for (int k = 0; k < 8; ++k) {
            DelayLine& line = c.lines[k];
            const std::size_t cap = line.buf.size();
            float* b = line.buf.data();
            std::size_t pos = line.pos;
            for (std::size_t j = 0; j < n; ++j) {
                b[pos] = next[k][j];
                if (++pos == cap) pos = 0;
            }
            line.pos = pos;
        }
    }
}

}  // namespace tovu::daw
