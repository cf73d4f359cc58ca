// The frame analysis and beat grid of the audio song analysis: decimation
// per sample rate, the measures of a pure tone, and the phase and downbeat
// found on synthetic onset curves.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "songan/audio_frames.h"

namespace tovu::songan {
namespace {

std::vector<float> frames_tone(double hz, double seconds, std::uint32_t rate, double amp = 0.5) {
    std::vector<float> out(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<float>(amp * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate));
    return out;
}

TEST(AudioFrames, DecimationFollowsTheRate) {
    struct Case {
        std::uint32_t rate;
        std::uint32_t decimation;
        double analysis_rate;
    };
    for (const Case c : {Case{44100, 4, 11025}, Case{48000, 4, 12000}, Case{22050, 2, 11025}, Case{8000, 1, 8000},
                         Case{11025, 1, 11025}, Case{96000, 9, 96000.0 / 9}}) {
        EXPECT_EQ(analysis_decimation(c.rate), c.decimation) << c.rate;
        auto f = analyse_audio_frames(frames_tone(440, 2, c.rate), c.rate);
        ASSERT_TRUE(f) << c.rate;
        EXPECT_DOUBLE_EQ(f->analysis_rate, c.analysis_rate);
        EXPECT_DOUBLE_EQ(f->frame_rate, c.analysis_rate / 512);
    }
}

TEST(AudioFrames, TooShortAfterDecimation) {
    // 4095 decimated samples are not enough; 4096 give (4096 - 1024) / 512 + 1 frames.
    EXPECT_FALSE(analyse_audio_frames(std::vector<float>(4095 * 4, 0.1f), 44100));
    auto f = analyse_audio_frames(std::vector<float>(4096 * 4, 0.1f), 44100);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->count, 7u);
    EXPECT_FALSE(analyse_audio_frames({}, 0));
}

TEST(AudioFrames, APureToneLandsInItsPitchClassAndBand) {
    auto f = analyse_audio_frames(frames_tone(440, 3, 44100), 44100);
    ASSERT_TRUE(f);
    const float* m = f->frame(f->count / 2);
    EXPECT_GT(m[kFrameChroma + 9], 0.8f);
    double band_total = 0;
    for (std::size_t b = 0; b < 12; ++b) band_total += m[kFrameBands + b];
    // The band holding 440 Hz: edges 40 * (5500 / 40)^(i / 12).
    std::size_t band = 0;
    for (std::size_t i = 0; i < 12; ++i)
        if (40 * std::pow(5500.0 / 40, i / 12.0) <= 440) band = i;
    EXPECT_GT(m[kFrameBands + band] / band_total, 0.9);
    EXPECT_NEAR(m[kFrameCentroid] * 5500, 440, 30);
    EXPECT_LT(m[kFrameSub], m[kFramePower] * 0.01);

    // Above 2 kHz and below 80 Hz nothing reaches the chroma: a loud tone
    // there leaves a quiet 440 Hz owning pitch class 9.
    for (double hz : {2500.0, 3000.0, 40.0, 30.0}) {
        auto mix = frames_tone(hz, 3, 44100, 0.8);
        const auto quiet = frames_tone(440, 3, 44100, 0.05);
        for (std::size_t i = 0; i < mix.size(); ++i) mix[i] += quiet[i];
        auto g = analyse_audio_frames(mix, 44100);
        ASSERT_TRUE(g);
        EXPECT_GT(g->frame(g->count / 2)[kFrameChroma + 9], 0.5f) << hz;
    }
}

TEST(AudioFrames, CurveReading) {
    const std::vector<double> c = {0, 1, 0.5};
    EXPECT_EQ(curve_at(c, -0.1), 0);
    EXPECT_EQ(curve_at(c, 0.5), 0.5);
    EXPECT_EQ(curve_at(c, 1.5), 0.75);
    EXPECT_EQ(curve_at(c, 2), 0);  // floor + 1 is past the end
}

OnsetCurves flat_curves(std::size_t n) {
    OnsetCurves c;
    c.flux.assign(n, 0);
    c.low.assign(n, 0);
    c.chord.assign(n, 0);
    c.high.assign(n, 0);
    return c;
}

TEST(AudioFrames, PhaseAndDownbeatOfClicks) {
    // 10 frames a beat: tempo 60 / (10 / frame_rate).
    const double frame_rate = 20;
    const double tempo = 60.0 / (10.0 / frame_rate);
    const std::size_t n = 400;
    OnsetCurves c = flat_curves(n);
    for (std::size_t t = 3; t < n; t += 10) c.flux[t] = 1;
    // The chord change and the kick fall on the third beat of each bar.
    for (std::size_t t = 3 + 20; t < n; t += 40) c.chord[t] = c.low[t] = 1;
    auto g = find_bar_grid(c, tempo, frame_rate, n);
    ASSERT_TRUE(g);
    EXPECT_DOUBLE_EQ(g->beat_period, 10);
    EXPECT_DOUBLE_EQ(g->bar_length, 40);
    // The three neighbouring frames count: phases 2, 3 and 4 tie and the first wins.
    EXPECT_NEAR(std::fmod(g->first_downbeat, 10), 2, 0.26);
    EXPECT_NEAR(g->first_downbeat, 22, 0.26);
    EXPECT_DOUBLE_EQ(g->downbeat_seconds, g->first_downbeat / frame_rate);
    EXPECT_EQ(g->bar_count, static_cast<std::uint64_t>((n - g->first_downbeat) / 40));
}

TEST(AudioFrames, SilenceAndUnusableTempi) {
    OnsetCurves c = flat_curves(200);
    auto g = find_bar_grid(c, 120, 21.5, 200);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->first_downbeat, 0);
    // A beat shorter than a frame gives no grid rather than a runaway loop.
    EXPECT_FALSE(find_bar_grid(c, 1e9, 21.5, 200));
    EXPECT_FALSE(find_bar_grid(c, std::nan(""), 21.5, 200));
    EXPECT_FALSE(find_bar_grid(c, 0, 21.5, 200));
}

TEST(AudioFrames, OnsetCurvesAreNormalised) {
    AudioFrames f;
    f.count = 4;
    f.values.assign(4 * kFrameMeasures, 0.0f);
    f.values[1 * kFrameMeasures + kFrameFlux] = 2;
    f.values[3 * kFrameMeasures + kFrameFlux] = 4;
    // A chord change two frames apart, weighted by the loudness.
    f.values[0 * kFrameMeasures + kFrameChroma + 0] = 1;
    f.values[2 * kFrameMeasures + kFrameChroma + 7] = 1;
    f.values[2 * kFrameMeasures + kFramePower] = 4;
    const OnsetCurves c = onset_curves(f);
    EXPECT_EQ(c.flux, (std::vector<double>{0, 0.5, 0, 1}));
    EXPECT_EQ(c.low, (std::vector<double>{0, 0, 0, 0}));
    EXPECT_EQ(c.chord[0], 0);
    EXPECT_EQ(c.chord[1], 0);
    EXPECT_EQ(c.chord[2], 1);
}

}  // namespace
}  // namespace tovu::songan
