/*
 * Checks the real-input transform against a slow reference that applies the Fourier sum term by
 * term, so the expected spectra share no code with the transform. One synthetic signal feeds both
 * the spectrum comparison and the inverse round trip. The remaining tests cover rejected sizes and
 * the shape of the Hann window.
 */
#include "daw/dsp/real_fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace tovu::daw {
namespace {

std::vector<std::complex<double>> direct_dft(const std::vector<float>& x) {
    const std::size_t n = x.size();
    // Real input gives a conjugate-symmetric spectrum, so bins 0 to n/2 suffice: n = 8 yields 5.
    std::vector<std::complex<double>> out(n / 2 + 1);
    for (std::size_t k = 0; k < out.size(); ++k) {
        std::complex<double> acc{};
        for (std::size_t j = 0; j < n; ++j) {
            // The negative exponent and the missing 1/n factor set the convention that forward()
            // must match.
            const double a = -2.0 * std::numbers::pi * static_cast<double>(j * k) / static_cast<double>(n);
            acc += static_cast<double>(x[j]) * std::complex<double>(std::cos(a), std::sin(a));
        }
        out[k] = acc;
    }
    return out;
}

std::vector<float> test_signal(std::size_t n) {
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = static_cast<float>(std::sin(0.37 * static_cast<double>(i)) + 0.25 * std::cos(1.9 * static_cast<double>(i)) +
                                  (i % 7 == 0 ? 0.5 : 0.0));
    }
    return x;
}

// Sizes that are not powers of two are the reason this transform exists
// beside the radix-2 one: analysis windows follow sample rates (36 ms at
// 12 kHz is 432 points).
TEST(RealFft, MatchesDirectTransformForManySizes) {
    for (std::size_t n : {2u, 6u, 16u, 432u, 1000u, 2048u}) {
        SCOPED_TRACE(n);
        const auto x = test_signal(n);
        RealFft fft(n);
        std::vector<std::complex<float>> got(fft.bins());
        fft.forward(x, got);
        const auto want = direct_dft(x);
        // The bound grows with n because the sums are unnormalised: 0.0002 at n = 2, 0.0432 at n =
        // 432.
        const double tol = 1e-4 * static_cast<double>(n);
        for (std::size_t k = 0; k < want.size(); ++k) {
            EXPECT_NEAR(got[k].real(), want[k].real(), tol) << k;
            EXPECT_NEAR(got[k].imag(), want[k].imag(), tol) << k;
        }
        std::vector<float> mags(fft.bins());
        fft.magnitudes(x, mags);
        // Magnitudes are plain moduli, neither squared nor scaled by n.
        for (std::size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(mags[k], std::abs(want[k]), tol) << k;
    }
}

TEST(RealFft, InverseRoundTripScalesByN) {
    const std::size_t n = 432;
    const auto x = test_signal(n);
    RealFft fft(n);
    std::vector<std::complex<float>> spec(fft.bins());
    fft.forward(x, spec);
    std::vector<float> back(n);
    fft.inverse(spec, back);
    // Neither direction divides by n, so the caller must do so to recover the signal.
    for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(back[i] / static_cast<float>(n), x[i], 1e-4f) << i;
}

TEST(RealFft, RefusesBadSizes) {
    // Zero and odd lengths must throw on construction.
    for (std::size_t n : {0u, 1u, 7u}) EXPECT_THROW(RealFft{n}, std::invalid_argument) << n;
    RealFft fft(8);
    std::vector<float> in(8), small(4);
    // Eight points need 5 bins, so 4 is one short.
    std::vector<std::complex<float>> out(5), wrong(4);
    EXPECT_THROW(fft.forward(small, out), std::invalid_argument);
    EXPECT_THROW(fft.forward(in, wrong), std::invalid_argument);
    EXPECT_THROW(fft.inverse(wrong, in), std::invalid_argument);
    EXPECT_THROW(fft.magnitudes(in, small), std::invalid_argument);
}

TEST(RealFft, HannWindowIsPeriodic) {
    std::vector<float> w(8);
    hann_window(w);
    EXPECT_FLOAT_EQ(w[0], 0.0f);
    // With period 8 the peak falls exactly on index 4; a symmetric window would peak between 3 and
    // 4 and end at w[7] = 0.
    EXPECT_FLOAT_EQ(w[4], 1.0f);
    EXPECT_NEAR(w[2], 0.5f, 1e-6f);
    EXPECT_NEAR(w[1], w[7], 1e-6f);
}

}  // namespace
}  // namespace tovu::daw
