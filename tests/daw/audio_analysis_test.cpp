// The shared audio analyses: onsets on the 5 ms envelope, the RMS envelopes,
// and the tempo of a recording from its name and from its pulses, with sox
// making click tracks and aubio as a loose second opinion where installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "daw/analysis/audio_onsets.h"
#include "daw/analysis/frame_rms.h"
#include "daw/analysis/tempo_estimate.h"
#include "daw/sampler/sample_decode.h"
#include "platform/process_runner.h"

namespace tovu::daw {
namespace {

namespace fs = std::filesystem;

// Interleaved stereo: decaying 1 kHz bursts of 20 ms at the given seconds.
std::vector<float> bursts(const std::vector<double>& at, double seconds, std::uint32_t rate = 44100) {
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<float> out(2 * frames, 0.0f);
    for (double t : at) {
        const auto from = static_cast<std::size_t>(t * rate);
        for (std::size_t i = 0; i < rate / 50 && from + i < frames; ++i) {
            const double x = std::exp(-static_cast<double>(i) / (rate / 200.0)) *
                             std::sin(2 * M_PI * 1000.0 * static_cast<double>(i) / rate);
            out[2 * (from + i)] = out[2 * (from + i) + 1] = static_cast<float>(0.8 * x);
        }
    }
    return out;
}

std::vector<double> every(double period, double seconds) {
    std::vector<double> at;
    for (double t = 0; t < seconds - 0.05; t += period) at.push_back(t);
    return at;
}

bool have(const std::string& tool) {
    const auto r = platform::run_process({"sh", "-c", "command -v " + tool});
    return r.started && r.exit_code == 0;
}

TEST(AudioAnalysis, ChunkRms) {
    // The last chunk is shorter and divided by its own length.
    const std::vector<float> rms = chunk_rms(std::vector<float>{3, 4, 0, 0, 2}, 2);
    ASSERT_EQ(rms.size(), 3u);
    EXPECT_NEAR(rms[0], std::sqrt(12.5f), 1e-6);
    EXPECT_EQ(rms[1], 0.0f);
    EXPECT_EQ(rms[2], 2.0f);
    EXPECT_TRUE(chunk_rms({}, 4).empty());
    EXPECT_TRUE(chunk_rms(std::vector<float>{1}, 0).empty());
    EXPECT_EQ(onset_hop(44100), 220u);
    EXPECT_EQ(onset_hop(100), 1u);
}

TEST(AudioAnalysis, FrameRmsWindowsStartHalfAStepBack) {
    // Step 4, window 8: frame 0 holds at sample 0, frame 1 starts at 2, frame
    // 2 at 6; past the signal the value is 0.
    std::vector<float> x(12, 0.0f);
    x[1] = 8;   // only in frames 0
    x[9] = 8;   // frames 1 (2..10) and 2 (6..12)
    const std::vector<float> r = frame_rms(x, 4, 8, 5);
    ASSERT_EQ(r.size(), 5u);
    EXPECT_FLOAT_EQ(r[0], std::sqrt(64.0f / 8));
    EXPECT_FLOAT_EQ(r[1], std::sqrt(64.0f / 8));
    EXPECT_FLOAT_EQ(r[2], std::sqrt(64.0f / 6));  // cut at the end: 6 samples
    EXPECT_EQ(r[3], 0.0f);                       // starts at 10: samples 10, 11
    EXPECT_EQ(r[4], 0.0f);                       // starts past the end
    EXPECT_EQ(frame_rms(x, 4, 8).size(), 12u / 4 + 1);
    EXPECT_EQ(frame_rms({}, 0, 8).size(), 1u);
    EXPECT_EQ(frame_rms({}, 0, 8)[0], 0.0f);
}

TEST(AudioAnalysis, OnsetsOfSilenceAndShortAudioAreNone) {
    EXPECT_TRUE(find_audio_onsets(std::vector<float>(2 * 44100, 0.0f), 44100).empty());
    EXPECT_TRUE(find_audio_onsets(std::vector<float>(2 * 44100, 1e-6f), 44100).empty());
    // 7 envelope chunks (35 ms) of sound: too short.
    EXPECT_TRUE(find_audio_onsets(bursts({0.0}, 0.035), 44100).empty());
    EXPECT_TRUE(find_audio_onsets({}, 44100).empty());
    // A sound from the very first frame has its onset at frame 0.
    const std::vector<AudioOnset> at_start = find_audio_onsets(std::vector<float>(2 * 4410, 0.5f), 44100);
    ASSERT_EQ(at_start.size(), 1u);
    EXPECT_EQ(at_start[0].frame, 0u);
}

TEST(AudioAnalysis, OnsetsLandJustBeforeEachAttack) {
    const std::vector<double> at = {0.1, 0.35, 0.6, 1.0, 1.4};
    const std::vector<AudioOnset> o = find_audio_onsets(bursts(at, 2.0), 44100);
    ASSERT_EQ(o.size(), at.size());
    for (std::size_t i = 0; i < at.size(); ++i) {
        const double t = o[i].frame / 44100.0;
        EXPECT_LE(t, at[i] + 0.001) << i;
        EXPECT_GE(t, at[i] - 0.011) << i;
        EXPECT_EQ(o[i].frame % 220, 0u);
        EXPECT_GT(o[i].strength, 0.7f);
        EXPECT_LE(o[i].strength, 1.0f);
        if (i > 0) {
            EXPECT_GT(o[i].frame, o[i - 1].frame);
        }
    }
}

TEST(AudioAnalysis, AttacksCloserThanSixtyMillisecondsAreOneOnset) {
    EXPECT_EQ(find_audio_onsets(bursts({0.2, 0.25}, 1.0), 44100).size(), 1u);
    EXPECT_EQ(find_audio_onsets(bursts({0.2, 0.3}, 1.0), 44100).size(), 2u);
}

TEST(AudioAnalysis, QuietAttackReportsItsStrengthAgainstThePeak) {
    std::vector<float> a = bursts({0.2}, 1.0);
    const std::vector<float> b = bursts({0.6}, 1.0);
    for (std::size_t i = 0; i < a.size(); ++i) a[i] += 0.7f * b[i];
    const std::vector<AudioOnset> o = find_audio_onsets(a, 44100);
    ASSERT_EQ(o.size(), 2u);
    EXPECT_FLOAT_EQ(o[0].strength, 1.0f);
    EXPECT_NEAR(o[1].strength, 0.7f, 0.05f);
}

TEST(AudioAnalysis, TempoFromNames) {
    const struct {
        const char* name;
        std::optional<double> bpm;
    } cases[] = {
        {"Song_128bpm", 128},   {"song - 128 BPM", 128}, {"bpm_128", 128},       {"BPM128", 128},
        {"take 2 bpm 90", 90},  {"120.5bpm", 120.5},     {"1.2.3bpm", {}},       {"300bpm 100bpm", 100},
        {"loop 128 140", {}},   {"amen_170bpm", 170},    {"bpm", {}},            {"", {}},
        {"49bpm", {}},          {"220bpm", 220},         {"50 bpm", 50},         {"x_bpm-_-95_y", 95},
        {"221bpm bpm221", {}},  {"bpmbpm 90", 90},
    };
    for (const auto& c : cases) EXPECT_EQ(tempo_from_name(c.name), c.bpm) << c.name;
}

TEST(AudioAnalysis, FitTempoChoosesTheNearestOctave) {
    const struct {
        double a, b, bpm, ratio;
    } cases[] = {
        {65, 124, 130, 130.0 / 124}, {240, 124, 120, 120.0 / 124}, {124, 124, 124, 1.0},
        {0, 124, 124, 1.0},          {124, 0, 0, 1.0},             {NAN, 124, 124, 1.0},
    };
    for (const auto& c : cases) {
        const FittedTempo f = fit_tempo(c.a, c.b);
        EXPECT_DOUBLE_EQ(f.bpm, c.bpm) << c.a << " " << c.b;
        EXPECT_DOUBLE_EQ(f.ratio, c.ratio) << c.a << " " << c.b;
    }
}

TEST(AudioAnalysis, MeasuredTempoOfClickTracks) {
    // Under four seconds: no tempo; exactly four: measured.
    EXPECT_FALSE(measure_tempo(bursts(every(0.5, 3.9), 3.9), 44100));
    EXPECT_TRUE(measure_tempo(bursts(every(0.5, 4.0), 4.0), 44100));
    EXPECT_FALSE(measure_tempo(std::vector<float>(2 * 44100 * 5, 0.0f), 44100));
    EXPECT_FALSE(measure_tempo(bursts(every(0.5, 8), 8), 0));

    const auto at120 = measure_tempo(bursts(every(0.5, 8), 8), 44100);
    ASSERT_TRUE(at120);
    EXPECT_NEAR(at120->bpm, 120, 1.5);
    EXPECT_DOUBLE_EQ(at120->confidence, 1.0);
    // Below the 70 BPM floor the beat is heard at double time.
    const auto at60 = measure_tempo(bursts(every(1.0, 12), 12), 44100);
    ASSERT_TRUE(at60);
    EXPECT_NEAR(at60->bpm, 120, 1.5);
    for (double bpm : {75.0, 98.0, 140.0, 170.0}) {
        const auto m = measure_tempo(bursts(every(60 / bpm, 10), 10, 48000), 48000);
        ASSERT_TRUE(m) << bpm;
        // A fast even pulse may be heard at half time; fit_tempo brings it back.
        EXPECT_NEAR(fit_tempo(m->bpm, bpm).bpm, bpm, bpm * 0.015) << bpm << " measured " << m->bpm;
        EXPECT_GT(m->confidence, 0.05) << bpm;
    }
}

// sox writes noise-burst click tracks; aubio's onset detector finds the
// clicks, so its onset times and the median distance between them check the
// onset finder and the measured tempo loosely.
TEST(AudioAnalysis, ClickTracksAgreeWithAubio) {
    if (!have("sox")) GTEST_SKIP() << "sox is not installed";
    const fs::path dir = fs::temp_directory_path() / ("tovu_onsets_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (double bpm : {92.0, 128.0, 170.0}) {
        const double period = 60 / bpm;
        const std::string path = (dir / ("click_" + std::to_string(static_cast<int>(bpm)) + "bpm.wav")).string();
        // 80 ms noise bursts that fade over their last 60 ms, a quarter second
        // of silence in front.
        std::ostringstream pad;
        pad << period - 0.08;
        const auto made = platform::run_process({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth",
                                                 "0.08", "whitenoise", "fade", "0", "0.08", "0.06", "gain", "-3",
                                                 "pad", "0", pad.str(), "repeat", "23", "pad", "0.25", "0"});
        ASSERT_TRUE(made.started && made.exit_code == 0) << made.error;
        auto decoded = decode_sample_file(path);
        ASSERT_TRUE(std::holds_alternative<SamplePtr>(decoded));
        const DecodedSample& s = *std::get<SamplePtr>(decoded);

        EXPECT_EQ(tempo_from_name(fs::path(path).stem().string()), bpm);
        const auto m = measure_tempo(s.values, s.rate);
        ASSERT_TRUE(m) << bpm;
        EXPECT_NEAR(fit_tempo(m->bpm, bpm).bpm, bpm, bpm * 0.02) << bpm << " measured " << m->bpm;
        const std::vector<AudioOnset> ours = find_audio_onsets(s.values, s.rate);
        EXPECT_EQ(ours.size(), 24u) << bpm;

        if (!have("aubioonset")) continue;
        const auto r = platform::run_process({"aubioonset", "-i", path});
        ASSERT_TRUE(r.started && r.exit_code == 0) << r.error;
        std::istringstream lines(r.out);
        std::vector<double> theirs;
        for (double t; lines >> t;) theirs.push_back(t);
        ASSERT_GE(theirs.size(), 20u) << bpm;
        // Every aubio onset has one of ours within 15 ms.
        for (double t : theirs) {
            double nearest = 1e9;
            for (const AudioOnset& o : ours) nearest = std::min(nearest, std::abs(o.frame / 44100.0 - t));
            EXPECT_LT(nearest, 0.015) << bpm << " at " << t;
        }
        std::vector<double> gaps;
        for (std::size_t i = 1; i < theirs.size(); ++i) gaps.push_back(theirs[i] - theirs[i - 1]);
        std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
        const double heard = 60 / gaps[gaps.size() / 2];
        EXPECT_NEAR(fit_tempo(m->bpm, heard).bpm, heard, bpm * 0.02) << bpm;
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace tovu::daw
