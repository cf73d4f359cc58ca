#include "daw/fx/comb_reverb.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "daw/dsp/floats4.h"
#include "daw/param.h"

#if defined(__x86_64__)
// The eight-lane comb form (below): its processor target, AVX without fused
// multiply-adds, and its vector type.
#define TOVU_REVERB_WIDE __attribute__((target("avx")))
#define TOVU_REVERB_EIGHT_FLOATS __attribute__((vector_size(32)))
#endif

namespace tovu::daw {
namespace {

constexpr std::array<unsigned, 6> kCombs = {1116, 1188, 1277, 1356, 1422, 1491};
constexpr std::array<unsigned, 3> kAllPasses = {556, 441, 341};
constexpr unsigned kStereoSpread = 23;

// Lines too short to hold a sample (rates far below audio) are skipped
// rather than indexed.
inline float run_channel(std::vector<CombLine>& combs, std::vector<AllPassLine>& all_passes,
                         float in, float feedback, float damp) {
    float sum = 0.0f;
    for (auto& c : combs) {
        const std::size_t n = c.line.size();
        if (n == 0) continue;
        const float t = c.line[c.index];
        c.store = c.store * damp + t * (1.0f - damp);
        c.line[c.index] = c.store * feedback + in;
        if (++c.index == n) c.index = 0;
        sum += t;
    }
    float s = sum;
    for (auto& a : all_passes) {
        const std::size_t n = a.line.size();
        if (n == 0) continue;
        const float t = a.line[a.index];
        const float v = s + 0.5f * t;
        a.line[a.index] = v;
        s = t - 0.5f * v;
        if (++a.index == n) a.index = 0;
    }
    return s;
}

// The usual reverb goes a run of frames at a time: within a run no line
// wraps, so each line's samples lie side by side from its index on, and a
// frame reads each line where it then writes, as one frame at a time does.
// The combs of both channels step together over the run (combs_run); the
// all-passes hold no chain within a run and go one after the other over it.
constexpr std::size_t kRun = 256;

template <class Line>
std::size_t room_left(const std::vector<Line>& lines, std::size_t run) {
    for (const Line& l : lines) run = std::min(run, l.line.size() - l.index);
    return run;
}

template <class Line>
void advance_lines(std::vector<Line>& lines, std::size_t frames) {
    for (Line& l : lines) {
        l.index += frames;
        if (l.index == l.line.size()) l.index = 0;
    }
}

// Four lanes: four frames of one line, or one frame of four combs.
using Lanes = Floats4;

inline Lanes load_lanes(const float* p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store_lanes(float* p, Lanes v) { std::memcpy(p, &v, sizeof v); }

// Four rows of four become four columns (transpose4 on four named rows).
inline void transpose_lanes(Lanes& a, Lanes& b, Lanes& c, Lanes& d) {
    Lanes r[4] = {a, b, c, d};
    transpose4(r);
    a = r[0], b = r[1], c = r[2], d = r[3];
}

constexpr std::size_t kBothCombs = 2 * kCombs.size();

// The frames [f, frames) of a run one at a time (fewer than four), then the
// chains' state back into the combs.
void combs_finish(std::vector<CombLine>& left, std::vector<CombLine>& right, float* const* line, float* store,
                  const float* __restrict in, float* __restrict out_l, float* __restrict out_r, std::size_t f,
                  std::size_t frames, float feedback, float damp) {
    constexpr std::size_t kN = kCombs.size();
    const float undamped = 1.0f - damp;
    for (; f < frames; ++f) {
        const float x = in[f];
        float sum[2] = {0.0f, 0.0f};
        for (std::size_t j = 0; j < kBothCombs; ++j) {
            const float t = line[j][f];
            store[j] = store[j] * damp + t * undamped;
            line[j][f] = store[j] * feedback + x;
            sum[j / kN] += t;
        }
        out_l[f] = sum[0];
        out_r[f] = sum[1];
    }
    for (std::size_t j = 0; j < kN; ++j) {
        left[j].store = store[j];
        right[j].store = store[kN + j];
    }
}

// The twelve combs of both channels over a run, their outputs summed in comb
// order into `out_l` and `out_r`. Four frames at a time: the values each
// comb reads lie side by side in its line, so they load four to a vector,
// and the two sums are four frames' sums at once. The damping chains are a
// recurrence from frame to frame, so they go the other way round: the four
// frames' values are turned into one vector per frame across four combs,
// and the chain steps four combs at once, frame after frame. Every lane does
// the frame-by-frame formula's operations in its order.
void combs_run(std::vector<CombLine>& left, std::vector<CombLine>& right, const float* __restrict in,
               float* __restrict out_l, float* __restrict out_r, std::size_t frames, float feedback, float damp) {
    constexpr std::size_t kN = kCombs.size();
    float* line[kBothCombs];
    alignas(16) float store[kBothCombs];
    for (std::size_t j = 0; j < kN; ++j) {
        line[j] = left[j].line.data() + left[j].index;
        store[j] = left[j].store;
        line[kN + j] = right[j].line.data() + right[j].index;
        store[kN + j] = right[j].store;
    }
    const float undamped = 1.0f - damp;
    constexpr std::size_t kQuads = kBothCombs / 4;
    Lanes chain[kQuads];
    for (std::size_t q = 0; q < kQuads; ++q) chain[q] = load_lanes(store + 4 * q);
    std::size_t f = 0;
    for (; f + 4 <= frames; f += 4) {
        const Lanes x = load_lanes(in + f);
        // Quads in comb order: the left channel's six, then the right's.
        Lanes sum_l = Lanes{}, sum_r = Lanes{};
        for (std::size_t q = 0; q < kQuads; ++q) {
            float* const* l = line + 4 * q;
            Lanes a = load_lanes(l[0] + f), b = load_lanes(l[1] + f);
            Lanes c = load_lanes(l[2] + f), d = load_lanes(l[3] + f);
            const Lanes t[4] = {a, b, c, d};
            for (std::size_t k = 0; k < 4; ++k) {
                if (4 * q + k < kN) sum_l += t[k];
                else sum_r += t[k];
            }
            a *= undamped;
            b *= undamped;
            c *= undamped;
            d *= undamped;
            transpose_lanes(a, b, c, d);
            a = chain[q] * damp + a;
            b = a * damp + b;
            c = b * damp + c;
            d = c * damp + d;
            chain[q] = d;
            transpose_lanes(a, b, c, d);
            store_lanes(l[0] + f, a * feedback + x);
            store_lanes(l[1] + f, b * feedback + x);
            store_lanes(l[2] + f, c * feedback + x);
            store_lanes(l[3] + f, d * feedback + x);
        }
        store_lanes(out_l + f, sum_l);
        store_lanes(out_r + f, sum_r);
    }
    for (std::size_t q = 0; q < kQuads; ++q) store_lanes(store + 4 * q, chain[q]);
    combs_finish(left, right, line, store, in, out_l, out_r, f, frames, feedback, damp);
}

// A channel's all-passes in order over its combs' sum `s`, four frames at a
// time: each frame reads every line where it then writes, so the frames of
// a run do not depend on each other, and four go through all the passes in
// one vector before the next four.
void all_passes_run(std::vector<AllPassLine>& all_passes, float* __restrict s, std::size_t frames) {
    constexpr std::size_t kN = kAllPasses.size();
    float* line[kN];
    for (std::size_t j = 0; j < kN; ++j) line[j] = all_passes[j].line.data() + all_passes[j].index;
    std::size_t f = 0;
    for (; f + 4 <= frames; f += 4) {
        Lanes x = load_lanes(s + f);
        for (std::size_t j = 0; j < kN; ++j) {
            const Lanes t = load_lanes(line[j] + f);
            const Lanes v = x + 0.5f * t;
            store_lanes(line[j] + f, v);
            x = t - 0.5f * v;
        }
        store_lanes(s + f, x);
    }
    for (; f < frames; ++f) {
        float x = s[f];
        for (std::size_t j = 0; j < kN; ++j) {
            const float t = line[j][f];
            const float v = x + 0.5f * t;
            line[j][f] = v;
            x = t - 0.5f * v;
        }
        s[f] = x;
    }
}

#if defined(TOVU_REVERB_WIDE)
// combs_run over eight lanes where the processor has them (AVX, without
// fused multiply-adds, so every lane rounds as the four-lane form does):
// the first two quads of combs side by side, one in each half of a vector,
// the third quad as before. The lanes' operations are the four-lane form's,
// in its order, so the values are the same to the bit. (The all-passes
// over eight frames at a time ran slower here, so they stay at four.)
using Lanes8 = float TOVU_REVERB_EIGHT_FLOATS;

TOVU_REVERB_WIDE inline Lanes8 join_lanes(Lanes lo, Lanes hi) {
    return __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7);
}

// transpose4 within each half of four eight-lane rows.
TOVU_REVERB_WIDE inline void transpose_halves(Lanes8& a, Lanes8& b, Lanes8& c, Lanes8& d) {
    const Lanes8 t0 = __builtin_shufflevector(a, b, 0, 8, 1, 9, 4, 12, 5, 13);
    const Lanes8 t1 = __builtin_shufflevector(a, b, 2, 10, 3, 11, 6, 14, 7, 15);
    const Lanes8 t2 = __builtin_shufflevector(c, d, 0, 8, 1, 9, 4, 12, 5, 13);
    const Lanes8 t3 = __builtin_shufflevector(c, d, 2, 10, 3, 11, 6, 14, 7, 15);
    a = __builtin_shufflevector(t0, t2, 0, 1, 8, 9, 4, 5, 12, 13);
    b = __builtin_shufflevector(t0, t2, 2, 3, 10, 11, 6, 7, 14, 15);
    c = __builtin_shufflevector(t1, t3, 0, 1, 8, 9, 4, 5, 12, 13);
    d = __builtin_shufflevector(t1, t3, 2, 3, 10, 11, 6, 7, 14, 15);
}

TOVU_REVERB_WIDE void combs_run_wide(std::vector<CombLine>& left, std::vector<CombLine>& right,
                                                   const float* __restrict in, float* __restrict out_l,
                                                   float* __restrict out_r, std::size_t frames, float feedback,
                                                   float damp) {
    constexpr std::size_t kN = kCombs.size();
    float* line[kBothCombs];
    alignas(16) float store[kBothCombs];
    for (std::size_t j = 0; j < kN; ++j) {
        line[j] = left[j].line.data() + left[j].index;
        store[j] = left[j].store;
        line[kN + j] = right[j].line.data() + right[j].index;
        store[kN + j] = right[j].store;
    }
    const float undamped = 1.0f - damp;
    Lanes8 pair_chain = join_lanes(load_lanes(store), load_lanes(store + 4));
    Lanes last_chain = load_lanes(store + 8);
    std::size_t f = 0;
    for (; f + 4 <= frames; f += 4) {
        const Lanes x = load_lanes(in + f);
        Lanes t[kBothCombs];
        for (std::size_t j = 0; j < kBothCombs; ++j) t[j] = load_lanes(line[j] + f);
        Lanes sum_l = Lanes{}, sum_r = Lanes{};
        for (std::size_t j = 0; j < kN; ++j) sum_l += t[j];
        for (std::size_t j = kN; j < kBothCombs; ++j) sum_r += t[j];
        store_lanes(out_l + f, sum_l);
        store_lanes(out_r + f, sum_r);
        {
            const Lanes8 x8 = join_lanes(x, x);
            Lanes8 a = join_lanes(t[0], t[4]) * undamped, b = join_lanes(t[1], t[5]) * undamped;
            Lanes8 c = join_lanes(t[2], t[6]) * undamped, d = join_lanes(t[3], t[7]) * undamped;
            transpose_halves(a, b, c, d);
            a = pair_chain * damp + a;
            b = a * damp + b;
            c = b * damp + c;
            d = c * damp + d;
            pair_chain = d;
            transpose_halves(a, b, c, d);
            a = a * feedback + x8;
            b = b * feedback + x8;
            c = c * feedback + x8;
            d = d * feedback + x8;
            store_lanes(line[0] + f, __builtin_shufflevector(a, a, 0, 1, 2, 3));
            store_lanes(line[4] + f, __builtin_shufflevector(a, a, 4, 5, 6, 7));
            store_lanes(line[1] + f, __builtin_shufflevector(b, b, 0, 1, 2, 3));
            store_lanes(line[5] + f, __builtin_shufflevector(b, b, 4, 5, 6, 7));
            store_lanes(line[2] + f, __builtin_shufflevector(c, c, 0, 1, 2, 3));
            store_lanes(line[6] + f, __builtin_shufflevector(c, c, 4, 5, 6, 7));
            store_lanes(line[3] + f, __builtin_shufflevector(d, d, 0, 1, 2, 3));
            store_lanes(line[7] + f, __builtin_shufflevector(d, d, 4, 5, 6, 7));
        }
        {
            Lanes a = t[8] * undamped, b = t[9] * undamped, c = t[10] * undamped, d = t[11] * undamped;
            transpose_lanes(a, b, c, d);
            a = last_chain * damp + a;
            b = a * damp + b;
            c = b * damp + c;
            d = c * damp + d;
            last_chain = d;
            transpose_lanes(a, b, c, d);
            store_lanes(line[8] + f, a * feedback + x);
            store_lanes(line[9] + f, b * feedback + x);
            store_lanes(line[10] + f, c * feedback + x);
            store_lanes(line[11] + f, d * feedback + x);
        }
    }
    store_lanes(store, __builtin_shufflevector(pair_chain, pair_chain, 0, 1, 2, 3));
    store_lanes(store + 4, __builtin_shufflevector(pair_chain, pair_chain, 4, 5, 6, 7));
    store_lanes(store + 8, last_chain);
    combs_finish(left, right, line, store, in, out_l, out_r, f, frames, feedback, damp);
}

#endif

template <class Line>
bool all_hold(const std::vector<Line>& lines, std::size_t count) {
    return lines.size() == count &&
           std::none_of(lines.begin(), lines.end(), [](const Line& l) { return l.line.empty(); });
}

}  // namespace

CombReverb::CombReverb(float sample_rate) {
    const float scale = sample_rate / 44100.0f;
    left_combs_ = make_reverb_lines<CombLine>(kCombs, 0, scale);
    left_all_passes_ = make_reverb_lines<AllPassLine>(kAllPasses, 0, scale);
    right_combs_ = make_reverb_lines<CombLine>(kCombs, kStereoSpread, scale);
    right_all_passes_ = make_reverb_lines<AllPassLine>(kAllPasses, kStereoSpread, scale);
}

bool CombReverb::wide_lanes_available() {
#if defined(TOVU_REVERB_WIDE)
    static const bool avx = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx") != 0;
    }();
    return avx;
#else
    return false;
#endif
}

void CombReverb::use_wide_lanes(bool on) { wide_lanes_ = on && wide_lanes_available(); }

void CombReverb::set_param(std::string_view name, float x) {
    if (!param_value_usable(x)) return;
    if (name == "mix")
        mix_ = x;
    else if (name == "size")
        feedback_ = 0.48f * x + 0.5f;
    else if (name == "damp")
        damp_ = x;
}

void CombReverb::process(std::span<float> block) {
    const std::size_t frames = block.size() / 2;
    const bool usual = all_hold(left_combs_, kCombs.size()) && all_hold(right_combs_, kCombs.size()) &&
                       all_hold(left_all_passes_, kAllPasses.size()) &&
                       all_hold(right_all_passes_, kAllPasses.size());
    if (!usual) {
        for (std::size_t f = 0; f < frames; ++f) {
            float& l = block[2 * f];
            float& r = block[2 * f + 1];
            const float in = (l + r) * 0.5f * 0.15f;
            const float wl = run_channel(left_combs_, left_all_passes_, in, feedback_, damp_);
            const float wr = run_channel(right_combs_, right_all_passes_, in, feedback_, damp_);
            l = l + wl * mix_;
            r = r + wr * mix_;
        }
        return;
    }
    float in[kRun], wet_l[kRun], wet_r[kRun];
    for (std::size_t at = 0; at < frames;) {
        std::size_t take = std::min(kRun, frames - at);
        take = room_left(left_combs_, room_left(right_combs_, take));
        take = room_left(left_all_passes_, room_left(right_all_passes_, take));
        float* x = block.data() + 2 * at;
        for (std::size_t f = 0; f < take; ++f) in[f] = (x[2 * f] + x[2 * f + 1]) * 0.5f * 0.15f;
#if defined(TOVU_REVERB_WIDE)
        if (wide_lanes_) combs_run_wide(left_combs_, right_combs_, in, wet_l, wet_r, take, feedback_, damp_);
        else
#endif
            combs_run(left_combs_, right_combs_, in, wet_l, wet_r, take, feedback_, damp_);
        all_passes_run(left_all_passes_, wet_l, take);
        all_passes_run(right_all_passes_, wet_r, take);
        advance_lines(left_combs_, take);
        advance_lines(right_combs_, take);
        advance_lines(left_all_passes_, take);
        advance_lines(right_all_passes_, take);
        for (std::size_t f = 0; f < take; ++f) {
            x[2 * f] = x[2 * f] + wet_l[f] * mix_;
            x[2 * f + 1] = x[2 * f + 1] + wet_r[f] * mix_;
        }
        at += take;
    }
}

std::unique_ptr<Effect> comb_reverb_new(float sample_rate) {
    return std::make_unique<CombReverb>(sample_rate);
}

}  // namespace tovu::daw

#undef TOVU_REVERB_WIDE
#undef TOVU_REVERB_EIGHT_FLOATS
