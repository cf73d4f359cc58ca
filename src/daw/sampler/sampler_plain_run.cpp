#include "daw/sampler/sampler_plain_run.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <immintrin.h>

#include "daw/dsp/floats4.h"
#include "daw/inst/synth_x_detail.h"

namespace tovu::daw {

namespace {

// The frame loop's wrap and end tests and its sum, one frame: false on the
// frame that ends the voice.
inline bool walk_frame(const PlainVoiceWalk& k, double& pos, double& dir, double* at) {
    if (k.loop) {
        if (dir > 0 && pos >= k.loop_end) {
            if (k.ping_pong) {
                dir = -1;
                pos = 2 * k.loop_end - pos;
            } else {
                pos = pos - k.loop_end + k.loop_start;
            }
        } else if (dir < 0 && pos <= k.loop_start) {
            dir = 1;
            pos = 2 * k.loop_start - pos;
        }
    }
    // Written so that a position that is not a number ends the voice too.
    if (!(pos >= k.start_bound) || (k.loop && pos >= k.end_bound) || (!k.loop && dir > 0 && pos >= k.end_bound - 1))
        return false;
    *at = pos;
    pos += k.step * dir;
    return true;
}

// A position's binade [bottom, top) of unit u (its last place) and the
// step rounded to whole units there. Inside it, pos + step rounds to pos
// plus the rounded step, the same every frame, unless the step's remainder
// is exactly half a unit (a tie, which goes to the even neighbour): while
// the sums stay above bottom and below top - u, frame j's position is
// pos + j d, exact in doubles.
struct WalkBinade {
    std::uint64_t exponent = 0;  // 0: none taken yet
    bool fixed = false;
    double d = 0, bottom = 0, below_top = 0;

    void take(std::uint64_t e, double step) {
        exponent = e;
        const double unit = std::bit_cast<double>((e - 52) << 52);
        const double per_unit = std::bit_cast<double>((2046 + 52 - e) << 52);  // 1 / unit
        bottom = std::bit_cast<double>(e << 52);
        below_top = std::bit_cast<double>((e + 1) << 52) - unit;
        const double units = step * per_unit, whole = std::floor(units), rest = units - whole;
        fixed = std::isfinite(units) && step >= 0.0 && rest != 0.5;
        d = (rest < 0.5 ? whole : whole + 1.0) * unit;
    }
};

}  // namespace

std::size_t plain_voice_walk_frames(const PlainVoiceWalk& k, double& position, double& direction, std::size_t n,
                                    double* positions, bool& ended) {
    std::size_t f = 0;
    ended = false;
    for (; f < n; ++f)
        if (!walk_frame(k, position, direction, positions + f)) {
            ended = true;
            break;
        }
    return f;
}

namespace {

// The first j in [from, to) whose position pos + j sd fails `ok`, or `to`:
// the positions only grow (or only fall) with j, as their rounded products
// and sums do too, so a test that fails for one position fails for every
// later one. Starts from the estimate, then steps to the edge.
template <class Ok>
std::size_t first_failing(double pos, double sd, std::size_t from, std::size_t to, double estimate, Ok ok) {
    const auto at = [&](std::size_t j) { return pos + static_cast<double>(j) * sd; };
    if (from >= to || ok(at(to - 1))) return to;
    std::size_t j = from;
    if (estimate >= static_cast<double>(to - 1)) j = to - 1;
    else if (estimate > static_cast<double>(from)) j = static_cast<std::size_t>(estimate);
    while (j > from && !ok(at(j - 1))) --j;
    while (j < to && ok(at(j))) ++j;
    return j;
}

// A stretch's positions pos + j sd for j from 0 to run - 1: j counted in
// doubles is exact (whole numbers far below 2^53), and each is the product
// then the sum, unfused. Four a register where the processor has AVX2,
// two otherwise.
[[gnu::target("avx2")]] std::size_t stretch_by_four(double pos, double sd, std::size_t run, double* at) {
    const __m256d base = _mm256_set1_pd(pos), by = _mm256_set1_pd(sd), four = _mm256_set1_pd(4.0);
    __m256d j4 = _mm256_setr_pd(0.0, 1.0, 2.0, 3.0);
    std::size_t j = 0;
    for (; j + 4 <= run; j += 4, j4 = _mm256_add_pd(j4, four))
        _mm256_storeu_pd(at + j, _mm256_add_pd(base, _mm256_mul_pd(j4, by)));
    return j;
}

void write_stretch(double pos, double sd, std::size_t run, double* at) {
    static const bool avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    std::size_t j = avx2 ? stretch_by_four(pos, sd, run, at) : 0;
    const __m128d base = _mm_set1_pd(pos), by = _mm_set1_pd(sd), two = _mm_set1_pd(2.0);
    __m128d j2 = _mm_setr_pd(static_cast<double>(j), static_cast<double>(j) + 1.0);
    for (; j + 2 <= run; j += 2, j2 = _mm_add_pd(j2, two)) _mm_storeu_pd(at + j, _mm_add_pd(base, _mm_mul_pd(j2, by)));
    for (; j < run; ++j) at[j] = pos + static_cast<double>(j) * sd;
}

}  // namespace

namespace {

// The most frames a stretch is counted to when it is kept: far below 2^53,
// so that j sd stays exact for every j of a stretch inside a binade.
constexpr std::size_t kWholeStretch = std::size_t{1} << 30;

}  // namespace

// Stretches of frames in one binade where none wraps or ends the voice:
// their positions are pos + j d (see WalkBinade), so how many the stretch
// holds is where the first of them fails a test, found from an estimate,
// and they are written without the chain. Anything else takes the frame
// loop's frame.
std::size_t plain_voice_walk_search(const PlainVoiceWalk& k, double& position, double& direction, std::size_t n,
                                    double* positions, bool& ended, PlainStretch* whole, PlainWalkKept* kept) {
    double pos = position, dir = direction;
    WalkBinade b;
    std::size_t f = 0;
    ended = false;
    while (f < n) {
        const std::uint64_t e = std::bit_cast<std::uint64_t>(pos) >> 52;  // a positive double's exponent
        std::size_t run = 0;
        double sd = 0.0;
        if (kept && kept->goes_on(k, pos, dir)) {
            // The stretch kept goes on from here: every frame of it is still
            // pos + j sd under these settings.
            sd = kept->step;
            run = std::min(kept->frames, n - f);
            kept->frames -= run;
            kept->position = pos + static_cast<double>(run) * sd;
        } else if (f + 2 <= n && e > 52 && e < 2000 && (dir == 1.0 || dir == -1.0)) {
            if (e != b.exponent) b.take(e, k.step);
            if (b.fixed) {
                const double d = b.d;
                sd = dir > 0 ? d : -d;
                // How many of the next `most` frames the stretch holds.
                const auto stretch = [&](std::size_t most) __attribute__((always_inline)) -> std::size_t {
                    if (dir > 0) {
                        // Frames read below the loop's end and the voice's
                        // end; the sums after them stay below the binade's
                        // top.
                        const double cap = k.loop ? std::min(k.loop_end, k.end_bound) : k.end_bound - 1;
                        if (!(pos >= k.start_bound)) return 0;
                        const std::size_t held = first_failing(pos, sd, 0, most, (cap - pos) / d,
                                                               [cap](double v) { return v < cap; });
                        const double top = b.below_top;
                        const std::size_t sums = first_failing(pos, sd, 1, most + 1, (top - pos) / d,
                                                               [top](double v) { return v < top; });
                        return std::min(held, sums - 1);
                    }
                    // Frames read at the start or above it and above the
                    // loop's start; the sums after them stay above the
                    // binade's bottom.
                    if (k.loop && !(pos < k.end_bound)) return 0;
                    const double start = k.start_bound, turn = k.loop_start, bottom = b.bottom;
                    std::size_t held = first_failing(pos, sd, 0, most, (pos - start) / d,
                                                     [start](double v) { return v >= start; });
                    if (k.loop)
                        held = std::min(held, first_failing(pos, sd, 0, most, (pos - turn) / d,
                                                            [turn](double v) { return v > turn; }));
                    const std::size_t sums = first_failing(pos, sd, 1, most + 1, (pos - bottom) / d,
                                                           [bottom](double v) { return v > bottom; });
                    return std::min(held, sums - 1);
                };
                run = stretch(n - f);
                // A stretch that holds past this call is counted to its end
                // and kept for the next.
                if (kept && run > 0 && run == n - f)
                    *kept = PlainWalkKept{k, pos + static_cast<double>(run) * sd, dir, sd,
                                          stretch(kWholeStretch) - run};
            }
        }
        if (run > 0 && whole && run == n) {
            *whole = PlainStretch{pos, sd, n};
            pos += static_cast<double>(run) * sd;
            f = n;
            break;
        }
        if (run > 0) {
            write_stretch(pos, sd, run, positions + f);
            pos += static_cast<double>(run) * sd;
            f += run;
            continue;
        }
        if (!walk_frame(k, pos, dir, positions + f)) {
            ended = true;
            break;
        }
        ++f;
    }
    position = pos;
    direction = dir;
    return f;
}

namespace {

// The frame loop's read and mix of one frame.
inline void plain_frame(const PlainVoiceRead& r, double pos, float level, float* out) {
    const std::size_t i = static_cast<std::size_t>(pos);
    const float frac = static_cast<float>(pos - static_cast<double>(i));
    std::size_t j = i + 1;
    if (static_cast<double>(j) >= static_cast<double>(r.end)) j = r.loop ? static_cast<std::size_t>(r.loop_start) : i;
    const float* x = r.x;
    const float left = x[2 * i] + frac * (x[2 * j] - x[2 * i]);
    const float right = x[2 * i + 1] + frac * (x[2 * j + 1] - x[2 * i + 1]);
    const float a = level * r.gain * r.pressure;
    out[0] += left * a * r.left_gain;
    out[1] += right * a * r.right_gain;
}

// Frame k's two values (left, right) as the low half of a register.
inline __m128d frame_pair(const float* x, std::int32_t k) {
    double v;
    std::memcpy(&v, x + 2 * static_cast<std::ptrdiff_t>(k), sizeof v);
    return _mm_set_sd(v);
}

}  // namespace

void plain_voice_mix_frames(const PlainVoiceRead& r, const double* positions, const float* levels, std::size_t n,
                            float* out) {
    for (std::size_t f = 0; f < n; ++f) plain_frame(r, positions[f], levels[f], out + 2 * f);
}

namespace {

// Four frames a register where the processor has AVX2, otherwise the
// two-frame loop's steps. Where each of the four reads its frame and the
// next one, the two frames' values are one load of four floats, and the
// four loads are laid out as the gathers would lay them out (a gather of
// four words costs several times four loads on some processors); a four
// with a frame at the end gathers its values from wherever each reads.
// A steady voice (Steady: every frame's level is `level`) takes its
// amplitudes, the same products, once for the run instead of every four
// frames.
// Over a stretch (Stretch), frame f's position is made as the walk makes
// it, start + f step, instead of loaded.
// From frame `from` on.
template <bool Steady, bool Stretch>
[[gnu::target("avx2")]] std::size_t plain_mix_by_four(const PlainVoiceRead& r, const double* positions,
                                                      const PlainStretch& s, const float* levels, float level,
                                                      std::size_t from, std::size_t n, float* out) {
    const __m256d start = _mm256_set1_pd(s.position), by = _mm256_set1_pd(s.step), four = _mm256_set1_pd(4.0);
    const double j0 = static_cast<double>(from);
    __m256d j4 = _mm256_setr_pd(j0, j0 + 1.0, j0 + 2.0, j0 + 3.0);
    const __m128i one = _mm_set1_epi32(1), last = _mm_set1_epi32(r.end - 1), wrap_to = _mm_set1_epi32(r.loop_start);
    const __m128 gain = _mm_set1_ps(r.gain), pressure = _mm_set1_ps(r.pressure);
    const __m128 steady4 = _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(level), gain), pressure);
    const __m256 steady_a = _mm256_set1_ps(_mm_cvtss_f32(steady4));
    const __m256 sides = _mm256_setr_ps(r.left_gain, r.right_gain, r.left_gain, r.right_gain, r.left_gain,
                                        r.right_gain, r.left_gain, r.right_gain);
    const auto* pairs = reinterpret_cast<const long long*>(r.x);
    std::size_t f = from;
    for (; f + 4 <= n; f += 4) {
        __m256d p;
        if constexpr (Stretch) {
            p = _mm256_add_pd(start, _mm256_mul_pd(j4, by));
            j4 = _mm256_add_pd(j4, four);
        } else {
            p = _mm256_loadu_pd(positions + f);
        }
        const __m128i i = _mm256_cvttpd_epi32(p);
        const __m128 frac4 = _mm256_cvtpd_ps(_mm256_sub_pd(p, _mm256_cvtepi32_pd(i)));
        const __m128i next = _mm_add_epi32(i, one);
        const __m128i past = _mm_cmpgt_epi32(next, last);
        __m256 xi, xj;
        if (_mm_testz_si128(past, past)) {
            const float* x = r.x;
            const __m128 q0 = _mm_loadu_ps(x + 2 * static_cast<std::ptrdiff_t>(_mm_cvtsi128_si32(i)));
            const __m128 q1 = _mm_loadu_ps(x + 2 * static_cast<std::ptrdiff_t>(_mm_extract_epi32(i, 1)));
            const __m128 q2 = _mm_loadu_ps(x + 2 * static_cast<std::ptrdiff_t>(_mm_extract_epi32(i, 2)));
            const __m128 q3 = _mm_loadu_ps(x + 2 * static_cast<std::ptrdiff_t>(_mm_extract_epi32(i, 3)));
            // Frames 0 and 2 in one register, 1 and 3 in the other: their
            // low halves (frame i) and high ones (frame i + 1) in order.
            const __m256d a = _mm256_castps_pd(_mm256_insertf128_ps(_mm256_castps128_ps256(q0), q2, 1));
            const __m256d b = _mm256_castps_pd(_mm256_insertf128_ps(_mm256_castps128_ps256(q1), q3, 1));
            xi = _mm256_castpd_ps(_mm256_unpacklo_pd(a, b));
            xj = _mm256_castpd_ps(_mm256_unpackhi_pd(a, b));
        } else {
            const __m128i j = _mm_blendv_epi8(next, r.loop ? wrap_to : i, past);
            xi = _mm256_castsi256_ps(_mm256_i32gather_epi64(pairs, i, 8));
            xj = _mm256_castsi256_ps(_mm256_i32gather_epi64(pairs, j, 8));
        }
        // Each frame's fraction and amplitude twice, for its left and right.
        const __m256 frac = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_unpacklo_ps(frac4, frac4)),
                                                 _mm_unpackhi_ps(frac4, frac4), 1);
        const __m256 values = _mm256_add_ps(xi, _mm256_mul_ps(frac, _mm256_sub_ps(xj, xi)));
        __m256 a = steady_a;
        if constexpr (!Steady) {
            const __m128 a4 = _mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(levels + f), gain), pressure);
            a = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_unpacklo_ps(a4, a4)), _mm_unpackhi_ps(a4, a4), 1);
        }
        float* o = out + 2 * f;
        _mm256_storeu_ps(o, _mm256_add_ps(_mm256_loadu_ps(o), _mm256_mul_ps(_mm256_mul_ps(values, a), sides)));
    }
    return f;
}

// GCC 12's own AVX-512 conversions start from a register they leave unset
// on purpose and warn about it wherever they are inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// Eight frames a register where the processor has AVX-512: the four-frame
// loop's steps, each frame's values read as it reads them (one load of
// four floats where none of the eight reads at the sample's end), its
// fractions, amplitudes and sums the same operations lane by lane.
template <bool Steady, bool Stretch>
[[gnu::target("avx512f,avx512vl,avx512dq")]] std::size_t plain_mix_by_eight(const PlainVoiceRead& r,
                                                                            const double* positions,
                                                                            const PlainStretch& s,
                                                                            const float* levels, float level,
                                                                            std::size_t n, float* out) {
    const __m512d start = _mm512_set1_pd(s.position), by = _mm512_set1_pd(s.step), eight = _mm512_set1_pd(8.0);
    __m512d j8 = _mm512_setr_pd(0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0);
    const __m256i one = _mm256_set1_epi32(1), last = _mm256_set1_epi32(r.end - 1),
                  wrap_to = _mm256_set1_epi32(r.loop_start);
    const __m256 gain = _mm256_set1_ps(r.gain), pressure = _mm256_set1_ps(r.pressure);
    const __m128 steady4 = _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(level), _mm_set1_ps(r.gain)), _mm_set1_ps(r.pressure));
    const __m512 steady_a = _mm512_set1_ps(_mm_cvtss_f32(steady4));
    const __m512 sides = _mm512_setr_ps(r.left_gain, r.right_gain, r.left_gain, r.right_gain, r.left_gain,
                                        r.right_gain, r.left_gain, r.right_gain, r.left_gain, r.right_gain,
                                        r.left_gain, r.right_gain, r.left_gain, r.right_gain, r.left_gain,
                                        r.right_gain);
    // Each of eight values twice, for a frame's left and right.
    const __m512i twice = _mm512_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7);
    const auto* pairs = reinterpret_cast<const long long*>(r.x);
    const float* x = r.x;
    std::size_t f = 0;
    for (; f + 8 <= n; f += 8) {
        __m512d p;
        if constexpr (Stretch) {
            p = _mm512_add_pd(start, _mm512_mul_pd(j8, by));
            j8 = _mm512_add_pd(j8, eight);
        } else {
            p = _mm512_loadu_pd(positions + f);
        }
        const __m256i i = _mm512_cvttpd_epi32(p);
        const __m256 frac8 = _mm512_cvtpd_ps(_mm512_sub_pd(p, _mm512_cvtepi32_pd(i)));
        const __m256i next = _mm256_add_epi32(i, one);
        const __m256i past = _mm256_cmpgt_epi32(next, last);
        __m512 xi, xj;
        if (_mm256_testz_si256(past, past)) {
            alignas(32) std::int32_t at[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(at), i);
            const auto q = [&](int k) { return _mm_loadu_ps(x + 2 * static_cast<std::ptrdiff_t>(at[k])); };
            // Frames 0, 2, 4 and 6 in one register, 1, 3, 5 and 7 in the
            // other: their low halves (frame i) and high ones (frame i + 1)
            // in order.
            const __m512 even = _mm512_insertf32x8(
                _mm512_castps256_ps512(_mm256_insertf128_ps(_mm256_castps128_ps256(q(0)), q(2), 1)),
                _mm256_insertf128_ps(_mm256_castps128_ps256(q(4)), q(6), 1), 1);
            const __m512 odd = _mm512_insertf32x8(
                _mm512_castps256_ps512(_mm256_insertf128_ps(_mm256_castps128_ps256(q(1)), q(3), 1)),
                _mm256_insertf128_ps(_mm256_castps128_ps256(q(5)), q(7), 1), 1);
            xi = _mm512_castpd_ps(_mm512_unpacklo_pd(_mm512_castps_pd(even), _mm512_castps_pd(odd)));
            xj = _mm512_castpd_ps(_mm512_unpackhi_pd(_mm512_castps_pd(even), _mm512_castps_pd(odd)));
        } else {
            const __m256i j = _mm256_blendv_epi8(next, r.loop ? wrap_to : i, past);
            xi = _mm512_castsi512_ps(_mm512_i32gather_epi64(i, pairs, 8));
            xj = _mm512_castsi512_ps(_mm512_i32gather_epi64(j, pairs, 8));
        }
        const __m512 frac = _mm512_permutexvar_ps(twice, _mm512_castps256_ps512(frac8));
        const __m512 values = _mm512_add_ps(xi, _mm512_mul_ps(frac, _mm512_sub_ps(xj, xi)));
        __m512 a = steady_a;
        if constexpr (!Steady) {
            const __m256 a8 = _mm256_mul_ps(_mm256_mul_ps(_mm256_loadu_ps(levels + f), gain), pressure);
            a = _mm512_permutexvar_ps(twice, _mm512_castps256_ps512(a8));
        }
        float* o = out + 2 * f;
        _mm512_storeu_ps(o, _mm512_add_ps(_mm512_loadu_ps(o), _mm512_mul_ps(_mm512_mul_ps(values, a), sides)));
    }
    return f;
}
#pragma GCC diagnostic pop

// Two frames a register, laid out as the output is: left and right of the
// first frame, then of the second. The whole part of a position below 2^31
// truncates to the same number as a 32-bit integer as it does to a size;
// a next frame j at or past the end (both whole numbers) is j > end - 1.
template <bool Steady, bool Stretch>
void mix_in_lanes(const PlainVoiceRead& r, const double* positions, const PlainStretch& s, const float* levels,
                  float level, std::size_t n, float* out, int widest) {
    static const bool avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    static const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                               __builtin_cpu_supports("avx512dq");
    std::size_t f = 0;
    // A block of whole eights (a piece's 64 frames) ends with the widest
    // form, without the narrower forms' set-up.
    if (widest >= 8 && avx512) f = plain_mix_by_eight<Steady, Stretch>(r, positions, s, levels, level, n, out);
    if (f == n) return;
    if (widest >= 4 && avx2) f = plain_mix_by_four<Steady, Stretch>(r, positions, s, levels, level, f, n, out);
    if (f == n) return;
    const __m128d start = _mm_set1_pd(s.position), by = _mm_set1_pd(s.step), two = _mm_set1_pd(2.0);
    __m128d j2 = _mm_setr_pd(static_cast<double>(f), static_cast<double>(f) + 1.0);
    const __m128i one = _mm_set1_epi32(1), last = _mm_set1_epi32(r.end - 1), wrap_to = _mm_set1_epi32(r.loop_start);
    const __m128 gain = _mm_set1_ps(r.gain), pressure = _mm_set1_ps(r.pressure);
    const __m128 sides = _mm_setr_ps(r.left_gain, r.right_gain, r.left_gain, r.right_gain);
    const __m128 steady2 = _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(level), gain), pressure);
    const float* x = r.x;
    for (; f + 2 <= n; f += 2) {
        __m128d p;
        if constexpr (Stretch) {
            p = _mm_add_pd(start, _mm_mul_pd(j2, by));
            j2 = _mm_add_pd(j2, two);
        } else {
            p = _mm_loadu_pd(positions + f);
        }
        const __m128i i = _mm_cvttpd_epi32(p);
        const __m128 frac2 = _mm_cvtpd_ps(_mm_sub_pd(p, _mm_cvtepi32_pd(i)));
        const __m128i next = _mm_add_epi32(i, one);
        const __m128i past = _mm_cmpgt_epi32(next, last);
        const __m128i instead = r.loop ? wrap_to : i;
        const __m128i j = _mm_or_si128(_mm_and_si128(past, instead), _mm_andnot_si128(past, next));
        const std::int32_t i0 = _mm_cvtsi128_si32(i), i1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(i, 1));
        const std::int32_t j0 = _mm_cvtsi128_si32(j), j1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(j, 1));
        const __m128 xi = _mm_castpd_ps(_mm_unpacklo_pd(frame_pair(x, i0), frame_pair(x, i1)));
        const __m128 xj = _mm_castpd_ps(_mm_unpacklo_pd(frame_pair(x, j0), frame_pair(x, j1)));
        const __m128 frac = _mm_unpacklo_ps(frac2, frac2);
        const __m128 values = _mm_add_ps(xi, _mm_mul_ps(frac, _mm_sub_ps(xj, xi)));
        __m128 a = steady2;
        if constexpr (!Steady) {
            double lv;
            std::memcpy(&lv, levels + f, sizeof lv);
            const __m128 a2 = _mm_mul_ps(_mm_mul_ps(_mm_castpd_ps(_mm_set_sd(lv)), gain), pressure);
            a = _mm_unpacklo_ps(a2, a2);
        }
        float* o = out + 2 * f;
        _mm_storeu_ps(o, _mm_add_ps(_mm_loadu_ps(o), _mm_mul_ps(_mm_mul_ps(values, a), sides)));
    }
    for (; f < n; ++f) {
        const double p = Stretch ? s.position + static_cast<double>(f) * s.step : positions[f];
        plain_frame(r, p, Steady ? level : levels[f], out + 2 * f);
    }
}

}  // namespace

void plain_voice_mix(const PlainVoiceRead& r, const double* positions, const float* levels, std::size_t n,
                     float* out, int widest) {
    mix_in_lanes<false, false>(r, positions, PlainStretch{}, levels, 0.0f, n, out, widest);
}

void plain_voice_mix(const PlainVoiceRead& r, const double* positions, float level, std::size_t n, float* out,
                     int widest) {
    mix_in_lanes<true, false>(r, positions, PlainStretch{}, nullptr, level, n, out, widest);
}

void plain_voice_mix(const PlainVoiceRead& r, const PlainStretch& s, const float* levels, std::size_t n, float* out,
                     int widest) {
    mix_in_lanes<false, true>(r, nullptr, s, levels, 0.0f, n, out, widest);
}

void plain_voice_mix(const PlainVoiceRead& r, const PlainStretch& s, float level, std::size_t n, float* out,
                     int widest) {
    mix_in_lanes<true, true>(r, nullptr, s, nullptr, level, n, out, widest);
}

float point_envelope_value(std::span<const std::array<float, 2>> p, float time) {
    if (time <= p[0][0]) return p[0][1];
    for (std::size_t i = 1; i < p.size(); ++i)
        if (p[i][0] >= time)
            return p[i - 1][1] + (time - p[i - 1][0]) * (p[i][1] - p[i - 1][1]) / std::max(p[i][0] - p[i - 1][0], 1e-6f);
    return p.back()[1];
}

namespace {

// Which of point_envelope_value's cases a time falls in: 0 at or before
// the first point, the count past every point, otherwise the first point
// at or after it.
std::size_t envelope_segment(std::span<const std::array<float, 2>> p, float time) {
    if (time <= p[0][0]) return 0;
    for (std::size_t i = 1; i < p.size(); ++i)
        if (p[i][0] >= time) return i;
    return p.size();
}

}  // namespace

void point_envelope_values(std::span<const std::array<float, 2>> p, const float* times, std::size_t count,
                           float* out) {
    std::size_t n = 0;
    while (n + 4 <= count) {
        const std::size_t i = envelope_segment(p, times[n]);
        std::size_t to_n = n;
        if (i != 0 && i < p.size()) {
            // Every point before i lies below `from` (or is not a number),
            // and `from` lies past the first point: a time from `from` to
            // point i falls in segment i as well.
            const float from = times[n], to = p[i][0];
            const float t0 = p[i - 1][0], v0 = p[i - 1][1], rise = p[i][1] - p[i - 1][1];
            const float run = std::max(p[i][0] - p[i - 1][0], 1e-6f);
            for (; to_n + 4 <= count; to_n += 4) {
                Floats4 t;
                std::memcpy(&t, times + to_n, sizeof t);
                const Ints4 inside = (t >= from) & (t <= to);
                if (_mm_movemask_ps(reinterpret_cast<__m128>(inside)) != 0xF) break;
                const Floats4 v = v0 + (t - t0) * rise / run;
                std::memcpy(out + to_n, &v, sizeof v);
            }
        }
        if (to_n == n) {
            for (std::size_t k = n; k < n + 4; ++k) out[k] = point_envelope_value(p, times[k]);
            to_n = n + 4;
        }
        n = to_n;
    }
    for (; n < count; ++n) out[n] = point_envelope_value(p, times[n]);
}

std::size_t fade_out_levels_frames(const float* envelope, float held, const float* fades, const float* times,
                                   float last_t, bool quick, std::size_t count, float* levels, bool& ended) {
    ended = false;
    for (std::size_t f = 0; f < count; ++f) {
        const float ev = envelope ? envelope[f] : held;
        const float level = ev * std::max(fades[f], 0.0f);
        levels[f] = level;
        if (level <= 0.0004f && (fades[f] <= 0 || times[f] >= last_t || quick)) {
            ended = true;
            return f;
        }
    }
    return count;
}

std::size_t fade_out_levels(const float* envelope, float held, const float* fades, const float* times, float last_t,
                            bool quick, std::size_t count, float* levels, bool& ended) {
    ended = false;
    const Ints4 always = quick ? Ints4{} - 1 : Ints4{};
    std::size_t f = 0;
    for (; f + 4 <= count; f += 4) {
        Floats4 fade, ev = Floats4{} + held, t;
        std::memcpy(&fade, fades + f, sizeof fade);
        std::memcpy(&t, times + f, sizeof t);
        if (envelope) std::memcpy(&ev, envelope + f, sizeof ev);
        // std::max(fade, 0): the fade unless it is below zero.
        const Floats4 level = ev * (fade < 0.0f ? Floats4{} : fade);
        std::memcpy(levels + f, &level, sizeof level);
        const Ints4 ends = (level <= 0.0004f) & ((fade <= 0.0f) | (t >= last_t) | always);
        if (const int m = _mm_movemask_ps(reinterpret_cast<__m128>(ends)); m != 0) {
            ended = true;
            return f + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(m)));
        }
    }
    const std::size_t rest = fade_out_levels_frames(envelope ? envelope + f : nullptr, held, fades + f, times + f,
                                                    last_t, quick, count - f, levels + f, ended);
    return f + rest;
}

namespace {

// Whether m frames of synth_x_detail::age_run from x by `step` are the
// first stretch it takes: frame j's value x + (j + 1) d, d (whole units of
// x's binade, or 0 where the step is below a quarter of one) to `d`, and
// the frames the stretch holds from x, counted to its end, to `frames`.
bool rising_stretch(float x, float step, std::size_t m, float& d, std::size_t& frames) {
    if (!(step > 0.0f && x >= step && x >= 1e-30f && x <= 1e37f)) return false;
    const auto [unit, per_unit, bottom, top] = synth_x_detail::binade_of(x);
    const double st = step;
    double dd = 0.0;
    if (st >= unit / 4.0) {
        if (!synth_x_detail::rounded_units(st, unit, per_unit, dd)) return false;
        const double lim = top - unit - st - static_cast<double>(x);
        if (!(lim > 0.0)) return false;
        frames = synth_x_detail::frames_below(kWholeStretch, dd, lim);
    } else {
        frames = kWholeStretch;
    }
    d = static_cast<float>(dd);
    return frames >= m;
}

// The same for synth_x_detail::stepped_down_run: frame j's value
// x - (j + 1) d.
bool falling_stretch(float x, float step, std::size_t m, float& d, std::size_t& frames) {
    if (!(step > 0.0f && x >= 1e-30f && x <= 1e37f)) return false;
    const auto [unit, per_unit, bottom, top] = synth_x_detail::binade_of(x);
    const double st = step;
    const double lim = static_cast<double>(x) - st - bottom - unit;
    if (!(lim > 0.0) || st >= bottom) return false;
    double dd = 0.0;
    if (st >= unit / 4.0) {
        if (!synth_x_detail::rounded_units(st, unit, per_unit, dd)) return false;
        frames = synth_x_detail::frames_below(kWholeStretch, dd, lim);
    } else {
        frames = kWholeStretch;
    }
    d = static_cast<float>(dd);
    return frames >= m;
}

// The block's envelope segment: every time of the block from `first` to
// `last` reads the line from point i - 1 to point i (see
// point_envelope_values), or the held value (i = 0, no points).
struct FadeSegment {
    float t0 = 0, v0 = 0, rise = 0, run = 1, held = 0;
    bool points = false;
};

// Frame f's time, fade, level and end test W frames a register (j, the
// frame's count from 1, in each lane): the operations of the passes in
// their order. Returns whether any frame below `count` ends the voice.
// Everything the loop reads is a local: the levels' stores could alias
// the settings as far as the compiler knows.
template <class V, class I, bool Points>
__attribute__((always_inline)) inline bool fade_lanes(const FadeOutRun& r, float dt_d, float fall_d,
                                                       const FadeSegment& g, std::size_t count, float* levels) {
    constexpr int W = sizeof(V) / sizeof(float);
    V j;
    for (int k = 0; k < W; ++k) j[k] = static_cast<float>(k + 1);
    const V time = V{} + r.time, dt = V{} + dt_d, fade0 = V{} + r.fade, fall = V{} + fall_d;
    const V t0 = V{} + g.t0, v0 = V{} + g.v0, rise = V{} + g.rise, run = V{} + g.run, held = V{} + g.held;
    const V last_t = V{} + r.last_t, counted = V{} + static_cast<float>(count), by = V{} + static_cast<float>(W);
    const I always = r.quick ? I{} - 1 : I{};
    I any{};
    for (std::size_t f = 0; f < count; f += W, j += by) {
        const V t = time + j * dt;
        const V fade = fade0 - j * fall;
        V ev = held;
        if constexpr (Points) ev = v0 + (t - t0) * rise / run;
        const V level = ev * (fade < 0.0f ? V{} : fade);
        __builtin_memcpy(levels + f, &level, sizeof level);
        any |= (level <= 0.0004f) & ((fade <= 0.0f) | (t >= last_t) | always) & (j <= counted);
    }
    bool some = false;
    for (int k = 0; k < W; ++k) some = some || any[k] != 0;
    return some;
}

using Floats8 = float __attribute__((vector_size(32)));
using Ints8 = std::int32_t __attribute__((vector_size(32)));

[[gnu::target("avx2")]] bool fade_by_eight(const FadeOutRun& r, float dt_d, float fall_d, const FadeSegment& g,
                                           std::size_t count, float* levels) {
    return g.points ? fade_lanes<Floats8, Ints8, true>(r, dt_d, fall_d, g, count, levels)
                    : fade_lanes<Floats8, Ints8, false>(r, dt_d, fall_d, g, count, levels);
}

bool fade_by_four(const FadeOutRun& r, float dt_d, float fall_d, const FadeSegment& g, std::size_t count,
                  float* levels) {
    return g.points ? fade_lanes<Floats4, Ints4, true>(r, dt_d, fall_d, g, count, levels)
                    : fade_lanes<Floats4, Ints4, false>(r, dt_d, fall_d, g, count, levels);
}

}  // namespace

float held_time_run(float time, float dt, std::size_t count, HeldTimeKept& kept) {
    const auto same = [](float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); };
    if (count == 0) return time;
    if (kept.frames >= count && same(kept.time, time) && same(kept.dt, dt)) {
        kept.frames -= count;
        kept.time = time + static_cast<float>(count) * kept.d;
        return kept.time;
    }
    float d = 0;
    std::size_t frames = 0;
    if (count <= 4096 && rising_stretch(time, dt, count, d, frames)) {
        kept = HeldTimeKept{time + static_cast<float>(count) * d, dt, d, frames - count};
        return kept.time;
    }
    kept.frames = 0;
    return synth_x_detail::age_run_last(time, dt, count);
}

bool fade_out_block(std::span<const std::array<float, 2>> p, const FadeOutRun& r, std::size_t count, float* levels,
                    FadeOutEnd& end, bool wide, FadeOutKept* kept) {
    if (count == 0 || count > 4096) return false;
    const auto same = [](float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); };
    // The stretches kept go on where the voice stands where the last block
    // left it, with the same steps.
    float dt_d = 0, fall_d = 0;
    std::size_t time_frames = 0, fade_frames = 0;
    if (kept && kept->time_frames >= count && same(kept->time, r.time) && same(kept->dt, r.dt)) {
        dt_d = kept->time_d;
        time_frames = kept->time_frames;
    } else if (!rising_stretch(r.time, r.dt, count, dt_d, time_frames)) {
        return false;
    }
    if (kept && kept->fade_frames >= count && same(kept->fade, r.fade) && same(kept->fall, r.fall)) {
        fall_d = kept->fade_d;
        fade_frames = kept->fade_frames;
    } else if (!falling_stretch(r.fade, r.fall, count, fall_d, fade_frames)) {
        return false;
    }
    const float first = r.time + dt_d, last = r.time + static_cast<float>(count) * dt_d;
    FadeSegment g;
    g.held = r.held;
    if (!p.empty()) {
        const std::size_t i = envelope_segment(p, first);
        if (i == 0 || i >= p.size() || !(last <= p[i][0])) return false;
        g.points = true;
        g.t0 = p[i - 1][0];
        g.v0 = p[i - 1][1];
        g.rise = p[i][1] - p[i - 1][1];
        g.run = std::max(p[i][0] - p[i - 1][0], 1e-6f);
    }
    static const bool avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    const bool some = wide && avx2 ? fade_by_eight(r, dt_d, fall_d, g, count, levels)
                                   : fade_by_four(r, dt_d, fall_d, g, count, levels);
    std::size_t at = count - 1;
    end.heard = count;
    end.ended = false;
    if (some)
        // The first frame that ends the voice, by the lanes' operations one
        // frame at a time (the levels are written).
        for (std::size_t f = 0; f < count; ++f) {
            const float jf = static_cast<float>(f + 1);
            const float t = r.time + jf * dt_d, fade = r.fade - jf * fall_d;
            if (levels[f] <= 0.0004f && (fade <= 0.0f || t >= r.last_t || r.quick)) {
                at = f;
                end.heard = f;
                end.ended = true;
                break;
            }
        }
    const float jf = static_cast<float>(at + 1);
    end.time = r.time + jf * dt_d;
    end.fade = r.fade - jf * fall_d;
    end.level = levels[at];
    if (kept) {
        const float counted = static_cast<float>(count);
        *kept = FadeOutKept{r.time + counted * dt_d, r.dt,   r.fade - counted * fall_d,
                            r.fall,                  dt_d,   fall_d,
                            time_frames - count,     fade_frames - count};
    }
    return true;
}

}  // namespace tovu::daw
