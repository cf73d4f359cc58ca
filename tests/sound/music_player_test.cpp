// The music player: the song resampled and ended, the voices mixed in, the
// volume's range, and its device stream on the fake host (silent while the
// program's thread holds the lock).
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "platform/fake_audio_host.h"
#include "sound/music_player.h"

namespace tovu::sound {
namespace {

// Runs the music player's mixing one frame at a time on a bare PlayerState, then through a started
// player whose fake device pulls buffers. Songs are interleaved stereo with their own sample rate,
// and the position counts song frames, not output frames. The expected values pass through tanh
// after the master volume.
LoadedSong song_of(std::vector<float> stereo, std::uint32_t rate) {
    return LoadedSong{std::make_shared<const std::vector<float>>(std::move(stereo)), 0.0, rate, 1.0f, true};
}

TEST(MusicPlayer, SongsResampleAndEnd) {
    PlayerState p(48000);
    p.song = song_of({0.0f, 0.0f, 1.0f, -1.0f, 0.0f, 0.0f}, 22050);
    const Frame first = player_frame(p);
    EXPECT_EQ(first.left, 0.0f);
    EXPECT_DOUBLE_EQ(p.song->position, 0.459375);
    const Frame second = player_frame(p);
    // The position moves 22050 / 48000 = 0.459375 song frames per output frame. The second output
    // therefore lies that far between the song's frames (0, 0) and (1, -1), and 0.8 is the default
    // master.
    EXPECT_NEAR(second.left, std::tanh(0.459375f * 0.8f), 1e-6);
    EXPECT_NEAR(second.right, -std::tanh(0.459375f * 0.8f), 1e-6);
    // The end pauses the song where it is.
    p.song->position = 1e9;
    EXPECT_EQ(player_frame(p).left, 0.0f);
    EXPECT_FALSE(p.song->playing);
    EXPECT_EQ(p.song->position, 1e9);
    // Fewer than four values never sound and never end.
    PlayerState s(48000);
    s.song = song_of({0.5f, 0.5f}, 48000);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(player_frame(s).left, 0.0f);
    EXPECT_TRUE(s.song->playing);
}

TEST(MusicPlayer, VoicesAreSoftClippedBeforeTheMaster) {
    PlayerState p(48000);
    FmPatch patch;
    patch.operators[0].attack = 0;
    patch.operators[0].sustain = 1;
    patch.amp = 1.0f;
    synth_add_patch(p.synth, patch);
    synth_note_on(p.synth, 0, 69, 1.0f);
    for (int k = 1; k <= 50; ++k) {
        const float s = 0.6f * std::sin(6.2831853f * 440.0f * k / 48000.0f);
        const Frame f = player_frame(p);
        // Voices enter at 0.6 and are clipped on their own before the master and the final tanh.
        // At the sine's peak that gives tanh(0.6) = 0.537, times 0.8 = 0.430, and about 0.405 out.
        ASSERT_NEAR(f.left, std::tanh(std::tanh(s) * 0.8f), 2e-4) << k;
        ASSERT_EQ(f.left, f.right);
    }
}

platform::FakeDeviceSpec speakers(platform::SampleFormat format, std::uint16_t channels) {
    platform::FakeDeviceSpec d;
    d.name = "speakers";
    d.default_output = platform::StreamConfig{channels, 48000, format, std::nullopt};
    return d;
}

TEST(MusicPlayer, PlaysOnTheDefaultDevice) {
    platform::FakeAudioHost none;
    auto failed = start_music_player(none);
    ASSERT_EQ(failed.index(), 1u);
    EXPECT_EQ(std::get<1>(failed), "no output device");

    platform::FakeAudioHost host;
    auto dev = host.add_output(speakers(platform::SampleFormat::F32, 6));
    host.set_default_output(dev);
    auto started = start_music_player(host);
    ASSERT_EQ(started.index(), 0u);
    auto player = std::get<0>(std::move(started));
    std::vector<float> song(2 * 4800);
    for (std::size_t f = 0; f < 4800; ++f) {
        song[2 * f] = 0.5f;
        song[2 * f + 1] = 0.25f;
    }
    player->load(song, 48000);
    EXPECT_EQ(player->position(), 0.0f);
    // The 9.0 prefill shows that the callback really writes the zeros.
    std::vector<float> out = dev->pull_f32(6 * 100, 9.0f);
    EXPECT_EQ(out[0], 0.0f);  // loaded paused
    player->play();
    out = dev->pull_f32(6 * 100, 9.0f);
    EXPECT_NEAR(out[0], std::tanh(0.4f), 1e-6);
    EXPECT_NEAR(out[1], std::tanh(0.2f), 1e-6);
    for (int c = 2; c < 6; ++c) EXPECT_EQ(out[c], 0.0f);  // channels 3 to 6 are silent
    // Only the second pull counts; the 100 frames pulled while paused left the position at 0.
    EXPECT_NEAR(player->position(), 100.0f / 48000.0f, 1e-7);
    player->set_volume(5);
    EXPECT_EQ(player->with_state([](PlayerState& p) { return p.master; }), 2.0f);
    player->set_volume(-1);
    EXPECT_EQ(player->with_state([](PlayerState& p) { return p.master; }), 0.0f);
    player->seek(0.05f);
    EXPECT_NEAR(player->position(), 0.05f, 1e-6);
    player->stop();
    EXPECT_EQ(player->position(), 0.0f);
    // While the program's thread holds the lock the device gets silence.
    player->set_volume(1);
    // The volume was last set to 0, so it is raised and the song started; otherwise silence would
    // prove nothing about the lock.
    player->play();
    player->with_state([&](PlayerState&) {
        std::vector<float> held;
        std::thread device([&] { held = dev->pull_f32(6 * 10, 9.0f); });
        // The join must stay inside with_state so that the pull happens while the lock is held. It
        // returns only because the callback does not wait for the lock; a waiting callback would
        // deadlock here.
        device.join();
        for (float v : held) EXPECT_EQ(v, 0.0f);
    });
}

}  // namespace
}  // namespace tovu::sound
