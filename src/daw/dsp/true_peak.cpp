#include "daw/dsp/true_peak.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <numbers>

namespace tovu::daw {
namespace {

double bessel_i0(double x) {
    double sum = 1.0;
    double term = 1.0;
    const double h = x / 2.0;
    for (int k = 1; k < 500; ++k) {
        const double r = h / k;
        term *= r * r;
        sum += term;
        if (term <= 1e-14 * sum) break;
    }
    return sum;
}

std::array<std::array<float, 12>, 3> make_taps() {
    std::array<std::array<float, 12>, 3> taps{};
    constexpr double fractions[3] = {0.25, 0.5, 0.75};
    const double i0_beta = bessel_i0(4.0);
    for (int p = 0; p < 3; ++p) {
        double raw[12];
        double sum = 0.0;
        for (int i = 0; i < 12; ++i) {
            const double t = fractions[p] - (i - 5);
            const double s = std::abs(t) < 1e-12
                                 ? 1.0
                                 : std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
            const double q = t / 6.5;
            const double w = bessel_i0(4.0 * std::sqrt(std::max(0.0, 1.0 - q * q))) / i0_beta;
            raw[i] = static_cast<float>(s * w);
            sum += raw[i];
        }
        for (int i = 0; i < 12; ++i) taps[p][i] = static_cast<float>(raw[i] / sum);
    }
    return taps;
}

using TpLanes = float __attribute__((vector_size(16)));

TpLanes tp_lanes(const float* at) {
    TpLanes v;
    __builtin_memcpy(&v, at, sizeof v);
    return v;
}

// max that skips a NaN candidate.
inline float keep_max(float best, float v) { return v > best ? v : best; }

// The same four lanes at a time, and std::abs of each lane (the sign bit
// cleared, as std::abs clears it).
using TpBits = std::int32_t __attribute__((vector_size(16)));
inline TpLanes keep_max_lanes(TpLanes best, TpLanes v) { return v > best ? v : best; }
inline TpLanes abs_lanes(TpLanes v) {
    const TpBits magnitude = {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF};
    return reinterpret_cast<TpLanes>(reinterpret_cast<TpBits>(v) & magnitude);
}

#if defined(__x86_64__)
// Eight frames at a time where the processor has AVX (the build itself
// targets SSE2): each lane does what a lane of four does, in the same order
// and with no fused multiply-add, so the peaks are the same to the bit.
// Adds channel x's estimates of frames [0, n) in groups of eight to out and
// returns how many frames it took.
using TpLanes8 = float __attribute__((vector_size(32)));
using TpBits8 = std::int32_t __attribute__((vector_size(32)));

[[gnu::target("avx")]] std::size_t channel_peaks_by_eight(
    const float* x, std::size_t n, const std::array<std::array<float, 12>, 3>& taps, float* out) {
    const TpBits8 magnitude = {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF,
                               0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF};
    std::size_t k = 0;
    for (; k + 8 <= n; k += 8) {
        TpLanes8 y[3] = {};
        for (int i = 0; i < 12; ++i) {
            TpLanes8 h;
            __builtin_memcpy(&h, x + k + i, sizeof h);
            for (int p = 0; p < 3; ++p) y[p] += h * taps[p][i];
        }
        TpLanes8 best, v;
        __builtin_memcpy(&best, out + k, sizeof best);
        __builtin_memcpy(&v, x + k + 5, sizeof v);
        v = reinterpret_cast<TpLanes8>(reinterpret_cast<TpBits8>(v) & magnitude);
        best = v > best ? v : best;
        __builtin_memcpy(&v, x + k + 6, sizeof v);
        v = reinterpret_cast<TpLanes8>(reinterpret_cast<TpBits8>(v) & magnitude);
        best = v > best ? v : best;
        for (int p = 0; p < 3; ++p) {
            v = reinterpret_cast<TpLanes8>(reinterpret_cast<TpBits8>(y[p]) & magnitude);
            best = v > best ? v : best;
        }
        __builtin_memcpy(out + k, &best, sizeof best);
    }
    return k;
}

bool eight_lanes() {
    static const bool yes = (__builtin_cpu_init(), __builtin_cpu_supports("avx"));
    return yes;
}
#endif

}  // namespace

TruePeakFir oversample_fir_new() {
    static const std::array<std::array<float, 12>, 3> kTaps = make_taps();
    TruePeakFir fir;
    fir.taps = kTaps;
    for (int i = 0; i < 12; ++i)
        fir.columns[i] = {kTaps[0][i], kTaps[1][i], kTaps[2][i], kTaps[0][i], kTaps[1][i], kTaps[2][i], 0.0f, 0.0f};
    // A sum of twelve rounded products is within 12 u / (1 - 12 u) of the
    // sum of their magnitudes (u = 2^-24); 2^-16 is far more room.
    double largest = 1.0;
    for (const auto& row : kTaps) {
        double sum = 0.0;
        for (float t : row) sum += std::abs(static_cast<double>(t));
        largest = std::max(largest, sum);
    }
    fir.gain_bound = static_cast<float>(largest * (1.0 + 0x1p-16));
    return fir;
}

void lookahead_ring_push_only(TruePeakFir& fir, const float* stereo, std::size_t frames) {
    if (frames == 0) return;
    if (frames >= 12) {
        // The ring's frames all go: the run's last 12 in their place.
        const float* last = stereo + 2 * (frames - 12);
        for (int j = 0; j < 12; ++j) {
            fir.left[j] = fir.left[j + 12] = last[2 * j];
            fir.right[j] = fir.right[j + 12] = last[2 * j + 1];
        }
        fir.position = 0;
        return;
    }
    // The last 12 of the ring's 11 frames and the new ones, as the block's
    // line would end.
    float left[12], right[12];
    for (std::size_t j = 0; j < 12; ++j) {
        const std::size_t at = frames - 1 + j;  // in the line: 11 from the ring, then the new
        left[j] = at < 11 ? fir.left[fir.position + 1 + at] : stereo[2 * (at - 11)];
        right[j] = at < 11 ? fir.right[fir.position + 1 + at] : stereo[2 * (at - 11) + 1];
    }
    for (int j = 0; j < 12; ++j) {
        fir.left[j] = fir.left[j + 12] = left[j];
        fir.right[j] = fir.right[j + 12] = right[j];
    }
    fir.position = 0;
}

float lookahead_ring_loudest(const TruePeakFir& fir) {
    // A magnitude's bits read as a signed integer order as the magnitude
    // does, and a NaN's lie above infinity's: the largest of the 22 as
    // integers, four to a register (the twelfth place of each channel's
    // three registers masked out), a NaN then read as infinity. The same
    // value as the samples' maximum taken one by one.
    const float* l = fir.left.data() + fir.position + 1;
    const float* r = fir.right.data() + fir.position + 1;
    const TpBits magnitude = {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF};
    const TpBits last = {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0};
    TpBits most = {};
    for (int j = 0; j < 12; j += 4) {
        const TpBits mask = j == 8 ? last : magnitude;
        TpBits a, b;
        __builtin_memcpy(&a, l + j, sizeof a);
        __builtin_memcpy(&b, r + j, sizeof b);
        a &= mask;
        b &= mask;
        most = most < a ? a : most;
        most = most < b ? b : most;
    }
    const std::int32_t top = std::max(std::max(most[0], most[1]), std::max(most[2], most[3]));
    constexpr std::int32_t kInfinity = 0x7F800000;
    return top > kInfinity ? std::numeric_limits<float>::infinity() : std::bit_cast<float>(top);
}

float lookahead_ring_push(TruePeakFir& fir, float left, float right) {
    fir.left[fir.position] = fir.left[fir.position + 12] = left;
    fir.right[fir.position] = fir.right[fir.position + 12] = right;
    fir.position = (fir.position + 1) % 12;
    // The six interpolators at once, each lane summing its products in the
    // order a single one would: the estimate is the same to the bit.
    const float* hl = fir.left.data() + fir.position;  // oldest first, [11] newest
    const float* hr = fir.right.data() + fir.position;
    TpLanes a = {0.0f, 0.0f, 0.0f, 0.0f}, b = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 12; ++i) {
        const TpLanes xa = {hl[i], hl[i], hl[i], hr[i]};
        const TpLanes xb = {hr[i], hr[i], 0.0f, 0.0f};
        a += xa * tp_lanes(fir.columns[i].data());
        b += xb * tp_lanes(fir.columns[i].data() + 4);
    }
    const float ys[2][3] = {{a[0], a[1], a[2]}, {a[3], b[0], b[1]}};
    float best = 0.0f;
    for (int c = 0; c < 2; ++c) {
        const float* h = c == 0 ? hl : hr;
        best = keep_max(best, std::abs(h[5]));
        best = keep_max(best, std::abs(h[6]));
        for (float y : ys[c]) best = keep_max(best, std::abs(y));
    }
    return best;
}

void lookahead_ring_push_block(TruePeakFir& fir, const float* stereo, std::size_t frames, float* peaks) {
    constexpr std::size_t kRun = 64;
    for (std::size_t done = 0; done < frames;) {
        const std::size_t n = std::min(kRun, frames - done);
        // Each channel as one line: the 11 frames before the run, oldest
        // first, then the run's own; frame k's window is line[k .. k + 11].
        alignas(32) float line[2][11 + kRun + 3] = {};
        for (int j = 0; j < 11; ++j) {
            line[0][j] = fir.left[fir.position + 1 + j];
            line[1][j] = fir.right[fir.position + 1 + j];
        }
        for (std::size_t k = 0; k < n; ++k) {
            line[0][11 + k] = stereo[2 * (done + k)];
            line[1][11 + k] = stereo[2 * (done + k) + 1];
        }
        float* out = peaks + done;
        for (std::size_t k = 0; k < n; ++k) out[k] = 0.0f;
        for (int c = 0; c < 2; ++c) {
            const float* x = line[c];
            std::size_t k = 0;
#if defined(__x86_64__)
            if (eight_lanes()) k = channel_peaks_by_eight(x, n, fir.taps, out);
#endif
            for (; k + 4 <= n; k += 4) {
                TpLanes y[3] = {};
                for (int i = 0; i < 12; ++i) {
                    const TpLanes h = tp_lanes(x + k + i);
                    for (int p = 0; p < 3; ++p) y[p] += h * fir.taps[p][i];
                }
                // The four frames' maxima side by side, each lane taking its
                // candidates in the order a single frame does.
                TpLanes best = tp_lanes(out + k);
                best = keep_max_lanes(best, abs_lanes(tp_lanes(x + k + 5)));
                best = keep_max_lanes(best, abs_lanes(tp_lanes(x + k + 6)));
                for (int p = 0; p < 3; ++p) best = keep_max_lanes(best, abs_lanes(y[p]));
                __builtin_memcpy(out + k, &best, sizeof best);
            }
            for (; k < n; ++k) {
                float best = out[k];
                best = keep_max(best, std::abs(x[k + 5]));
                best = keep_max(best, std::abs(x[k + 6]));
                for (const auto& row : fir.taps) {
                    float y = 0.0f;
                    for (int i = 0; i < 12; ++i) y += x[k + i] * row[i];
                    best = keep_max(best, std::abs(y));
                }
                out[k] = best;
            }
        }
        // The ring holds the last 12 frames from slot 0 on, as if it had
        // just wrapped round.
        for (int j = 0; j < 12; ++j) {
            fir.left[j] = fir.left[j + 12] = line[0][n - 1 + j];
            fir.right[j] = fir.right[j + 12] = line[1][n - 1 + j];
        }
        fir.position = 0;
        done += n;
    }
}

}  // namespace tovu::daw
