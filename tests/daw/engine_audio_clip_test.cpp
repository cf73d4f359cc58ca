/*
 * Checks audio clip mixing frame by frame, then launching, project loading and whole-song export
 * through a full engine. The mixing tests read a ramp whose value names its frame, at a speed
 * where one output frame moves one source frame, so each expected value can be worked out by hand.
 * Tests that compare rendered samples turn the limiter off and set the master level to 1, so
 * nothing else scales the result.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "daw/audio_io/audio_decoder.h"
#include "daw/engine/engine_load.h"
#include "daw/engine/launch.h"
#include "daw/engine/render.h"
#include "daw/engine/song_export.h"
#include "daw/engine/track_render.h"
#include "engine_fixtures.h"

namespace tovu::daw {
namespace {

// Frame i holds (i / 1000, -i / 1000): the value tells which frame was read.
AudioSourcePtr ramp_source(std::size_t frames = 4000) {
    std::vector<float> s(2 * frames);
    for (std::size_t i = 0; i < frames; ++i) {
        s[2 * i] = static_cast<float>(i) / 1000.0f;
        s[2 * i + 1] = -static_cast<float>(i) / 1000.0f;
    }
    return audio_source_new("ramp", "mem:ramp", 48000, std::move(s));
}

// At 120 BPM and 48 kHz a frame of the block is a frame of the source.
AudioClipPlay play_at(double beats_in, std::size_t frames) {
    AudioClipPlay p;
    p.tempo = 120.0;
    p.beats_in = beats_in;
    // Beats per frame: 120 / 60 / 48000 = 1/24000. Frame k is then at k/24000 beats, which at 0.5
    // s a beat is k/48000 s, source frame k. The three numbers must agree, or the expected values
    // in the tests no longer hold.
    p.bps_project = 120.0 / 60.0 / 48000.0;
    p.spb_project = 0.5;
    p.frames = frames;
    p.clip_len = 100.0;
    return p;
}

// Output frame k reads source frame k - 480: frame 481 reads frame 1 (0.001), and frame 999 reads
// frame 519, whose right sample is -0.519.
TEST(EngineAudioClip, NegativeOffsetNeverReadsBeforeTheFirstSample) {
    auto src = ramp_source();
    std::vector<float> buf(2 * 1000, 0.0f);
    AudioClipPlay p = play_at(0.0, 1000);
    p.offset_s = -0.01;  // 480 frames before the source starts
    mix_audio_clip(buf, src, p);
    for (std::size_t k = 0; k < 480; ++k) ASSERT_EQ(buf[2 * k], 0.0f) << k;
    EXPECT_NEAR(buf[2 * 481], 0.001f, 1e-6f);
    EXPECT_NEAR(buf[2 * 999 + 1], -0.519f, 1e-5f);
}

// With a start 10 frames before the clip, output frame k reads source frame k - 10. Frame 9 is
// still outside the clip, frame 15 reads 0.005 and doubles it, and frame 109 lands on source frame
// 99, the last of 100, with no frame after it to pair with.
TEST(EngineAudioClip, ClipBoundsLoopAndSourceEnd) {
    auto src = ramp_source(100);
    std::vector<float> buf(2 * 200, 0.0f);
    AudioClipPlay p = play_at(-10.0 * (120.0 / 60.0 / 48000.0), 200);  // 10 frames before the clip
    p.gain = 2.0f;
    mix_audio_clip(buf, src, p);
    EXPECT_EQ(buf[2 * 9], 0.0f);
    EXPECT_NEAR(buf[2 * 15], 0.010f, 1e-6f);  // frame 5 at gain 2
    EXPECT_EQ(buf[2 * 109], 0.0f);             // past the source's last frame pair
    std::fill(buf.begin(), buf.end(), 0.0f);
    AudioClipPlay l = play_at(0.0, 200);
    // A loop of 50 frames in beats: output frame 49 reads source frame 49, frame 50 is back at 0
    // and frame 51 reads 1.
    l.loop_len = 50.0 * (120.0 / 60.0 / 48000.0);
    mix_audio_clip(buf, src, l);
    EXPECT_NEAR(buf[2 * 49], 0.049f, 1e-5f);
    EXPECT_NEAR(buf[2 * 50], 0.0f, 1e-5f);
    EXPECT_NEAR(buf[2 * 51], 0.001f, 1e-5f);
}

TEST(EngineAudioClip, WarpUsesTheProcessedCopyWhenReady) {
    auto src = ramp_source();
    std::vector<float> buf(2 * 100, 0.0f);
    AudioClipPlay p = play_at(0.0, 100);
    // The variant key holds the ratio in thousandths: 90 / 120 = 0.75, the 750 requested below. A
    // different project tempo in the play would ask for a different key.
    p.warp = 90.0f;  // at 120 BPM: 750 thousandths
    mix_audio_clip(buf, src, p);
    EXPECT_NEAR(buf[2 * 40], 0.040f, 1e-6f);  // not ready: the source as it is
    // Running the body on the calling thread means the copy is finished when the request returns,
    // so the next mix can use it without waiting.
    set_variant_thread_starter([](std::function<void()> body) {
        body();
        return true;
    });
    set_variant_compute([](const AudioSource& s, VariantKey) {
        std::vector<float> v = s.samples();
        for (float& x : v) x *= 2.0f;
        return v;
    });
    ASSERT_EQ(audio_source_request_variant(src, 0, 750), std::nullopt);
    std::fill(buf.begin(), buf.end(), 0.0f);
    mix_audio_clip(buf, src, p);
    EXPECT_NEAR(buf[2 * 40], 0.080f, 1e-6f);
    // Pitch without a copy plays as a rate change: an octave up reads every
    // second frame.
    std::fill(buf.begin(), buf.end(), 0.0f);
    AudioClipPlay up = play_at(0.0, 100);
    up.pitch = 12.0f;
    mix_audio_clip(buf, src, up);
    EXPECT_NEAR(buf[2 * 40], 0.080f, 1e-5f);
    // The hooks are set through free functions, not on the source, so they are cleared here to
    // keep them from reaching later tests.
    set_variant_compute(nullptr);
    set_variant_thread_starter(nullptr);
}

// Half a beat is 12,000 frames, while the source has 20,000. The restart at frame 12,000 therefore
// comes from the slot's length and not from the source running out; output frame 12,001 reads
// source frame 1.
TEST(EngineAudioClip, LaunchedAudioSlotLoopsFromItsLaunchBeat) {
    DawEngine e = test::serial_engine();
    e.project.limiter = false;
    e.project.master_level = 1.0f;
    Track t = track_new("a", true, 0, nullptr);
    t.level = 1.0f;
    Clip c = clip_new("slot", 0.0, 0.5);  // 12,000 frames
    c.audio = AudioClipContent{ramp_source(20000), 0.0, 1.0f, 0.0f, 0.0f};
    t.session.push_back(std::move(c));
    e.project.tracks.push_back(std::move(t));
    e.project.slots = {{0}};
    engine_perf_launch(e, 0, 0);
    std::vector<float> out(2 * 13000, 0.0f);
    render_project(e, out);
    EXPECT_NEAR(out[2 * 100], 0.1f, 1e-4f);
    EXPECT_NEAR(out[2 * 12001], 0.001f, 1e-4f);  // the slot started over
}

TEST(EngineLoad, LoadingResetsThePlaybackStateAndReplacesTheProject) {
    DawEngine e = test::serial_engine();
    std::vector<test::Event> log;
    e.project.tracks.push_back(test::dc_track(&log));
    e.project.tracks[0].session.push_back(clip_new("s", 0.0, 4.0));
    e.playing = true;
    e.position = 12.0;
    e.perf_record = true;
    // Sizes the per-track launch lists to the one track; without it there may be no perf_takes[0]
    // to write to on the next line.
    engine_size_launch_lists(e);
    e.perf_takes[0] = PerfTake{0, 4.0};
    e.record_arm = 5;
    ProjectDoc d = project_named("Loaded", 90.0);
    TrackDoc t;
    t.name = "one";
    t.instrument = "synth";
    t.level = 0.5f;
    d.tracks.push_back(t);
    AudioCache cache;
    load_project(e, d, std::nullopt, cache);
    EXPECT_EQ(e.project.name, "Loaded");
    EXPECT_EQ(e.project.tempo_bpm, 90.0);
    ASSERT_EQ(e.project.tracks.size(), 1u);
    EXPECT_TRUE(e.project.tracks[0].instrument);
    EXPECT_EQ(e.position, 0.0);
    EXPECT_FALSE(e.record_arm.has_value());
    EXPECT_EQ(e.perf_takes.size(), 1u);
    EXPECT_FALSE(e.perf_takes[0].has_value());
    EXPECT_EQ(e.route_hash, kNoRouteHash);
    // The old project's take was written before it went, and its notes were
    // turned off.
    EXPECT_EQ(log.back().what, "all_off");
    // Builds a separate engine from the same document and cache; it takes the rate it is given,
    // not the 48 kHz of the engine above.
    DawEngine off = build_offline_engine(44100.0f, d, std::nullopt, cache);
    EXPECT_EQ(off.sample_rate, 44100.0f);
    EXPECT_EQ(off.project.tracks.size(), 1u);
}

TEST(EngineSong, WholeSongRenderAndSixteenBitExport) {
    DawEngine e = test::serial_engine();
    e.project.limiter = false;
    e.project.master_level = 1.0f;
    EXPECT_EQ(render_whole_song(e, 0.0).size(), 0u);
    // The second argument is a tail in seconds: an empty song with 0.5 s gives 24,000 frames, and
    // with none gives nothing.
    EXPECT_EQ(render_whole_song(e, 0.5).size(), 2u * 24000u);
    e.project.tracks.push_back(test::dc_track(nullptr, 1.0f));
    e.project.tracks[0].pan = 1.0f;  // right only, at sqrt 2: clamps to 1
    e.project.tracks[0].clips.push_back(test::midi_clip(0.0, 1.0, {test::make_note(0.0, 1.0, 60, 1.0f)}));
    // A clip whose start is not a number must not move the end of the song, which stays at beat 1
    // from the clip before it. One beat at 120 BPM is the 24,000 frames expected from the file.
    e.project.tracks[0].clips.push_back(test::midi_clip(std::nan(""), 1.0, {}));
    EXPECT_EQ(arrangement_end_beat(e.project), 1.0);
    // The process id keeps test processes running at the same time from writing to one file.
    const auto path = (std::filesystem::temp_directory_path() / ("tovu-song-" + std::to_string(::getpid()) + ".wav")).string();
    ASSERT_EQ(render_song_to_wav(e, path, 0.0), std::nullopt);
    auto dec = decode_audio_file(path);
    ASSERT_TRUE(std::holds_alternative<DecodedAudio>(dec));
    const auto& s = std::get<DecodedAudio>(dec).stereo;
    ASSERT_EQ(s.size(), 2u * 24000u);
    EXPECT_EQ(s[0], 0.0f);
    // Full scale in 16 bits is 32767, as 32768 does not fit, so a clamped 1.0 comes back as
    // 32767/32768.
    EXPECT_EQ(std::lround(s[1] * 32768.0f), 32767);
    std::filesystem::remove(path);
    EXPECT_TRUE(render_song_to_wav(e, "/nonexistent-folder/x.wav", 0.0).has_value());
}

}  // namespace
}  // namespace tovu::daw
