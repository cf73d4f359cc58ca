// Rodiv E's block render. The work is arranged for speed while every sample
// keeps the value of the plain frame-by-frame form (voice after voice inside
// each frame): voices are rendered one after another over a chunk of frames,
// the shared noise generator is drawn ahead in the frame-by-frame order, the
// oscillator banks and the main filters run four lanes at a time with the
// same operations in the same order, and voices are summed in index order.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

#include <immintrin.h>

#include "daw/dsp/floats4.h"
#include "daw/fx/sample_count.h"
#include "daw/inst/synth_x.h"
#include "daw/inst/synth_x_detail.h"
#include "daw/inst/synth_x_filter.h"
#include "daw/inst/synth_x_pitch_env.h"
#include "daw/inst/synth_x_wave_pair.h"

namespace tovu::daw {
namespace {

constexpr std::size_t kChunk = SynthXScratch::kChunk;

typedef float v4f __attribute__((vector_size(16)));
typedef std::int32_t v4i __attribute__((vector_size(16)));

inline v4f load4(const float* p) {
    v4f v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}
inline void store4(float* p, v4f v) { __builtin_memcpy(p, &v, sizeof v); }

using synth_x_detail::abs4;
using synth_x_detail::fastsin4;
using synth_x_detail::wrap_unit;
using synth_x_detail::wrap_unit4;

inline bool unit_step(float inc) { return inc >= 0.0f && inc < 1.0f; }

// e^g for |g| <= 0.35, to 1e-12, and sin x for 0 <= x <= 0.36, to 1e-16:
// one polynomial each, worked in double.
template <class T>
inline T exp_near_zero(T g) {
    T p = 2.505210838544172e-08 + g * 0.0;
    p = p * g + 2.755731922398589e-07;
    p = p * g + 2.7557319223985893e-06;
    p = p * g + 2.48015873015873e-05;
    p = p * g + 0.0001984126984126984;
    p = p * g + 0.001388888888888889;
    p = p * g + 0.008333333333333333;
    p = p * g + 0.041666666666666664;
    p = p * g + 0.16666666666666666;
    p = p * g + 0.5;
    p = p * g + 1.0;
    return p * g + 1.0;
}

template <class T>
inline T small_sine(T x) {
    const T x2 = x * x;
    T p = 1.6059043836821613e-10 + x2 * 0.0;
    p = p * x2 - 2.505210838544172e-08;
    p = p * x2 + 2.7557319223985893e-06;
    p = p * x2 - 0.0001984126984126984;
    p = p * x2 + 0.008333333333333333;
    p = p * x2 - 0.16666666666666666;
    p = p * x2 + 1.0;
    return x * p;
}

// 666.6667^cc for cc in [0, 1], rounded to float. Worked in double, it is
// the correctly rounded power, which the library's float power also gives
// but for rare last-bit cases; anything else goes to the library.
inline float cutoff_power(float cc) {
    if (!(cc >= 0.0f && cc <= 1.0f)) return std::pow(666.6667f, cc);
    static constexpr double kPowersOfTwo[10] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512};
    const double x = static_cast<double>(cc) * 9.38082182796849;  // log2 of the float base
    const int i = static_cast<int>(x + 0.5);
    const double g = (x - i) * 0.6931471805599453;
    return static_cast<float>(exp_near_zero(g) * kPowersOfTwo[i]);
}

// The filter coefficient with the sine worked in double for the arguments a
// clamped cutoff gives (at most pi * 0.45 / 4): the correctly rounded value,
// like the library's but for rare last-bit cases.
inline float filter_coeff_fast(float cutoff, float sample_rate) {
    const float c = std::clamp(cutoff, 20.0f, 0.45f * sample_rate);
    const float arg = std::numbers::pi_v<float> * c / (4.0f * sample_rate);
    if (!(arg >= 0.0f && arg <= 0.36f)) return std::min(2.0f * std::sin(arg), 0.6f);
    return std::min(2.0f * static_cast<float>(small_sine(static_cast<double>(arg))), 0.6f);
}

// Main filter coefficients of four cutoff controls (each cutoff
// 30 * 666.6667^cc): in floats where they can be, else the values
// cutoff_power and filter_coeff_fast give one at a time.
inline void filter_coeffs4(const float* cc, float* out, float sample_rate) {
    if (synth_x_detail::moving_filter_coeffs4(cc, out, sample_rate)) return;
    for (int j = 0; j < 4; ++j) out[j] = filter_coeff_fast(30.0f * cutoff_power(cc[j]), sample_rate);
}

// The waveform pair's morph, four phases at a time.
inline v4f shape4(v4f p, float w3, float pulse, float pulse_offset, bool unit) {
    const v4f tri = 4.0f * abs4(p - 0.5f) - 1.0f;
    if (w3 < 1.0f) {
        const v4f s = unit ? synth_x_detail::fastsin4_unit(p) : fastsin4(p);
        return s + (tri - s) * w3;
    }
    const v4f saw = 2.0f * p - 1.0f;
    if (w3 < 2.0f) return tri + (saw - tri) * (w3 - 1.0f);
    const v4f high = v4f{0.7f, 0.7f, 0.7f, 0.7f} - pulse_offset;
    const v4f low = v4f{-0.7f, -0.7f, -0.7f, -0.7f} - pulse_offset;
    const v4f sq = p < pulse ? high : low;
    return saw + (sq - saw) * (w3 - 2.0f);
}

// Frames [fr, fr + 4) of the waveform pair from their phases pa and pb.
inline void wave_pair_shapes4(const synth_x_detail::WavePair& w, v4f pa, v4f pb, std::size_t fr, bool unit,
                              float* out_l, float* out_r) {
    v4f a = shape4(pa, w.w3, w.pulse, w.pulse_offset, unit);
    v4f b = shape4(pb, w.w3, w.pulse, w.pulse_offset, unit);
    if (w.noise) {
        const v4f nz = (2.0f * load4(w.noise + fr) - 1.0f) * w.noise_gain;
        a = a + nz;
        b = b + nz;
    }
    store4(out_l + fr, a * w.sub);
    store4(out_r + fr, b * w.sub);
}

// The waveform pair's m4 frames from the phases in its rows: the unit sine
// where w3 < 1 and every row value lies in [0, 1).
inline void wave_pair_rows_shaped(const synth_x_detail::WavePair& w, std::size_t m4, float* out_l, float* out_r) {
    const synth_x_detail::WavePair c = w;  // which the output's stores cannot reach
    const bool unit =
        c.w3 < 1.0f && synth_x_detail::unit_phases(c.row_a, m4) && synth_x_detail::unit_phases(c.row_b, m4);
    for (std::size_t fr = 0; fr < m4; fr += 4)
        wave_pair_shapes4(c, load4(c.row_a + fr), load4(c.row_b + fr), fr, unit, out_l, out_r);
}

// wrap_unit(p + inc) of each lane, the wrap as a branch: a phase wraps
// about once a period, and a selection would put a comparison and a
// subtraction on the chain from frame to frame.
inline v4f unit_phases_step(v4f p, v4f inc) {
    const v4f q = p + inc;
    const v4i over = q >= 1.0f;
    if (__builtin_expect(__builtin_ia32_movmskps((v4f)over) != 0, 0)) return wrap_unit4(q);
    return q;
}

typedef float v2f __attribute__((vector_size(8)));

// Four frames' left and right values from rows of lanes (a frame's pair at
// rows + k stride): the frames' left values in `l`, their right in `r`.
inline void load_lane_pairs(const float* rows, std::size_t stride, v4f& l, v4f& r) {
    v2f p[4];
    for (std::size_t j = 0; j < 4; ++j) __builtin_memcpy(&p[j], rows + j * stride, sizeof p[j]);
    const v4f a = __builtin_shufflevector(p[0], p[1], 0, 1, 2, 3), b = __builtin_shufflevector(p[2], p[3], 0, 1, 2, 3);
    l = __builtin_shufflevector(a, b, 0, 2, 4, 6);
    r = __builtin_shufflevector(a, b, 1, 3, 5, 7);
}

// Frame fr's left and right values to rows + fr stride, for m frames.
inline void store_lane_pairs(const float* left, const float* right, std::size_t m, float* rows, std::size_t stride) {
    std::size_t fr = 0;
    for (; fr + 4 <= m; fr += 4) {
        const v4f l = load4(left + fr), r = load4(right + fr);
        const v4f lo = __builtin_shufflevector(l, r, 0, 4, 1, 5), hi = __builtin_shufflevector(l, r, 2, 6, 3, 7);
        const v2f p[4] = {__builtin_shufflevector(lo, lo, 0, 1), __builtin_shufflevector(lo, lo, 2, 3),
                          __builtin_shufflevector(hi, hi, 0, 1), __builtin_shufflevector(hi, hi, 2, 3)};
        for (std::size_t j = 0; j < 4; ++j) __builtin_memcpy(rows + (fr + j) * stride, &p[j], sizeof p[j]);
    }
    for (; fr < m; ++fr) {
        rows[fr * stride] = left[fr];
        rows[fr * stride + 1] = right[fr];
    }
}

// Four frames' left values l and right values r to out, interleaved.
inline void store_pairs4(float* out, v4f l, v4f r) {
    store4(out, __builtin_shufflevector(l, r, 0, 4, 1, 5));
    store4(out + 4, __builtin_shufflevector(l, r, 2, 6, 3, 7));
}

// Two rows of a whole chunk cleared by plain stores, unrolled so that no
// call or string store (slow to start for so few bytes) takes their place.
inline void clear_chunk_rows(float* a, float* b) {
    const v4f zero = {0.0f, 0.0f, 0.0f, 0.0f};
#pragma GCC unroll 16
    for (std::size_t fr = 0; fr < kChunk; fr += 4) {
        store4(a + fr, zero);
        store4(b + fr, zero);
    }
}

// The rows of an LFO that nothing listens to: vibrato and cutoff zero,
// tremolo one, written once for as long as that lasts.
void lfo_idle_rows(SynthXScratch& s) {
    if (!s.lfo_rows_idle)
        for (std::size_t fr = 0; fr < kChunk; ++fr) {
            s.vib[fr] = 0.0f;
            s.cutmod[fr] = 0.0f;
            s.tremolo[fr] = 1.0f;
        }
    s.lfo_rows_idle = true;
}

// Frame counts rounded up to whole groups of four stay inside the chunk.
inline std::size_t groups_of_four(std::size_t n) { return (n + 3) / 4; }

// Sorts a chunk's filter groups (each filter runs alone, so their order
// does not show) to put first those whose maps hold for all `top` frames
// they step: each of their voices is silent here (its map rows are
// cleared) or sounds the chunk's `top` frames at a still control (its map
// made once, in frame 0), and marks them held. The still voices of the
// other groups get their first map copied to each of their frames, for
// the frame-by-frame steps. Returns the count of held groups.
std::size_t hold_filter_maps(synth_x_detail::FilterGroup* groups, std::size_t count, std::size_t top,
                             SynthXScratch& s) {
    std::size_t held = 0;
    for (std::size_t g = 0; g < count; ++g) {
        synth_x_detail::FilterGroup& fg = groups[g];
        const auto holds = [&](int i) { return s.frames[i] == 0 || (s.map_held[i] && s.frames[i] == top); };
        fg.held = holds(fg.first_voice) && holds(fg.first_voice + 1);
        if (fg.held) {
            std::swap(groups[held++], fg);
            continue;
        }
        for (const int i : {fg.first_voice, fg.first_voice + 1}) {
            if (s.frames[i] == 0 || !s.map_held[i]) continue;
            for (std::size_t fr = 1; fr < s.frames[i]; ++fr) {
                __builtin_memcpy(s.map[fr][i], s.map[0][i], sizeof s.map[0][i]);
                __builtin_memcpy(s.high[fr][i], s.high[0][i], sizeof s.high[0][i]);
            }
        }
    }
    return held;
}

// One frame's main filter control, the terms added in the frames' loop's
// order and held to [0, 1] as it holds them, to `cc`; false for a NaN.
bool held_control(float base, float fenv_term, float cutmod, float key_term, float vel_term, float timbre,
                  float pressure, float& cc) {
    const float x = base + fenv_term + cutmod + key_term + vel_term + (timbre - 0.5f) * 0.8f + pressure * 0.25f;
    cc = x < 0.0f ? 0.0f : (1.0f < x ? 1.0f : x);
    return cc == cc;
}

// The main filter's damping for a voice's resonance.
float main_damping_of(float reso_setting, float voice_reso) {
    const float r = std::clamp(reso_setting + (voice_reso - 0.5f) * 0.8f, 0.0f, 0.95f);
    return 2.0f * (1.0f - r);
}

// A held pitch's waveform pair and FM pair stepped together where all four
// steps are unit ones, as each pair's own loop steps them: the waveform
// pair's phases to phase_a and phase_b, the FM pair's (modulator, carrier)
// to fm_rows, each row readable to m4 (frames past m at the last phase).
// False, with nothing stepped, where a step is not a unit one.
bool both_pairs_stepped(SynthXVoice& v, float f0, float sr, float fm_ratio, float detune_ratio, std::size_t m,
                        std::size_t m4, float* phase_a, float* phase_b, float (&fm_rows)[2][kChunk]) {
    float step[4] = {f0 / sr, f0 * detune_ratio / sr, fm_ratio * f0 / sr, f0 / sr};
    for (const float x : step)
        if (!unit_step(x)) return false;
    float phase[4] = {v.phase_main, v.phase_detuned, v.fm_mod_phase, v.fm_car_phase};
    float* const rows[4] = {phase_a, phase_b, fm_rows[0], fm_rows[1]};
    synth_x_detail::advance_unit_phases4(phase, step, m, rows);
    for (std::size_t fr = m; fr < m4; ++fr) fm_rows[0][fr] = fm_rows[1][fr] = 0.0f;
    v.phase_main = phase[0];
    v.phase_detuned = phase[1];
    v.fm_mod_phase = phase[2];
    v.fm_car_phase = phase[3];
    return true;
}

// Modes other than low-pass (0) and band-pass (2) take the high-pass output.
inline bool takes_high_pass(std::uint8_t mode) { return mode != 0 && mode != 2; }

// Whether a voice's main filters give +0 over its m frames whatever their
// maps: a zero input (either sign) into a low- or band-pass whose states are
// +0 keeps them +0 (u = in - low is a zero, so are both steps, and +0 less or
// plus a zero is +0), and those outputs are the states. A voice whose
// sounds are all off (breath alone is added after the filter) feeds zeros.
// With `formants`, the input (left, right) first goes through the voice's
// vowel formants (filters 2 to 5): from states of +0 a zero input gives them
// zeros by the same steps, and leaves their states +0 (their outputs are
// zeros too), so their states must be +0 as well.
inline bool main_filters_silent(const float* left, const float* right, std::size_t m, const SynthXVoice& v,
                                bool formants) {
    if (takes_high_pass(v.filters[0].mode)) return false;
    for (int f = 0; f < (formants ? 6 : 2); ++f)
        if (std::bit_cast<std::uint32_t>(v.filters[f].low) != 0u ||
            std::bit_cast<std::uint32_t>(v.filters[f].band) != 0u)
            return false;
    for (std::size_t fr = 0; fr < m; ++fr)
        if (left[fr] != 0.0f || right[fr] != 0.0f) return false;
    return true;
}

}  // namespace

namespace synth_x_detail {
namespace {

using Floats8 = float __attribute__((vector_size(32)));
using Ints8 = std::int32_t __attribute__((vector_size(32)));
using Bits8 = std::uint32_t __attribute__((vector_size(32)));

}  // namespace

namespace {

// moving_filter_maps8's body, for the AVX form and for the AVX2 one (whose
// exponent steps take whole vectors of integers). The lanes' test reads
// their signs at once: each is all ones or zero.
[[gnu::target("avx"), gnu::always_inline]] inline bool moving_filter_maps8_body(const float* cc, float sample_rate,
                                                                               float d, float* map, std::size_t stride,
                                                                               float* high_rows) {
    Floats8 c, coeff;
    __builtin_memcpy(&c, cc, sizeof c);
    const Ints8 ok = moving_filter_coeff_lanes<Floats8, Bits8, Ints8>(c, sample_rate, coeff);
    if (_mm256_movemask_ps((__m256)ok) != 0xff) return false;
    Floats8 rows[4], a2, q2;
    filter_map_rows(coeff, d, rows, &a2, &q2);
    Floats4 first[4], second[4];
    for (int r = 0; r < 4; ++r) {
        first[r] = __builtin_shufflevector(rows[r], rows[r], 0, 1, 2, 3);
        second[r] = __builtin_shufflevector(rows[r], rows[r], 4, 5, 6, 7);
    }
    transpose4(first);
    transpose4(second);
    for (int j = 0; j < 4; ++j) {
        __builtin_memcpy(map + static_cast<std::size_t>(j) * stride, &first[j], sizeof first[j]);
        __builtin_memcpy(map + static_cast<std::size_t>(j + 4) * stride, &second[j], sizeof second[j]);
    }
    if (high_rows == nullptr) return true;
    Floats8 hu, hb;
    filter_high_rows(coeff, d, a2, q2, hu, hb);
    for (int j = 0; j < 8; ++j) {
        high_rows[static_cast<std::size_t>(j) * stride] = hu[j];
        high_rows[static_cast<std::size_t>(j) * stride + 1] = hb[j];
    }
    return true;
}

[[gnu::target("avx")]] bool moving_filter_maps8_avx(const float* cc, float sample_rate, float d, float* map,
                                                    std::size_t stride, float* high_rows) {
    return moving_filter_maps8_body(cc, sample_rate, d, map, stride, high_rows);
}

[[gnu::target("avx2")]] bool moving_filter_maps8_avx2(const float* cc, float sample_rate, float d, float* map,
                                                      std::size_t stride, float* high_rows) {
    return moving_filter_maps8_body(cc, sample_rate, d, map, stride, high_rows);
}

}  // namespace

bool moving_filter_maps8(const float* cc, float sample_rate, float d, float* map, std::size_t stride,
                         float* high_rows) {
    static const bool avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return avx2 ? moving_filter_maps8_avx2(cc, sample_rate, d, map, stride, high_rows)
                : moving_filter_maps8_avx(cc, sample_rate, d, map, stride, high_rows);
}

void held_partials4(const HeldPartials& h, std::size_t from, std::size_t m, std::size_t m4, float* out_l,
                    float* out_r) {
    Floats4 ph[4], step[4];
    for (std::size_t g = 0; g < h.groups; ++g) {
        __builtin_memcpy(&ph[g], h.phase + 4 * g, sizeof ph[g]);
        __builtin_memcpy(&step[g], h.inc + 4 * g, sizeof step[g]);
    }
    // Each partial's four frames share a vector after the turn, and every
    // frame's sum still adds the partials in order.
    const Floats4 first_w = {1.0f, 1.0f, 1.0f, 1.0f};
    for (std::size_t fr = from; fr < m4; fr += 4) {
        Floats4 col[16];
        for (std::size_t g = 0; g < h.groups; ++g) {
            Floats4 r[4];
            for (int j = 0; j < 4; ++j) {
                if (fr + static_cast<std::size_t>(j) < m) ph[g] = wrap_unit4(ph[g] + step[g]);
                r[j] = h.unit ? fastsin4_unit(ph[g]) : fastsin4(ph[g]);
            }
            transpose4(r);
            for (int j = 0; j < 4; ++j) col[4 * g + static_cast<std::size_t>(j)] = r[j];
        }
        Floats4 sum = col[0];
        if (h.damped) {
            Floats4 dfac;
            for (int j = 0; j < 4; ++j) dfac[j] = std::exp(-h.age[fr + static_cast<std::size_t>(j)] * h.damp_rate);
            Floats4 dpow = first_w;
            for (std::size_t p = 1; p < h.count; ++p) {
                dpow *= dfac;
                sum += col[p] * h.weight[p] * dpow;
            }
        } else {
            for (std::size_t p = 1; p < h.count; ++p) sum += col[p] * h.weight[p];
        }
        const Floats4 a = sum / h.scale * h.gain * 1.4f;
        Floats4 l, r;
        __builtin_memcpy(&l, out_l + fr, sizeof l);
        __builtin_memcpy(&r, out_r + fr, sizeof r);
        l = l + a;
        r = r + a;
        __builtin_memcpy(out_l + fr, &l, sizeof l);
        __builtin_memcpy(out_r + fr, &r, sizeof r);
    }
    for (std::size_t g = 0; g < h.groups; ++g) __builtin_memcpy(h.phase + 4 * g, &ph[g], sizeof ph[g]);
}

namespace {

// The floor of p + 0.5 by the processor's rounding: floor4's whole number
// for every float but -0 (which floor4 makes +0), and p + 0.5 is never -0
// (a sum that is zero rounds to +0); for p in [0, 1) it is fastsin4_unit's
// 0 or 1. One operation for the unit form's compare and mask, or the
// general form's conversions and fix-ups.
[[gnu::target("avx2")]] inline Floats8 floor_of_half_up8(Floats8 p) {
    return (Floats8)_mm256_round_ps((__m256)(p + 0.5f), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
}

// Eight frames of one sound added to both rows.
[[gnu::target("avx2")]] inline void add_to_both8(float* l, float* r, Floats8 a) {
    Floats8 x, y;
    __builtin_memcpy(&x, l, sizeof x);
    __builtin_memcpy(&y, r, sizeof y);
    x = x + a;
    y = y + a;
    __builtin_memcpy(l, &x, sizeof x);
    __builtin_memcpy(r, &y, sizeof y);
}

// fastsin4_unit's operations, eight lanes.
[[gnu::target("avx2")]] inline Floats8 fastsin8_unit(Floats8 p) {
    const Floats8 x = p - floor_of_half_up8(p);
    const Floats8 y = 8.0f * x * (1.0f - 2.0f * (Floats8)((Ints8)x & 0x7fffffff));
    return y * (((Floats8)((Ints8)y & 0x7fffffff) - 1.0f) * 0.225f + 1.0f);
}

// wrap_unit4 of q in [0, 2), eight lanes: q - 1 is negative just where q is
// below 1 (at 1 it is +0), so its sign picks q or q - 1.
[[gnu::target("avx2")]] inline Floats8 wrap_unit8(Floats8 q) {
    const Floats8 down = q - 1.0f;
    return (Floats8)_mm256_blendv_ps((__m256)down, (__m256)q, (__m256)down);
}

// r[j] holds eight partials at frame j; afterwards r[i] holds partial i's
// eight frames.
[[gnu::target("avx2")]] inline void transpose8(Floats8 (&r)[8]) {
    Floats8 t[8], u[8];
    for (int i = 0; i < 8; i += 2) {
        t[i] = __builtin_shufflevector(r[i], r[i + 1], 0, 8, 1, 9, 4, 12, 5, 13);
        t[i + 1] = __builtin_shufflevector(r[i], r[i + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }
    for (int i = 0; i < 8; i += 4) {
        u[i] = __builtin_shufflevector(t[i], t[i + 2], 0, 1, 8, 9, 4, 5, 12, 13);
        u[i + 1] = __builtin_shufflevector(t[i], t[i + 2], 2, 3, 10, 11, 6, 7, 14, 15);
        u[i + 2] = __builtin_shufflevector(t[i + 1], t[i + 3], 0, 1, 8, 9, 4, 5, 12, 13);
        u[i + 3] = __builtin_shufflevector(t[i + 1], t[i + 3], 2, 3, 10, 11, 6, 7, 14, 15);
    }
    for (int i = 0; i < 4; ++i) {
        r[i] = __builtin_shufflevector(u[i], u[i + 4], 0, 1, 2, 3, 8, 9, 10, 11);
        r[i + 4] = __builtin_shufflevector(u[i], u[i + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    }
}

// transpose8's rows 0 and 1 alone (partials 0 and 1 of the eight frames),
// by the same steps.
[[gnu::target("avx2")]] inline void turn_first_two(const Floats8 (&r)[8], Floats8& first, Floats8& second) {
    Floats8 t[4], u[4];
    for (int i = 0; i < 4; ++i) t[i] = __builtin_shufflevector(r[2 * i], r[2 * i + 1], 0, 8, 1, 9, 4, 12, 5, 13);
    for (int i = 0; i < 4; i += 2) {
        u[i] = __builtin_shufflevector(t[i], t[i + 1], 0, 1, 8, 9, 4, 5, 12, 13);
        u[i + 1] = __builtin_shufflevector(t[i], t[i + 1], 2, 3, 10, 11, 6, 7, 14, 15);
    }
    first = __builtin_shufflevector(u[0], u[2], 0, 1, 2, 3, 8, 9, 10, 11);
    second = __builtin_shufflevector(u[1], u[3], 0, 1, 2, 3, 8, 9, 10, 11);
}

}  // namespace

namespace {

// held_partials8's work for one vector of eight partials or two, so that
// the phases stay in registers; the frames of a whole eight inside the
// voice's frames step without a check each.
// Only the kept phases go back: the first `groups` fours of the halves.
[[gnu::target("avx2")]] inline void store_kept_phases(const Floats8* ph, std::size_t groups, float* phase) {
    for (std::size_t g = 0; g < groups; ++g) {
        const Floats8 half = ph[g / 2];
        const Floats4 part = g % 2 == 0 ? __builtin_shufflevector(half, half, 0, 1, 2, 3)
                                        : __builtin_shufflevector(half, half, 4, 5, 6, 7);
        __builtin_memcpy(phase + 4 * g, &part, sizeof part);
    }
}

// One eight of frames of the phases of held_partials8_of: the first `live`
// step, the rest hold; each frame's phases to r[half][frame].
template <std::size_t kHalves>
[[gnu::target("avx2")]] inline void step_eight(Floats8 (&ph)[kHalves], const Floats8 (&step)[kHalves],
                                               std::size_t live, Floats8 (&r)[kHalves][8]) {
    for (std::size_t g = 0; g < kHalves; ++g) {
        if (live == 8) {
            for (int j = 0; j < 8; ++j) {
                ph[g] = wrap_unit8(ph[g] + step[g]);
                r[g][j] = ph[g];
            }
        } else {
            for (int j = 0; j < 8; ++j) {
                if (static_cast<std::size_t>(j) < live) ph[g] = wrap_unit8(ph[g] + step[g]);
                r[g][j] = ph[g];
            }
        }
    }
}

template <std::size_t kHalves>
[[gnu::target("avx2")]] std::size_t held_partials8_of(const HeldPartials& h, std::size_t m, std::size_t m4,
                                                      float* out_l, float* out_r) {
    Floats8 ph[kHalves], step[kHalves];
    for (std::size_t g = 0; g < kHalves; ++g) {
        __builtin_memcpy(&ph[g], h.phase + 8 * g, sizeof ph[g]);
        __builtin_memcpy(&step[g], h.inc + 8 * g, sizeof step[g]);
    }
    const Floats8 first_w = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    // count <= 4 * groups <= 8 * kHalves; the weights in every lane.
    const std::size_t count = std::min(h.count, 8 * kHalves);
    Floats8 w[8 * kHalves];
    for (std::size_t p = 0; p < count; ++p) w[p] = first_w * h.weight[p];
    // The sine works lane by lane, so the phases are turned first and only
    // the listed partials' eight frames take it: the lanes past the list
    // (a vibraphone's two partials fill a quarter of a vector) step unheard.
    const std::size_t sines[2] = {std::min<std::size_t>(count, 8), count > 8 ? count - 8 : 0};
    // An eight's phases are stepped while the eight before takes its sines:
    // the steps are a chain of an addition and a wrap a frame, too long to
    // wait for, and the sines do not depend on them. Each phase takes the
    // same operations in the same order, so the bits stay.
    Floats8 rows[2][kHalves][8];
    std::size_t fr = 0;
    if (m4 >= 8) step_eight(ph, step, std::min<std::size_t>(8, m), rows[0]);
    for (std::size_t k = 0; fr + 8 <= m4; fr += 8, k ^= 1u) {
        // The next eight's phases, where the loop takes it.
        if (fr + 16 <= m4) step_eight(ph, step, std::min<std::size_t>(8, m - fr - 8), rows[k ^ 1u]);
        // Each partial's sine goes into the sum as soon as it is taken, in
        // the partials' order: sixteen sines kept for a sum after them would
        // not fit the registers.
        Floats8 sum = {}, dfac, dpow = first_w;  // the first partial's sine writes over sum
        if (h.damped)
            for (int j = 0; j < 8; ++j) dfac[j] = std::exp(-h.age[fr + static_cast<std::size_t>(j)] * h.damp_rate);
        const auto add = [&](std::size_t p, Floats8 sine) {
            if (p == 0) {
                sum = sine;
            } else if (h.damped) {
                dpow *= dfac;
                sum += sine * w[p] * dpow;
            } else {
                sum += sine * w[p];
            }
        };
        for (std::size_t g = 0; g < kHalves; ++g) {
            Floats8(&r)[8] = rows[k][g];
            // Each half holds one listed partial at least (two halves are
            // taken for nine partials or more). Where it holds two or one,
            // the turn's other rows are left unmade.
            if (sines[g] == 0 && g != 0) continue;  // the first partial sounds even where none is listed
            if (sines[g] <= 2) {
                Floats8 first, second;
                turn_first_two(r, first, second);
                add(8 * g, fastsin8_unit(first));
                if (sines[g] == 2) add(8 * g + 1, fastsin8_unit(second));
            } else {
                transpose8(r);
                for (std::size_t j = 0; j < sines[g]; ++j) add(8 * g + j, fastsin8_unit(r[j]));
            }
        }
        add_to_both8(out_l + fr, out_r + fr, sum / h.scale * h.gain * 1.4f);
    }
    store_kept_phases(ph, h.groups, h.phase);
    return fr;
}

}  // namespace

[[gnu::target("avx2")]] std::size_t held_partials8(const HeldPartials& h, std::size_t m, std::size_t m4, float* out_l,
                                                   float* out_r) {
    // Two vectors of eight partials: the phases of 16, of which the first
    // 4 * groups are kept (the lanes past them step and sound unheard).
    return h.groups <= 2 ? held_partials8_of<1>(h, m, m4, out_l, out_r) : held_partials8_of<2>(h, m, m4, out_l, out_r);
}

void moving_partials4(const MovingPartials& h, std::size_t from, std::size_t m, std::size_t m4, float* out_l,
                      float* out_r) {
    v4f kfs[4], stretch[4], ph[4];
    for (std::size_t g = 0; g < h.groups; ++g) {
        kfs[g] = load4(h.kf + 4 * g);
        stretch[g] = load4(h.stretch + 4 * g);
        ph[g] = load4(h.phase + 4 * g);
    }
    // Partials past the list never sound (their lanes stay off).
    const std::int32_t count = static_cast<std::int32_t>(h.count);
    const v4i listed[4] = {v4i{0, 1, 2, 3} < count, v4i{4, 5, 6, 7} < count, v4i{8, 9, 10, 11} < count,
                           v4i{12, 13, 14, 15} < count};
    const float cap = h.cap, sr = h.sr;
    for (std::size_t fr = from; fr < m4; fr += 4) {
        v4f col[16];
        v4i on[16];
        for (std::size_t g = 0; g < h.groups; ++g) {
            v4f r[4];
            v4i q[4];
            for (int j = 0; j < 4; ++j) {
                const std::size_t at = fr + static_cast<std::size_t>(j);
                if (at < m) {
                    const float f = h.pitch[at];
                    v4f fk = kfs[g] * f;
                    if (h.inharm) fk = fk * stretch[g];
                    q[j] = ~(fk > cap) & listed[g];
                    const v4f next = ph[g] + fk / sr;
                    const v4f wrapped = next - trunc4(next);
                    ph[g] = q[j] ? wrapped : ph[g];
                } else {
                    q[j] = v4i{0, 0, 0, 0};
                }
                r[j] = fastsin4(ph[g]);
            }
            v4f qf[4] = {(v4f)q[0], (v4f)q[1], (v4f)q[2], (v4f)q[3]};
            transpose4(r);
            transpose4(qf);
            for (int j = 0; j < 4; ++j) {
                col[4 * g + static_cast<std::size_t>(j)] = r[j];
                on[4 * g + static_cast<std::size_t>(j)] = (v4i)qf[j];
            }
        }
        v4f dfac = {1.0f, 1.0f, 1.0f, 1.0f};
        if (h.damped)
            for (int j = 0; j < 4; ++j)
                if (fr + static_cast<std::size_t>(j) < m)
                    dfac[j] = std::exp(-h.age[fr + static_cast<std::size_t>(j)] * h.damp_rate);
        v4f sum = col[0], norm = {1.0f, 1.0f, 1.0f, 1.0f}, dpow = {1.0f, 1.0f, 1.0f, 1.0f};
        for (std::size_t p = 1; p < h.count; ++p) {
            const float w = h.weight[p];
            const v4f dnext = dpow * dfac;
            dpow = on[p] ? dnext : dpow;
            sum = on[p] ? sum + col[p] * w * dpow : sum;
            norm = on[p] ? norm + w : norm;
        }
        const v4f one = {1.0f, 1.0f, 1.0f, 1.0f};
        const v4f a = sum / (norm < 1.0f ? one : norm) * h.gain * 1.4f;
        // A frame sounds where its first partial does.
        const v4i heard = on[0];
        store4(out_l + fr, heard ? load4(out_l + fr) + a : load4(out_l + fr));
        store4(out_r + fr, heard ? load4(out_r + fr) + a : load4(out_r + fr));
    }
    for (std::size_t g = 0; g < h.groups; ++g) store4(h.phase + 4 * g, ph[g]);
}

namespace {

// trunc4, floor4 and fastsin4's operations, eight lanes.
[[gnu::target("avx2")]] inline Floats8 trunc8(Floats8 q) {
    const Floats8 t = __builtin_convertvector(__builtin_convertvector(q, Ints8), Floats8);
    return (Floats8)((Ints8)q & 0x7fffffff) < 8388608.0f ? t : q;
}
[[gnu::target("avx2")]] inline Floats8 fastsin8(Floats8 p) {
    const Floats8 x = p - floor_of_half_up8(p);
    const Floats8 y = 8.0f * x * (1.0f - 2.0f * (Floats8)((Ints8)x & 0x7fffffff));
    return y * (((Floats8)((Ints8)y & 0x7fffffff) - 1.0f) * 0.225f + 1.0f);
}

}  // namespace

namespace {

// moving_partials8's work for one vector of eight partials or two, so that
// the phases stay in registers.
template <std::size_t kHalves>
[[gnu::target("avx2")]] std::size_t moving_partials8_of(const MovingPartials& h, std::size_t m, std::size_t m4,
                                                        float* out_l, float* out_r) {
    Floats8 kfs[kHalves], stretch[kHalves], ph[kHalves];
    Ints8 listed[kHalves];
    const std::int32_t count = static_cast<std::int32_t>(h.count);
    for (std::size_t g = 0; g < kHalves; ++g) {
        __builtin_memcpy(&kfs[g], h.kf + 8 * g, sizeof kfs[g]);
        __builtin_memcpy(&stretch[g], h.stretch + 8 * g, sizeof stretch[g]);
        __builtin_memcpy(&ph[g], h.phase + 8 * g, sizeof ph[g]);
        const std::int32_t base = static_cast<std::int32_t>(8 * g);
        listed[g] = Ints8{base, base + 1, base + 2, base + 3, base + 4, base + 5, base + 6, base + 7} < count;
    }
    const Floats8 one = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    const float cap = h.cap, sr = h.sr;
    std::size_t fr = 0;
    for (; fr + 8 <= m4; fr += 8) {
        Floats8 col[8 * kHalves], on[8 * kHalves];
        for (std::size_t g = 0; g < kHalves; ++g) {
            Floats8 r[8], qf[8];
            for (int j = 0; j < 8; ++j) {
                const std::size_t at = fr + static_cast<std::size_t>(j);
                Ints8 q = {0, 0, 0, 0, 0, 0, 0, 0};
                if (at < m) {
                    const float f = h.pitch[at];
                    Floats8 fk = kfs[g] * f;
                    if (h.inharm) fk = fk * stretch[g];
                    q = ~(fk > cap) & listed[g];
                    const Floats8 next = ph[g] + fk / sr;
                    const Floats8 wrapped = next - trunc8(next);
                    ph[g] = q ? wrapped : ph[g];
                }
                r[j] = fastsin8(ph[g]);
                qf[j] = (Floats8)q;
            }
            transpose8(r);
            transpose8(qf);
            for (int j = 0; j < 8; ++j) {
                col[8 * g + static_cast<std::size_t>(j)] = r[j];
                on[8 * g + static_cast<std::size_t>(j)] = qf[j];
            }
        }
        Floats8 dfac = one;
        if (h.damped)
            for (int j = 0; j < 8; ++j)
                if (fr + static_cast<std::size_t>(j) < m)
                    dfac[j] = std::exp(-h.age[fr + static_cast<std::size_t>(j)] * h.damp_rate);
        // count <= 4 * groups <= 8 * kHalves.
        const std::size_t listed_count = std::min(h.count, 8 * kHalves);
        Floats8 sum = col[0], norm = one, dpow = one;
        for (std::size_t p = 1; p < listed_count; ++p) {
            const float w = h.weight[p];
            const Ints8 lit = (Ints8)on[p];
            const Floats8 dnext = dpow * dfac;
            dpow = lit ? dnext : dpow;
            sum = lit ? sum + col[p] * w * dpow : sum;
            norm = lit ? norm + w : norm;
        }
        const Floats8 a = sum / (norm < 1.0f ? one : norm) * h.gain * 1.4f;
        const Ints8 heard = (Ints8)on[0];
        Floats8 l, r;
        __builtin_memcpy(&l, out_l + fr, sizeof l);
        __builtin_memcpy(&r, out_r + fr, sizeof r);
        l = heard ? l + a : l;
        r = heard ? r + a : r;
        __builtin_memcpy(out_l + fr, &l, sizeof l);
        __builtin_memcpy(out_r + fr, &r, sizeof r);
    }
    store_kept_phases(ph, h.groups, h.phase);
    return fr;
}

}  // namespace

[[gnu::target("avx2")]] std::size_t moving_partials8(const MovingPartials& h, std::size_t m, std::size_t m4,
                                                     float* out_l, float* out_r) {
    return h.groups <= 2 ? moving_partials8_of<1>(h, m, m4, out_l, out_r)
                         : moving_partials8_of<2>(h, m, m4, out_l, out_r);
}

void fm_pair4(const FmPair& f, std::size_t from, std::size_t m4, float* out_l, float* out_r) {
    const float two_pi = 2.0f * std::numbers::pi_v<float>;
    for (std::size_t fr = from; fr < m4; fr += 4) {
        const v4f index = f.scale * (1.0f - f.env + f.env * load4(f.amp + fr));
        const v4f pm4 = load4(f.mod_phase + fr);
        const v4f mod = f.unit_mod ? fastsin4_unit(pm4) : fastsin4(pm4);
        const v4f a = fastsin4(load4(f.car_phase + fr) + mod * index / two_pi) * f.fm;
        store4(out_l + fr, load4(out_l + fr) + a);
        store4(out_r + fr, load4(out_r + fr) + a);
    }
}

namespace {

// fm_pair8's eight frames from fr, of the phases pm and pc.
[[gnu::target("avx2")]] inline void fm_eight(const FmPair& f, Floats8 pm, Floats8 pc, std::size_t fr, float* out_l,
                                             float* out_r) {
    const float two_pi = 2.0f * std::numbers::pi_v<float>;
    Floats8 amp;
    __builtin_memcpy(&amp, f.amp + fr, sizeof amp);
    const Floats8 index = f.scale * ((1.0f - f.env) + f.env * amp);
    const Floats8 mod = f.unit_mod ? fastsin8_unit(pm) : fastsin8(pm);
    add_to_both8(out_l + fr, out_r + fr, fastsin8(pc + mod * index / two_pi) * f.fm);
}

}  // namespace

[[gnu::target("avx2")]] std::size_t fm_pair8(const FmPair& f, std::size_t m4, float* out_l, float* out_r) {
    std::size_t fr = 0;
    for (; fr + 8 <= m4; fr += 8) {
        Floats8 pm, pc;
        __builtin_memcpy(&pm, f.mod_phase + fr, sizeof pm);
        __builtin_memcpy(&pc, f.car_phase + fr, sizeof pc);
        fm_eight(f, pm, pc, fr, out_l, out_r);
    }
    return fr;
}

[[gnu::target("avx2")]] std::size_t fm_pair8_held(FmPair& f, float* mod_row, float* car_row, float& pm, float& pc,
                                                  float im, float ic, std::size_t m, std::size_t m4, float* out_l,
                                                  float* out_r) {
    // From phases in [0, 1), unit steps keep every phase there (see
    // wave_pair_held): of the modulator's rows to m4 only those past m,
    // which the steps leave, can be outside.
    bool unit_mod = true;
    for (std::size_t fr = m; fr < m4; ++fr) unit_mod = unit_mod && mod_row[fr] >= 0.0f && mod_row[fr] < 1.0f;
    f.mod_phase = mod_row;
    f.car_phase = car_row;
    f.unit_mod = unit_mod;
    const FmPair c = f;  // which the rows' stores cannot reach
    const v4f inc = {im, ic, 0.0f, 0.0f};
    v4f x = {pm, pc, 0.0f, 0.0f};
    std::size_t fr = 0, stepped = 0;
    // Four frames' phases stepped, to the rows, and as four frames of each.
    const auto four = [&](std::size_t at, v4f& a, v4f& b) __attribute__((always_inline)) {
        if (at + 4 <= m) {
            const v4f f0 = x = unit_phases_step(x, inc);
            const v4f f1 = x = unit_phases_step(x, inc);
            const v4f f2 = x = unit_phases_step(x, inc);
            const v4f f3 = x = unit_phases_step(x, inc);
            const v4f lo = __builtin_shufflevector(f0, f1, 0, 4, 1, 5);
            const v4f hi = __builtin_shufflevector(f2, f3, 0, 4, 1, 5);
            a = __builtin_shufflevector(lo, hi, 0, 1, 4, 5);
            b = __builtin_shufflevector(lo, hi, 2, 3, 6, 7);
            store4(mod_row + at, a);
            store4(car_row + at, b);
            stepped = at + 4;
            return;
        }
        for (std::size_t k = at; k < m; ++k) {
            x = unit_phases_step(x, inc);
            mod_row[k] = x[0];
            car_row[k] = x[1];
        }
        stepped = std::max(stepped, m);
        a = load4(mod_row + at);
        b = load4(car_row + at);
    };
    for (; fr + 8 <= m4; fr += 8) {
        v4f a0, b0, a1, b1;
        four(fr, a0, b0);
        four(fr + 4, a1, b1);
        fm_eight(c, __builtin_shufflevector(a0, a1, 0, 1, 2, 3, 4, 5, 6, 7),
                 __builtin_shufflevector(b0, b1, 0, 1, 2, 3, 4, 5, 6, 7), fr, out_l, out_r);
    }
    for (std::size_t k = stepped; k < m; ++k) {
        x = unit_phases_step(x, inc);
        mod_row[k] = x[0];
        car_row[k] = x[1];
    }
    pm = x[0];
    pc = x[1];
    return fr;
}

// True when the pair's rows from m to m4 all lie in [0, 1).
inline bool rows_past_in_unit(const WavePair& w, std::size_t m, std::size_t m4) {
    bool unit = true;
    for (std::size_t fr = m; fr < m4; ++fr)
        unit = unit && w.row_a[fr] >= 0.0f && w.row_a[fr] < 1.0f && w.row_b[fr] >= 0.0f && w.row_b[fr] < 1.0f;
    return unit;
}

// The pair's phases x (lanes 0 and 1; lanes 2 and 3 stay 0) stepped over
// m frames by the short wrap, frame fr by steps(fr) (its steps in the same
// lanes), each four frames' shapes taken as soon as their phases are: a
// frame is one addition on the chain, which runs beside the shapes. Four
// frames' vectors are turned into the four frames of each phase. The copy
// of the pair is one the rows' stores cannot reach, so it stays in
// registers. `unit` is the shapes' choice of the unit sine.
template <class Steps>
inline void wave_pair_stepped(const WavePair& w, bool unit, v4f& x, std::size_t m, float* out_l, float* out_r,
                              Steps steps) {
    const WavePair c = w;
    std::size_t fr = 0;
    for (; fr + 4 <= m; fr += 4) {
        const v4f f0 = x = unit_phases_step(x, steps(fr));
        const v4f f1 = x = unit_phases_step(x, steps(fr + 1));
        const v4f f2 = x = unit_phases_step(x, steps(fr + 2));
        const v4f f3 = x = unit_phases_step(x, steps(fr + 3));
        const v4f lo = __builtin_shufflevector(f0, f1, 0, 4, 1, 5);  // a0 a1 b0 b1
        const v4f hi = __builtin_shufflevector(f2, f3, 0, 4, 1, 5);  // a2 a3 b2 b3
        const v4f four_a = __builtin_shufflevector(lo, hi, 0, 1, 4, 5);
        const v4f four_b = __builtin_shufflevector(lo, hi, 2, 3, 6, 7);
        store4(c.row_a + fr, four_a);
        store4(c.row_b + fr, four_b);
        wave_pair_shapes4(c, four_a, four_b, fr, unit, out_l, out_r);
    }
    if (fr < m) {
        for (std::size_t f = fr; f < m; ++f) {
            x = unit_phases_step(x, steps(f));
            c.row_a[f] = x[0];
            c.row_b[f] = x[1];
        }
        wave_pair_shapes4(c, load4(c.row_a + fr), load4(c.row_b + fr), fr, unit, out_l, out_r);
    }
}

void wave_pair_held_plain(const WavePair& w, float& a, float& b, std::size_t m, std::size_t m4, float* out_l,
                          float* out_r) {
    for (std::size_t fr = 0; fr < m; ++fr) {
        a = wrap_unit(a + w.inc_a);
        b = wrap_unit(b + w.inc_b);
        w.row_a[fr] = a;
        w.row_b[fr] = b;
    }
    wave_pair_rows_shaped(w, m4, out_l, out_r);
}

void wave_pair_held(const WavePair& w, float& a, float& b, std::size_t m, std::size_t m4, float* out_l,
                    float* out_r) {
    if (!(a >= 0.0f && a < 1.0f && b >= 0.0f && b < 1.0f)) {
        wave_pair_held_plain(w, a, b, m, m4, out_l, out_r);
        return;
    }
    // From phases in [0, 1), steps in [0, 1) keep every phase there: a sum
    // is at most 2 - 2^-23, and 1 comes off at 1 and above. Of the rows to
    // m4, only the frames past m, which the steps leave as they are, are
    // left to test, and that test can come before the steps.
    const bool unit = w.w3 < 1.0f && rows_past_in_unit(w, m, m4);
    v4f x = {a, b, 0.0f, 0.0f};
    const v4f inc = {w.inc_a, w.inc_b, 0.0f, 0.0f};
    wave_pair_stepped(w, unit, x, m, out_l, out_r, [inc](std::size_t) { return inc; });
    a = x[0];
    b = x[1];
}

void wave_pair_moving_plain(const WavePair& w, float& a, float& b, const float* step_a, const float* step_b,
                            std::size_t m, std::size_t m4, float* out_l, float* out_r) {
    advance_phase_pair(a, b, step_a, step_b, m, w.row_a, w.row_b);
    wave_pair_rows_shaped(w, m4, out_l, out_r);
}

void wave_pair_moving(const WavePair& w, float& a, float& b, const float* step_a, const float* step_b,
                      std::size_t m, std::size_t m4, float* out_l, float* out_r) {
    // advance_phase_pair's short wrap: phases and every step in [0, 1).
    if (!(a >= 0.0f && a < 1.0f && b >= 0.0f && b < 1.0f && steps_in_unit(step_a, step_b, m))) {
        wave_pair_moving_plain(w, a, b, step_a, step_b, m, m4, out_l, out_r);
        return;
    }
    // As at a held pitch, the phases of [0, m) stay in [0, 1).
    const bool unit = w.w3 < 1.0f && rows_past_in_unit(w, m, m4);
    v4f x = {a, b, 0.0f, 0.0f};
    wave_pair_stepped(w, unit, x, m, out_l, out_r,
                      [step_a, step_b](std::size_t fr) { return v4f{step_a[fr], step_b[fr], 0.0f, 0.0f}; });
    a = x[0];
    b = x[1];
}

}  // namespace synth_x_detail

void SynthX::update_block_constants() {
    make_constants(scratch_->k, p_.data(), fenv_release_);
    constants_stale_ = false;
}

void SynthX::make_constants(SynthXConstants& k, const float* p_, float fenv_release_) const {
    const float sr = sample_rate_;
    k.partials = saturating_count(p_[synth_x_detail::kPartials] * 15.0f);
    k.fm_ratio = std::round(p_[synth_x_detail::kFmRatio] * 14.0f) * 0.25f + 0.5f;
    k.pitch_coeff =
        std::exp(-1.0f / (sr * (p_[synth_x_detail::kPitchTime] * p_[synth_x_detail::kPitchTime] * 0.6f + 0.004f)));
    k.click_coeff = std::exp(-1.0f / (sr * 0.008f));
    k.str_time = 0.15f * std::pow(120.0f, p_[synth_x_detail::kStrDecay]);
    k.str_b = std::clamp(p_[synth_x_detail::kStrBright] * 0.75f + 0.25f, 0.1f, 1.0f);
    k.str_comp = (1.0f - k.str_b) / k.str_b;
    const float vowel = std::clamp(p_[synth_x_detail::kVowel], 0.0f, 1.0f) * 4.0f;
    const int vi = std::min(static_cast<int>(vowel), 3);
    const float vt = vowel - static_cast<float>(vi);
    k.f1_hz =
        synth_x_detail::kVowels[vi][0] + vt * (synth_x_detail::kVowels[vi + 1][0] - synth_x_detail::kVowels[vi][0]);
    k.f2_hz =
        synth_x_detail::kVowels[vi][1] + vt * (synth_x_detail::kVowels[vi + 1][1] - synth_x_detail::kVowels[vi][1]);
    const float glide = p_[synth_x_detail::kGlide];
    k.glide_coeff = glide > 0.0f ? 1.0f - std::exp(-1.0f / (sr * (glide * glide * 0.8f + 0.002f))) : 1.0f;
    k.bend_factor = p_[synth_x_detail::kBend] != 0.5f ? std::exp2((p_[synth_x_detail::kBendRange] * 23.0f + 1.0f) *
                                                                  (p_[synth_x_detail::kBend] - 0.5f) * 2.0f / 12.0f)
                                                      : 1.0f;
    k.amp_rates = synth_x_detail::env_rates(p_[synth_x_detail::kAttack], p_[synth_x_detail::kDecay],
                                            p_[synth_x_detail::kSustain], p_[synth_x_detail::kRelease], sr);
    k.fenv_rates = synth_x_detail::env_rates(p_[synth_x_detail::kFenvAttack], p_[synth_x_detail::kFenvDecay],
                                             p_[synth_x_detail::kFenvSustain], fenv_release_, sr);
    k.w3 = p_[synth_x_detail::kWave] * 3.0f;
    k.pulse = p_[synth_x_detail::kPulse];
    k.pulse_offset = (k.pulse * 2.0f - 1.0f) * 0.7f;
    k.inharm = p_[synth_x_detail::kInharm] * p_[synth_x_detail::kInharm] * p_[synth_x_detail::kInharm] * 0.25f;
    k.damp_rate = p_[synth_x_detail::kDamp] * 8.0f;
    k.fm_scale = p_[synth_x_detail::kFmIndex] * 8.0f;
    k.detune_ratio = 1.0f + p_[synth_x_detail::kDetune] * 0.012f;
    const float rolloff = p_[synth_x_detail::kRolloff] * 2.0f + 0.2f;
    k.pitch_depth = (p_[synth_x_detail::kPitchEnv] - 0.5f) * 48.0f;
    k.lfo_inc = (p_[synth_x_detail::kLfoRate] * 12.0f + 0.1f) / sr;
    k.vib_delay = p_[synth_x_detail::kVibDelay] * p_[synth_x_detail::kVibDelay] * 1.5f;
    k.nyquist_cap = 0.45f * sr;
    k.weight = {};
    for (std::size_t i = 2; i <= 16; ++i) {
        const float e = (i % 2 == 1) ? p_[synth_x_detail::kOddEven] : 1.0f - p_[synth_x_detail::kOddEven];
        k.weight[i] = std::min(1.0f, std::max(0.02f, 2.0f * e)) / std::pow(static_cast<float>(i), rolloff);
    }
}

void synth_x_block_ramps(SynthXVoice& v, std::size_t frames) {
    const float k_frames = static_cast<float>(std::max<std::size_t>(frames, 1));
    for (ExprRamp* r : {&v.bend, &v.pressure, &v.timbre})
        r->step = r->target != r->current ? (r->target - r->current) / k_frames : 0.0f;
    v.fresh = false;
}

void SynthX::render(std::span<float> block) {
    if (splitting_) {
        if (apart_) split_note_piece(block.size());
        if (!apart_) split_render_plain(block);
        return;
    }
    const std::size_t frames = block.size() / 2;
    for (auto& v : voices_) synth_x_block_ramps(v, frames);
    if (frames == 0) return;
    if (constants_stale_) update_block_constants();
    const ChunkTake whole = {p_.data(), &lfo_phase_, &noise_state_, 0xFFFFu, nullptr};
    for (std::size_t done = 0; done < frames;) {
        const std::size_t take = std::min(kChunk, frames - done);
        render_chunk(*scratch_, whole, block.data() + 2 * done, take);
        done += take;
    }
}

// The shared LFO over a chunk of n frames from `phase` (its rows in s and,
// with `sums`, the chunk's sums cleared); returns the phase after it.
bool SynthX::lfo_heard(const SynthXConstants& k, const float* p_) {
    return !(p_[synth_x_detail::kLfoPitch] == 0.0f && p_[synth_x_detail::kLfoCut] == 0.0f &&
             !(p_[synth_x_detail::kLfoAmp] > 0.0f) && unit_step(k.lfo_inc));
}

float SynthX::lfo_chunk(SynthXScratch& s, const SynthXConstants& k, const float* p_, float lfo_phase_, std::size_t n,
                        bool sums) {
    const bool lfo_unit = unit_step(k.lfo_inc);
    if (!lfo_heard(k, p_)) {
        // Nothing listens to the LFO: its phase moves on; the modulations it
        // would give are zero (vibrato, cutoff) and one (tremolo) exactly,
        // rows written once for as long as that lasts.
        lfo_phase_ = synth_x_detail::unit_phase_run(lfo_phase_, k.lfo_inc, n, s.phase_a);
        lfo_idle_rows(s);
    } else {
        lfo_phase_ = synth_x_detail::lfo_run(lfo_phase_, k.lfo_inc, lfo_unit, p_[synth_x_detail::kLfoPitch],
                                             p_[synth_x_detail::kLfoCut], p_[synth_x_detail::kLfoAmp], n, s.vib,
                                             s.cutmod, s.tremolo);
        s.lfo_rows_idle = false;
    }
    if (sums)
        for (std::size_t fr = 0; fr < kChunk; ++fr) s.sum_l[fr] = s.sum_r[fr] = 0.0f;

    return lfo_phase_;
}

float SynthX::lfo_phase_chunk(const SynthXConstants& k, float lfo_phase_, std::size_t n) {
    alignas(16) float at[kChunk];
    return synth_x_detail::lfo_phases(lfo_phase_, k.lfo_inc, unit_step(k.lfo_inc), n, at);
}

namespace {

// The voices of a chunk whose moving controls' maps were made: the maps
// depend on the control rows, the damping and whether the high-pass factors
// are taken alone, so a later voice with all three the same (a chord struck
// together under one LFO and one filter envelope) takes a copy of them.
// The rows compare by their bits.
struct MadeMaps {
    static constexpr int kVoices = SynthX::kVoices;
    static constexpr std::size_t kChunk = SynthXScratch::kChunk;
    alignas(16) float rows[kVoices][kChunk];
    int voice[kVoices];
    std::size_t frames[kVoices];
    float damping[kVoices];
    bool high[kVoices];
    int count = 0;

    // A voice whose maps cover the first m4 frames of these, or -1.
    int find(const float* cc, std::size_t m4, float d, bool takes_high) const {
        for (int q = 0; q < count; ++q)
            if (frames[q] >= m4 && high[q] == takes_high &&
                std::bit_cast<std::uint32_t>(damping[q]) == std::bit_cast<std::uint32_t>(d) &&
                std::memcmp(rows[q], cc, m4 * sizeof(float)) == 0)
                return voice[q];
        return -1;
    }
    void note(int i, const float* cc, std::size_t m4, float d, bool takes_high) {
        std::memcpy(rows[count], cc, m4 * sizeof(float));
        voice[count] = i;
        frames[count] = m4;
        damping[count] = d;
        high[count] = takes_high;
        ++count;
    }
};

}  // namespace

void SynthX::render_chunk(SynthXScratch& s, const ChunkTake& take, float* out, std::size_t n) {
    const float* p_ = take.params;
    float& lfo_phase_ = *take.lfo_phase;
    const SynthXScratch::Constants& k = s.k;
    const float sr = sample_rate_;

    // The LFO, shared by all voices; a split group reads the rows the
    // calling thread made where they are (its own rows are then no longer
    // the idle ones for sure).
    const float* vib = s.vib;
    const float* cutmod = s.cutmod;
    const float* tremolo = s.tremolo;
    if (take.lfo_rows) {
        vib = take.lfo_rows;
        cutmod = take.lfo_rows + kChunk;
        tremolo = take.lfo_rows + 2 * kChunk;
        s.lfo_rows_idle = false;
        if (!take.rows)
            for (std::size_t fr = 0; fr < kChunk; ++fr) s.sum_l[fr] = s.sum_r[fr] = 0.0f;
    } else if (take.rows && !lfo_heard(k, p_)) {
        // A split group's LFO phase is its own copy of the piece's first
        // one, which nothing reads after the group's run, and an unheard
        // LFO's rows hold still: they alone are needed.
        lfo_idle_rows(s);
    } else {
        lfo_phase_ = lfo_chunk(s, k, p_, lfo_phase_, n, !take.rows);
    }

    // Envelopes first: they decide how many frames each voice renders.
    for (int i = 0; i < kVoices; ++i) {
        s.frames[i] = 0;
        // A split run's group looks at its own voices only: the others are
        // other threads'.
        if (!((take.voices >> i) & 1u)) continue;
        SynthXVoice& v = voices_[i];
        if (v.amp_stage == EnvStage::Idle) continue;
        const std::size_t m = synth_x_detail::run_envelope(v.amp_level, v.amp_stage, k.amp_rates, s.amp[i], n);
        // The filter envelope may go idle first; it then holds its level.
        const std::size_t fenv_frames =
            synth_x_detail::run_envelope(v.fenv_level, v.fenv_stage, k.fenv_rates, s.fenv[i], m);
        for (std::size_t fr = fenv_frames; fr < m; ++fr) s.fenv[i][fr] = v.fenv_level;
        s.frames[i] = m;
    }

    // Noise: one generator for every voice, drawn per frame voice by voice
    // (waveform noise, click, breath). When no drawn value is heard, only the
    // generator's position moves on.
    const bool sub_on = p_[synth_x_detail::kSub] > 0.0f;
    const bool click_on = p_[synth_x_detail::kClick] > 0.0f;
    const bool breath_on = p_[synth_x_detail::kBreath] > 0.0f;
    const bool eight_lanes = synth_x_detail::filter_maps_eight_lanes();
    const bool eight_frames = synth_x_detail::held_partials_eight_lanes();
    const bool sub_noise = sub_on && p_[synth_x_detail::kNoise] > 0.0f;
    {
        const synth_x_detail::NoiseUse use = {sub_on, sub_noise, click_on, breath_on, k.click_coeff,
                                              p_[synth_x_detail::kClick]};
        // A split run's groups draw nothing: the calling thread moves the
        // generator on and draws what is heard, which each voice takes from
        // its rows.
        if (take.noise_state) {
            std::uint32_t& noise_state_ = *take.noise_state;
            const std::size_t unheard = synth_x_detail::draw_chunk_noise(noise_state_, voices_, s, n, use);
            if (unheard > 0) noise_state_ = synth_x_detail::noise_skip(noise_state_, unheard);
        } else if (take.clicks || take.noise_sub || take.noise_breath) {
            split_take_draws(s, take, click_on, sub_noise, breath_on);
        }
    }

    std::uint32_t quiet = 0;  // voices whose main filters give zeros (main_filters_silent)
    const bool formants_on = p_[synth_x_detail::kFormant] > 0.0f;
    MadeMaps made;
    // Two plucked strings or more: each string's reads and rows in the voice
    // loop, their chains side by side after it (pluck_reads, pluck_chains);
    // a string alone takes its one loop, where the reads run beside the
    // chain.
    int strings = 0;
    if (p_[synth_x_detail::kString] > 0.0f)
        for (int i = 0; i < kVoices; ++i) strings += s.frames[i] > 0 && voices_[i].string_excited;
    const bool chain_strings = strings >= 2;
    alignas(16) float string_x[kVoices][kChunk], string_gain[kVoices][kChunk];
    synth_x_detail::PluckChain chains[kVoices];
    std::size_t chained = 0;
    for (int i = 0; i < kVoices; ++i) {
        const std::size_t m = s.frames[i];
        if (m == 0) continue;
        SynthXVoice& v = voices_[i];
        float* pitch = s.pitch[i];
        float* pressure = s.pressure[i];
        float* timbre = s.timbre[i];
        const std::size_t m4 = groups_of_four(m) * 4;

        // Pitch, age and the expression ramps. A pitch envelope that moves
        // no pitch any more only steps its level.
        bool steady = true;
        const bool pitch_env_on = k.pitch_depth != 0.0f;
        const bool pitch_env_heard =
            pitch_env_on && !synth_x_detail::pitch_env_spent(v.pitch_env, k.pitch_coeff, k.pitch_depth);
        if (pitch_env_on && !pitch_env_heard)
            v.pitch_env = synth_x_detail::pitch_env_run(v.pitch_env, k.pitch_coeff, m);
        const bool held_pitch = v.glide_hz <= 0.0f && p_[synth_x_detail::kLfoPitch] == 0.0f && !pitch_env_heard &&
                                v.bend.step == 0.0f && v.pressure.step == 0.0f && v.timbre.step == 0.0f;
        if (held_pitch) {
            // No glide, vibrato, pitch envelope or moving ramp: one pitch for
            // the chunk (the vibrato factor would be exactly 1).
            float f = v.target_hz * k.bend_factor;
            const float bend = synth_x_detail::ramp_value(v.bend, 0.0f);
            if (bend != 0.0f) f *= std::exp2(bend / 12.0f);
            const float pr = synth_x_detail::ramp_value(v.pressure, 0.0f);
            const float tb = synth_x_detail::ramp_value(v.timbre, 0.5f);
            // Only the damped partials read the ages' row here.
            const bool ages_read = p_[synth_x_detail::kAdd] > 0.0f && p_[synth_x_detail::kDamp] > 0.0f;
            v.age = ages_read ? synth_x_detail::age_run(v.age, 1.0f / sr, m, s.age)
                              : synth_x_detail::age_run_last(v.age, 1.0f / sr, m);
            for (std::size_t fr = 0; fr < m4; ++fr) {
                pitch[fr] = f;
                pressure[fr] = pr;
                timbre[fr] = tb;
            }
        } else if (v.glide_hz <= 0.0f && !pitch_env_heard && v.bend.current == 0.0f && v.bend.target == 0.0f &&
                   v.pressure.current == 0.0f && v.pressure.target == 0.0f && v.timbre.current == 0.5f &&
                   v.timbre.target == 0.5f) {
            // Vibrato alone moves the pitch (no glide, pitch envelope or
            // expression away from rest).
            v.age = synth_x_detail::vibrato_run(v.age, sr, v.target_hz * k.bend_factor, vib,
                                                p_[synth_x_detail::kVibDelay] > 0.0f, k.vib_delay, m, s.age, pitch);
            // Frames past the voice's last compare equal.
            for (std::size_t fr = m; fr < m4; ++fr) pitch[fr] = pitch[0];
            v4i same = {-1, -1, -1, -1};
            for (std::size_t fr = 0; fr < m4; fr += 4) {
                store4(pressure + fr, v4f{0.0f, 0.0f, 0.0f, 0.0f});
                store4(timbre + fr, v4f{0.5f, 0.5f, 0.5f, 0.5f});
                same &= load4(pitch + fr) == pitch[0];
            }
            steady = m == 1 || (same[0] & same[1] & same[2] & same[3]) != 0;
        } else {
            // Stepped in locals: the rows written here are float arrays,
            // which the compiler must otherwise assume may alias the voice
            // and the constants, reloading and storing them every frame.
            float bend_seen = 0.0f, bend_mul = 1.0f;
            float age = v.age, glide = v.glide_hz, pitch_env = v.pitch_env;
            ExprRamp bend_ramp = v.bend, pressure_ramp = v.pressure, timbre_ramp = v.timbre;
            const float target = v.target_hz, glide_coeff = k.glide_coeff, bend_factor = k.bend_factor;
            const float vib_delay = k.vib_delay;
            const bool delayed_vibrato = p_[synth_x_detail::kVibDelay] > 0.0f;
            float first = 0.0f;
            age = synth_x_detail::age_run(age, 1.0f / sr, m, s.age);
            // The pitch envelope's factors, ahead of the frames that take them.
            alignas(16) float env_args[kChunk], env_factors[kChunk];
            if (pitch_env_heard)
                pitch_env = synth_x_detail::pitch_env_factors(pitch_env, k.pitch_coeff, k.pitch_depth, m, env_args,
                                                              env_factors);
            for (std::size_t fr = 0; fr < m; ++fr) {
                const float age_now = s.age[fr];
                if (glide > 0.0f) {
                    glide += (target - glide) * glide_coeff;
                    if (std::abs(glide - target) < target * 0.0001f) glide = 0.0f;
                }
                float f = glide > 0.0f ? glide : target;
                f *= bend_factor;
                const float fade = delayed_vibrato ? std::min(1.0f, age_now / vib_delay) : 1.0f;
                f *= 1.0f + vib[fr] * fade;
                const float bend = synth_x_detail::ramp_value(bend_ramp, 0.0f);
                if (bend != 0.0f) {
                    if (bend != bend_seen) {
                        bend_seen = bend;
                        bend_mul = std::exp2(bend / 12.0f);
                    }
                    f *= bend_mul;
                }
                pressure[fr] = synth_x_detail::ramp_value(pressure_ramp, 0.0f);
                timbre[fr] = synth_x_detail::ramp_value(timbre_ramp, 0.5f);
                if (pitch_env_heard) f *= env_factors[fr];
                pitch[fr] = f;
                if (fr == 0) first = f;
                steady = steady && f == first;
            }
            v.age = age;
            v.glide_hz = glide;
            v.pitch_env = pitch_env;
            v.bend = bend_ramp;
            v.pressure = pressure_ramp;
            v.timbre = timbre_ramp;
        }
        const float f0 = pitch[0];
        float* out_l = s.out_l;
        float* out_r = s.out_r;

        // With both pairs on at a held pitch of unit steps, their four
        // phases step in one loop (the FM pair's to rows of its own).
        const bool fm_on = p_[synth_x_detail::kFm] > 0.0f;
        alignas(16) float fm_rows[2][kChunk];
        const bool fm_stepped = sub_on && fm_on && steady &&
                                both_pairs_stepped(v, f0, sr, k.fm_ratio, k.detune_ratio, m, m4, s.phase_a, s.phase_b,
                                                   fm_rows);

        // Waveform pair.
        if (sub_on) {
            float pa = v.phase_main, pb = v.phase_detuned;
            const synth_x_detail::WavePair wave{s.phase_a,
                                                s.phase_b,
                                                sub_noise ? s.noise_sub[i] : nullptr,
                                                f0 / sr,
                                                f0 * k.detune_ratio / sr,
                                                k.w3,
                                                k.pulse,
                                                k.pulse_offset,
                                                p_[synth_x_detail::kNoise],
                                                p_[synth_x_detail::kSub]};
            if (fm_stepped) {
                // Stepped above.
                wave_pair_rows_shaped(wave, m4, out_l, out_r);
            } else if (steady && unit_step(wave.inc_a) && unit_step(wave.inc_b)) {
                synth_x_detail::wave_pair_held(wave, pa, pb, m, m4, out_l, out_r);
            } else if (steady) {
                const float ia = f0 / sr, ib = f0 * k.detune_ratio / sr;
                for (std::size_t fr = 0; fr < m; ++fr) {
                    pa = synth_x_detail::wrap(pa + ia);
                    pb = synth_x_detail::wrap(pb + ib);
                    s.phase_a[fr] = pa;
                    s.phase_b[fr] = pb;
                }
                wave_pair_rows_shaped(wave, m4, out_l, out_r);
            } else {
                alignas(16) float step_a[kChunk], step_b[kChunk];
                for (std::size_t fr = 0; fr < m; ++fr) {
                    step_a[fr] = pitch[fr] / sr;
                    step_b[fr] = pitch[fr] * k.detune_ratio / sr;
                }
                synth_x_detail::wave_pair_moving(wave, pa, pb, step_a, step_b, m, m4, out_l, out_r);
            }
            v.phase_main = pa;
            v.phase_detuned = pb;
        } else {
            clear_chunk_rows(out_l, out_r);
        }

        // Additive oscillator. Stiffness stretches every partial as a stiff
        // string does, the first one included.
        if (p_[synth_x_detail::kAdd] > 0.0f) {
            const float add_gain = p_[synth_x_detail::kAdd];
            const bool damped = p_[synth_x_detail::kDamp] > 0.0f;
            if (steady) {
                const float f1 = k.inharm > 0.0f ? f0 * std::sqrt(k.inharm + 1.0f) : f0;
                if (f1 <= k.nyquist_cap) {
                    alignas(16) float inc[16] = {};
                    alignas(16) float w[16] = {};
                    inc[0] = f1 / sr;
                    float norm = 1.0f;
                    std::size_t count = 1;
                    for (std::size_t p = 2; p <= k.partials + 1 && p <= 16; ++p) {
                        const float kf = static_cast<float>(p);
                        const float fk = k.inharm > 0.0f ? kf * f0 * std::sqrt(k.inharm * kf * kf + 1.0f) : kf * f0;
                        if (fk > k.nyquist_cap) break;
                        inc[p - 1] = fk / sr;
                        w[p - 1] = k.weight[p];
                        norm += k.weight[p];
                        count = p;
                    }
                    const float scale = std::max(norm, 1.0f);
                    const std::size_t groups = groups_of_four(count);
                    // Phases and steps in [0, 1) stay there under the short
                    // wrap, so their sines take the unit form.
                    const bool unit = synth_x_detail::unit_phases(v.partial_phase.data(), 4 * groups) &&
                                      synth_x_detail::unit_phases(inc, 4 * groups);
                    const synth_x_detail::HeldPartials held{v.partial_phase.data(), inc, w, s.age, count, groups,
                                                            unit, damped, k.damp_rate, scale, add_gain};
                    const std::size_t done = unit && eight_frames ? synth_x_detail::held_partials8(held, m, m4, out_l, out_r) : 0;
                    synth_x_detail::held_partials4(held, done, m, m4, out_l, out_r);
                }
            } else {
                // A moving pitch: each frame's partials step and sound while
                // their frequency stays under the cap (it rises with the
                // partial, so the first one above it ends the frame's list,
                // and a frame whose first is above sounds none). The phases
                // step four partials to a vector frame by frame; the sines
                // are turned so that each partial's four frames share a
                // vector, and every frame's sum adds its partials in order.
                const std::size_t count = std::min<std::size_t>(k.partials + 1, 16);
                const std::size_t groups = groups_of_four(count);
                alignas(16) float kfs[16] = {}, stretch[16] = {};
                for (std::size_t i = 0; i < 4 * groups; ++i) {
                    const float kf = static_cast<float>(i + 1);
                    kfs[i] = kf;
                    stretch[i] = k.inharm > 0.0f ? (i == 0 ? std::sqrt(k.inharm + 1.0f)
                                                           : std::sqrt(k.inharm * kf * kf + 1.0f))
                                                 : 1.0f;
                }
                const synth_x_detail::MovingPartials moving{v.partial_phase.data(), kfs, stretch, k.weight.data() + 1,
                                                            pitch, s.age, count, groups, k.inharm > 0.0f, damped,
                                                            sr, k.nyquist_cap, k.damp_rate, add_gain};
                const std::size_t done = eight_frames ? synth_x_detail::moving_partials8(moving, m, m4, out_l, out_r) : 0;
                synth_x_detail::moving_partials4(moving, done, m, m4, out_l, out_r);
            }
        }

        // FM pair.
        if (fm_on) {
            float pm = v.fm_mod_phase, pc = v.fm_car_phase;
            const bool held_unit = !fm_stepped && steady && unit_step(k.fm_ratio * f0 / sr) && unit_step(f0 / sr);
            // From phases in [0, 1) the held steps sound eight frames at a
            // time as they are taken.
            const bool held_eights = held_unit && eight_frames && pm >= 0.0f && pm < 1.0f && pc >= 0.0f && pc < 1.0f;
            if (held_eights) {
                synth_x_detail::FmPair pair = {s.phase_a, s.phase_b, s.amp[i], k.fm_scale,
                                               p_[synth_x_detail::kFmEnv], p_[synth_x_detail::kFm], false};
                const std::size_t done = synth_x_detail::fm_pair8_held(pair, s.phase_a, s.phase_b, pm, pc,
                                                                       k.fm_ratio * f0 / sr, f0 / sr, m, m4, out_l,
                                                                       out_r);
                synth_x_detail::fm_pair4(pair, done, m4, out_l, out_r);
            } else if (fm_stepped) {
                // Stepped with the waveform pair.
            } else if (held_unit) {
                const float im = k.fm_ratio * f0 / sr, ic = f0 / sr;
                for (std::size_t fr = 0; fr < m; ++fr) {
                    pm = wrap_unit(pm + im);
                    pc = wrap_unit(pc + ic);
                    s.phase_a[fr] = pm;
                    s.phase_b[fr] = pc;
                }
            } else if (steady) {
                const float im = k.fm_ratio * f0 / sr, ic = f0 / sr;
                for (std::size_t fr = 0; fr < m; ++fr) {
                    pm = synth_x_detail::wrap(pm + im);
                    pc = synth_x_detail::wrap(pc + ic);
                    s.phase_a[fr] = pm;
                    s.phase_b[fr] = pc;
                }
            } else {
                alignas(16) float step_m[kChunk], step_c[kChunk];
                for (std::size_t fr = 0; fr < m; ++fr) {
                    step_m[fr] = k.fm_ratio * pitch[fr] / sr;
                    step_c[fr] = pitch[fr] / sr;
                }
                synth_x_detail::advance_phase_pair(pm, pc, step_m, step_c, m, s.phase_a, s.phase_b);
            }
            v.fm_mod_phase = pm;
            v.fm_car_phase = pc;
            if (!held_eights) {
                const float* mod_row = fm_stepped ? fm_rows[0] : s.phase_a;
                const float* car_row = fm_stepped ? fm_rows[1] : s.phase_b;
                const synth_x_detail::FmPair pair = {mod_row,
                                                     car_row,
                                                     s.amp[i],
                                                     k.fm_scale,
                                                     p_[synth_x_detail::kFmEnv],
                                                     p_[synth_x_detail::kFm],
                                                     synth_x_detail::unit_phases(mod_row, m4)};
                // Eight frames a register where the processor has AVX2: each
                // lane takes the four-frame form's operations.
                const std::size_t done = eight_frames ? synth_x_detail::fm_pair8(pair, m4, out_l, out_r) : 0;
                synth_x_detail::fm_pair4(pair, done, m4, out_l, out_r);
            }
        }

        // Plucked string.
        if (p_[synth_x_detail::kString] > 0.0f && v.string_excited) {
            if (chain_strings &&
                synth_x_detail::pluck_reads(v.line.data(), v.line.size(), v.write_index, pitch, m, sr, k.str_comp,
                                            k.str_time, p_[synth_x_detail::kString], out_l, out_r,
                                            string_x[chained], string_gain[chained])) {
                chains[chained] = {v.line.data(), v.line.size(), &v.write_index, &v.loop_state,
                                   string_x[chained], string_gain[chained], m};
                ++chained;
            } else {
                synth_x_detail::pluck_run(v.line.data(), v.line.size(), v.write_index, v.loop_state, pitch, m, sr,
                                          k.str_comp, k.str_b, k.str_time, p_[synth_x_detail::kString], out_l,
                                          out_r);
            }
        }

        if (click_on)
            for (std::size_t fr = 0; fr < m; ++fr) {
                out_l[fr] += s.click[i][fr];
                out_r[fr] += s.click[i][fr];
            }

        // The vowel formants step with the main filters below.

        // Main filter input and coefficient per frame; the filters run below.
        // A voice whose filters give zeros whatever their maps takes its
        // input rows only (for a sounding partner in its group); its maps
        // are left as they were, and a group of such voices is not run.
        if (main_filters_silent(out_l, out_r, m, v, formants_on)) {
            quiet |= 1u << i;
            store_lane_pairs(out_l, out_r, m, &s.x[0][2 * static_cast<std::size_t>(i)], SynthXScratch::kLanes);
        } else {
            float* cc = s.cc;
            // The terms are added in their written order; the first two and
            // the key and velocity terms hold for the chunk.
            const float base = p_[synth_x_detail::kCutoff] + (v.cutoff - 0.5f) * 0.8f;
            const float key_term = p_[synth_x_detail::kKeyTrack] * (static_cast<float>(v.key) - 60.0f) * 0.0088f;
            const float vel_term = p_[synth_x_detail::kVelCut] * (v.velocity - 0.7f) * 0.5f;
            const float fenv_depth = p_[synth_x_detail::kFiltEnv];
            // A held pitch's expression rows hold, and with no filter
            // envelope and an LFO that leaves the cutoff alone the other
            // terms are zeros, which move no sum but a zero's sign (and
            // compare equal): frame 0's control then holds for the chunk.
            const bool flat = held_pitch && fenv_depth == 0.0f &&
                              (s.lfo_rows_idle || p_[synth_x_detail::kLfoCut] == 0.0f);
            bool still = flat && held_control(base, s.fenv[i][0] * fenv_depth, cutmod[0], key_term, vel_term,
                                              timbre[0], pressure[0], cc[0]);
            if (!still) {
                const v4f zero = {0.0f, 0.0f, 0.0f, 0.0f}, one = {1.0f, 1.0f, 1.0f, 1.0f};
                for (std::size_t fr = 0; fr < m4; fr += 4) {
                    const v4f x = base + load4(s.fenv[i] + fr) * fenv_depth + load4(cutmod + fr) + key_term +
                                  vel_term + (load4(timbre + fr) - 0.5f) * 0.8f + load4(pressure + fr) * 0.25f;
                    store4(cc + fr, x < 0.0f ? zero : (1.0f < x ? one : x));
                }
                // Frames past the voice's last compare equal here; a moving
                // control's are set again below.
                for (std::size_t fr = m; fr < m4; ++fr) cc[fr] = cc[0];
                v4i same = {-1, -1, -1, -1};
                for (std::size_t fr = 0; fr < m4; fr += 4) same &= load4(cc + fr) == cc[0];
                still = (same[0] & same[1] & same[2] & same[3]) != 0;
            }
            const std::size_t lane = 2 * static_cast<std::size_t>(i);
            const float damping = main_damping_of(p_[synth_x_detail::kReso], v.reso);
            const bool high = takes_high_pass(v.filters[0].mode);
            constexpr std::size_t kStride = SynthXScratch::kVoices * 4;
            // A chunk whose control holds still takes one coefficient and
            // map, from the same routines as a moving one, so that a cutoff
            // gives the same map in any block size.
            if (still) {
                alignas(16) float held[4] = {cc[0], cc[0], cc[0], cc[0]}, coeff[4];
                filter_coeffs4(held, coeff, sr);
                Floats4 c;
                __builtin_memcpy(&c, coeff, sizeof c);
                synth_x_detail::filter_maps4(c, damping, s.map[0][i], kStride, high ? s.high[0][i] : nullptr);
                // The first frame's map holds for the voice's frames; below,
                // it is copied to them only where a group steps by frames.
                s.map_held[i] = true;
            } else {
                s.map_held[i] = false;
                for (std::size_t fr = m; fr < m4; ++fr) cc[fr] = cc[m - 1];
                const int same = made.find(cc, m4, damping, high);
                if (same >= 0) {
                    for (std::size_t fr = 0; fr < m4; ++fr) {
                        __builtin_memcpy(s.map[fr][i], s.map[fr][same], sizeof s.map[fr][i]);
                        if (high) __builtin_memcpy(s.high[fr][i], s.high[fr][same], sizeof s.high[fr][i]);
                    }
                } else {
                    float* coeff = s.cutoff;
                    // Eight frames at a time where the processor has AVX: the
                    // same maps to the bit, so the width never shows in the
                    // sound.
                    std::size_t fr = 0;
                    if (eight_lanes)
                        while (fr + 8 <= m4 &&
                               synth_x_detail::moving_filter_maps8(cc + fr, sr, damping, s.map[fr][i], kStride,
                                                                   high ? s.high[fr][i] : nullptr))
                            fr += 8;
                    for (; fr < m4; fr += 4) {
                        filter_coeffs4(cc + fr, coeff + fr, sr);
                        Floats4 c;
                        __builtin_memcpy(&c, coeff + fr, sizeof c);
                        synth_x_detail::filter_maps4(c, damping, s.map[fr][i], kStride,
                                                     high ? s.high[fr][i] : nullptr);
                    }
                    made.note(i, cc, m4, damping, high);
                }
            }
            store_lane_pairs(out_l, out_r, m, &s.x[0][lane], SynthXScratch::kLanes);
            // The maps above reach m rounded up to a four, the rows m.
            s.rows_clear_from[i] = std::max(s.rows_clear_from[i], m4);
        }
    }
    if (chained > 0) synth_x_detail::pluck_chains(chains, chained, k.str_b);

    // Main filters, two voices (four lanes) to a group, up to four groups
    // side by side.
    std::array<synth_x_detail::FilterGroup, kVoices / 2> groups;
    std::size_t active = 0, top = 0;
    for (int g = 0; g < kVoices / 2; ++g) {
        const int a = 2 * g, b = a + 1;
        const std::size_t na = s.frames[a], nb = s.frames[b];
        if (na == 0 && nb == 0) continue;
        top = std::max({top, na, nb});
        if ((na == 0 || ((quiet >> a) & 1u)) && (nb == 0 || ((quiet >> b) & 1u))) {
            // The filters' outputs, +0, as run_filter_maps would write them.
            for (const int i : {a, b})
                for (std::size_t fr = 0; fr < s.frames[i]; ++fr) s.y[fr][2 * i] = s.y[fr][2 * i + 1] = 0.0f;
            continue;
        }
        synth_x_detail::FilterGroup& fg = groups[active++];
        fg.first_voice = a;
        const SynthXVoice& va = voices_[a];
        const SynthXVoice& vb = voices_[b];
        // A voice that does not sound here takes silent lanes (each lane
        // steps alone, and its state stays as it was).
        static constexpr std::array<SynthXFilter, 7> silent{};
        const std::array<SynthXFilter, 7>& fa = na > 0 ? va.filters : silent;
        const std::array<SynthXFilter, 7>& fb = nb > 0 ? vb.filters : silent;
        fg.low = v4f{fa[0].low, fa[1].low, fb[0].low, fb[1].low};
        fg.band = v4f{fa[0].band, fa[1].band, fb[0].band, fb[1].band};
        const auto mode_mask = [](std::uint8_t want, std::uint8_t ma, std::uint8_t mb) {
            const std::int32_t x = ma == want ? -1 : 0, y = mb == want ? -1 : 0;
            return v4i{x, x, y, y};
        };
        const std::uint8_t ma = na > 0 ? va.filters[0].mode : 0, mb = nb > 0 ? vb.filters[0].mode : 0;
        fg.want_low = mode_mask(0, ma, mb);
        fg.want_band = mode_mask(2, ma, mb);
        fg.want_high = ~(fg.want_low | fg.want_band);
        fg.high = takes_high_pass(ma) || takes_high_pass(mb);
    }
    for (std::size_t g = 0; g < active; ++g) {
        const int a = groups[g].first_voice;
        for (int i : {a, a + 1}) {
            const std::size_t m = s.frames[i];
            std::size_t& clear = s.rows_clear_from[static_cast<std::size_t>(i)];
            const std::size_t end = std::min(top, clear);
            for (std::size_t fr = m; fr < end; ++fr) {
                s.x[fr][2 * i] = s.x[fr][2 * i + 1] = 0.0f;
                for (int e = 0; e < 4; ++e) s.map[fr][i][e] = s.high[fr][i][e] = 0.0f;
            }
            if (clear <= top) clear = std::min(clear, m);
        }
    }
    const std::size_t held_groups = hold_filter_maps(groups.data(), active, top, s);
    // With the vowel formants, each voice's formants feed its filters frame
    // by frame in one loop (synth_x_formant.cpp).
    if (formants_on)
        formants_and_filters(s, groups.data(), active, held_groups, top, p_[synth_x_detail::kFormant], quiet);
    for (std::size_t g = 0; g < active && !formants_on;) {
        // The groups with held maps first, then the others.
        const std::size_t end = g < held_groups ? held_groups : active;
        const std::size_t batch = std::min<std::size_t>(4, end - g);
        synth_x_detail::FilterGroup* gs = groups.data() + g;
        const float* x = &s.x[0][0];
        float* y = &s.y[0][0];
        const float* map = &s.map[0][0][0];
        const float* high = &s.high[0][0][0];
        synth_x_detail::run_filter_batch(gs, batch, top, x, y, SynthXScratch::kLanes, map, high, kVoices,
                                         g < held_groups);
        g += batch;
    }
    for (std::size_t g = 0; g < active; ++g) {
        const synth_x_detail::FilterGroup& fg = groups[g];
        for (int j = 0; j < 2; ++j) {
            const int i = fg.first_voice + j;
            if (s.frames[i] == 0) continue;
            SynthXVoice& v = voices_[i];
            v.filters[0].low = fg.low[2 * j];
            v.filters[1].low = fg.low[2 * j + 1];
            v.filters[0].band = fg.band[2 * j];
            v.filters[1].band = fg.band[2 * j + 1];
        }
    }

    // Level, breath and pan; the voices are summed in index order.
    // A voice's pan gains are kept while its pan holds (a note sets it).
    std::array<float, kVoices>& pan_l = s.pan_l;
    std::array<float, kVoices>& pan_r = s.pan_r;
    for (int i = 0; i < kVoices; ++i) {
        if (s.frames[i] == 0) continue;
        const float pan = voices_[i].pan;
        if (s.pan_made[i] && std::bit_cast<std::uint32_t>(pan) == s.pan_of[i]) continue;
        s.pan_of[i] = std::bit_cast<std::uint32_t>(pan);
        s.pan_made[i] = true;
        if (pan == 0.0f) {
            pan_l[i] = pan_r[i] = 1.0f;
            continue;
        }
        const float theta = (pan + 1.0f) * std::numbers::pi_v<float> / 4.0f;
        pan_l[i] = std::numbers::sqrt2_v<float> * std::cos(theta);
        pan_r[i] = std::numbers::sqrt2_v<float> * std::sin(theta);
    }
    // The breath filters, the sounding voices side by side.
    if (breath_on) {
        int count = 0;
        SynthXFilter* filters[kVoices];
        const float* noise[kVoices];
        const float* pitch[kVoices];
        std::size_t frames[kVoices];
        float* rows[kVoices];
        for (int i = 0; i < kVoices; ++i) {
            if (s.frames[i] == 0) continue;
            filters[count] = &voices_[i].filters[6];
            noise[count] = s.noise_breath[i];
            pitch[count] = s.pitch[i];
            frames[count] = s.frames[i];
            rows[count] = s.breath[i];
            ++count;
        }
        synth_x_detail::breath_runs(filters, noise, pitch, frames, count, sample_rate_, rows);
    }
    for (int i = 0; i < kVoices; ++i) {
        const std::size_t m = s.frames[i];
        if (m == 0) continue;
        SynthXVoice& v = voices_[i];
        const std::size_t lane = 2 * static_cast<std::size_t>(i);
        // A split run keeps each voice's sound apart: its rows start from
        // zero (a sum onto +0, as onto cleared sums), written interleaved as
        // they come, and the stage adds the voices in index order.
        float* const row = take.rows ? take.rows[i] : nullptr;
        const v4f zero = {0.0f, 0.0f, 0.0f, 0.0f};
        // In locals: the rows' stores could otherwise alias them.
        const float breath = p_[synth_x_detail::kBreath], velocity = v.velocity, gain = p_[synth_x_detail::kGain];
        const float pl = pan_l[i], pr = pan_r[i];
        const float* const amp_row = s.amp[i];
        const float* const pressure_row = s.pressure[i];
        const float* const breath_row = s.breath[i];
        const auto level4 = [&](std::size_t fr, v4f& l, v4f& r) {
            v4f amp = load4(amp_row + fr) * velocity * gain * load4(tremolo + fr);
            const v4f pressure = load4(pressure_row + fr);
            amp = pressure != 0.0f ? amp * (1.0f + 0.5f * pressure) : amp;
            load_lane_pairs(&s.y[fr][lane], SynthXScratch::kLanes, l, r);
            l *= amp;
            r *= amp;
            if (breath_on) {
                const v4f b = load4(breath_row + fr) * breath * 2.0f * amp;
                l += b;
                r += b;
            }
        };
        const auto level1 = [&](std::size_t fr, float& l, float& r) {
            float amp = amp_row[fr] * velocity * gain * tremolo[fr];
            const float pressure = pressure_row[fr];
            if (pressure != 0.0f) amp *= 1.0f + 0.5f * pressure;
            l = s.y[fr][lane] * amp;
            r = s.y[fr][lane + 1] * amp;
            if (breath_on) {
                l += breath_row[fr] * breath * 2.0f * amp;
                r += breath_row[fr] * breath * 2.0f * amp;
            }
        };
        std::size_t fr = 0;
        if (row) {
            for (; fr + 4 <= m; fr += 4) {
                v4f l, r;
                level4(fr, l, r);
                store_pairs4(row + 2 * fr, zero + l * pl, zero + r * pr);
            }
            for (; fr < m; ++fr) {
                float l, r;
                level1(fr, l, r);
                row[2 * fr] = 0.0f + l * pl;
                row[2 * fr + 1] = 0.0f + r * pr;
            }
            for (; fr < n; ++fr) row[2 * fr] = row[2 * fr + 1] = 0.0f;
            continue;
        }
        for (; fr + 4 <= m; fr += 4) {
            v4f l, r;
            level4(fr, l, r);
            store4(s.sum_l + fr, load4(s.sum_l + fr) + l * pl);
            store4(s.sum_r + fr, load4(s.sum_r + fr) + r * pr);
        }
        for (; fr < m; ++fr) {
            float l, r;
            level1(fr, l, r);
            s.sum_l[fr] += l * pl;
            s.sum_r[fr] += r * pr;
        }
    }
    if (take.rows) return;
    for (std::size_t fr = 0; fr < n; ++fr) {
        out[2 * fr] += s.sum_l[fr];
        out[2 * fr + 1] += s.sum_r[fr];
    }
}

}  // namespace tovu::daw
