// Stretching, resampling and pitch shifting of stereo buffers: lengths,
// the cases left unchanged, and the bounds that keep a result finite.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "daw/sampler/time_stretch.h"

namespace {

using namespace tovu::daw;

std::vector<float> ts_sine(std::size_t frames, double hz, double rate = 48000) {
    std::vector<float> v(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        v[2 * i] = static_cast<float>(0.5 * std::sin(2 * M_PI * hz * static_cast<double>(i) / rate));
        v[2 * i + 1] = v[2 * i] * 0.5f;
    }
    return v;
}

double ts_hz(const std::vector<float>& v, std::size_t from, std::size_t to, double rate = 48000) {
    int rising = 0;
    for (std::size_t i = from + 1; i < to; ++i) rising += v[2 * (i - 1)] < 0 && v[2 * i] >= 0;
    return rising * rate / static_cast<double>(to - from);
}

TEST(TimeStretch, LengthsAndUnchangedCases) {
    const std::vector<float> in = ts_sine(10000, 440);
    const struct {
        double factor;
        std::size_t values;
    } cases[] = {{2.0, 40000}, {0.5, 10000}, {1.00005, 20000}, {0.0, 0}, {-1.0, 0},
                 {NAN, 20000}, {INFINITY, 20000}, {1000.0, 320000}, {1e-9, 1250}};
    for (const auto& c : cases) EXPECT_EQ(time_stretch(in, c.factor).size(), c.values) << c.factor;
    EXPECT_EQ(time_stretch(in, 1.00005), in);
    const std::vector<float> short_in(8190, 0.25f);
    EXPECT_EQ(time_stretch(short_in, 2.0), short_in);
    std::vector<float> odd = in;
    odd.push_back(9.0f);
    EXPECT_EQ(time_stretch(odd, 2.0).size(), 40000u);
}

TEST(TimeStretch, OpensWithSilenceAndKeepsThePitch) {
    const std::vector<float> in = ts_sine(48000, 440);
    const std::vector<float> out = time_stretch(in, 1.5);
    ASSERT_EQ(out.size(), 2u * 72000);
    for (std::size_t i = 0; i <= 20; ++i) EXPECT_EQ(out[2 * i], 0.0f) << i;
    EXPECT_NE(out[2 * 200], 0.0f);
    EXPECT_NEAR(ts_hz(out, 4800, 67200), 440.0, 6.0);
    float peak = 0;
    for (std::size_t i = 4800; i < 67200; ++i) peak = std::max(peak, std::fabs(out[2 * i]));
    EXPECT_NEAR(peak, 0.5f, 0.08f);
}

TEST(TimeStretch, ResamplerAndPitchShift) {
    const std::vector<float> in = ts_sine(3000, 440);
    const std::vector<float> same = resample_by_ratio(in, 1.0);
    EXPECT_EQ(same, std::vector<float>(in.begin(), in.end() - 2));
    EXPECT_EQ(resample_by_ratio(in, -1.0).size(), 0u);
    EXPECT_EQ(resample_by_ratio({in.data(), 3}, 2.0), std::vector<float>(in.begin(), in.begin() + 3));
    EXPECT_EQ(resample_by_ratio(in, NAN), in);
    EXPECT_EQ(resample_by_ratio(in, 1e-12).size(), 2u * 47984) << "ratio held at 1/16";
    EXPECT_EQ(pitch_shift_semitones(in, 12).size(), 2u * 1499);
    EXPECT_EQ(pitch_shift_semitones(in, 0.0005), in);
    EXPECT_EQ(pitch_shift_semitones(in, NAN), in);
    const std::vector<float> long_in = ts_sine(48000, 440);
    const std::vector<float> up = pitch_shift_semitones(long_in, 7);
    EXPECT_NEAR(static_cast<double>(up.size()) / 2, 48000.0, 48.0);
    EXPECT_NEAR(ts_hz(up, 4800, 43200), 440.0 * std::exp2(7.0 / 12.0), 8.0);
    // 120 semitones would ask for 1024 times the memory: held at 48.
    EXPECT_EQ(pitch_shift_semitones(long_in, -120).size(), pitch_shift_semitones(long_in, -48).size());
    const std::vector<float> both = stretch_and_shift(long_in, 2.0, -12);
    EXPECT_NEAR(static_cast<double>(both.size()) / 2, 96000.0, 96.0);
    EXPECT_NEAR(ts_hz(both, 9600, 86400), 220.0, 5.0);
}

}  // namespace
