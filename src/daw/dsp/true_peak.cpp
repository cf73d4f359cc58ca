#include "daw/dsp/true_peak.h"

#include <algorithm>
#include <cmath>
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

// max that skips a NaN candidate.
inline float keep_max(float best, float v) { return v > best ? v : best; }

}  // namespace

TruePeakFir oversample_fir_new() {
    static const std::array<std::array<float, 12>, 3> kTaps = make_taps();
    TruePeakFir fir;
    fir.taps = kTaps;
    return fir;
}

float lookahead_ring_push(TruePeakFir& fir, float left, float right) {
    fir.left[fir.position] = fir.left[fir.position + 12] = left;
    fir.right[fir.position] = fir.right[fir.position + 12] = right;
    fir.position = (fir.position + 1) % 12;
    const float* l = fir.left.data() + fir.position;  // oldest first, [11] newest
    const float* r = fir.right.data() + fir.position;
    const auto& t0 = fir.taps[0];
    const auto& t1 = fir.taps[1];
    const auto& t2 = fir.taps[2];
    // Six sums side by side, each added in tap order: the same result as
    // one after the other, without waiting on each addition in turn.
    float l0 = 0.0f, l1 = 0.0f, l2 = 0.0f, r0 = 0.0f, r1 = 0.0f, r2 = 0.0f;
    for (int i = 0; i < 12; ++i) {
        l0 += l[i] * t0[i];
        l1 += l[i] * t1[i];
        l2 += l[i] * t2[i];
        r0 += r[i] * t0[i];
        r1 += r[i] * t1[i];
        r2 += r[i] * t2[i];
    }
    float best = 0.0f;
    for (float v : {l[5], l[6], l0, l1, l2, r[5], r[6], r0, r1, r2}) best = keep_max(best, std::abs(v));
    return best;
}

}  // namespace tovu::daw
