// Songs in the containers and codecs people bring (AAC in MP4, Vorbis, MP3,
// multichannel WAV and AAC), made by ffmpeg and read back through the
// decoder the music built-ins use: lengths, the mono mix of every channel,
// a damaged packet stepped over, and the texts of each failure.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audioan/decoded_song.h"
#include "platform/process_runner.h"

namespace tovu::audioan {
namespace {

namespace fs = std::filesystem;

class DecodeFormats : public ::testing::Test {
protected:
    void SetUp() override {
        if (!platform::run_process({"ffmpeg", "-version"}).started) GTEST_SKIP() << "ffmpeg is not installed";
        char tmpl[] = "/tmp/tovu-decode-formats-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }
    // ffmpeg's lavfi source `source` written to `name` with the output options.
    std::string make(const std::string& name, const std::string& source, std::vector<std::string> options) {
        const std::string path = (dir_ / name).string();
        std::vector<std::string> argv = {"ffmpeg", "-y", "-loglevel", "error", "-f", "lavfi", "-i", source};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(path);
        EXPECT_EQ(platform::run_process(argv).exit_code, 0) << name;
        return path;
    }
    static double rms(const std::vector<float>& xs, std::size_t step = 1, std::size_t offset = 0) {
        double sum = 0;
        std::size_t n = 0;
        for (std::size_t i = offset; i < xs.size(); i += step, ++n) sum += double(xs[i]) * xs[i];
        return n ? std::sqrt(sum / double(n)) : 0.0;
    }
    fs::path dir_;
};

TEST_F(DecodeFormats, CompressedSongsDecodeToTheirLength) {
    const std::string sine = "sine=frequency=440:sample_rate=44100:duration=1.5";
    const struct {
        const char* name;
        std::vector<std::string> options;
    } cases[] = {
        {"aac.m4a", {"-c:a", "aac", "-b:a", "96k"}},
        {"aac.mp4", {"-c:a", "aac"}},
        {"raw.aac", {"-c:a", "aac"}},
        {"vorbis.ogg", {"-c:a", "libvorbis"}},
        {"song.mp3", {"-c:a", "libmp3lame"}},
        {"song.flac", {"-c:a", "flac"}},
    };
    for (const auto& c : cases) {
        auto got = decode_song(make(c.name, sine, c.options), c.name);
        ASSERT_TRUE(std::holds_alternative<DecodedSong>(got)) << c.name << ": " << std::get<std::string>(got);
        const DecodedSong& s = std::get<DecodedSong>(got);
        EXPECT_EQ(s.sample_rate, 44100u) << c.name;
        EXPECT_NEAR(s.duration, 1.5, 0.06) << c.name;
        EXPECT_NEAR(rms(s.mono), 0.125 / std::sqrt(2.0), 0.03) << c.name;  // lavfi's sine peaks at 1/8
    }
}

// Sound only on channels 3 to 6: the stereo pair is silent, the mono mix is
// the mean of all six channels, whatever reads the file.
TEST_F(DecodeFormats, SixChannelsMixIntoMonoFromEveryChannel) {
    const std::string six =
        "aevalsrc=0|0|0.5*sin(440*2*PI*t)|0.5*sin(440*2*PI*t)|0.5*sin(440*2*PI*t)|0.5*sin(440*2*PI*t):s=48000:d=0.5";
    // AAC carries the fourth channel as low frequencies only, so the 440 Hz
    // tone of that channel is gone there and the mix holds three of them.
    const struct {
        const char* name;
        const char* codec;
        double mono_rms;
    } cases[] = {{"six.wav", "pcm_s16le", (4.0 / 12.0) / std::sqrt(2.0)}, {"six.m4a", "aac", (3.0 / 12.0) / std::sqrt(2.0)}};
    for (const auto& [name, codec, mono_rms] : cases) {
        auto got = decode_song(make(name, six, {"-c:a", codec}), name);
        ASSERT_TRUE(std::holds_alternative<DecodedSong>(got)) << name << ": " << std::get<std::string>(got);
        const DecodedSong& s = std::get<DecodedSong>(got);
        EXPECT_EQ(s.channels, 6u) << name;
        EXPECT_LT(rms(s.stereo), 0.01) << name;
        EXPECT_NEAR(rms(s.mono), mono_rms, 0.02) << name;
    }
}

TEST_F(DecodeFormats, ADamagedPacketInTheMiddleIsSteppedOver) {
    const std::string path = make("hurt.ogg", "sine=frequency=330:sample_rate=44100:duration=3", {"-c:a", "libvorbis"});
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(bytes.size(), 4000u);
    // Scribble over a stretch in the middle of the stream, page headers and all.
    for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 600; ++i) bytes[i] = static_cast<char>(i * 131);
    std::ofstream(path, std::ios::binary) << bytes;
    auto got = decode_song(path, "hurt.ogg");
    ASSERT_TRUE(std::holds_alternative<DecodedSong>(got)) << std::get<std::string>(got);
    const DecodedSong& s = std::get<DecodedSong>(got);
    // The decode goes on past the damage: more than the first half is there,
    // less than the whole (the pages around the damage are lost).
    EXPECT_GT(s.duration, 1.8f);
    EXPECT_LT(s.duration, 3.0f);
}

TEST_F(DecodeFormats, FailuresSayWhatWentWrong) {
    std::ofstream(dir_ / "notes.txt") << "just some words, not a sound at all\n";
    std::ofstream(dir_ / "empty.m4a");
    const std::string video = make("picture.mp4", "testsrc=duration=0.2:size=32x32:rate=10", {"-c:v", "mpeg4"});
    // A RIFF WAVE file whose one track is in an encoding no decoder knows (tag 0x7777).
    {
        auto le = [](std::uint32_t v, int n) {
            std::string out;
            for (int i = 0; i < n; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
            return out;
        };
        const std::string fmt = le(0x7777, 2) + le(1, 2) + le(8000, 4) + le(16000, 4) + le(2, 2) + le(16, 2);
        const std::string body = "WAVEfmt " + le(16, 4) + fmt + "data" + le(64, 4) + std::string(64, '\x11');
        std::ofstream(dir_ / "unknown.wav", std::ios::binary) << "RIFF" + le(static_cast<std::uint32_t>(body.size()), 4) + body;
    }
    const struct {
        std::string path;
        const char* prefix;
    } cases[] = {
        {(dir_ / "notes.txt").string(), "probe failed: "},
        {(dir_ / "empty.m4a").string(), "probe failed: "},
        {video, "no audio track"},
        {(dir_ / "unknown.wav").string(), "decoder: "},
        {(dir_ / "missing.m4a").string(), "missing.m4a: No such file or directory"},
    };
    for (const auto& c : cases) {
        auto got = decode_song(c.path, fs::path(c.path).filename().string());
        ASSERT_TRUE(std::holds_alternative<std::string>(got)) << c.path;
        EXPECT_EQ(std::get<std::string>(got).rfind(c.prefix, 0), 0u) << std::get<std::string>(got);
    }
}

// Over a day of sound is refused whatever the container says: files of
// 25 hours of silence at one frame a second (a few kilobytes each, like
// the decode bombs of hours of silence at a real rate) through libsndfile
// and FFmpeg, stated in the header or found only by decoding. A day less
// an hour still decodes, and a stream whose header states no length is
// read to its end.
TEST_F(DecodeFormats, OverADayOfSoundIsRefused) {
    const std::string day = "anullsrc=r=1:cl=mono";
    const std::string hours23 = make("hours23.flac", day, {"-t", "82800", "-c:a", "flac"});
    const std::string flac = make("day.flac", day, {"-t", "90000", "-c:a", "flac"});
    // The same FLAC with "length unknown" in its stream header, as a
    // streaming encoder leaves it: only the decode finds the length.
    const auto unstated = [&](const std::string& from, const std::string& name) {
        std::string bytes;
        {
            std::ifstream in(from, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        EXPECT_GT(bytes.size(), 26u);
        EXPECT_EQ(bytes.substr(0, 4), "fLaC");
        // STREAMINFO's 36-bit sample count: the low half of byte 13 of the
        // block and the four bytes after it.
        bytes[8 + 13] = static_cast<char>(bytes[8 + 13] & 0xF0);
        for (int i = 14; i < 18; ++i) bytes[8 + i] = 0;
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    };
    const std::string flac_unstated = unstated(flac, "day-unstated.flac");
    const std::string short_unstated =
        unstated(make("second.flac", "sine=frequency=440:sample_rate=8000:duration=1", {"-c:a", "flac"}), "second-unstated.flac");
    const std::string wv = make("day.wv", day, {"-t", "90000", "-c:a", "wavpack"});
    const std::string mka = make("day.mka", day, {"-t", "90000", "-c:a", "pcm_s16le"});
    const struct {
        std::string path;
        float seconds;  // 0: refused
    } cases[] = {
        {hours23, 82800.0f}, {short_unstated, 1.0f}, {flac, 0.0f}, {flac_unstated, 0.0f}, {wv, 0.0f}, {mka, 0.0f},
    };
    for (const auto& c : cases) {
        const std::string name = fs::path(c.path).filename().string();
        auto got = decode_song(c.path, name);
        if (c.seconds == 0.0f) {
            ASSERT_TRUE(std::holds_alternative<std::string>(got)) << name;
            EXPECT_EQ(std::get<std::string>(got), "the audio is longer than 24 hours, the longest a clip may be") << name;
        } else {
            ASSERT_TRUE(std::holds_alternative<DecodedSong>(got)) << name << ": " << std::get<std::string>(got);
            EXPECT_FLOAT_EQ(std::get<DecodedSong>(got).duration, c.seconds) << name;
        }
    }
}

}  // namespace
}  // namespace tovu::audioan
