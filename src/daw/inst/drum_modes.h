// The drum kit's resonant modes and its soft clip, written so that four
// values (eight modes, where the processor has AVX) go through one vector at
// a time. Each lane does the scalar formula's operations in the scalar
// formula's order, so a mode steps to the same bits whether it is stepped
// alone or beside others.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "daw/dsp/log_exp_poly.h"
#include "daw/dsp/svf.h"
#include "daw/inst/svf_four_step.h"

namespace tovu::daw {

// Up to twelve modes (the kit's hits have eleven at most), each a decaying
// rotation of (re, im) by the angle whose cosine and sine are held, with the
// radius r per sample. The arrays are padded to two groups of eight; a lane
// past `count` stays zero.
struct DrumModes {
    static constexpr int kMax = 16;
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

// New angles of the modes, taken before the step of frame `frame` of a run.
struct DrumModeTuning {
    std::size_t frame = 0;
    alignas(16) std::array<float, DrumModes::kMax> cos_w{}, sin_w{};
};

// One voice's modes over a run of n frames: out[k] is drum_modes_step of
// input[k], with the angles of each tuning taken before its frame and
// flush_tiny_modes after each frame at which the step count, counted on
// from `counter`, is a multiple of 32.
// (No member initialisers: the kit fills a run's jobs in full.)
struct DrumModesJob {
    DrumModes* modes;
    const float* input;
    std::size_t n;
    const DrumModeTuning* tunings;
    int tuning_count;
    std::uint32_t counter;
    float* out;
};

namespace drum_modes_detail {
inline int mode_groups(const DrumModes& m) { return (m.count + 3) / 4; }

// A voice's modes in registers over its frames, four to a vector.
template <int G>
struct ModeLanes {
    Floats4 re[G], im[G], r[G], c[G], s[G], in_gain[G], out_gain[G];
    const DrumModesJob* job;
    int last_used;  // modes in the last group
    int next_tuning = 0;
    std::uint32_t counter;

    explicit ModeLanes(const DrumModesJob& j) : job(&j), last_used(j.modes->count - 4 * (G - 1)), counter(j.counter) {
        const DrumModes& m = *j.modes;
        for (int g = 0; g < G; ++g) {
            re[g] = load4(&m.re[4 * g]);
            im[g] = load4(&m.im[4 * g]);
            r[g] = load4(&m.r[4 * g]);
            c[g] = load4(&m.cos_w[4 * g]);
            s[g] = load4(&m.sin_w[4 * g]);
            const Floats4 amp = load4(&m.amp[4 * g]);
            in_gain[g] = 0.02f * amp;
            out_gain[g] = 8.0f * amp;
        }
    }

    // Frame k: the tuning due at it, every mode's step, and the flush
    // after it; part[g][f] gets 8 amp im of group g's modes.
    [[gnu::always_inline]] void frame(std::size_t k, Floats4 (&part)[G][4], int f) {
        if (next_tuning < job->tuning_count && job->tunings[next_tuning].frame == k) {
            for (int g = 0; g < G; ++g) {
                c[g] = load4(&job->tunings[next_tuning].cos_w[4 * g]);
                s[g] = load4(&job->tunings[next_tuning].sin_w[4 * g]);
            }
            ++next_tuning;
        }
        const float x = job->input[k];
        for (int g = 0; g < G; ++g) {
            const Floats4 next_re = r[g] * (c[g] * re[g] - s[g] * im[g]) + in_gain[g] * x;
            const Floats4 next_im = r[g] * (s[g] * re[g] + c[g] * im[g]);
            re[g] = next_re;
            im[g] = next_im;
            part[g][f] = out_gain[g] * next_im;
        }
        ++counter;
        if ((counter & 31u) == 0) {
            const Floats4 floor = {1e-25f, 1e-25f, 1e-25f, 1e-25f};
            const Ints4 abs_mask = {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF};
            for (int g = 0; g < G; ++g) {
                const Floats4 mag = reinterpret_cast<Floats4>(reinterpret_cast<Ints4>(re[g]) & abs_mask) +
                                    reinterpret_cast<Floats4>(reinterpret_cast<Ints4>(im[g]) & abs_mask);
                const Ints4 tiny = mag < floor;
                re[g] = reinterpret_cast<Floats4>(reinterpret_cast<Ints4>(re[g]) & ~tiny);
                im[g] = reinterpret_cast<Floats4>(reinterpret_cast<Ints4>(im[g]) & ~tiny);
            }
        }
    }

    // The sums of frames k0 .. k0 + frames - 1 from their parts, each in
    // mode order.
    [[gnu::always_inline]] void sums(std::size_t k0, std::size_t frames, Floats4 (&part)[G][4]) {
        Floats4 sum = {0.0f, 0.0f, 0.0f, 0.0f};
        for (int g = 0; g < G; ++g) {
            transpose4(part[g]);
            if (g + 1 < G) {
                sum += part[g][0];
                sum += part[g][1];
                sum += part[g][2];
                sum += part[g][3];
                continue;
            }
            for (int j = 0; j < last_used; ++j) sum += part[g][j];
        }
        float* out = job->out + k0;
        if (frames == 4) {
            store4(out, sum);
        } else {
            for (std::size_t f = 0; f < frames; ++f) out[f] = sum[f];
        }
    }

    [[gnu::always_inline]] void four(std::size_t k0) {
        Floats4 part[G][4];
        frame(k0, part, 0);
        frame(k0 + 1, part, 1);
        frame(k0 + 2, part, 2);
        frame(k0 + 3, part, 3);
        sums(k0, 4, part);
    }

    // Frames `from` to the job's end, then the state back to the modes.
    [[gnu::always_inline]] void finish(std::size_t from) {
        const std::size_t n = job->n;
        std::size_t k0 = from;
        for (; k0 + 4 <= n; k0 += 4) four(k0);
        if (k0 < n) {
            Floats4 part[G][4] = {};
            for (std::size_t f = 0; k0 + f < n; ++f) frame(k0 + f, part, static_cast<int>(f));
            sums(k0, n - k0, part);
        }
        DrumModes& m = *job->modes;
        for (int g = 0; g < G; ++g) {
            store4(&m.re[4 * g], re[g]);
            store4(&m.im[4 * g], im[g]);
            store4(&m.cos_w[4 * g], c[g]);
            store4(&m.sin_w[4 * g], s[g]);
        }
    }
};

using Floats8 = float __attribute__((vector_size(32)));
using Bits8 = std::uint32_t __attribute__((vector_size(32)));
using Ints8 = std::int32_t __attribute__((vector_size(32)));

// Whether the processor has AVX2, whose integer lanes are eight wide too.
inline bool eight_integer_lanes() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

// The same eight modes to a vector, for processors with AVX: each lane's
// operations are still the frame-by-frame formula's (no fused
// multiply-add), and each frame's sum is taken in mode order over the
// halves of four.
template <int G>
struct ModeLanes8 {
    Floats8 re[G], im[G], r[G], c[G], s[G], in_gain[G], out_gain[G];
    const DrumModesJob* job;
    int last_used;  // modes in the last group's upper half (may be 0 or less)
    int next_tuning = 0;
    std::uint32_t counter;

    [[gnu::target("avx")]] static Floats8 load8(const float* p) {
        Floats8 v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    [[gnu::target("avx")]] static void store8(float* p, Floats8 v) { std::memcpy(p, &v, sizeof v); }

    [[gnu::target("avx")]] explicit ModeLanes8(const DrumModesJob& j)
        : job(&j), last_used(j.modes->count - 8 * (G - 1) - 4), counter(j.counter) {
        const DrumModes& m = *j.modes;
        for (int g = 0; g < G; ++g) {
            re[g] = load8(&m.re[8 * g]);
            im[g] = load8(&m.im[8 * g]);
            r[g] = load8(&m.r[8 * g]);
            c[g] = load8(&m.cos_w[8 * g]);
            s[g] = load8(&m.sin_w[8 * g]);
            const Floats8 amp = load8(&m.amp[8 * g]);
            in_gain[g] = 0.02f * amp;
            out_gain[g] = 8.0f * amp;
        }
    }

    [[gnu::target("avx"), gnu::always_inline]] void frame(std::size_t k, Floats8 (&part)[G][4], int f) {
        if (next_tuning < job->tuning_count && job->tunings[next_tuning].frame == k) {
            for (int g = 0; g < G; ++g) {
                c[g] = load8(&job->tunings[next_tuning].cos_w[8 * g]);
                s[g] = load8(&job->tunings[next_tuning].sin_w[8 * g]);
            }
            ++next_tuning;
        }
        const float x = job->input[k];
        for (int g = 0; g < G; ++g) {
            const Floats8 next_re = r[g] * (c[g] * re[g] - s[g] * im[g]) + in_gain[g] * x;
            const Floats8 next_im = r[g] * (s[g] * re[g] + c[g] * im[g]);
            re[g] = next_re;
            im[g] = next_im;
            part[g][f] = out_gain[g] * next_im;
        }
        ++counter;
        if ((counter & 31u) == 0) {
            using Ints8 = std::int32_t __attribute__((vector_size(32)));
            const Floats8 floor = {1e-25f, 1e-25f, 1e-25f, 1e-25f, 1e-25f, 1e-25f, 1e-25f, 1e-25f};
            const Ints8 abs_mask = {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF,
                                    0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF};
            for (int g = 0; g < G; ++g) {
                const Floats8 mag = reinterpret_cast<Floats8>(reinterpret_cast<Ints8>(re[g]) & abs_mask) +
                                    reinterpret_cast<Floats8>(reinterpret_cast<Ints8>(im[g]) & abs_mask);
                const Ints8 tiny = mag < floor;
                re[g] = reinterpret_cast<Floats8>(reinterpret_cast<Ints8>(re[g]) & ~tiny);
                im[g] = reinterpret_cast<Floats8>(reinterpret_cast<Ints8>(im[g]) & ~tiny);
            }
        }
    }

    [[gnu::target("avx"), gnu::always_inline]] void sums(std::size_t k0, std::size_t frames,
                                                         Floats8 (&part)[G][4]) {
        Floats4 sum = {0.0f, 0.0f, 0.0f, 0.0f};
        for (int g = 0; g < G; ++g) {
            Floats4 low[4], high[4];
            for (int f = 0; f < 4; ++f) {
                low[f] = __builtin_shufflevector(part[g][f], part[g][f], 0, 1, 2, 3);
                high[f] = __builtin_shufflevector(part[g][f], part[g][f], 4, 5, 6, 7);
            }
            transpose4(low);
            if (g + 1 < G || last_used > -4) {
                for (int j = 0; j < 4 && (g + 1 < G || j < last_used + 4); ++j) sum += low[j];
            }
            if (g + 1 < G || last_used > 0) {
                transpose4(high);
                for (int j = 0; j < 4 && (g + 1 < G || j < last_used); ++j) sum += high[j];
            }
        }
        float* out = job->out + k0;
        if (frames == 4) {
            store4(out, sum);
        } else {
            for (std::size_t f = 0; f < frames; ++f) out[f] = sum[f];
        }
    }

    [[gnu::target("avx"), gnu::always_inline]] void finish(std::size_t from) {
        const std::size_t n = job->n;
        std::size_t k0 = from;
        for (; k0 + 4 <= n; k0 += 4) {
            Floats8 part[G][4];
            frame(k0, part, 0);
            frame(k0 + 1, part, 1);
            frame(k0 + 2, part, 2);
            frame(k0 + 3, part, 3);
            sums(k0, 4, part);
        }
        if (k0 < n) {
            Floats8 part[G][4] = {};
            for (std::size_t f = 0; k0 + f < n; ++f) frame(k0 + f, part, static_cast<int>(f));
            sums(k0, n - k0, part);
        }
        DrumModes& m = *job->modes;
        for (int g = 0; g < G; ++g) {
            store8(&m.re[8 * g], re[g]);
            store8(&m.im[8 * g], im[g]);
            store8(&m.cos_w[8 * g], c[g]);
            store8(&m.sin_w[8 * g], s[g]);
        }
    }
};

inline int mode_groups8(const DrumModes& m) { return (m.count + 7) / 8; }

template <int GA, int GB>
[[gnu::target("avx")]] void modes_run_pair8(const DrumModesJob& ja, const DrumModesJob& jb) {
    ModeLanes8<GA> a(ja);
    ModeLanes8<GB> b(jb);
    const std::size_t both = std::min(ja.n, jb.n) & ~std::size_t{3};
    for (std::size_t k0 = 0; k0 < both; k0 += 4) {
        Floats8 pa[GA][4], pb[GB][4];
        a.frame(k0, pa, 0);
        b.frame(k0, pb, 0);
        a.frame(k0 + 1, pa, 1);
        b.frame(k0 + 1, pb, 1);
        a.frame(k0 + 2, pa, 2);
        b.frame(k0 + 2, pb, 2);
        a.frame(k0 + 3, pa, 3);
        b.frame(k0 + 3, pb, 3);
        a.sums(k0, 4, pa);
        b.sums(k0, 4, pb);
    }
    a.finish(both);
    b.finish(both);
}

template <int G>
[[gnu::target("avx")]] void modes_run8(const DrumModesJob& job) {
    ModeLanes8<G> a(job);
    a.finish(0);
}

[[gnu::target("avx")]] inline void modes_run_any8(const DrumModesJob& job) {
    switch (mode_groups8(*job.modes)) {
        case 0:
            for (std::size_t k = 0; k < job.n; ++k) job.out[k] = 0.0f;
            break;
        case 1: modes_run8<1>(job); break;
        default: modes_run8<2>(job); break;
    }
}

[[gnu::target("avx")]] inline void modes_runs8(const DrumModesJob* jobs, int count) {
    const DrumModesJob* waiting = nullptr;
    for (int i = 0; i < count; ++i) {
        const DrumModesJob& job = jobs[i];
        if (mode_groups8(*job.modes) == 0 || job.n == 0) {
            modes_run_any8(job);
            continue;
        }
        if (!waiting) {
            waiting = &job;
            continue;
        }
        const bool a_two = mode_groups8(*waiting->modes) > 1, b_two = mode_groups8(*job.modes) > 1;
        if (a_two && b_two) modes_run_pair8<2, 2>(*waiting, job);
        else if (a_two) modes_run_pair8<2, 1>(*waiting, job);
        else if (b_two) modes_run_pair8<1, 2>(*waiting, job);
        else modes_run_pair8<1, 1>(*waiting, job);
        waiting = nullptr;
    }
    if (waiting) modes_run_any8(*waiting);
}

template <int G>
void modes_run(const DrumModesJob& job) {
    ModeLanes<G> a(job);
    a.finish(0);
}

// Two voices' modes side by side, frame by frame over the frames both run,
// so that each one's chain of dependent steps overlaps the other's.
template <int GA, int GB>
void modes_run_pair(const DrumModesJob& ja, const DrumModesJob& jb) {
    ModeLanes<GA> a(ja);
    ModeLanes<GB> b(jb);
    const std::size_t both = std::min(ja.n, jb.n) & ~std::size_t{3};
    for (std::size_t k0 = 0; k0 < both; k0 += 4) {
        Floats4 pa[GA][4], pb[GB][4];
        a.frame(k0, pa, 0);
        b.frame(k0, pb, 0);
        a.frame(k0 + 1, pa, 1);
        b.frame(k0 + 1, pb, 1);
        a.frame(k0 + 2, pa, 2);
        b.frame(k0 + 2, pb, 2);
        a.frame(k0 + 3, pa, 3);
        b.frame(k0 + 3, pb, 3);
        a.sums(k0, 4, pa);
        b.sums(k0, 4, pb);
    }
    a.finish(both);
    b.finish(both);
}

template <int GA>
void modes_run_pair_with(const DrumModesJob& a, const DrumModesJob& b) {
    switch (mode_groups(*b.modes)) {
        case 1: modes_run_pair<GA, 1>(a, b); break;
        case 2: modes_run_pair<GA, 2>(a, b); break;
        default: modes_run_pair<GA, 3>(a, b); break;
    }
}

inline void modes_run_any(const DrumModesJob& job) {
    switch (mode_groups(*job.modes)) {
        case 0:
            for (std::size_t k = 0; k < job.n; ++k) job.out[k] = 0.0f;
            break;
        case 1: modes_run<1>(job); break;
        case 2: modes_run<2>(job); break;
        default: modes_run<3>(job); break;
    }
}
}  // namespace drum_modes_detail

// The modes over n frames: out[k] is drum_modes_step(m, input[k]), with the
// angles of each tuning taken before its frame and flush_tiny_modes after
// each frame at which the step count, counted on from `counter`, is a
// multiple of 32. The same bits; four frames' sums go side by side, each
// in mode order.
inline void drum_modes_run(DrumModes& m, const float* input, std::size_t n, const DrumModeTuning* tunings,
                           int tuning_count, std::uint32_t counter, float* out) {
    drum_modes_detail::modes_run_any({&m, input, n, tunings, tuning_count, counter, out});
}

// How many modes go through one vector: eight where the processor has AVX
// (`Widest`), or four.
// `EightByHalves` is eight modes or values to a vector with the soft
// clip's power taken four lanes at a time, as a processor with AVX but not
// AVX2 takes it (for the tests).
// `EightModes` is the modes eight to a vector even where the processor
// would take sixteen (for the tests; the modes alone read it).
enum class DrumModeLanes : std::uint8_t { Four, Widest, EightByHalves, EightModes };

inline bool drum_modes_eight_lanes() {
    static const bool avx = __builtin_cpu_supports("avx");
    return avx;
}

namespace drum_modes_detail {
// Whether the processor has AVX-512's sixteen float lanes.
inline bool sixteen_lanes() {
    static const bool avx512 = __builtin_cpu_supports("avx512f");
    return avx512;
}

// The jobs as modes_runs8 runs them, but voices of one group of eight modes
// (a kick, snare or tom) two to a vector of sixteen and two such vectors side
// by side, so that four voices' chains overlap where two did; built for
// AVX-512 in drum_modes_avx512.cpp.
void modes_runs16(const DrumModesJob* jobs, int count);
}  // namespace drum_modes_detail

// Every job as drum_modes_run runs it, two voices at a time side by side
// (four, where the processor has AVX-512 and they have eight modes or
// fewer): the same bits as one after the other (each voice's modes must be
// its own), at any width.
inline void drum_modes_runs(const DrumModesJob* jobs, int count, DrumModeLanes lanes = DrumModeLanes::Widest) {
    using namespace drum_modes_detail;
    if (lanes == DrumModeLanes::Widest && sixteen_lanes()) {
        modes_runs16(jobs, count);
        return;
    }
    if (lanes != DrumModeLanes::Four && drum_modes_eight_lanes()) {
        modes_runs8(jobs, count);
        return;
    }
    const DrumModesJob* waiting = nullptr;
    for (int i = 0; i < count; ++i) {
        const DrumModesJob& job = jobs[i];
        if (mode_groups(*job.modes) == 0 || job.n == 0) {
            modes_run_any(job);
            continue;
        }
        if (!waiting) {
            waiting = &job;
            continue;
        }
        switch (mode_groups(*waiting->modes)) {
            case 1: modes_run_pair_with<1>(*waiting, job); break;
            case 2: modes_run_pair_with<2>(*waiting, job); break;
            default: modes_run_pair_with<3>(*waiting, job); break;
        }
        waiting = nullptr;
    }
    if (waiting) modes_run_any(*waiting);
}

// Decayed modes are zeroed before they turn subnormal, where every
// arithmetic step on them costs many times more.
inline void flush_tiny_modes(DrumModes& m) {
    constexpr float kFloor = 1e-25f;
    for (int i = 0; i < m.count; ++i)
        if (std::fabs(m.re[i]) + std::fabs(m.im[i]) < kFloor) m.re[i] = m.im[i] = 0.0f;
}

// Up to eight of the voices' oversampled filters over their inputs of a run
// of frames, one filter to a lane: each lane steps `steps` frames of
// oversampled_svf_tick at the filter's coefficient (already tuned) and `q`,
// as the affine map of its four steps (`map`), writes the output of its mode, and
// zeroes a tiny state after each frame at which the voice's step count,
// counted on from `counter`, is a multiple of 32, as the voice does.
struct DrumFilterLanes {
    static constexpr int kMax = 8;
    int count = 0;
    std::array<OversampledSvf*, kMax> filter{};
    std::array<float, kMax> q{};
    std::array<const float*, kMax> in{};
    std::array<float*, kMax> out{};
    std::array<std::size_t, kMax> steps{};
    std::array<std::uint32_t, kMax> counter{};
    // svf_four_step_map of each lane's coefficient and q.
    std::array<const SvfFourStepMap*, kMax> map{};
};

namespace drum_modes_detail {
// The filters' frames, four lanes to a vector or eight (AVX2's integer
// lanes); `High` says whether any lane is a high-pass, the only mode that
// reads the state three steps in. Each lane is the same operations in the
// same order at either width.
template <int W, bool High>
[[gnu::always_inline]] inline void filter_lanes_body(const DrumFilterLanes& lanes, int first) {
    using V = std::conditional_t<W == 8, Floats8, Floats4>;
    using IV = std::conditional_t<W == 8, Ints8, Ints4>;
    V low = {}, band = {}, q = {};
    V ll = {}, lb = {}, lx = {}, bl = {}, bb = {}, bx = {};
    V ll3 = {}, lb3 = {}, lx3 = {}, bl3 = {}, bb3 = {}, bx3 = {};
    IV want_low = {}, want_band = {}, steps = {}, counter = {}, live_lanes = {};
    const int count = std::min(lanes.count - first, W);
    std::size_t top = 0;
    for (int j = 0; j < count; ++j) {
        const int at = first + j;
        const OversampledSvf& f = *lanes.filter[at];
        low[j] = f.low;
        band[j] = f.band;
        q[j] = lanes.q[at];
        const SvfFourStepMap& m = *lanes.map[at];
        ll[j] = m.low_low, lb[j] = m.low_band, lx[j] = m.low_x;
        bl[j] = m.band_low, bb[j] = m.band_band, bx[j] = m.band_x;
        ll3[j] = m.low3_low, lb3[j] = m.low3_band, lx3[j] = m.low3_x;
        bl3[j] = m.band3_low, bb3[j] = m.band3_band, bx3[j] = m.band3_x;
        want_low[j] = f.mode == kSvfLowPass ? -1 : 0;
        want_band[j] = f.mode == kSvfBandPass ? -1 : 0;
        steps[j] = static_cast<std::int32_t>(lanes.steps[at]);
        counter[j] = static_cast<std::int32_t>(lanes.counter[at]);
        live_lanes[j] = -1;
        top = std::max(top, lanes.steps[at]);
    }
    const IV want_high = ~(want_low | want_band);
    const V floor = V{} + 1e-25f;
    const IV abs_mask = IV{} + 0x7FFFFFFF;
    const auto frame = [&](const V& x, V& y) __attribute__((always_inline)) {
        V hp = {};
        if constexpr (High) {
            const V low3 = low + (ll3 * low + lb3 * band + lx3 * x);
            const V band3 = band + (bl3 * low + bb3 * band + bx3 * x);
            hp = x - low3 - q * band3;
        }
        const V l = low + (ll * low + lb * band + lx * x);
        const V b = band + (bl * low + bb * band + bx * x);
        IV picked = (reinterpret_cast<IV>(l) & want_low) | (reinterpret_cast<IV>(b) & want_band);
        if constexpr (High) picked |= reinterpret_cast<IV>(hp) & want_high;
        y = reinterpret_cast<V>(picked);
        low = l;
        band = b;
    };
    // Zeroes the states that are tiny where a lane's step count has just
    // reached a multiple of 32.
    const auto flush_at_32 = [&]() __attribute__((always_inline)) {
        const IV flush = (counter & 31) == 0;
        const IV tiny_l = flush & (reinterpret_cast<V>(reinterpret_cast<IV>(low) & abs_mask) < floor);
        const IV tiny_b = flush & (reinterpret_cast<V>(reinterpret_cast<IV>(band) & abs_mask) < floor);
        low = reinterpret_cast<V>(reinterpret_cast<IV>(low) & ~tiny_l);
        band = reinterpret_cast<V>(reinterpret_cast<IV>(band) & ~tiny_b);
    };
    // While every lane has four more frames, they go in and out four frames
    // at a time (a lane past `count` reads zeros and keeps its zero state);
    // each frame is the one-frame step below.
    std::size_t all = count > 0 ? top : 0;
    for (int j = 0; j < count; ++j) all = std::min(all, lanes.steps[first + j]);
    std::size_t k = 0;
    alignas(16) static constexpr float kZeros[4] = {};
    const auto lane_in = [&](int j) { return j < count ? load4(lanes.in[first + j] + k) : load4(kZeros); };
    for (; k + 4 <= all; k += 4) {
        V x[4], y[4];
        if constexpr (W == 8) {
            Floats4 a[4], b[4];
            for (int j = 0; j < 4; ++j) {
                a[j] = lane_in(j);
                b[j] = lane_in(4 + j);
            }
            transpose4(a);
            transpose4(b);
            for (int f = 0; f < 4; ++f) x[f] = __builtin_shufflevector(a[f], b[f], 0, 1, 2, 3, 4, 5, 6, 7);
        } else {
            for (int j = 0; j < 4; ++j) x[j] = lane_in(j);
            transpose4(x);
        }
        // A lane flushes after a frame of the block when its step count is
        // 28 to 31 past a multiple of 32 before it; a block in which no
        // lane does keeps the flush's tests off the states' chain.
        const IV flushes = live_lanes & ((counter & 31) >= 28);
        std::uint64_t parts[W / 2];
        std::memcpy(parts, &flushes, sizeof parts);
        std::uint64_t any = 0;
        for (int i = 0; i < W / 2; ++i) any |= parts[i];
        if (any == 0) {
            for (int f = 0; f < 4; ++f) frame(x[f], y[f]);
            counter += 4;
        } else {
            for (int f = 0; f < 4; ++f) {
                frame(x[f], y[f]);
                counter += 1;
                flush_at_32();
            }
        }
        if constexpr (W == 8) {
            Floats4 a[4], b[4];
            for (int f = 0; f < 4; ++f) {
                a[f] = __builtin_shufflevector(y[f], y[f], 0, 1, 2, 3);
                b[f] = __builtin_shufflevector(y[f], y[f], 4, 5, 6, 7);
            }
            transpose4(a);
            transpose4(b);
            for (int j = 0; j < count; ++j) store4(lanes.out[first + j] + k, j < 4 ? a[j] : b[j - 4]);
        } else {
            transpose4(y);
            for (int j = 0; j < count; ++j) store4(lanes.out[first + j] + k, y[j]);
        }
    }
    for (; k < top; ++k) {
        V x = {};
        for (int j = 0; j < count; ++j) x[j] = k < lanes.steps[first + j] ? lanes.in[first + j][k] : 0.0f;
        const V low_was = low, band_was = band;
        V y;
        frame(x, y);
        alignas(32) float ys[W];
        std::memcpy(ys, &y, sizeof ys);
        for (int j = 0; j < count; ++j)
            if (k < lanes.steps[first + j]) lanes.out[first + j][k] = ys[j];
        counter += 1;
        flush_at_32();
        // A lane past its last frame keeps the state it ended with.
        const IV live = static_cast<std::int32_t>(k) < steps;
        low = reinterpret_cast<V>((reinterpret_cast<IV>(low) & live) | (reinterpret_cast<IV>(low_was) & ~live));
        band = reinterpret_cast<V>((reinterpret_cast<IV>(band) & live) | (reinterpret_cast<IV>(band_was) & ~live));
    }
    for (int j = 0; j < count; ++j) {
        lanes.filter[first + j]->low = low[j];
        lanes.filter[first + j]->band = band[j];
    }
}

template <bool High>
void filter_lanes4(const DrumFilterLanes& lanes, int first) {
    filter_lanes_body<4, High>(lanes, first);
}

// Eight lanes at a time, built for AVX2 in drum_modes_avx2.cpp.
template <bool High>
[[gnu::target("avx2")]] void filter_lanes8(const DrumFilterLanes& lanes);
extern template void filter_lanes8<true>(const DrumFilterLanes&);
extern template void filter_lanes8<false>(const DrumFilterLanes&);
}  // namespace drum_modes_detail

// Eight lanes to a vector where the processor has AVX2 and more than four
// lanes run (`lanes` Widest), otherwise four at a time: the same bits.
inline void drum_filter_lanes(const DrumFilterLanes& lanes, DrumModeLanes width = DrumModeLanes::Widest) {
    using namespace drum_modes_detail;
    bool high = false;
    for (int j = 0; j < lanes.count; ++j)
        high = high || (lanes.filter[j]->mode != kSvfLowPass && lanes.filter[j]->mode != kSvfBandPass);
    if (lanes.count > 4 && width == DrumModeLanes::Widest && eight_integer_lanes()) {
        if (high) filter_lanes8<true>(lanes);
        else filter_lanes8<false>(lanes);
        return;
    }
    for (int first = 0; first == 0 || first < lanes.count; first += 4) {
        if (high) filter_lanes4<true>(lanes, first);
        else filter_lanes4<false>(lanes, first);
    }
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

namespace drum_modes_detail {
// The soft clip of eight values, for processors with AVX: drum_soft_clip's
// operations in each lane (no fused multiply-add), so each lane gives the
// bits the single value does. Eight values that all pass as they are take
// no power.
// The body of both widths of the power: `Whole` takes it eight lanes at a
// time (AVX2's integer lanes), otherwise four at a time; the same
// operations in each lane either way.
template <bool Whole>
[[gnu::always_inline]] inline void soft_clip_body8(float* x, std::size_t n, std::size_t& done) {
    constexpr float kTwoOverLn2 = 2.8853900817779268f;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        Floats8 y;
        std::memcpy(&y, x + i, sizeof y);
        const Bits8 bits = reinterpret_cast<Bits8>(y);
        const Bits8 sign = bits & 0x80000000u;
        const Floats8 a = reinterpret_cast<Floats8>(bits & 0x7FFFFFFFu);
        const Ints8 clips = a >= 1e-4f;
        std::uint64_t quarters[4];
        std::memcpy(quarters, &clips, sizeof quarters);
        if ((quarters[0] | quarters[1] | quarters[2] | quarters[3]) == 0) continue;
        const Floats8 ex = kTwoOverLn2 * a;
        const Floats8 power = ex < 126.0f ? ex : Floats8{} + 126.0f;
        Floats8 e;
        if constexpr (Whole) {
            e = log_exp_detail::exp2_body<Floats8, Bits8, Ints8>(power);
        } else {
            // The power four lanes at a time, as drum_soft_clip_run takes it.
            const Floats4 e_low = exp2_poly(Floats4(__builtin_shufflevector(power, power, 0, 1, 2, 3)));
            const Floats4 e_high = exp2_poly(Floats4(__builtin_shufflevector(power, power, 4, 5, 6, 7)));
            e = __builtin_shufflevector(e_low, e_high, 0, 1, 2, 3, 4, 5, 6, 7);
        }
        const Floats8 mag = 1.0f - 2.0f / (e + 1.0f);
        const Floats8 clipped = reinterpret_cast<Floats8>(reinterpret_cast<Bits8>(mag) | sign);
        const Floats8 out = clips ? clipped : y;
        std::memcpy(x + i, &out, sizeof out);
    }
    done = i;
}

[[gnu::target("avx")]] inline void soft_clip_run8(float* x, std::size_t n, std::size_t& done) {
    soft_clip_body8<false>(x, n, done);
}

// The power eight lanes at a time, built for AVX2 in drum_modes_avx2.cpp.
[[gnu::target("avx2")]] void soft_clip_run8_whole(float* x, std::size_t n, std::size_t& done);

}  // namespace drum_modes_detail

// The soft clip over a run, four values at a time (eight where the
// processor has AVX, the power too where it has AVX2): each lane gives the
// bits drum_soft_clip gives its value.
inline void drum_soft_clip_run(float* x, std::size_t n, DrumModeLanes lanes = DrumModeLanes::Widest) {
    using drum_modes_detail::load4;
    using drum_modes_detail::store4;
    constexpr float kTwoOverLn2 = 2.8853900817779268f;
    std::size_t i = 0;
    if (lanes == DrumModeLanes::Widest && drum_modes_detail::eight_integer_lanes())
        drum_modes_detail::soft_clip_run8_whole(x, n, i);
    else if (lanes != DrumModeLanes::Four && drum_modes_eight_lanes())
        drum_modes_detail::soft_clip_run8(x, n, i);
    for (; i + 4 <= n; i += 4) {
        const Floats4 y = load4(x + i);
        const Bits4 bits = reinterpret_cast<Bits4>(y);
        const Bits4 sign = bits & 0x80000000u;
        const Floats4 a = reinterpret_cast<Floats4>(bits & 0x7FFFFFFFu);
        // Four values that all pass as they are (a ringing-out tail) take
        // no power.
        const Floats4 small = {1e-4f, 1e-4f, 1e-4f, 1e-4f};
        const Ints4 clips = a >= small;
        std::uint64_t halves[2];
        std::memcpy(halves, &clips, sizeof halves);
        if ((halves[0] | halves[1]) == 0) continue;
        const Floats4 ex = kTwoOverLn2 * a;
        const Floats4 top = {126.0f, 126.0f, 126.0f, 126.0f};
        const Floats4 e = exp2_poly(ex < top ? ex : top);
        const Floats4 mag = 1.0f - 2.0f / (e + 1.0f);
        const Floats4 clipped = reinterpret_cast<Floats4>(reinterpret_cast<Bits4>(mag) | sign);
        store4(x + i, clips ? clipped : y);
    }
    for (; i < n; ++i) x[i] = drum_soft_clip(x[i]);
}

}  // namespace tovu::daw
