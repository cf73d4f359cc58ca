// Stretching, resampling and pitch shifting of stereo buffers: lengths,
// the cases left unchanged, and the bounds that keep a result finite.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "daw/sampler/time_stretch.h"
#include "platform/process_runner.h"

namespace {

using namespace tovu::daw;

// Frames are interleaved: the left sample sits at 2 * i and the right at 2 * i + 1. Left peaks at
// 0.5 and right at half of that, so the two channels differ.
std::vector<float> ts_sine(std::size_t frames, double hz, double rate = 48000) {
    std::vector<float> v(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        v[2 * i] = static_cast<float>(0.5 * std::sin(2 * M_PI * hz * static_cast<double>(i) / rate));
        v[2 * i + 1] = v[2 * i] * 0.5f;
    }
    return v;
}

// Estimates the left channel's pitch by counting steps from below zero to zero or above between
// frames from and to, one per cycle. The result moves in steps of rate / (to - from): over 62400
// frames at 48000 Hz that is about 0.77 Hz, so tolerances must be wider than this.
double ts_hz(const std::vector<float>& v, std::size_t from, std::size_t to, double rate = 48000) {
    int rising = 0;
    for (std::size_t i = from + 1; i < to; ++i) rising += v[2 * (i - 1)] < 0 && v[2 * i] >= 0;
    return rising * rate / static_cast<double>(to - from);
}

TEST(TimeStretch, LengthsAndUnchangedCases) {
    const std::vector<float> in = ts_sine(10000, 440);
    // The values column counts floats, not frames: 10000 frames are 20000 values, and factor 2
    // gives 40000. Factors 1000 and infinity both end at 320000, which is 16 times the input.
    // Small factors have no such floor: 0.01 leaves 100 frames, and 1e-9 rounds to none.
    const struct {
        double factor;
        std::size_t values;
    } cases[] = {{2.0, 40000}, {0.5, 10000}, {1.00005, 20000}, {0.0, 0}, {-1.0, 0},
                 {NAN, 0}, {INFINITY, 320000}, {1000.0, 320000}, {1e-9, 0}, {0.01, 200}};
    for (const auto& c : cases) EXPECT_EQ(time_stretch(in, c.factor).size(), c.values) << c.factor;
    EXPECT_EQ(time_stretch(in, 1.00005), in);
    // 8190 values are 4095 frames, short enough that the input comes back as it is, even at factor
    // 2.
    const std::vector<float> short_in(8190, 0.25f);
    EXPECT_EQ(time_stretch(short_in, 2.0), short_in);
    // A trailing half frame is dropped: 20001 values stretch to the same length as 20000.
    std::vector<float> odd = in;
    odd.push_back(9.0f);
    EXPECT_EQ(time_stretch(odd, 2.0).size(), 40000u);
}

TEST(TimeStretch, OpensWithSilenceAndKeepsThePitch) {
    const std::vector<float> in = ts_sine(48000, 440);
    const std::vector<float> out = time_stretch(in, 1.5);
    ASSERT_EQ(out.size(), 2u * 72000);
    // The input is already nonzero at frame 1, so these 21 silent frames come from the stretcher.
    for (std::size_t i = 0; i <= 20; ++i) EXPECT_EQ(out[2 * i], 0.0f) << i;
    EXPECT_NE(out[2 * 200], 0.0f);
    // The window leaves out 4800 frames at each end of the 72000, so the edges affect neither
    // pitch nor peak.
    EXPECT_NEAR(ts_hz(out, 4800, 67200), 440.0, 6.0);
    float peak = 0;
    for (std::size_t i = 4800; i < 67200; ++i) peak = std::max(peak, std::fabs(out[2 * i]));
    EXPECT_NEAR(peak, 0.5f, 0.08f);
}

TEST(TimeStretch, ResamplerAndPitchShift) {
    const std::vector<float> in = ts_sine(3000, 440);
    const std::vector<float> same = resample_by_ratio(in, 1.0);
    // Even at ratio 1 the last frame is lost, so 3000 frames give 2999. The held ratio below
    // follows from this: 2999 * 16 = 47984.
    EXPECT_EQ(same, std::vector<float>(in.begin(), in.end() - 2));
    EXPECT_EQ(resample_by_ratio(in, -1.0).size(), 0u);
    EXPECT_EQ(resample_by_ratio({in.data(), 3}, 2.0), std::vector<float>(in.begin(), in.begin() + 3));
    EXPECT_TRUE(resample_by_ratio(in, NAN).empty());
    EXPECT_TRUE(resample_by_ratio(in, INFINITY).empty());
    EXPECT_EQ(resample_by_ratio(in, 1e-12).size(), 2u * 47984) << "ratio held at 1/16";
    // The length is not kept here: 3000 frames are too few to be stretched first, so only the
    // resampling by 2 shows, and 2999 / 2 is cut to 1499.
    EXPECT_EQ(pitch_shift_semitones(in, 12).size(), 2u * 1499);
    EXPECT_EQ(pitch_shift_semitones(in, 0.0005), in);
    EXPECT_TRUE(pitch_shift_semitones(in, NAN).empty());
    const std::vector<float> long_in = ts_sine(48000, 440);
    const std::vector<float> up = pitch_shift_semitones(long_in, 7);
    EXPECT_NEAR(static_cast<double>(up.size()) / 2, 48000.0, 48.0);
    // Seven semitones up is a factor of about 1.498, so 440 Hz becomes about 659 Hz while the
    // length stays near 48000 frames.
    EXPECT_NEAR(ts_hz(up, 4800, 43200), 440.0 * std::exp2(7.0 / 12.0), 8.0);
    // 120 semitones would ask for 1024 times the memory: held at 48.
    EXPECT_EQ(pitch_shift_semitones(long_in, -120).size(), pitch_shift_semitones(long_in, -48).size());
    // Length and pitch are set independently: twice the frames, and an octave down from 440 to 220
    // Hz.
    const std::vector<float> both = stretch_and_shift(long_in, 2.0, -12);
    EXPECT_NEAR(static_cast<double>(both.size()) / 2, 96000.0, 96.0);
    EXPECT_NEAR(ts_hz(both, 9600, 86400), 220.0, 5.0);
}

}  // namespace


namespace {

// The numpy transcription in tests/daw/data/wsola_oracle.py stretches the
// same two-tone signal; both must agree sample for sample (to rounding).
TEST(TimeStretch, AgreesWithTheNumpyTranscription) {
    // Debian's interpreter, which the dependency script gives numpy; another
    // python3 first on PATH may lack it.
    const std::string python = "/usr/bin/python3";
    const std::string script = std::string(TOVU_SOURCE_DIR) + "/tests/daw/data/wsola_oracle.py";
    const auto probe = tovu::platform::run_process({python, "-c", "import numpy"});
    if (!probe.started || probe.exit_code != 0) GTEST_SKIP() << "python3-numpy missing";
    std::vector<float> in = ts_sine(12000, 330);
    // Adds a second tone of about 319 Hz to the right channel only, so right is no longer a scaled
    // copy of left.
    for (std::size_t i = 0; i < 12000; ++i) in[2 * i + 1] += static_cast<float>(0.2 * std::sin(0.0417 * double(i)));
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tovu_wsola_oracle_test";
    std::filesystem::create_directories(dir);
    for (double factor : {1.37, 0.71}) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the script reads it.
        std::ofstream(dir / "in.f32", std::ios::binary)
            .write(reinterpret_cast<const char*>(in.data()), static_cast<std::streamsize>(in.size() * sizeof(float)));
        char f[32];
        // Seventeen significant digits carry a double through text unchanged, so both sides
        // stretch by exactly the same factor.
        std::snprintf(f, sizeof f, "%.17g", factor);
        const auto run = tovu::platform::run_process(
            {python, script, (dir / "in.f32").string(), f, (dir / "out.f32").string()});
        // Must stop the test here: on the second pass the first factor's out.f32 is still in the
        // folder and could be read as the new result.
        ASSERT_TRUE(run.started && run.exit_code == 0);
        std::ifstream back(dir / "out.f32", std::ios::binary);
        std::vector<float> theirs(time_stretch(in, factor).size());
        back.read(reinterpret_cast<char*>(theirs.data()), static_cast<std::streamsize>(theirs.size() * sizeof(float)));
        // A file shorter than our own result ends the test before missing samples, left at zero,
        // are compared.
        ASSERT_EQ(back.gcount(), static_cast<std::streamsize>(theirs.size() * sizeof(float)));
        const std::vector<float> ours = time_stretch(in, factor);
        float worst = 0;
        for (std::size_t i = 0; i < ours.size(); ++i) worst = std::max(worst, std::fabs(ours[i] - theirs[i]));
        EXPECT_LT(worst, 1e-4f) << factor;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
