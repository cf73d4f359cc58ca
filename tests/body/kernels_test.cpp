// The element-wise signal and mask kernels, checked against their formulas.
#include <cmath>
#include <gtest/gtest.h>

#include "body/mask_kernels.h"
#include "body/signal_kernels.h"

namespace tovu::body {
namespace {

TEST(BodyKernels, ComplexProductAndConvolutionOutput) {
    std::vector<Complex> a = {{1, 2}, {3, -1}, {0, 0}}, b = {{2, 0.5f}, {-1, 4}, {5, 5}};
    // The last two arguments are a half-open range of positions, so a long product can be worked
    // out in pieces.
    std::vector<Complex> p = spectrum_product(a, b, 0, 3);
    ASSERT_EQ(p.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(p[i].real(), a[i].real() * b[i].real() - a[i].imag() * b[i].imag()) << i;
        EXPECT_FLOAT_EQ(p[i].imag(), a[i].real() * b[i].imag() + a[i].imag() * b[i].real()) << i;
    }
    std::vector<Complex> tail = {{9, 9}};
    complex_product(a, b, 1, 2, tail);  // appends after what is there
    EXPECT_EQ(tail.size(), 2u);
    // The range from 1 to 2 covers position 1 alone, so the appended value must equal the second
    // one of the full product.
    EXPECT_EQ(tail[1], p[1]);
    // Takes the first two values and divides them by 4, giving 8 / 4 and 4 / 4.
    EXPECT_EQ(convolution_output(std::vector<float>{8, 4, 2}, 2, 4), (std::vector<float>{2, 1}));
    EXPECT_EQ(convolution_output(std::vector<float>{8, 4}, 9, 4).size(), 2u);  // never past the input
}

TEST(BodyKernels, WindowsAndWindowedInput) {
    std::vector<float> w = hann_window_values(8, 0, 8);
    ASSERT_EQ(w.size(), 8u);
    EXPECT_FLOAT_EQ(w[0], 0.0f);
    // The window divides by its length, 8, so it starts at 0 and peaks at sample 4 without
    // returning to 0 at the last sample.
    EXPECT_FLOAT_EQ(w[4], 1.0f);
    EXPECT_NEAR(w[2], 0.5f, 1e-6);
    // A part of the window still uses the full length in its formula, so its values match the
    // whole window exactly.
    EXPECT_EQ(hann_window_values(8, 3, 5), (std::vector<float>{w[3], w[4]}));
    // Three samples through an 8-point window: the last five values are zero.
    std::vector<float> x = {1, 2, 3};
    std::vector<float> in = fft_window_collect(x, w, 0, 8);
    ASSERT_EQ(in.size(), 8u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(in[i], x[i] * w[i]);
    for (std::size_t i = 3; i < 8; ++i) EXPECT_EQ(in[i], 0.0f);
    // Position 2 still has a sample, the value 3, and position 3 is past the input and gives zero.
    EXPECT_EQ(fft_window_collect(x, w, 2, 4), (std::vector<float>{3 * w[2], 0}));
}

TEST(BodyKernels, ListArithmetic) {
    std::vector<float> l = {1, 2, 3}, r = {3, 0, -3};
    EXPECT_EQ(channel_average(l, r, 0, 3), (std::vector<float>{2, 1, 0}));
    EXPECT_EQ(channel_average(l, r, 1, 3), (std::vector<float>{1, 0}));
    std::vector<float> pw;
    power_spectrum(std::vector<Complex>{{3, 4}, {0, -2}}, pw);
    // Power is the squared magnitude without a root or scaling: 9 + 16 = 25.
    EXPECT_EQ(pw, (std::vector<float>{25, 4}));
    std::vector<float> sc;
    scale_list(l, 0.5f, sc);
    EXPECT_EQ(sc, (std::vector<float>{0.5f, 1, 1.5f}));
    std::vector<double> dv;
    divide_list(std::vector<double>{1, 3}, 4, dv);
    EXPECT_EQ(dv, (std::vector<double>{0.25, 0.75}));
    std::vector<std::uint64_t> idx;
    // The index exceeds the largest signed 32-bit value, so a widening that went through a signed
    // type would turn it negative.
    widen_indices(std::vector<std::uint32_t>{0, 4000000000u}, idx);
    // Adds 10 to each number from 2 up to but not including 4, after the two entries already
    // there.
    offset_range(10, 2, 4, idx);
    EXPECT_EQ(idx, (std::vector<std::uint64_t>{0, 4000000000ull, 12, 13}));
}

TEST(BodyKernels, FrameRmsAndMono) {
    EXPECT_TRUE(frame_rms(std::vector<float>{}, 4).empty());
    std::vector<float> r = frame_rms(std::vector<float>{3, 4, 1, 1, 2}, 2);
    ASSERT_EQ(r.size(), 3u);
    // The mean of 9 and 16 is 12.5.
    EXPECT_FLOAT_EQ(r[0], std::sqrt(12.5f));
    EXPECT_FLOAT_EQ(r[1], 1.0f);
    // The short frame divides by its own sample count. Dividing by the frame size of 2 would give
    // sqrt(2).
    EXPECT_FLOAT_EQ(r[2], 2.0f);  // the last frame holds one sample
    EXPECT_EQ(frame_rms(std::vector<float>{-2}, 0), (std::vector<float>{2}));  // m taken as 1
    // The longer channel is cut to the shorter one, so the third left sample is dropped.
    EXPECT_EQ(stereo_to_mono(std::vector<float>{1, 2, 3}, std::vector<float>{3, 4}), (std::vector<float>{2, 3}));
}

TEST(BodyKernels, NoiseBurstGeneratorAndEnvelope) {
    std::uint32_t state = 0;
    std::vector<float> v = noise_burst_fill(state, 1000, 0, 64);
    ASSERT_EQ(v.size(), 64u);
    // The first value comes from state 1013904223.
    float u0 = static_cast<float>(1013904223u >> 8) / 16777216.0f;
    EXPECT_FLOAT_EQ(v[0], 2 * u0 - 1);
    for (float x : v) EXPECT_LE(std::fabs(x), 1.0f);
    // Continuing from the updated state gives what one longer run gives,
    // with the envelope of the later indices (time constant 8 samples here).
    std::uint32_t again = 0;
    std::vector<float> whole = noise_burst_fill(again, 1000, 0, 80);
    std::vector<float> rest = noise_burst_fill(state, 1000, 64, 80);
    // The state is passed by reference and moves on with the values made, so 64 and then 16 values
    // must leave it where one run of 80 does.
    EXPECT_EQ(again, state);
    for (std::size_t i = 0; i < rest.size(); ++i) EXPECT_FLOAT_EQ(rest[i], whole[64 + i]);
    // Noise stays within -1 to 1, so the envelope alone bounds the sample: 79 / 8 = 9.875 time
    // constants of decay.
    EXPECT_LE(std::fabs(whole[79]), std::exp(-79.0f / 8));
}

TEST(BodyKernels, MasksAndSeeds) {
    std::vector<float> f = {-1, 0, 2, -0.0f, NAN};
    // Only values strictly below zero are inside. Negative zero equals zero and NaN fails the
    // comparison, so both are outside.
    EXPECT_EQ(mask_from_field(f), (Mask{1, 0, 0, 0, 0}));
    Mask a = {1, 1, 0, 0}, b = {1, 0, 1, 0};
    Mask out;
    mask_and_not(a, b, out);
    EXPECT_EQ(out, (Mask{0, 1, 0, 0}));
    EXPECT_EQ(mask_not(a), (Mask{0, 0, 1, 1}));
    std::vector<float> seed;
    mask_to_distance_seed(Mask{0, 0}, seed);
    // 1e20 marks a cell without a seed. An empty mask therefore gives a field with no zero, the
    // case that a distance pass has to cope with.
    EXPECT_EQ(seed, (std::vector<float>{1e20f, 1e20f}));
    seed.clear();
    // Any nonzero mask value counts as set, not just 1.
    mask_to_distance_seed(Mask{3, 0}, seed);
    EXPECT_EQ(seed, (std::vector<float>{0, 1e20f}));
    struct Rec {
        int id;
        bool flag;
    };
    std::vector<Rec> recs = {{1, true}, {2, false}, {3, true}};
    Mask flags = mask_from_records<Rec>(recs, [](const Rec& r) { return r.flag; });
    EXPECT_EQ(flags, (Mask{1, 0, 1}));
    // Results are positions in the whole mask, not counted from the start of the range. Position 0
    // is unflagged too but lies outside the range.
    EXPECT_EQ(unflagged_indices(Mask{0, 1, 0, 0, 1}, 1, 5), (std::vector<std::uint64_t>{2, 3}));
    EXPECT_TRUE(unflagged_indices(flags, 0, 1).empty());
}

TEST(BodyKernels, SignedCombineAndCellCorners) {
    Mask inside = {1, 0, 1};
    std::vector<float> din = {0, 3, 0}, dout = {2, 0, 1}, out(3, 7);
    signed_distance_combine(inside, din, dout, 0.5f, 0, 2, out);
    // The distance is shortened by half a cell and scaled by the cell size, negative inside: -(2 -
    // 0.5) * 0.5 = -0.75 and (3 - 0.5) * 0.5 = 1.25.
    EXPECT_EQ(out, (std::vector<float>{-0.75f, 1.25f, 7}));  // the range only
    std::array<float, 8> v = {-1, 0, 1, -0.5f, 2, -3, 0, 4};
    const int corners[] = {0, 1, 3, 5, 6};
    std::vector<int> in = cell_corners_inside(corners, v), outc = cell_corners_outside(corners, v);
    // The lists hold corner numbers in the order given, not positions within that order: number 3
    // is the third entry and is returned as 3.
    EXPECT_EQ(in, (std::vector<int>{0, 3, 5}));
    EXPECT_EQ(outc, (std::vector<int>{1, 6}));  // exactly 0 is outside
}

}  // namespace
}  // namespace tovu::body
