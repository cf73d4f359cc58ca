// Rodiv E's main filters over a chunk, as maps made ahead. Within a frame the
// filter takes four steps at one input x and one coefficient c:
//     hp = x - low - d band;  band += c hp;  low += c band.
// On the state (u = x - low, band) each step is the matrix
//     M = I + c K,  K = [[-c, -(1 - c d)], [1, -d]],
// and since K's trace is -(c + d) and its determinant 1, K^2 = -(c + d) K - I:
// every power of M is (1 + a) I + q K. M^2 has a2 = -c^2, q2 = 2c - c^2 (c + d);
// squaring, M^4 has a4 = 2 a2 + a2^2 - q2^2, q4 = 2 q2 (1 + a2) - q2^2 (c + d).
// The frame's four steps are M^4 = I + E with E = a4 I + q4 K, which depends
// on the frame's coefficient alone: the maps of a voice's frames are made
// four frames at a time ahead of the filter, and the filter itself is one
// short step a frame:
//     du = E11 u + E12 band,  low -= du,  band += E21 u + E22 band.
// Working from the small parts a and q keeps a low cutoff's precision
// (1 - c^2 is never formed). The high-pass output of the fourth step,
// u3 - d band3, comes from M^3 = M^2 M in the same way.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>

#include "daw/dsp/floats4.h"
#include "daw/inst/synth_x_detail.h"
#include "daw/inst/synth_x_formant.h"

namespace tovu::daw::synth_x_detail {

// E's four entries for coefficients c at damping d, lane by lane (and M^2's
// small parts, for M^3); one body for four lanes and for eight.
template <class F>
[[gnu::always_inline]] inline void filter_map_rows(F c, float d, F (&rows)[4], F* a2_out = nullptr,
                                                   F* q2_out = nullptr) {
    const F trace = c + d;  // minus K's trace
    const F cd = c * d;
    const F a2 = -(c * c);
    const F q2 = (c + c) + a2 * trace;
    const F q2q2 = q2 * q2;
    const F a4 = (a2 + a2) + a2 * a2 - q2q2;
    const F q4 = (q2 + q2) + (q2 + q2) * a2 - q2q2 * trace;
    // E = a4 I + q4 K.
    const F k12 = cd - 1.0f;  // K's upper right, -(1 - c d)
    rows[0] = a4 - q4 * c;
    rows[1] = q4 * k12;
    rows[2] = q4;
    rows[3] = a4 - q4 * d;
    if (a2_out != nullptr) *a2_out = a2;
    if (q2_out != nullptr) *q2_out = q2;
}

// The high-pass output's two factors (of u and band) from M^3, lane by lane.
template <class F>
[[gnu::always_inline]] inline void filter_high_rows(F c, float d, F a2, F q2, F& hu, F& hb) {
    const F trace = c + d;
    const F k12 = c * d - 1.0f;
    // M^3 = M^2 (I + c K): a3 = a2 - c q2, q3 = c (1 + a2) + q2 - c q2 (c + d).
    const F a3 = a2 - c * q2;
    const F q3 = (c + c * a2) + q2 - (c * q2) * trace;
    // u3 - d band3 = (1 + E3_11 - d E3_21) u + (E3_12 - d (1 + E3_22)) band,
    // E3 = a3 I + q3 K.
    hu = 1.0f + (a3 - q3 * c) - d * q3;
    hb = q3 * k12 - d * (1.0f + (a3 - q3 * d));
}

// The maps of four frames' coefficients c at damping d: the rows of E
// (du's two factors, then band's) go to map[j * stride .. + 3] for frame j;
// with `high_rows`, the high-pass output's two factors (of u and band) go to
// high_rows[j * stride .. + 1].
inline void filter_maps4(Floats4 c, float d, float* map, std::size_t stride, float* high_rows = nullptr) {
    Floats4 rows[4], a2, q2;
    filter_map_rows(c, d, rows, &a2, &q2);
    transpose4(rows);
    for (int j = 0; j < 4; ++j) __builtin_memcpy(map + static_cast<std::size_t>(j) * stride, &rows[j], sizeof rows[j]);
    if (high_rows == nullptr) return;
    Floats4 hu, hb;
    filter_high_rows(c, d, a2, q2, hu, hb);
    for (int j = 0; j < 4; ++j) {
        high_rows[static_cast<std::size_t>(j) * stride] = hu[j];
        high_rows[static_cast<std::size_t>(j) * stride + 1] = hb[j];
    }
}

// Whether the processor has AVX, for the eight-lane maps below.
inline bool filter_maps_eight_lanes() {
    static const bool avx = (__builtin_cpu_init(), __builtin_cpu_supports("avx"));
    return avx;
}

// Eight frames' maps of a moving control at once, for processors with AVX
// only: each lane takes the operations moving_filter_coeffs4 and
// filter_maps4 take (no fused multiply-add), so the maps are the four-lane
// ones to the bit, in the same places. False, with nothing written, where a
// control or its argument is out of the float path's range (the four-lane
// path then takes those frames).
bool moving_filter_maps8(const float* cc, float sample_rate, float d, float* map, std::size_t stride,
                         float* high_rows = nullptr);

// The formants' maps at f1 and f2 (synth_x_formant.h), their coefficients
// taken as synth_x_filter takes them.
inline FormantMaps formant_maps(float f1_hz, float f2_hz, float sr, float amount) {
    const auto coeff_of = [sr](float hz) {
        const float c = std::clamp(hz, 20.0f, 0.45f * sr);
        return std::min(2.0f * std::sin(std::numbers::pi_v<float> * c / (4.0f * sr)), 0.6f);
    };
    FormantMaps f;
    f.c1 = coeff_of(f1_hz);
    f.c2 = coeff_of(f2_hz);
    filter_map_rows(Floats4{f.c1, f.c2, f.c1, f.c2}, 0.28f, f.e);
    f.f1_hz = f1_hz;
    f.f2_hz = f2_hz;
    f.rate = sr;
    f.keep = 1.0f - amount;
    f.amount = amount;
    return f;
}

// A voice's vowel formants over m frames, one voice alone, each row
// becoming x (1 - amount) + amount (1.6 F1 + F2). `filters` are the voice's
// F1 left, F2 left, F1 right and F2 right, whose states and cached
// coefficients are left as synth_x_filter leaves them.
inline void formant_run(SynthXFilter* filters, float f1_hz, float f2_hz, float sr, float amount, std::size_t m,
                        float* out_l, float* out_r) {
    const FormantMaps f = formant_maps(f1_hz, f2_hz, sr, amount);
    Floats4 low, band;
    formant_load(filters, low, band);
    for (std::size_t fr = 0; fr < m; ++fr) formant_step(f, low, band, out_l[fr], out_r[fr]);
    formant_store(f, low, band, filters);
}

// Up to sixteen voices' breath band-passes side by side, four lanes to a
// vector and the G = ceil(lanes / 4) vectors stepped together so that their
// chains overlap, each lane taking synth_x_filter's four steps at damping 0.8
// as one step of their map (filter_map_rows: the main filters' form, within
// a rounding of the four steps, the band-pass output being the fourth
// step's band): lane j filters 2 u - 1 of its noise
// draws u over its frames[j] frames (at most 64; its noise and pitch rows
// readable to its frames rounded up to four) at the cutoff
// min(2.5 pitch, 0.4 rate), its coefficient (breath_coeff) taken again where
// that cutoff moves, as the filter's cache takes it, and writes the
// band-pass outputs to out[j]. Each filter's cache is left as
// synth_x_filter's would be at those coefficients, its state as the maps
// leave it.
template <int G>
void breath_groups(SynthXFilter* const* filters, const float* const* noise, const float* const* pitch,
                   const std::size_t* frames, int lanes, float sr, float* const* out) {
    constexpr std::size_t kRow = 64;
    alignas(16) static const float kSilent[kRow] = {};
    alignas(16) float spare[kRow];
    alignas(16) float coeff_rows[4 * G][kRow];
    Floats4 low[G] = {}, band[G] = {}, coeff[G] = {};
    Ints4 len[G] = {};
    bool moving[G] = {}, held_lane[4 * G] = {};
    const float* x_rows[4 * G];
    float* out_rows[4 * G];
    std::size_t top = 0;
    for (int j = 0; j < 4 * G; ++j) {
        const int g = j / 4, e = j % 4;
        if (j >= lanes) {
            x_rows[j] = kSilent;
            out_rows[j] = spare;
            continue;
        }
        SynthXFilter& f = *filters[j];
        const std::size_t m = frames[j];
        low[g][e] = f.low;
        band[g][e] = f.band;
        len[g][e] = static_cast<std::int32_t>(m);
        x_rows[j] = noise[j];
        out_rows[j] = out[j];
        top = std::max(top, m);
        if (m == 0) continue;
        // The coefficient of each frame, as the cache takes it; a pitch held
        // to the bit takes the first frame's for all.
        const std::uint32_t first = std::bit_cast<std::uint32_t>(pitch[j][0]);
        std::size_t same = 1;
        while (same < m && std::bit_cast<std::uint32_t>(pitch[j][same]) == first) ++same;
        const bool held = same == m;
        held_lane[j] = held;
        const std::size_t stepped = held ? 1 : m;
        // The coefficient is a function of the cutoff alone, so every
        // frame's is taken four at a time, and the cache only keeps its own
        // for the leading frames at its cutoff. Locals: the rows are float
        // arrays, which the compiler must otherwise assume may alias the
        // filter.
        alignas(16) float cut[kRow];
        const float ceiling = 0.4f * sr;
        for (std::size_t fr = 0; fr < stepped; fr += 4) {
            Floats4 p;
            __builtin_memcpy(&p, pitch[j] + fr, sizeof p);
            p *= 2.5f;
            const Floats4 cutoff = ceiling < p ? Floats4{} + ceiling : p;
            const Floats4 c4 = breath_coeff_lanes(cutoff, sr);
            __builtin_memcpy(cut + fr, &cutoff, sizeof cutoff);
            __builtin_memcpy(coeff_rows[j] + fr, &c4, sizeof c4);
        }
        float cached = f.cached_cutoff, c = f.coeff;
        std::size_t kept = 0;
        if (f.cached_rate == sr)
            for (; kept < stepped && cut[kept] == cached; ++kept) coeff_rows[j][kept] = c;
        if (kept < stepped) {
            cached = cut[stepped - 1];
            c = coeff_rows[j][stepped - 1];
        }
        f.cached_rate = sr;
        f.cached_cutoff = cached;
        f.coeff = c;
        coeff[g][e] = c;
        if (!held) {
            moving[g] = true;
            std::fill(coeff_rows[j] + m, coeff_rows[j] + kRow, c);
        }
    }
    // A vector with a moving lane reads every lane's coefficient by frame.
    for (int g = 0; g < G; ++g) {
        if (!moving[g]) continue;
        for (int e = 0; e < 4; ++e) {
            const int j = 4 * g + e;
            if (j >= lanes || frames[j] == 0) {
                std::fill_n(coeff_rows[j], kRow, 0.0f);
                continue;
            }
            if (held_lane[j]) std::fill_n(coeff_rows[j], kRow, coeff[g][e]);
        }
    }
    // A held vector's map, once. A moving vector's rows stay unread; they
    // start at zero only so that the compiler can see they are never read
    // unset.
    const float damping = 0.8f;
    Floats4 held_map[G][4] = {};
    for (int g = 0; g < G; ++g)
        if (!moving[g]) filter_map_rows(coeff[g], damping, held_map[g]);
    for (std::size_t fr = 0; fr < top; fr += 4) {
        Floats4 x[G][4], c[G][4], b_out[G][4];
        for (int g = 0; g < G; ++g) {
            for (int e = 0; e < 4; ++e) {
                __builtin_memcpy(&x[g][e], x_rows[4 * g + e] + fr, sizeof x[g][e]);
                if (moving[g]) __builtin_memcpy(&c[g][e], coeff_rows[4 * g + e] + fr, sizeof c[g][e]);
            }
            transpose4(x[g]);
            if (moving[g]) transpose4(c[g]);
        }
        for (int k = 0; k < 4; ++k) {
            const Ints4 at = {static_cast<std::int32_t>(fr) + k, static_cast<std::int32_t>(fr) + k,
                              static_cast<std::int32_t>(fr) + k, static_cast<std::int32_t>(fr) + k};
            for (int g = 0; g < G; ++g) {
                const Ints4 on = at < len[g];
                const Floats4 in = 2.0f * x[g][k] - 1.0f;
                Floats4 e[4];
                if (moving[g]) {
                    filter_map_rows(c[g][k], damping, e);
                } else {
                    for (int r = 0; r < 4; ++r) e[r] = held_map[g][r];
                }
                const Floats4 u = in - low[g];
                const Floats4 l = low[g] - (e[0] * u + e[1] * band[g]);
                const Floats4 b = band[g] + (e[2] * u + e[3] * band[g]);
                low[g] = (Floats4)(((Ints4)l & on) | ((Ints4)low[g] & ~on));
                band[g] = (Floats4)(((Ints4)b & on) | ((Ints4)band[g] & ~on));
                b_out[g][k] = b;
            }
        }
        for (int g = 0; g < G; ++g) {
            transpose4(b_out[g]);
            for (int e = 0; e < 4; ++e) {
                const int j = 4 * g + e;
                if (j >= lanes) continue;
                if (fr + 4 <= frames[j]) {
                    __builtin_memcpy(out_rows[j] + fr, &b_out[g][e], sizeof b_out[g][e]);
                } else {
                    for (std::size_t k = 0; fr + k < frames[j]; ++k) out_rows[j][fr + k] = b_out[g][e][k];
                }
            }
        }
    }
    for (int j = 0; j < lanes; ++j) {
        filters[j]->low = low[j / 4][j % 4];
        filters[j]->band = band[j / 4][j % 4];
    }
}

inline void breath_runs(SynthXFilter* const* filters, const float* const* noise, const float* const* pitch,
                        const std::size_t* frames, int lanes, float sr, float* const* out) {
    switch ((lanes + 3) / 4) {
        case 0: return;
        case 1: breath_groups<1>(filters, noise, pitch, frames, lanes, sr, out); break;
        case 2: breath_groups<2>(filters, noise, pitch, frames, lanes, sr, out); break;
        case 3: breath_groups<3>(filters, noise, pitch, frames, lanes, sr, out); break;
        default: breath_groups<4>(filters, noise, pitch, frames, lanes, sr, out); break;
    }
}

// Two voices' main filters: lanes left and right of the first voice, then
// of the second, as the render keeps them.
struct FilterGroup {
    Floats4 low, band;
    Ints4 want_low, want_band, want_high;
    int first_voice;
    bool high;  // a voice of the group takes the high-pass output
    bool held;  // the maps of frame 0 hold for every frame stepped
};

// Steps G groups over `top` frames, interleaved so that their chains
// overlap. x, y: [frame][lane] rows of `lanes` values (voice i's lanes 2i
// and 2i + 1); map, high_rows: [frame][voice] entries of four values. A
// voice's frames past its last have a zero map and input, which leave its
// state as it stood.
// kLowOnly: every lane of the G groups takes the low-pass output (and none
// the high-pass one), which is then stored as it is. kHeld: every group is
// held, its maps and high-pass factors read once, from frame 0.
// kFormants (`formants`, one pair a group): each voice's input first goes
// through its formants, as formant_run would take it, at every frame (the
// caller keeps a voice's formant state from its last frame), and the pairs'
// states are left in `formants`. The frames run from `from`. Without
// `kPass`, no pair's `pass` is set.
template <int G, bool kLowOnly = false, bool kHeld = false, bool kFormants = false, bool kPass = true>
void run_filter_maps(FilterGroup* groups, std::size_t top, const float* x, float* y, std::size_t lanes,
                     const float* map, const float* high_rows, std::size_t voices,
                     const FormantMaps* fmaps = nullptr, FormantPair* formants = nullptr, std::size_t from = 0) {
    Floats4 low[G], band[G];
    // Each group's E entries and high-pass factors, lane by lane.
    Floats4 e11[G], e12[G], e21[G], e22[G], h1[G] = {}, h2[G] = {};
    std::size_t lane_of[G], voice_of[G];
    const auto entries = [&](std::size_t fr, int g, Floats4& a11, Floats4& a12, Floats4& a21, Floats4& a22) {
        Floats4 ma, mb;
        __builtin_memcpy(&ma, map + (fr * voices + voice_of[g]) * 4, sizeof ma);
        __builtin_memcpy(&mb, map + (fr * voices + voice_of[g] + 1) * 4, sizeof mb);
        a11 = __builtin_shufflevector(ma, mb, 0, 0, 4, 4);
        a12 = __builtin_shufflevector(ma, mb, 1, 1, 5, 5);
        a21 = __builtin_shufflevector(ma, mb, 2, 2, 6, 6);
        a22 = __builtin_shufflevector(ma, mb, 3, 3, 7, 7);
    };
    const auto highs = [&](std::size_t fr, int g, Floats4& a1, Floats4& a2) {
        Floats4 ha, hb;
        __builtin_memcpy(&ha, high_rows + (fr * voices + voice_of[g]) * 4, sizeof ha);
        __builtin_memcpy(&hb, high_rows + (fr * voices + voice_of[g] + 1) * 4, sizeof hb);
        a1 = __builtin_shufflevector(ha, hb, 0, 0, 4, 4);
        a2 = __builtin_shufflevector(ha, hb, 1, 1, 5, 5);
    };
    Floats4 f_low[G][2] = {}, f_band[G][2] = {};
    // Locals, which the rows' stores cannot reach.
    FormantMaps maps = {};
    Ints4 pass[G] = {};
    bool second[G] = {};
    for (int g = 0; g < G; ++g) {
        low[g] = groups[g].low;
        band[g] = groups[g].band;
        voice_of[g] = static_cast<std::size_t>(groups[g].first_voice);
        lane_of[g] = 2 * voice_of[g];
        if constexpr (kHeld) {
            entries(0, g, e11[g], e12[g], e21[g], e22[g]);
            if (!kLowOnly && groups[g].high) highs(0, g, h1[g], h2[g]);
        }
        if constexpr (!kFormants) continue;
        maps = *fmaps;
        pass[g] = formants[g].pass;
        second[g] = formants[g].second;
        for (int j = 0; j < 2; ++j) {
            f_low[g][j] = formants[g].low[j];
            f_band[g][j] = formants[g].band[j];
        }
    }
    for (std::size_t fr = from; fr < top; ++fr) {
        for (int g = 0; g < G; ++g) {
            const FilterGroup& fg = groups[g];
            const std::size_t lane = lane_of[g];
            Floats4 in;
            __builtin_memcpy(&in, x + fr * lanes + lane, sizeof in);
            if constexpr (kFormants) in = formant_pair_step<kPass>(maps, f_low[g], f_band[g], in, pass[g], second[g]);
            if constexpr (!kHeld) entries(fr, g, e11[g], e12[g], e21[g], e22[g]);
            const Floats4 u = in - low[g];
            const Floats4 du = e11[g] * u + e12[g] * band[g];
            const Floats4 db = e21[g] * u + e22[g] * band[g];
            if constexpr (kLowOnly) {
                low[g] -= du;
                band[g] += db;
                __builtin_memcpy(y + fr * lanes + lane, &low[g], sizeof low[g]);
                continue;
            }
            Ints4 out = Ints4{};
            if (fg.high) {
                if constexpr (!kHeld) highs(fr, g, h1[g], h2[g]);
                const Floats4 hp = h1[g] * u + h2[g] * band[g];
                out = (Ints4)hp & fg.want_high;
            }
            low[g] -= du;
            band[g] += db;
            out |= ((Ints4)low[g] & fg.want_low) | ((Ints4)band[g] & fg.want_band);
            __builtin_memcpy(y + fr * lanes + lane, &out, sizeof out);
        }
    }
    for (int g = 0; g < G; ++g) {
        groups[g].low = low[g];
        groups[g].band = band[g];
        if constexpr (!kFormants) continue;
        for (int j = 0; j < 2; ++j) {
            formants[g].low[j] = f_low[g][j];
            formants[g].band[j] = f_band[g][j];
        }
    }
}

// run_filter_maps over `count` groups (1 to 4; with kFormants, 1 or 2, each
// with its pair in `formants`).
template <bool kLowOnly, bool kHeld, bool kFormants = false, bool kPass = true>
inline void run_filter_count(FilterGroup* groups, std::size_t count, std::size_t top, const float* x, float* y,
                             std::size_t lanes, const float* map, const float* high_rows, std::size_t voices,
                             const FormantMaps* fmaps = nullptr, FormantPair* formants = nullptr,
                             std::size_t from = 0) {
    if constexpr (kFormants) {
        if (count == 2)
            return run_filter_maps<2, kLowOnly, kHeld, true, kPass>(groups, top, x, y, lanes, map, high_rows, voices,
                                                                     fmaps, formants, from);
        return run_filter_maps<1, kLowOnly, kHeld, true, kPass>(groups, top, x, y, lanes, map, high_rows, voices,
                                                                 fmaps, formants, from);
    } else {
        switch (count) {
            case 4: return run_filter_maps<4, kLowOnly, kHeld>(groups, top, x, y, lanes, map, high_rows, voices);
            case 3: return run_filter_maps<3, kLowOnly, kHeld>(groups, top, x, y, lanes, map, high_rows, voices);
            case 2: return run_filter_maps<2, kLowOnly, kHeld>(groups, top, x, y, lanes, map, high_rows, voices);
            default: return run_filter_maps<1, kLowOnly, kHeld>(groups, top, x, y, lanes, map, high_rows, voices);
        }
    }
}

// Whether every lane of `count` groups takes the low-pass output (and none
// the high-pass one): run_filter_maps's kLowOnly form.
inline bool low_pass_only(const FilterGroup* groups, std::size_t count) {
    Ints4 low = {-1, -1, -1, -1};
    bool high = false;
    for (std::size_t g = 0; g < count; ++g) {
        low &= groups[g].want_low;
        high |= groups[g].high;
    }
    return !high && (low[0] & low[1] & low[2] & low[3]) != 0;
}

// run_filter_maps over `count` groups (1 to 4), in its low-pass-only form
// where every lane takes that output; `held`: every group is held.
inline void run_filter_batch(FilterGroup* groups, std::size_t count, std::size_t top, const float* x, float* y,
                             std::size_t lanes, const float* map, const float* high_rows, std::size_t voices,
                             bool held = false) {
    const bool low_only = low_pass_only(groups, count);
    if (held && low_only) return run_filter_count<true, true>(groups, count, top, x, y, lanes, map, high_rows, voices);
    if (held) return run_filter_count<false, true>(groups, count, top, x, y, lanes, map, high_rows, voices);
    if (low_only) return run_filter_count<true, false>(groups, count, top, x, y, lanes, map, high_rows, voices);
    run_filter_count<false, false>(groups, count, top, x, y, lanes, map, high_rows, voices);
}

// A chunk's vowel formants and main filters together, as formant_run voice
// by voice and then run_filter_maps would take them, to the bit: `active`
// groups over `top` frames, voice i sounding frames[i] frames with its
// formant filters at formants[i] (F1 left, F2 left, F1 right, F2 right),
// left as formant_run leaves them (synth_x_formant.cpp). The first `held`
// groups are held (as hold_filter_maps sorts and marks them), their maps
// read from frame 0 alone; batches take the low-pass-only form where they
// can, as run_filter_batch does.
void formants_and_filter_maps(FilterGroup* groups, std::size_t active, std::size_t held, std::size_t top,
                              const std::size_t* frames, SynthXFilter* const* formants, const FormantMaps& maps,
                              const float* x, float* y, std::size_t lanes, const float* map, const float* high_rows,
                              std::size_t voices);

}  // namespace tovu::daw::synth_x_detail
