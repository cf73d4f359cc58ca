// The slicer instrument: loading a file, cutting it, playing slices from
// keys with their own settings, and the decoded-file cache.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "daw/analysis/sample_pitch.h"
#include "daw/sampler/sample_decode.h"
#include "daw/slicer/slicer_audio_cache.h"
#include "daw/slicer/tovu_slicer.h"
#include "daw/util/sample_reductions.h"

namespace tovu::daw {
namespace {

namespace fs = std::filesystem;

class Slicer : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("tovu_slicer_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        slicer_audio_cache_clear();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A stereo file of `seconds` with a 220 Hz tone at `level`.
    std::string tone_file(const std::string& name, double seconds, float level = 0.5f) {
        const auto frames = static_cast<std::size_t>(seconds * 44100);
        std::vector<float> s(2 * frames);
        for (std::size_t i = 0; i < frames; ++i)
            s[2 * i] = s[2 * i + 1] = level * static_cast<float>(std::sin(2 * M_PI * 220.0 * i / 44100.0));
        const std::string path = (dir_ / name).string();
        EXPECT_FALSE(write_stereo_wav16(path, s, 44100));
        return path;
    }

    fs::path dir_;
};

std::vector<float> block(TovuSlicer& s, std::size_t frames) {
    std::vector<float> b(2 * frames, 0.0f);
    s.render(b);
    return b;
}

float peak(const std::vector<float>& b) {
    float p = 0;
    for (float v : b) p = std::max(p, std::abs(v));
    return p;
}

TEST_F(Slicer, ParametersInTableOrderWithDefaults) {
    TovuSlicer s(48000);
    const ParamViews p = s.params();
    ASSERT_EQ(p.size(), 17u);
    const char* names[] = {"mode", "sens", "gap", "snap", "grid", "count", "root", "attack", "release",
                           "cutoff", "reso", "velcurve", "level", "stretch", "tune", "amount", "keeplen"};
    for (std::size_t i = 0; i < 17; ++i) EXPECT_EQ(p[i].name, names[i]);
    EXPECT_FLOAT_EQ(*s.get_param("root"), 0.37795275f);
    EXPECT_FLOAT_EQ(*s.get_param("count"), 0.22580644f);
    EXPECT_EQ(s.root_key(), 48);
    EXPECT_EQ(s.name(), "Tovu Slicer");
    s.set_param("level", 3.0f);
    EXPECT_FLOAT_EQ(*s.get_param("level"), 1.0f);
    s.set_param("level", NAN);
    EXPECT_FLOAT_EQ(*s.get_param("level"), 1.0f);
    s.set_param("Level", 0.1f);  // names are exact
    EXPECT_FLOAT_EQ(*s.get_param("level"), 1.0f);
    EXPECT_FALSE(s.get_param("nothing"));
    // Without audio every operation is accepted and nothing sounds.
    s.note_on(48, 1.0f);
    EXPECT_EQ(peak(block(s, 64)), 0.0f);
}

TEST_F(Slicer, EqualModeCutsSixteenAndKeysPlayFromTheRoot) {
    TovuSlicer s(44100);
    s.set_param("mode", 0.75f);
    ASSERT_FALSE(s.load_audio(tone_file("loop.wav", 1.6), false));
    ASSERT_EQ(s.slices().size(), 16u);
    EXPECT_EQ(s.slices()[1].start, 4410u);
    EXPECT_EQ(s.slices().back().end, 70560u);
    s.note_on(47, 1.0f);
    s.note_on(64, 1.0f);  // 48 + 16: past the last slice
    EXPECT_TRUE(s.voices().empty());
    s.note_on(48, 1.0f);
    ASSERT_EQ(s.voices().size(), 1u);
    EXPECT_GT(peak(block(s, 256)), 0.1f);
    // "count" 1.0 gives 64 slices; manual mode keeps them through detection changes.
    s.set_param("count", 1.0f);
    EXPECT_EQ(s.slices().size(), 64u);
    s.set_param("mode", 1.0f);
    s.set_param("count", 0.0f);
    s.set_param("sens", 0.9f);
    EXPECT_EQ(s.slices().size(), 64u);
}

TEST_F(Slicer, ChokeGroupsFadeEarlierVoicesAndTheVoiceListIsBounded) {
    TovuSlicer s(44100);
    s.set_param("mode", 0.75f);
    ASSERT_FALSE(s.load_audio(tone_file("loop.wav", 1.6), false));
    s.note_on(48, 1.0f);
    s.note_on(49, 1.0f);
    ASSERT_EQ(s.voices().size(), 2u);
    EXPECT_EQ(s.voices()[0].stage, 2);  // the first fades out in 4 ms
    block(s, 400);
    EXPECT_EQ(s.voices().size(), 1u);

    for (auto& slice : s.slices_mut()) slice.choke = 0;
    s.all_notes_off();
    for (int i = 0; i < 33; ++i) s.note_on(static_cast<std::uint8_t>(48 + i % 16), 1.0f);
    EXPECT_EQ(s.voices().size(), 32u);
    EXPECT_EQ(s.voices().front().key, 49);  // the oldest (key 48) made room
}

TEST_F(Slicer, TrimsReverseAndGates) {
    TovuSlicer s(44100);
    s.set_param("mode", 0.75f);
    ASSERT_FALSE(s.load_audio(tone_file("loop.wav", 1.6), false));
    SlicerSlice& first = s.slices_mut()[0];
    first.trim_s = 0.95f;
    first.trim_e = 0.95f;
    s.note_on(48, 1.0f);
    EXPECT_TRUE(s.voices().empty());  // nothing left between the trims

    SlicerSlice& second = s.slices_mut()[1];
    second.reverse = true;
    s.note_on(49, 1.0f);
    ASSERT_EQ(s.voices().size(), 1u);
    EXPECT_EQ(s.voices()[0].position, second.end - 1.0);
    EXPECT_EQ(s.voices()[0].direction, -1);

    // Without gate a note off only lets go; with gate it releases.
    s.note_off(49);
    EXPECT_EQ(s.voices()[0].stage, 0);
    s.all_notes_off();
    s.slices_mut()[2].gate = true;
    s.note_on(50, 1.0f);
    s.note_off(50);
    EXPECT_EQ(s.voices()[0].stage, 2);
}

TEST_F(Slicer, LoopingSliceWrapsWhileHeld) {
    TovuSlicer s(44100);
    s.set_param("mode", 0.75f);
    ASSERT_FALSE(s.load_audio(tone_file("loop.wav", 1.6), false));
    s.slices_mut()[0].loop = true;
    s.note_on(48, 1.0f);
    block(s, 4410 * 3);
    ASSERT_EQ(s.voices().size(), 1u);
    EXPECT_TRUE(s.voices()[0].wrapped);
    s.note_off(48);
    block(s, 44100);
    EXPECT_TRUE(s.voices().empty());
}

TEST_F(Slicer, LoadFailureKeepsSlicesAndTheNameTellsTheTempo) {
    TovuSlicer s(44100);
    s.set_param("mode", 0.75f);
    ASSERT_FALSE(s.load_audio(tone_file("amen_170bpm.wav", 1.0), false));
    EXPECT_EQ(s.source_bpm(), 170);
    const std::size_t slices = s.slices().size();
    const auto err = s.load_audio((dir_ / "missing.wav").string(), false);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->rfind((dir_ / "missing.wav").string() + ": ", 0), 0u) << *err;
    EXPECT_EQ(s.error(), *err);
    EXPECT_FALSE(s.audio());
    EXPECT_EQ(s.slices().size(), slices);
    // Something that is not a sound file fails with the decoder's own text.
    const std::string folder = dir_.string();
    const auto decoded = decode_sample_file(folder);
    ASSERT_TRUE(std::holds_alternative<std::string>(decoded));
    EXPECT_EQ(s.load_audio(folder, false), std::get<std::string>(decoded));
    // Backslashes in the given path read as forward slashes.
    s.load_audio("a\\b.wav", false);
    EXPECT_EQ(s.patch_name(), "a/b.wav");
}

TEST_F(Slicer, KeptSlicesAreFittedToTheNewFile) {
    TovuSlicer s(44100);
    s.set_param("mode", 1.0f);
    SlicerSlice big;
    big.start = 30000;
    big.end = 90000;
    s.slices_mut() = {big};
    s.set_keep_slices(true);
    ASSERT_FALSE(s.load_audio(tone_file("short.wav", 0.5), true));
    ASSERT_EQ(s.slices().size(), 1u);
    EXPECT_EQ(s.slices()[0].start, 22049u);
    EXPECT_EQ(s.slices()[0].end, 22050u);
    EXPECT_FALSE(s.keep_slices());
}

TEST_F(Slicer, SameSizeRewriteIsDecodedAgain) {
    const std::string path = tone_file("same.wav", 0.2, 0.5f);
    TovuSlicer s(44100);
    ASSERT_FALSE(s.load_audio(path, false));
    const float before = *std::max_element(s.audio()->begin(), s.audio()->end());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    tone_file("same.wav", 0.2, 0.25f);  // same size, new sound
    ASSERT_FALSE(s.load_audio(path, false));
    const float after = *std::max_element(s.audio()->begin(), s.audio()->end());
    EXPECT_NEAR(after, before / 2, 0.01f);
    // The cache keeps six files, the oldest leaving first.
    for (int i = 0; i < 8; ++i) ASSERT_FALSE(s.load_audio(tone_file("f" + std::to_string(i) + ".wav", 0.05), false));
    EXPECT_EQ(slicer_audio_cache_size(), 6u);
}

TEST_F(Slicer, RewrittenFileLeavesOneCacheEntry) {
    const std::string path = tone_file("grown.wav", 0.2);
    TovuSlicer s(44100);
    ASSERT_FALSE(s.load_audio(path, false));
    tone_file("grown.wav", 0.3);  // a new size: decoded again
    ASSERT_FALSE(s.load_audio(path, false));
    EXPECT_EQ(s.audio_frames(), 13230u);
    // The entry of the earlier file would never be hit again: it is gone,
    // not left to hold one of the six places.
    EXPECT_EQ(slicer_audio_cache_size(), 1u);
    ASSERT_FALSE(s.load_audio(tone_file("other.wav", 0.1), false));
    EXPECT_EQ(slicer_audio_cache_size(), 2u);
}

TEST_F(Slicer, SliceFieldsKeepTheirLimits) {
    SlicerSlice s;
    const struct {
        int field;
        double value, want;
    } cases[] = {
        {kFieldGain, 40, 12},     {kFieldGain, -90, -48}, {kFieldPan, 2, 1},       {kFieldSemis, 3.6, 4},
        {kFieldSemis, -30, -24},  {kFieldCents, 150, 100}, {kFieldTrimS, 1, 0.95}, {kFieldFadeIn, 5000, 2000},
        {kFieldChoke, 8.6, 8},    {kFieldReverse, 0.6, 1}, {kFieldGate, 0.5, 0},   {kFieldStart, 5e9, 999},
    };
    for (const auto& c : cases) {
        slice_set_field(s, c.field, c.value, 1000);
        EXPECT_FLOAT_EQ(static_cast<float>(slice_get_field(s, c.field)), static_cast<float>(c.want)) << c.field;
    }
    EXPECT_EQ(s.end, 1000u);  // the start moved past the end: end follows
    slice_set_field(s, kFieldGain, NAN, 1000);
    EXPECT_FLOAT_EQ(s.gain, -48);
}

TEST_F(Slicer, PitchPlanListsTransposedSlicesOnce) {
    TovuSlicer s(44100);
    s.set_param("mode", 0.75f);
    ASSERT_FALSE(s.load_audio(tone_file("loop.wav", 1.6), false));
    s.slices_mut()[1].semis = 2;
    s.slices_mut()[2].cents = -30;
    const std::vector<std::pair<double, std::uint8_t>> notes = {{0, 48}, {1, 49}, {2, 49}, {3, 50}, {4, 20}, {5, 127}};
    s.set_plan(notes);
    EXPECT_EQ(s.plan(), (std::vector<PitchPlanEntry>{{1, 200}, {2, -30}}));
    s.rebuild_stretch();
    EXPECT_EQ(s.pitch_cache_size(), 0u);  // slices of 4410 frames are resampled as they play
}

}  // namespace
}  // namespace tovu::daw

namespace tovu::daw {
namespace {

TEST_F(Slicer, PitchedSlicesFollowTheChordsFromTheSongPosition) {
    TovuSlicer s(44100);
    s.set_param("mode", 0.75f);
    ASSERT_FALSE(s.load_audio(tone_file("hook.wav", 1.6), false));
    SlicerSlice& slice = s.slices_mut()[0];
    slice.has_pitch = true;
    slice.pitch = 61.0f;  // a C# against C major up to beat 8, then D major
    s.set_timeline({{{0, 4, 7}, 0, 8, 0, 0}, {{2, 6, 9}, 8, std::numeric_limits<double>::max(), 0, 2}});
    s.set_param("tune", 1.0f);
    const double base = 1.0;  // file and output at 44.1 kHz
    s.note_on(48, 1.0f);  // no position yet: not tuned
    EXPECT_DOUBLE_EQ(s.voices().back().rate, base);
    s.set_position(7.0);
    s.note_on(48, 1.0f);  // C major chord: 60 (one down)
    EXPECT_NEAR(s.voices().back().rate, base * std::exp2(-1.0 / 12), 1e-9);
    // One beat at 120 BPM later, the position runs on from the anchor.
    block(s, 22050);
    s.note_on(48, 1.0f);  // beat 8: the D major chord, 62 (one up)
    EXPECT_NEAR(s.voices().back().rate, base * std::exp2(1.0 / 12), 1e-9);
    // The plan lists the tuned slice.
    const std::vector<std::pair<double, std::uint8_t>> notes = {{1.0, 48}, {9.0, 48}};
    s.set_plan(notes);
    EXPECT_EQ(s.plan(), (std::vector<PitchPlanEntry>{{0, -100}, {0, 100}}));
}

}  // namespace
}  // namespace tovu::daw

namespace tovu::daw {
namespace {

TEST(SlicePitch, SteadyToneAndItsLimits) {
    std::vector<float> mono(44100);
    for (std::size_t i = 0; i < mono.size(); ++i) mono[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 440.0 * i / 44100.0));
    const auto a4 = detect_sample_pitch(mono, 0, mono.size(), 44100);
    ASSERT_TRUE(a4);
    EXPECT_NEAR(a4->pitch, 69.0f, 0.05f);
    EXPECT_LT(a4->spread, 5.0f);
    EXPECT_GE(a4->confidence, 0.9f);
    // Exactly rate / 50 samples: no pitch; an end past the signal is cut.
    EXPECT_FALSE(detect_sample_pitch(mono, 0, 882, 44100));
    EXPECT_FALSE(detect_sample_pitch(mono, 44000, 99999, 44100));
    EXPECT_FALSE(detect_sample_pitch(std::vector<float>(44100, 0.0f), 0, 44100, 44100));
    EXPECT_EQ(voiced_midi_pitches(std::vector<float>{55, 440, 1500, 0, 880}), (std::vector<float>{69, 81}));
}

TEST_F(Slicer, ASungToneSliceKnowsItsPitch) {
    // Mode 0.75, two slices of a 1 s tone at 220 Hz: each finds MIDI 57.
    TovuSlicer s(44100);
    s.set_param("mode", 0.75f);
    s.set_param("count", 0.0f);
    ASSERT_FALSE(s.load_audio(tone_file("tone.wav", 1.0), false));
    ASSERT_EQ(s.slices().size(), 2u);
    for (const SlicerSlice& slice : s.slices()) {
        ASSERT_TRUE(slice.has_pitch);
        EXPECT_NEAR(slice.pitch, 57.0f, 0.05f);
        EXPECT_GE(slice.pitch_confidence, 0.3f);
    }
}

}  // namespace
}  // namespace tovu::daw
