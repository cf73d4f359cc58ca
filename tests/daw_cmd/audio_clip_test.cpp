// Clips from audio files, waveform queries and the sample reductions.
#include <cmath>
#include <fstream>
#include <sstream>

#include "daw/util/sample_reductions.h"
#include "daw_fixture.h"

namespace daw_cmd_test {
namespace {

namespace daw = tovu::daw;

// Samples are interleaved stereo, and a bucket's peak is the largest magnitude in either channel
// of its frames.
TEST(SampleReductions, PeakBucketsCoverAtLeastOneFrame) {
    std::vector<float> ten;
    for (int f = 0; f < 10; ++f) ten.insert(ten.end(), {0.1f * f, -0.05f * f});
    // Bucket edges are rounded down: 10 frames in 4 buckets start at 0, 2, 5 and 7, so the peaks
    // come from frames 1, 4, 6 and 9.
    EXPECT_EQ(daw::peak_overview(ten, 4), (std::vector<float>{0.1f, 0.4f, 0.6f, 0.90000004f}));
    const std::vector<float> three{0.1f, 0, 0.2f, 0, 0.3f, 0};
    // With more buckets than frames some would be empty; those take the frame at their start, so
    // frames 0 and 1 appear twice.
    EXPECT_EQ(daw::peak_overview(three, 5), (std::vector<float>{0.1f, 0.1f, 0.2f, 0.2f, 0.3f}));
    // NaN is passed over, and a bucket with nothing else reads 0. A lone sample is not a whole
    // stereo frame, so the last case has no frames at all.
    EXPECT_EQ(daw::peak_overview(std::vector<float>{NAN, -0.5f}, 1), (std::vector<float>{0.5f}));
    EXPECT_EQ(daw::peak_overview(std::vector<float>{NAN, NAN}, 1), (std::vector<float>{0.0f}));
    EXPECT_EQ(daw::peak_overview(std::vector<float>{0.7f}, 3), (std::vector<float>{0, 0, 0}));
}

TEST(SampleReductions, CurvesMonoAndWav) {
    std::vector<double> curve(65);
    for (int i = 0; i < 65; ++i) curve[i] = i;
    // Groups are averaged: 65 points in 64 groups leave points 63 and 64 together in the last one,
    // giving 63.5.
    const auto pts = daw::curve_to_64_points(curve);
    ASSERT_EQ(pts.size(), 64u);
    EXPECT_EQ(pts[62], 62);
    EXPECT_EQ(pts[63], 63.5);
    // Curves shorter than 64 points keep their length, and values are rounded to three decimals.
    EXPECT_EQ(daw::curve_to_64_points(std::vector<double>{0.0125, 1.23456}), (std::vector<double>{0.013, 1.235}));
    // The trailing 9 has no partner for a second channel and is dropped.
    EXPECT_EQ(daw::downmix_to_mono(std::vector<float>{1, 0, 0.5f, 0.5f, 9}, 2), (std::vector<float>{0.5f, 0.5f}));
    EXPECT_TRUE(daw::any_positive_in_range(std::vector<float>{0, NAN, 0.1f}, 0, 3));
    // The end index is excluded, so 0.1 at index 2 is not seen, and NaN does not count as
    // positive.
    EXPECT_FALSE(daw::any_positive_in_range(std::vector<float>{0, NAN, 0.1f}, 0, 2));
    // mkdtemp writes the final name over the X characters, so it needs a string it can change.
    std::string tmpl = (std::filesystem::temp_directory_path() / "tovu-wav16-XXXXXX").string();
    const std::filesystem::path d = ::mkdtemp(tmpl.data());
    const auto path = (d / "x.wav").string();
    ASSERT_EQ(daw::write_stereo_wav16(path, std::vector<float>{1.5f, -1.5f, 0.00002f, NAN}, 8000), std::nullopt);
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    const std::string b = s.str();
    // A 44-byte header, then 2 frames of 2 channels at 2 bytes each.
    ASSERT_EQ(b.size(), 44u + 8u);
    // Samples are stored low byte first. The unsigned casts stop a low byte of 0x80 or more from
    // spreading its sign into the high byte.
    auto code = [&](int i) { return static_cast<std::int16_t>(static_cast<std::uint8_t>(b[44 + 2 * i]) | static_cast<std::uint8_t>(b[45 + 2 * i]) << 8); };
    // Values are limited to 1 and scaled by 32767, so the low end is -32767 and not -32768.
    // 0.00002 scales to about 0.66 and is cut to 0, not rounded to 1; NaN becomes 0.
    EXPECT_EQ(code(0), 32767);
    EXPECT_EQ(code(1), -32767);
    EXPECT_EQ(code(2), 0);
    EXPECT_EQ(code(3), 0);
    std::filesystem::remove_all(d);
}

// Ramp files make wave queries predictable: the peak of a range of frames is the value at its last
// frame, and the silent right channel adds nothing.
class DawAudioClips : public DawCommands {
protected:
    // A stereo 16-bit file of `frames` frames at `rate` whose left channel
    // ramps from 0 to 1 over the file.
    std::string wav(const char* name, std::size_t frames, std::uint32_t rate) {
        std::vector<float> s;
        // The ramp stops one step short of 1: the last of 4096 frames holds 4095/4096.
        for (std::size_t i = 0; i < frames; ++i) s.insert(s.end(), {static_cast<float>(i) / frames, 0.0f});
        const auto path = (dir() / name).string();
        EXPECT_EQ(daw::write_stereo_wav16(path, s, rate), std::nullopt);
        return path;
    }
};

TEST_F(DawAudioClips, AddAudioClipLengthFromTempo) {
    ASSERT_EQ(num("daw_track_add", {S("audio")}), 0);
    const std::string one = wav("one.wav", 44100, 44100);
    // A negative start is raised to beat 0.
    EXPECT_EQ(num("daw_clip_add_audio", {N(0), S(one), N(-4)}), 0);
    // One second of audio at the starting tempo of 120 BPM is 2 beats.
    EXPECT_EQ(num("daw_clip_get", {N(0), N(0), S("len")}), 2);
    EXPECT_EQ(num("daw_clip_get", {N(0), N(0), S("start")}), 0);
    EXPECT_EQ(num("daw_clip_get", {N(0), N(0), S("gain")}), 1);
    EXPECT_EQ(c("daw_clip_name", {N(0), N(0)}), "one");
    EXPECT_EQ(c("daw_clip_file", {N(0), N(0)}), one);
    const std::string blip = wav("blip.wav", 2205, 44100);
    EXPECT_EQ(num("daw_clip_add_audio", {N(0), S(blip), N(1)}), 1);
    // 2205 frames are 0.05 s, or 0.1 beat, which is raised to a quarter beat.
    EXPECT_EQ(num("daw_clip_get", {N(0), N(1), S("len")}), 0.25);
    EXPECT_EQ(num("daw_clip_add_audio", {N(3), S(blip), N(1)}), -1);
    EXPECT_EQ(num("daw_clip_add_audio", {N(0), S((dir() / "none.wav").string()), N(1)}), -1);
    EXPECT_EQ(c("daw_status").rfind("Import failed: ", 0), 0u);
    // A twentieth of a second is too short for a tempo.
    EXPECT_EQ(num("daw_clip_detect_bpm", {N(0), N(1)}), 0);
    // A MIDI clip has no audio behind it, so tempo, file and peaks come back as 0, empty text and
    // an empty list.
    EXPECT_EQ(num("daw_clip_add_midi", {N(0), N(0), N(4)}), 2);
    EXPECT_EQ(num("daw_clip_detect_bpm", {N(0), N(2)}), 0);
    EXPECT_EQ(c("daw_clip_file", {N(0), N(2)}), "");
    EXPECT_EQ(c("daw_clip_peaks", {N(0), N(2), N(4)}), "[]");
}

TEST_F(DawAudioClips, TempoOfAClickTrack) {
    ASSERT_EQ(num("daw_track_add", {S("audio")}), 0);
    // Short 1.5 kHz clicks every half second for 12 seconds: 120 BPM.
    const std::uint32_t rate = 44100;
    std::vector<float> s(2 * 12 * rate, 0.0f);
    // Positions count frames, hence half the size of the stereo buffer. The first click comes at
    // 0.1 s.
    for (std::size_t at = rate / 10; at < s.size() / 2; at += rate / 2)
        for (std::size_t i = 0; i < rate / 100 && at + i < s.size() / 2; ++i) {
            // The decay constant is 2.5 ms, so a 10 ms click has faded to about 2 percent when it
            // is cut off.
            const float x = static_cast<float>(std::exp(-static_cast<double>(i) / (rate / 400.0)) *
                                               std::sin(2 * M_PI * 1500.0 * static_cast<double>(i) / rate));
            s[2 * (at + i)] = s[2 * (at + i) + 1] = x;
        }
    const auto path = (dir() / "clicks.wav").string();
    ASSERT_EQ(daw::write_stereo_wav16(path, s, rate), std::nullopt);
    ASSERT_EQ(num("daw_clip_add_audio", {N(0), S(path), N(0)}), 0);
    // The margin of 3 BPM also rules out half and double tempo, 60 and 240.
    EXPECT_NEAR(num("daw_clip_detect_bpm", {N(0), N(0)}), 120, 3);
}

TEST_F(DawAudioClips, PeaksAndWaveViews) {
    ASSERT_EQ(num("daw_track_add", {S("audio")}), 0);
    const std::string path = wav("ramp.wav", 4096, 8000);
    ASSERT_EQ(num("daw_clip_add_audio", {N(0), S(path), N(0)}), 0);
    BuiltinResult one = raw("daw_clip_peaks", {N(0), N(0), N(0)});
    EXPECT_EQ(one.value().as_list().size(), 1u);
    // Zero bins above gives one value. 10000 bins gives 4096, which is also the number of frames
    // in this file.
    BuiltinResult many = raw("daw_clip_peaks", {N(0), N(0), N(10000)});
    EXPECT_EQ(many.value().as_list().size(), 4096u);
    // The arguments are track, clip, from, to and bins; from and to are fractions of the clip, and
    // from may be the larger.
    auto values = [&](std::vector<Value> args) {
        BuiltinResult r = raw("daw_clip_wave", std::move(args));
        std::vector<double> out;
        for (const Value& v : r.value().as_list().items()) out.push_back(v.as_number());
        return out;
    };
    // A ramp: each quarter's peak is the value at its last frame.
    const auto q = values({N(0), N(0), N(0), N(1), N(4)});
    ASSERT_EQ(q.size(), 4u);
    EXPECT_NEAR(q[0], 1023.0 / 4096, 1e-3);
    EXPECT_NEAR(q[3], 4095.0 / 4096, 1e-3);
    // From 1 to 2 lies wholly past the end and reads as silence.
    EXPECT_EQ(values({N(0), N(0), N(1), N(2), N(4)}), (std::vector<double>{0, 0, 0, 0}));
    // Backwards: single bins 1024, 768, 512, 256 (two frames each).
    const auto back = values({N(0), N(0), N(0.5), N(0), N(4)});
    // Bin 1024 covers frames 2048 and 2049, and the later one is the peak.
    EXPECT_NEAR(back[0], 2049.0 / 4096, 1e-3);
    EXPECT_NEAR(back[3], 513.0 / 4096, 1e-3);
    // Entries are kept per decoded source and bin count.
    EXPECT_EQ(state().peak_cache.size(), 3u);
}

}  // namespace
}  // namespace daw_cmd_test
