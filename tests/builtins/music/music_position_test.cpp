// The song spectrum built-ins read the music player's position: a song of
// silence and then a tone shows the tone only once the player is past the
// silence, and without a player the start of the song is analysed.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>

#include "builtins/sound/sound_state.h"
#include "daw/audio_io/audio_writer.h"
#include "platform/fake_audio_host.h"
#include "runtime/test_support.h"
#include "builtins/call_table.h"

using namespace tovu::runtime;
using namespace tovu::runtime::testing;

namespace {

namespace fs = std::filesystem;

// Plays a generated two-second WAV through the music built-ins and compares the spectrum answers
// with all-zero lists. The fixture writes the song into a fresh temporary folder and creates the
// interpreter; with_player() puts a player running on a fake audio host into that interpreter's
// sound state. One test seeks to each side of the one-second boundary, and the other leaves the
// player out and checks that none was tried.
constexpr std::uint32_t kSongRate = 44100;

class MusicPosition : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("TOVU_HEADLESS", "1", 1);
        in = interp_new();
        char tmpl[] = "/tmp/tovu-music-position-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        // One second of silence, then one second of 1 kHz.
        std::vector<float> stereo(2 * 2 * kSongRate, 0.0f);
        // Samples are interleaved, so frame f fills 2f and 2f+1: the last frame, 88199, ends at
        // index 176399 of 176400.
        for (std::size_t f = kSongRate; f < 2 * kSongRate; ++f) {
            const float v = 0.5f * std::sin(2.0f * 3.14159265f * 1000.0f * static_cast<float>(f) / kSongRate);
            stereo[2 * f] = stereo[2 * f + 1] = v;
        }
        song = (dir / "late_tone.wav").string();
        // The writer returns an optional error, so an empty result means the file was written.
        ASSERT_FALSE(tovu::daw::write_wav_file(song, stereo, kSongRate, 16).has_value());
    }
    void TearDown() override {
        in.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
        ::unsetenv("TOVU_HEADLESS");
    }
    void with_player() {
        auto host = std::make_unique<tovu::platform::FakeAudioHost>();
        tovu::platform::FakeDeviceSpec spec;
        spec.name = "speakers";
        spec.default_output =
            tovu::platform::StreamConfig{2, kSongRate, tovu::platform::SampleFormat::F32, std::nullopt};
        auto dev = host->add_output(spec);
        host->set_default_output(dev);
        auto started = tovu::sound::start_music_player(*host);
        ASSERT_EQ(started.index(), 0u);
        SoundOutput& out = sound_output(*in);
        out.music_tried = true;
        // The player was started on a reference to this host. Moving the unique_ptr changes only
        // its owner, not the host's address, so that reference stays valid.
        out.music_host = std::move(host);
        out.player = std::get<0>(std::move(started));
    }
    std::string c(std::string_view name, std::vector<Value> args = {}) { return call(*in, name, std::move(args)); }

    std::unique_ptr<Interpreter> in;
    fs::path dir;
    std::string song;
};

TEST_F(MusicPosition, GroupsAndBandsFollowThePlayer) {
    with_player();
    ASSERT_EQ(c("music_load", {S(song)}), "0");
    ASSERT_EQ(c("music_play", {N(0)}), "()");
    EXPECT_EQ(c("music_seek", {N(0.25)}), "()");
    EXPECT_EQ(c("music_fft_groups", {N(0), N(2048), N(3)}), "[0, 0, 0]");
    EXPECT_EQ(c("music_fft", {N(0), N(4)}), "[0, 0, 0, 0]");
    // 1.5 s lies half a second into the tone. Only "not all zero" is checked, so the test does not
    // depend on exact magnitudes.
    EXPECT_EQ(c("music_seek", {N(1.5)}), "()");
    EXPECT_NE(c("music_fft_groups", {N(0), N(2048), N(3)}), "[0, 0, 0]");
    EXPECT_NE(c("music_fft", {N(0), N(4)}), "[0, 0, 0, 0]");
}

TEST_F(MusicPosition, WithoutAPlayerTheStartIsAnalysed) {
    ASSERT_EQ(c("music_load", {S(song)}), "0");
    EXPECT_EQ(c("music_fft_groups", {N(0), N(2048), N(3)}), "[0, 0, 0]");
    EXPECT_EQ(c("music_fft", {N(0), N(4)}), "[0, 0, 0, 0]");
    // Read after both spectrum calls, so it covers them and the load.
    EXPECT_FALSE(sound_output(*in).music_tried) << "asking for the position never starts a player";
}

}  // namespace
