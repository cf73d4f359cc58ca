// The Zori oscillators' table reads: the frame pair and blend of a position,
// taken once where the position and the level hold, and the unison copies
// of an oscillator that no warp touches stepped and read four at a time.
// Both give the bits of wavetable_frame_sample at each copy's phase.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "daw/dsp/floats4.h"
#include "daw/wavetable/wavetable.h"

namespace tovu::daw {

// The two frames a position blends and the blend; `b` is null where the
// blend is not above zero (one frame read), `a` null for a table without
// frames (every read is 0).
struct WavetableFramePair {
    const float* a = nullptr;
    const float* b = nullptr;
    float g = 0.0f;
};

inline WavetableFramePair wavetable_frame_pair(const Wavetable& table, float position, std::size_t level) {
    const std::size_t F = table.frames.size();
    if (F == 0) return {};
    std::size_t i = 0;
    float g = 0.0f;
    if (F > 1) {
        const float x = std::clamp(position, 0.0f, 1.0f) * static_cast<float>(F - 1);
        i = std::min(static_cast<std::size_t>(x), F - 2);
        g = x - static_cast<float>(i);
    }
    const std::size_t l = std::min<std::size_t>(level, 8);
    WavetableFramePair p;
    p.a = table.mip(i, l).data();
    if (g > 0.0f) {
        p.b = table.mip(i + 1, l).data();
        p.g = g;
    }
    return p;
}

// One sample of the pair at `phase`: a linear read of each frame, blended.
inline float wavetable_pair_sample(const WavetableFramePair& f, float phase) {
    if (!f.a) return 0.0f;
    const float p = phase * 2048.0f;
    const float fl = std::floor(p);
    const std::size_t j = static_cast<std::size_t>(static_cast<std::int64_t>(fl) & 2047);
    const std::size_t j1 = (j + 1) & 2047;
    const float d = p - fl;
    const float a = f.a[j] + (f.a[j1] - f.a[j]) * d;
    if (!f.b) return a;
    const float b = f.b[j] + (f.b[j1] - f.b[j]) * d;
    return a + f.g * (b - a);
}

namespace nova_lanes {

// floor of each lane, as std::floor gives it: whole numbers, infinities and
// NaN as they are (every float of magnitude 2^23 or more is whole), the
// truncation less one where it lies above the value, and the value's sign
// kept (so -0 stays -0 and (-1, 0) gives -1).
inline Floats4 floor4(Floats4 x) {
    const Floats4 t0 = __builtin_convertvector(__builtin_convertvector(x, Ints4), Floats4);
    const Floats4 t = t0 - std::bit_cast<Floats4>(std::bit_cast<Bits4>(Floats4{1.0f, 1.0f, 1.0f, 1.0f}) &
                                                  std::bit_cast<Bits4>(t0 > x));
    const Bits4 signed_t = std::bit_cast<Bits4>(t) | (std::bit_cast<Bits4>(x) & 0x80000000u);
    const Bits4 small = std::bit_cast<Bits4>((std::bit_cast<Bits4>(x) & 0x7FFFFFFFu) < 0x4B000000u);
    return std::bit_cast<Floats4>((signed_t & small) | (std::bit_cast<Bits4>(x) & ~small));
}

// floor4, quicker for a group of four lanes that are all at least +0 and
// under 2^23, as a copy's stepped phase nearly always is: there (every
// lane's bits under those of 2^23: no sign, no infinity, no NaN) the floor
// is the truncation, which is what floor4 gives; any other group takes
// floor4 itself.
inline Floats4 floor4_quick(Floats4 x) {
    const auto small = std::bit_cast<Bits4>(x) < 0x4B000000u;
    if (__builtin_ia32_movmskps(std::bit_cast<Floats4>(small)) != 0xF) return floor4(x);
    return __builtin_convertvector(__builtin_convertvector(x, Ints4), Floats4);
}

// Each lane's cell j and the one after it, where no lane's cell is the
// last (2047): lo gets t[j], hi t[j + 1], read as four pairs of
// neighbours instead of eight single values.
inline void cell_pairs(const float* t, Ints4 j, Floats4& lo, Floats4& hi) {
    using Floats2 = float __attribute__((vector_size(8)));
    Floats2 p0, p1, p2, p3;
    __builtin_memcpy(&p0, t + j[0], sizeof p0);
    __builtin_memcpy(&p1, t + j[1], sizeof p1);
    __builtin_memcpy(&p2, t + j[2], sizeof p2);
    __builtin_memcpy(&p3, t + j[3], sizeof p3);
    const Floats4 q01 = __builtin_shufflevector(p0, p1, 0, 1, 2, 3);
    const Floats4 q23 = __builtin_shufflevector(p2, p3, 0, 1, 2, 3);
    lo = __builtin_shufflevector(q01, q23, 0, 2, 4, 6);
    hi = __builtin_shufflevector(q01, q23, 1, 3, 5, 7);
}

}  // namespace nova_lanes

// Copies 0..count-1 of an oscillator with no warp: each phase steps by its
// increment and wraps (phase - floor(phase)), and out[m] is the pair read at
// the new phase, as the copy-by-copy loop gives them. Only the first
// `count` phases are written; `inc`, `phases` and `out` hold 16 values.
inline void nova_unison_plain(const WavetableFramePair& f, const float* inc, float* phases, std::size_t count,
                              float* out) {
    alignas(16) float ph[16];
    count = std::min<std::size_t>(count, 16);
    const std::size_t groups = (count + 3) / 4;
    for (std::size_t k = 0; k < groups; ++k) {
        Floats4 x, step;
        __builtin_memcpy(&x, phases + 4 * k, sizeof x);
        __builtin_memcpy(&step, inc + 4 * k, sizeof step);
        x = x + step;
        x = x - nova_lanes::floor4_quick(x);
        __builtin_memcpy(ph + 4 * k, &x, sizeof x);
        if (!f.a) {
            const Floats4 zero{};
            __builtin_memcpy(out + 4 * k, &zero, sizeof zero);
            continue;
        }
        // x lies in 0..1 (x - floor(x) is never below +0) or is NaN, so p's
        // floor is its truncation; a NaN lane reads cell 0 with a NaN
        // fraction (p's own, as floor4's NaN gave), as before.
        const Floats4 p = x * 2048.0f;
        const Ints4 whole = __builtin_convertvector(p, Ints4);
        const Floats4 fl = __builtin_convertvector(whole, Floats4);
        const Ints4 j = whole & 2047;
        const Floats4 d = p - fl;
        Floats4 a0, a1, b0, b1;
        if (__builtin_ia32_movmskps(std::bit_cast<Floats4>(j == 2047)) == 0) {
            nova_lanes::cell_pairs(f.a, j, a0, a1);
            if (f.b) nova_lanes::cell_pairs(f.b, j, b0, b1);
        } else {
            const Ints4 j1 = (j + 1) & 2047;
            a0 = Floats4{f.a[j[0]], f.a[j[1]], f.a[j[2]], f.a[j[3]]};
            a1 = Floats4{f.a[j1[0]], f.a[j1[1]], f.a[j1[2]], f.a[j1[3]]};
            if (f.b) {
                b0 = Floats4{f.b[j[0]], f.b[j[1]], f.b[j[2]], f.b[j[3]]};
                b1 = Floats4{f.b[j1[0]], f.b[j1[1]], f.b[j1[2]], f.b[j1[3]]};
            }
        }
        Floats4 y = a0 + (a1 - a0) * d;
        if (f.b) {
            const Floats4 b = b0 + (b1 - b0) * d;
            y = y + f.g * (b - y);
        }
        __builtin_memcpy(out + 4 * k, &y, sizeof y);
    }
    std::copy(ph, ph + count, phases);
}

}  // namespace tovu::daw
