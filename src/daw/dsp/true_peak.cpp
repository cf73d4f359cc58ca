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
    float best = 0.0f;
    for (const auto* hist : {fir.left.data(), fir.right.data()}) {
        const float* h = hist + fir.position;  // oldest first, h[11] newest
        best = keep_max(best, std::abs(h[5]));
        best = keep_max(best, std::abs(h[6]));
        for (const auto& row : fir.taps) {
            float y = 0.0f;
            for (int i = 0; i < 12; ++i) y += h[i] * row[i];
            best = keep_max(best, std::abs(y));
        }
    }
    return best;
}

}  // namespace tovu::daw
