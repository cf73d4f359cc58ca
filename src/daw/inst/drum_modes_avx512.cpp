// The drum kit's modes sixteen lanes to a vector, built for AVX-512 and
// chosen at run time where the processor has it. A kick's, snare's or tom's
// modes fill one group of eight, so two voices share a vector (the first in
// the lower eight lanes, the second in the upper), and two such vectors go
// side by side: four voices' chains of dependent steps overlap where the
// eight-lane pairs overlapped two. Each lane does the eight-lane form's
// operations in their order and each frame's sum adds a voice's modes in
// mode order onto zero, as that form does, so the bits are the same (see
// pair_sums for the lanes past a voice's modes). AVX-512 brings
// fused multiply-adds with it, so this file is built with contraction off
// (-ffp-contract=off): no product may be fused with a sum. The wide vectors
// stay inside this file's functions (-Wno-psabi).
#include "daw/inst/drum_modes.h"

namespace tovu::daw::drum_modes_detail {
namespace {

using Floats16 = float __attribute__((vector_size(64)));
using Ints16 = std::int32_t __attribute__((vector_size(64)));

// One voice's place in a vector of sixteen: its job, its progress through
// its tunings and its step count. A vector's upper half without a voice of
// its own reads the lower voice's input (its lanes' gains and radii are
// zero, so they stay zero) and steps a count nothing reads, so that a frame
// tests for neither.
struct ModeHalf {
    const DrumModesJob* job = nullptr;
    const float* input = nullptr;
    std::size_t tuning_frame = 0;  // the frame of the next tuning, or none (the largest size)
    int next_tuning = 0;
    std::uint32_t counter = 0;

    void next_tuning_frame() {
        tuning_frame = next_tuning < job->tuning_count ? job->tunings[next_tuning].frame : ~std::size_t{0};
    }
};

[[gnu::target("avx512f"), gnu::always_inline]] inline Floats8 half_of(Floats16 v, int h) {
    return h == 0 ? __builtin_shufflevector(v, v, 0, 1, 2, 3, 4, 5, 6, 7)
                  : __builtin_shufflevector(v, v, 8, 9, 10, 11, 12, 13, 14, 15);
}

[[gnu::target("avx512f"), gnu::always_inline]] inline Floats16 joined(Floats8 low, Floats8 high) {
    return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

[[gnu::target("avx512f"), gnu::always_inline]] inline Floats8 load8(const float* p) {
    Floats8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Two voices of one group of eight modes in one vector (or one voice, the
// upper lanes zero and staying zero).
struct ModePair16 {
    Floats16 re, im, r, c, s, in_gain, out_gain;
    ModeHalf half[2];

    [[gnu::target("avx512f"), gnu::always_inline]] void load(const DrumModesJob* a, const DrumModesJob* b) {
        const DrumModesJob* jobs[2] = {a, b};
        Floats8 lanes[6][2] = {};
        half[1] = {nullptr, a->input, ~std::size_t{0}, 0, 0};
        for (int h = 0; h < 2; ++h) {
            if (!jobs[h]) continue;
            const DrumModes& m = *jobs[h]->modes;
            half[h] = {jobs[h], jobs[h]->input, 0, 0, jobs[h]->counter};
            half[h].next_tuning_frame();
            lanes[0][h] = load8(&m.re[0]);
            lanes[1][h] = load8(&m.im[0]);
            lanes[2][h] = load8(&m.r[0]);
            lanes[3][h] = load8(&m.cos_w[0]);
            lanes[4][h] = load8(&m.sin_w[0]);
            lanes[5][h] = load8(&m.amp[0]);
        }
        re = joined(lanes[0][0], lanes[0][1]);
        im = joined(lanes[1][0], lanes[1][1]);
        r = joined(lanes[2][0], lanes[2][1]);
        c = joined(lanes[3][0], lanes[3][1]);
        s = joined(lanes[4][0], lanes[4][1]);
        const Floats16 amp = joined(lanes[5][0], lanes[5][1]);
        in_gain = 0.02f * amp;
        out_gain = 8.0f * amp;
    }

    // Frame k as ModeLanes8<1>::frame steps it, for both voices.
    [[gnu::target("avx512f"), gnu::always_inline]] void frame(std::size_t k, Floats16 (&part)[4], int f) {
        for (int h = 0; h < 2; ++h) {
            ModeHalf& v = half[h];
            if (v.tuning_frame != k) continue;
            const DrumModeTuning& t = v.job->tunings[v.next_tuning++];
            v.next_tuning_frame();
            c = h == 0 ? joined(load8(&t.cos_w[0]), half_of(c, 1)) : joined(half_of(c, 0), load8(&t.cos_w[0]));
            s = h == 0 ? joined(load8(&t.sin_w[0]), half_of(s, 1)) : joined(half_of(s, 0), load8(&t.sin_w[0]));
        }
        // Each half's input in all its lanes, as the eight-lane form's
        // product with a single value takes it (a splat, no sum with zero).
        const float xa = half[0].input[k], xb = half[1].input[k];
        const Floats16 x = {xa, xa, xa, xa, xa, xa, xa, xa, xb, xb, xb, xb, xb, xb, xb, xb};
        const Floats16 next_re = r * (c * re - s * im) + in_gain * x;
        const Floats16 next_im = r * (s * re + c * im);
        re = next_re;
        im = next_im;
        part[f] = out_gain * next_im;
        const bool flush_a = (++half[0].counter & 31u) == 0;
        const bool flush_b = (++half[1].counter & 31u) == 0;
        if (flush_a || flush_b) {
            const Ints8 a = Ints8{} + (flush_a ? -1 : 0), b = Ints8{} + (flush_b ? -1 : 0);
            const Ints16 flushes = __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
            const Floats16 floor = Floats16{} + 1e-25f;
            const Ints16 abs_mask = Ints16{} + 0x7FFFFFFF;
            const Floats16 mag = reinterpret_cast<Floats16>(reinterpret_cast<Ints16>(re) & abs_mask) +
                                 reinterpret_cast<Floats16>(reinterpret_cast<Ints16>(im) & abs_mask);
            const Ints16 tiny = (mag < floor) & flushes;
            re = reinterpret_cast<Floats16>(reinterpret_cast<Ints16>(re) & ~tiny);
            im = reinterpret_cast<Floats16>(reinterpret_cast<Ints16>(im) & ~tiny);
        }
    }

    // Each voice's state back to its modes, then its frames past `from`
    // alone, eight lanes to a vector.
    [[gnu::target("avx512f"), gnu::always_inline]] void finish(std::size_t from) {
        for (int h = 0; h < 2; ++h) {
            const ModeHalf& v = half[h];
            if (!v.job) continue;
            DrumModes& m = *v.job->modes;
            ModeLanes8<1>::store8(&m.re[0], half_of(re, h));
            ModeLanes8<1>::store8(&m.im[0], half_of(im, h));
            ModeLanes8<1>::store8(&m.cos_w[0], half_of(c, h));
            ModeLanes8<1>::store8(&m.sin_w[0], half_of(s, h));
            if (from >= v.job->n) continue;
            ModeLanes8<1> rest(*v.job);
            rest.counter = v.counter;
            rest.next_tuning = v.next_tuning;
            rest.finish(from);
        }
    }
};

// The sums of frames k0 .. k0 + frames - 1 of every voice of the pairs, from
// four frames' parts of each pair (the second pair's zero where there is
// one pair). The parts are turned so that vector j holds mode j of four
// frames of each of the four voices, and the eight are added in mode order
// onto zero, as the eight-lane form adds each voice's modes. That form adds
// only the modes a voice has; a lane past them holds a zero (its radius,
// angles and gains are zero and its input finite), and adding a zero of
// either sign leaves a sum begun at +0 as it is (such a sum is never -0), so
// the bits are the same.
template <int Pairs>
[[gnu::target("avx512f"), gnu::always_inline]] inline void pair_sums(const ModePair16 (&pair)[Pairs],
                                                                     std::size_t k0, std::size_t frames,
                                                                     const Floats16 (&part)[Pairs][4]) {
    Floats16 q[2][4] = {};
    for (int p = 0; p < Pairs; ++p) {
        // Within each group of four lanes (four modes of one voice), the
        // four frames' values of each mode: q[p][i] holds, group by group,
        // frames 0-3 of the group's mode i.
        const Floats16(&x)[4] = part[p];
        const Floats16 lo01 = __builtin_shufflevector(x[0], x[1], 0, 16, 1, 17, 4, 20, 5, 21, 8, 24, 9, 25, 12, 28, 13, 29);
        const Floats16 hi01 = __builtin_shufflevector(x[0], x[1], 2, 18, 3, 19, 6, 22, 7, 23, 10, 26, 11, 27, 14, 30, 15, 31);
        const Floats16 lo23 = __builtin_shufflevector(x[2], x[3], 0, 16, 1, 17, 4, 20, 5, 21, 8, 24, 9, 25, 12, 28, 13, 29);
        const Floats16 hi23 = __builtin_shufflevector(x[2], x[3], 2, 18, 3, 19, 6, 22, 7, 23, 10, 26, 11, 27, 14, 30, 15, 31);
        q[p][0] = __builtin_shufflevector(lo01, lo23, 0, 1, 16, 17, 4, 5, 20, 21, 8, 9, 24, 25, 12, 13, 28, 29);
        q[p][1] = __builtin_shufflevector(lo01, lo23, 2, 3, 18, 19, 6, 7, 22, 23, 10, 11, 26, 27, 14, 15, 30, 31);
        q[p][2] = __builtin_shufflevector(hi01, hi23, 0, 1, 16, 17, 4, 5, 20, 21, 8, 9, 24, 25, 12, 13, 28, 29);
        q[p][3] = __builtin_shufflevector(hi01, hi23, 2, 3, 18, 19, 6, 7, 22, 23, 10, 11, 26, 27, 14, 15, 30, 31);
    }
    // Mode i and mode 4 + i of the four voices (A, B of the first pair, C, D
    // of the second), four frames each.
    Floats16 sum = {};
    Floats16 upper[4];
    for (int i = 0; i < 4; ++i) {
        const Floats16 mode = __builtin_shufflevector(q[0][i], q[1][i], 0, 1, 2, 3, 8, 9, 10, 11, 16, 17, 18, 19, 24,
                                                      25, 26, 27);
        upper[i] = __builtin_shufflevector(q[0][i], q[1][i], 4, 5, 6, 7, 12, 13, 14, 15, 20, 21, 22, 23, 28, 29, 30,
                                           31);
        sum += mode;
    }
    for (int i = 0; i < 4; ++i) sum += upper[i];
    for (int p = 0; p < Pairs; ++p)
        for (int h = 0; h < 2; ++h) {
            const ModeHalf& v = pair[p].half[h];
            if (!v.job) continue;
            float* out = v.job->out + k0;
            const int at = 8 * p + 4 * h;
            if (frames == 4) {
                std::memcpy(out, reinterpret_cast<const float*>(&sum) + at, 4 * sizeof(float));
            } else {
                for (std::size_t f = 0; f < frames; ++f) out[f] = sum[at + static_cast<int>(f)];
            }
        }
}

// Up to four voices of one group of eight: the first two in one vector, the
// others in a second beside it, frame by frame over the frames all take; the
// rest of each voice's frames alone.
template <int Pairs>
[[gnu::target("avx512f")]] void modes_run_pairs16(const DrumModesJob* const* jobs, int count) {
    ModePair16 pair[Pairs];
    std::size_t all = jobs[0]->n;
    for (int i = 0; i < count; ++i) all = std::min(all, jobs[i]->n);
    for (int p = 0; p < Pairs; ++p) pair[p].load(jobs[2 * p], 2 * p + 1 < count ? jobs[2 * p + 1] : nullptr);
    std::size_t k0 = 0;
    for (; k0 + 4 <= all; k0 += 4) {
        Floats16 part[Pairs][4];
        for (int f = 0; f < 4; ++f)
            for (int p = 0; p < Pairs; ++p) pair[p].frame(k0 + f, part[p], f);
        pair_sums<Pairs>(pair, k0, 4, part);
    }
    if (k0 < all) {
        Floats16 part[Pairs][4] = {};
        for (std::size_t f = 0; k0 + f < all; ++f)
            for (int p = 0; p < Pairs; ++p) pair[p].frame(k0 + f, part[p], static_cast<int>(f));
        pair_sums<Pairs>(pair, k0, all - k0, part);
    }
    for (int p = 0; p < Pairs; ++p) pair[p].finish(all);
}

[[gnu::target("avx512f")]] void modes_run_four16(const DrumModesJob* const* jobs, int count) {
    switch (count) {
        case 1: modes_run8<1>(*jobs[0]); break;
        case 2: modes_run_pairs16<1>(jobs, count); break;
        default: modes_run_pairs16<2>(jobs, count); break;
    }
}

}  // namespace

[[gnu::target("avx512f")]] void modes_runs16(const DrumModesJob* jobs, int count) {
    const DrumModesJob* four[4];
    int gathered = 0;
    const DrumModesJob* waiting = nullptr;  // a voice of two groups of eight
    for (int i = 0; i < count; ++i) {
        const DrumModesJob& job = jobs[i];
        const int groups = mode_groups8(*job.modes);
        if (groups == 0 || job.n == 0) {
            modes_run_any8(job);
            continue;
        }
        if (groups == 1) {
            four[gathered++] = &job;
            if (gathered == 4) {
                modes_run_four16(four, 4);
                gathered = 0;
            }
            continue;
        }
        if (!waiting) {
            waiting = &job;
            continue;
        }
        modes_run_pair8<2, 2>(*waiting, job);
        waiting = nullptr;
    }
    // A voice of two groups left beside a single one of one group: the two
    // side by side, eight lanes to a vector.
    if (waiting && gathered == 1) {
        modes_run_pair8<2, 1>(*waiting, *four[0]);
        return;
    }
    if (waiting) modes_run_any8(*waiting);
    if (gathered > 0) modes_run_four16(four, gathered);
}

}  // namespace tovu::daw::drum_modes_detail
