/*
 * Exercises the signal steps behind a body's signature: convolution by FFT, the spectrum of one
 * frame, and the picking of resonance peaks from such a spectrum. Small inputs have answers worked
 * out by hand, and a longer convolution is compared with the plain double sum. The last test
 * covers the inputs for which body_signature returns an error text.
 */
#include <cmath>
#include <gtest/gtest.h>

#include "body/signature.h"

namespace tovu::body {
namespace {

TEST(BodySignature, ConvolutionCases) {
    auto c = fft_convolve({1, 1}, {1, 1});
    ASSERT_EQ(c.size(), 3u);
    EXPECT_NEAR(c[0], 1, 1e-5);
    EXPECT_NEAR(c[1], 2, 1e-5);
    EXPECT_NEAR(c[2], 1, 1e-5);
    auto id = fft_convolve({1}, {0.5f, -2, 3});
    ASSERT_EQ(id.size(), 3u);
    EXPECT_NEAR(id[1], -2, 1e-5);
    // The result has a.size() + b.size() - 1 samples even when one side is empty: 0 + 3 - 1 gives
    // two zeros, and 0 + 1 - 1 gives none.
    EXPECT_EQ(fft_convolve({}, {1, 2, 3}), (std::vector<float>{0, 0}));
    EXPECT_TRUE(fft_convolve({}, {1}).empty());
}

TEST(BodySignature, ConvolutionMatchesTheDirectSum) {
    std::vector<float> a(300), b(77);
    std::uint32_t st = 1;
    // A fixed seed makes each run repeat the same samples. The top 24 bits fit a float exactly,
    // and dividing by 2^23 then subtracting 1 puts them in [-1, 1).
    auto next = [&] { st = st * 1664525u + 1013904223u; return static_cast<float>(st >> 8) / 8388608.0f - 1.0f; };
    for (float& x : a) x = next();
    for (float& x : b) x = next();
    auto c = fft_convolve(a, b);
    ASSERT_EQ(c.size(), a.size() + b.size() - 1);
    for (std::size_t n = 0; n < c.size(); ++n) {
        double s = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (n >= i && n - i < b.size()) s += static_cast<double>(a[i]) * b[n - i];
        ASSERT_NEAR(c[n], s, 1e-3) << n;
    }
}

TEST(BodySignature, SpectrumFrameSizes) {
    // A frame of n samples gives n / 2 + 1 bins after n is rounded up to a power of two: 1000
    // becomes 1024, hence 513. The size 3 becomes 8 rather than 4, hence 5 bins.
    EXPECT_EQ(spectrum_frame_analyze(spectrum_frame_new(1000), {1, 2}).size(), 513u);
    EXPECT_EQ(spectrum_frame_analyze(spectrum_frame_new(3), {}).size(), 5u);
    EXPECT_EQ(spectrum_frame_analyze(spectrum_frame_new(9), {}).size(), 9u);
}

TEST(BodySignature, ResonancePicking) {
    std::vector<float> P(513, 0.0f);
    P[100] = 10, P[99] = 5, P[101] = 5;
    // Bins are 8000 / 1024 = 7.8125 Hz wide, so bin 103 lies about 23 Hz from bin 100.
    P[103] = 8;  // within 40 Hz of the first at 8 kHz / 1024: dropped
    P[300] = 1, P[299] = 0.3f, P[301] = 0.3f;
    auto r = spectral_peaks_pick(P, 1024, 8000);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].bin, 100u);
    EXPECT_NEAR(r[0].freq, 100 * 8000.0f / 1024, 1e-3);
    EXPECT_EQ(r[1].bin, 300u);
    EXPECT_TRUE(spectral_peaks_pick(std::vector<float>(513, 0), 1024, 8000).empty());
}

TEST(BodySignature, BeginFailures) {
    BodyMesh m;
    ParamMap p = param_defaults();
    EXPECT_EQ(std::get<std::string>(body_signature(m, p)), "no mesh to listen to; preview a body or simulate first");
    // With indices present the first check passes, and the empty positions are what fails.
    m.indices = {0, 0, 0};
    EXPECT_EQ(std::get<std::string>(body_signature(m, p)), "mesh has no vertices");
}

}  // namespace
}  // namespace tovu::body
