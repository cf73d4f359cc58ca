// The drum kit's resonant modes and its soft clip, written so that four
// values go through one vector at a time. Each lane does the scalar
// formula's operations in the scalar formula's order, so a mode steps to the
// same bits whether it is stepped alone or beside three others.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "daw/dsp/log_exp_poly.h"

namespace tovu::daw {

// Up to eleven modes, each a decaying rotation of (re, im) by the angle
// whose cosine and sine are held, with the radius r per sample. The arrays
// are padded to three groups of four; a lane past `count` stays zero.
struct DrumModes {
    static constexpr int kMax = 12;
    alignas(16) std::array<float, kMax> re{}, im{}, r{}, cos_w{}, sin_w{}, amp{};
    std::array<float, kMax> ratio{}, decay{};
    int count = 0;
};

namespace drum_modes_detail {
inline Floats4 load4(const float* p) {
    Floats4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void store4(float* p, Floats4 v) { std::memcpy(p, &v, sizeof v); }
}  // namespace drum_modes_detail

// One sample of every mode, each driven by 0.02 amp input; returns the sum
// of 8 amp im over the modes, taken in mode order.
inline float drum_modes_step(DrumModes& m, float input) {
    using drum_modes_detail::load4;
    using drum_modes_detail::store4;
    alignas(16) float part[DrumModes::kMax];
    const int groups = (m.count + 3) / 4;
    for (int g = 0; g < groups; ++g) {
        const int at = 4 * g;
        const Floats4 re = load4(&m.re[at]), im = load4(&m.im[at]);
        const Floats4 r = load4(&m.r[at]), c = load4(&m.cos_w[at]), s = load4(&m.sin_w[at]);
        const Floats4 amp = load4(&m.amp[at]);
        const Floats4 next_re = r * (c * re - s * im) + 0.02f * amp * input;
        const Floats4 next_im = r * (s * re + c * im);
        store4(&m.re[at], next_re);
        store4(&m.im[at], next_im);
        store4(&part[at], 8.0f * amp * next_im);
    }
    float sum = 0.0f;
    for (int i = 0; i < m.count; ++i) sum += part[i];
    return sum;
}

// tanh(y) as 1 - 2 / (e^(2|y|) + 1) with y's sign; values below 1e-4 (and
// NaN) pass as they are. e^(2|y|) is 2^(2|y| / ln 2) by the polynomial
// power, held at 2^126 and below, where the quotient is already 1 in a
// float. Within a few parts in ten million of the curve through expf.
inline float drum_soft_clip(float y) {
    constexpr float kTwoOverLn2 = 2.8853900817779268f;
    const float a = std::fabs(y);
    if (!(a >= 1e-4f)) return y;
    const float ex = kTwoOverLn2 * a;
    const float e = exp2_poly(ex < 126.0f ? ex : 126.0f);
    return std::copysign(1.0f - 2.0f / (e + 1.0f), y);
}

// The soft clip over a run, four values at a time: each lane gives the bits
// drum_soft_clip gives its value.
inline void drum_soft_clip_run(float* x, std::size_t n) {
    using drum_modes_detail::load4;
    using drum_modes_detail::store4;
    constexpr float kTwoOverLn2 = 2.8853900817779268f;
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const Floats4 y = load4(x + i);
        const Bits4 bits = reinterpret_cast<Bits4>(y);
        const Bits4 sign = bits & 0x80000000u;
        const Floats4 a = reinterpret_cast<Floats4>(bits & 0x7FFFFFFFu);
        const Floats4 ex = kTwoOverLn2 * a;
        const Floats4 top = {126.0f, 126.0f, 126.0f, 126.0f};
        const Floats4 e = exp2_poly(ex < top ? ex : top);
        const Floats4 mag = 1.0f - 2.0f / (e + 1.0f);
        const Floats4 clipped = reinterpret_cast<Floats4>(reinterpret_cast<Bits4>(mag) | sign);
        const Floats4 small = {1e-4f, 1e-4f, 1e-4f, 1e-4f};
        store4(x + i, a >= small ? clipped : y);
    }
    for (; i < n; ++i) x[i] = drum_soft_clip(x[i]);
}

}  // namespace tovu::daw
