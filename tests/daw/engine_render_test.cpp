#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <xmmintrin.h>

#include "daw/audio_check.h"
#include "daw/dsp/dsp_pool.h"
#include "daw/engine/render.h"
#include "daw/engine/track_render.h"
#include "engine_fixtures.h"

namespace tovu::daw {
namespace {

using test::dc_track;
using test::DcInstrument;
using test::Event;
using test::make_note;
using test::midi_clip;
using test::serial_engine;

// Renders `frames` frames in 64-frame pieces, as the render thread does.
std::vector<float> render_frames(DawEngine& e, std::size_t frames) {
    std::vector<float> out(frames * 2, 0.0f);
    for (std::size_t at = 0; at < out.size(); at += kMaxBlockSamples) {
        const std::size_t n = std::min(kMaxBlockSamples, out.size() - at);
        render_project(e, std::span<float>(out.data() + at, n));
    }
    return out;
}

DawEngine plain_engine() {
    DawEngine e = serial_engine();
    e.project.limiter = false;
    e.project.master_level = 1.0f;
    return e;
}

TEST(EngineRender, EmptyAndOddBlocksWriteNothingAndKeepTheClock) {
    DawEngine e = plain_engine();
    e.playing = true;
    float one[1] = {7.0f};
    render_project(e, std::span<float>(one, 0));
    render_project(e, std::span<float>(one, 1));
    EXPECT_EQ(one[0], 7.0f);
    EXPECT_EQ(e.sample_clock, 0u);
    EXPECT_EQ(e.position, 0.0);
    // An odd count renders the whole frames and leaves the last sample.
    float three[3] = {5.0f, 5.0f, 5.0f};
    render_project(e, three);
    EXPECT_EQ(three[0], 0.0f);
    EXPECT_EQ(three[2], 5.0f);
    EXPECT_EQ(e.sample_clock, 1u);
}

TEST(EngineRender, TestToneIsOneSecondLeftThenOneSecondRight) {
    for (float level : {0.9f, 0.0f}) {
        DawEngine e = serial_engine();
        e.project.master_level = level;  // the tone comes after the master level
        engine_start_test_tone(e);
        ASSERT_EQ(e.test_tone_left, 96000u);
        auto out = render_frames(e, 100000);
        double l1 = 0, r1 = 0, l2 = 0, r2 = 0, after = 0;
        for (std::size_t k = 0; k < 100000; ++k) {
            const double l = std::fabs(out[2 * k]), r = std::fabs(out[2 * k + 1]);
            if (k < 48000) l1 += l, r1 += r;
            else if (k < 96000) l2 += l, r2 += r;
            else after += l + r;
        }
        EXPECT_GT(l1, 1000.0);
        EXPECT_EQ(r1, 0.0);
        EXPECT_EQ(l2, 0.0);
        EXPECT_GT(r2, 1000.0);
        EXPECT_EQ(after, 0.0);
        EXPECT_EQ(out[0], 0.0f);  // the fade starts from nothing
        float peak = 0;
        for (std::size_t k = 0; k < 48000; ++k) peak = std::max(peak, std::fabs(out[2 * k]));
        EXPECT_NEAR(peak, 0.2f, 1e-3f);
        EXPECT_EQ(e.test_tone_left, 0u);
    }
}

TEST(EngineRender, LimiterHoldsFullScaleAtItsCeilingAndRecovers) {
    DawEngine e = serial_engine();
    e.project.master_level = 1.0f;
    e.project.tracks.push_back(dc_track());
    engine_live_note(e, 0, 60, 1.0f, true);
    auto out = render_frames(e, 256);
    EXPECT_NEAR(out[0], 0.97f, 1e-5f);
    EXPECT_NEAR(out[1], 0.97f, 1e-5f);
    EXPECT_NEAR(out[511], 0.97f, 1e-4f);  // release nudges it up between frames
    EXPECT_NEAR(e.limiter_min_gain, 0.97f, 1e-5f);
    // The input drops: the gain climbs back with the 60 ms release.
    engine_live_note(e, 0, 60, 0.0f, false);
    engine_live_note(e, 0, 61, 0.25f, true);
    auto later = render_frames(e, 48000);
    EXPECT_GT(e.limiter_gain, 0.999f);
    EXPECT_LT(later[0], 0.25f);
    EXPECT_NEAR(later[2 * 47999], 0.25f, 1e-3f);
    EXPECT_NEAR(e.limiter_min_gain, 0.97f, 1e-5f);
    EXPECT_GT(e.project.master_meter[0], 0.2f);
}

TEST(EngineRender, OutputIsClampedWithoutTheLimiter) {
    DawEngine e = plain_engine();
    e.project.tracks.push_back(dc_track());
    engine_live_note(e, 0, 60, 1.0f, true);
    engine_live_note(e, 0, 62, 1.0f, true);
    auto out = render_frames(e, 64);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[127], 1.0f);
}

TEST(EngineRender, PanLawIsConstantPowerAndUnityAtCentre) {
    struct Case {
        float pan, level, left, right;
    };
    const float s2 = std::sqrt(2.0f);
    for (const Case c : {Case{0.0f, 0.5f, 0.25f, 0.25f}, Case{-1.0f, 0.5f, 0.25f * s2, 0.0f},
                         Case{1.0f, 1.0f, 0.0f, 0.5f * s2}, Case{0.0f, 2.0f, 1.0f, 1.0f}}) {
        DawEngine e = plain_engine();
        e.project.tracks.push_back(dc_track(nullptr, c.level));
        e.project.tracks[0].pan = c.pan;
        engine_live_note(e, 0, 60, 0.5f, true);
        auto out = render_frames(e, 64);
        EXPECT_NEAR(out[0], c.left, 1e-6f) << c.pan;
        EXPECT_NEAR(out[1], c.right, 1e-6f) << c.pan;
        auto [gl, gr] = pan_gains(c.pan, c.level);
        EXPECT_NEAR(gl * gl + gr * gr, 2.0f * c.level * c.level, 1e-5f);
    }
}

TEST(EngineRender, NoteOffsFallInsideTheBlockThatReachesThem) {
    DawEngine e = plain_engine();
    std::vector<Event> log;
    e.project.tracks.push_back(dc_track(&log));
    // One beat at 120 BPM and 48 kHz: 24,000 frames.
    e.project.tracks[0].clips.push_back(midi_clip(0.0, 4.0, {make_note(0.0, 1.0, 60, 0.5f)}));
    e.playing = true;
    auto out = render_frames(e, 24064);
    // The note-off is due at frame 24,000; it is sent before the block
    // 23,936..23,999 renders, so that whole block is silent.
    EXPECT_FLOAT_EQ(out[2 * 23935], 0.5f);
    EXPECT_EQ(out[2 * 23936], 0.0f);
    EXPECT_EQ(out[2 * 24000], 0.0f);
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0].what, "on");
    EXPECT_EQ(log[1].what, "off");
    EXPECT_EQ(log[1].frames, 23936u);
    EXPECT_NEAR(static_cast<DcInstrument&>(*e.project.tracks[0].instrument).last_len, 24000.0f, 0.01f);
}

TEST(EngineRender, NoteStartingAndEndingInOneBlockIsOffBeforeItSounds) {
    DawEngine e = plain_engine();
    std::vector<Event> log;
    e.project.tracks.push_back(dc_track(&log));
    e.project.tracks[0].clips.push_back(midi_clip(0.0, 4.0, {make_note(0.0005, 0.0005, 64, 0.5f)}));
    e.playing = true;
    auto out = render_frames(e, 128);
    for (float x : out) ASSERT_EQ(x, 0.0f);
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0].what, "on");
    EXPECT_EQ(log[1].what, "off");
    EXPECT_EQ(log[1].frames, 0u);
}

// A note that ends where the next note on its key begins, inside a block:
// the instrument releases every voice of a key, so the old note's release
// must reach it before the new note starts, or the new one is cut at once.
TEST(EngineRender, RepeatedKeyIsReleasedBeforeItsNextNoteStarts) {
    DawEngine e = plain_engine();
    std::vector<Event> log;
    e.project.tracks.push_back(dc_track(&log));
    // 1.01 beats is frame 24,240, inside the block 24,192..24,255.
    e.project.tracks[0].clips.push_back(
        midi_clip(0.0, 4.0, {make_note(0.0, 1.01, 60, 0.5f), make_note(1.01, 1.0, 60, 0.5f)}));
    e.playing = true;
    auto out = render_frames(e, 40000);
    EXPECT_FLOAT_EQ(out[2 * 30000], 0.5f);  // the second note still sounds
    std::vector<std::string> order;
    for (const Event& ev : log)
        if (ev.what == "on" || ev.what == "off") order.push_back(ev.what);
    EXPECT_EQ(order, (std::vector<std::string>{"on", "off", "on"}));
}

TEST(EngineRender, NoteAtTheBlockEndStartsInTheNextBlock) {
    DawEngine e = plain_engine();
    std::vector<Event> log;
    e.project.tracks.push_back(dc_track(&log));
    const double block_end = 64 * (120.0 / 60.0 / 48000.0);
    e.project.tracks[0].clips.push_back(midi_clip(0.0, 4.0, {make_note(block_end, 1.0, 60, 0.5f)}));
    e.playing = true;
    auto out = render_frames(e, 128);
    EXPECT_EQ(out[2 * 63], 0.0f);
    EXPECT_FLOAT_EQ(out[2 * 64], 0.5f);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].frames, 64u);
}

TEST(EngineRender, LoopJumpsAtTheBlockThatCrossesTheEnd) {
    DawEngine e = plain_engine();
    e.project.loop_on = true;
    e.project.loop_start = 4.0;
    e.project.loop_end = 8.0;
    e.position = 7.999;
    e.playing = true;
    render_frames(e, 64);
    EXPECT_EQ(e.position, 4.0);
    EXPECT_GT(e.launch_clock, 0.0);  // the launch clock does not loop
}

TEST(EngineRender, OfflineLengthFollowsTheTempoMap) {
    DawEngine e = plain_engine();
    e.project.tempo_map = {{0.0, 120.0}, {8.0, 60.0}};
    EXPECT_EQ(offline_frame_count(e, 0.0, 16.0, 0.0), 12u * 48000u);
    auto out = render_offline(e, 0.0, 16.0, 0.0);
    EXPECT_EQ(out.size(), 2u * 12u * 48000u);
    EXPECT_EQ(offline_frame_count(e, 4.0, 2.0, 0.0), 0u);
    EXPECT_TRUE(render_offline(e, 4.0, 2.0, 0.0).empty());
    EXPECT_EQ(render_offline(e, 4.0, 2.0, 2.0).size(), 2u * 96000u);
    EXPECT_EQ(offline_frame_count(e, 0.0, 1e12, 0.0), 14400u * 48000u);  // four hours at most
    EXPECT_EQ(offline_frame_count(e, 0.0, 1.0, std::nan("")), 0u);
    EXPECT_EQ(offline_frame_count(e, std::nan(""), 8.0, 1.0), 48000u);
}

// A chunk's pieces take their beats per sample from the piece before
// while its tempo and the project's stay the same bits: with tempo changes
// inside pieces and chunks, back to a tempo of before, points on one beat
// and a project tempo of its own, the spans place every note on the frames
// the plain piece-by-piece render places it on, and the transport ends
// where that one's does.
TEST(EngineRender, ChunkPiecesFollowEveryTempoChangeAsPieceByPiece) {
    struct Case {
        const char* name;
        double project_bpm;
        std::vector<TempoPoint> map;
    };
    const std::vector<Case> cases = {
        {"no map", 120.0, {}},
        {"changes inside pieces and chunks", 120.0, {{0.0, 120.0}, {3.3001, 90.0}, {3.3001, 150.0}, {7.1, 60.0}}},
        {"back to a tempo of before", 120.0, {{0.0, 120.0}, {2.0, 97.5}, {5.0, 120.0}, {9.0, 97.5}}},
        {"a project tempo of its own", 97.0, {{2.0, 97.0}, {5.0, 133.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto render = [&](bool spans) {
            DawEngine e = plain_engine();
            e.project.tempo_bpm = c.project_bpm;
            e.project.tempo_map = c.map;
            Track t = dc_track();
            t.clips.push_back(midi_clip(0.0, 12.0,
                                        {make_note(0.5, 0.5, 60, 0.25f), make_note(3.31, 0.5, 62, 0.5f),
                                         make_note(5.2, 1.0, 64, 0.75f), make_note(9.05, 2.0, 65, 0.125f)}));
            e.project.tracks.push_back(std::move(t));
            // A touch that never ages keeps the render piece by piece.
            if (!spans) e.touched.push_back({TouchTarget::Track, 7, "nothing", 0.0, ~std::uint64_t{0}});
            std::vector<float> out = render_offline(e, 0.0, 12.0, 0.0);
            return std::make_pair(out, e.sample_clock);
        };
        const auto [spans, spans_clock] = render(true);
        const auto [plain, plain_clock] = render(false);
        ASSERT_FALSE(spans.empty());
        ASSERT_EQ(spans.size(), plain.size());
        EXPECT_EQ(std::memcmp(spans.data(), plain.data(), spans.size() * sizeof(float)), 0);
        EXPECT_EQ(spans_clock, plain_clock);
        EXPECT_GT(*std::max_element(spans.begin(), spans.end()), 0.5f);
    }
}

TEST(EngineRender, OfflineIgnoresTheLoopAndSessionModeAndRestoresTheTransport) {
    DawEngine e = plain_engine();
    e.project.loop_on = true;
    e.project.loop_start = 0.0;
    e.project.loop_end = 4.0;
    e.project.session_only = true;
    e.project.tracks.push_back(dc_track());
    e.project.tracks[0].clips.push_back(midi_clip(6.0, 1.0, {make_note(0.0, 0.5, 60, 0.5f)}));
    e.project.tracks[0].session.push_back(midi_clip(0.0, 4.0, {make_note(0.0, 4.0, 70, 0.25f)}));
    e.playing_slots.resize(1);
    e.playing_slots[0] = PlayingSlot{0, 0.0, 0};
    e.position = 3.0;
    auto out = render_offline(e, 0.0, 8.0, 0.0);
    ASSERT_EQ(out.size(), 2u * 4u * 48000u);
    EXPECT_FLOAT_EQ(out[2 * (6 * 24000 + 100)], 0.5f);  // beat 6 plays: no loop, session mode ignored
    EXPECT_EQ(out[2 * 1000], 0.0f);               // the launched slot is silent
    EXPECT_TRUE(e.project.loop_on);
    EXPECT_EQ(e.position, 3.0);
    EXPECT_FALSE(e.playing);
    EXPECT_FALSE(e.offline);
}

TEST(EngineRender, RenderSpanReportsProgressAndHonoursCancel) {
    DawEngine e = plain_engine();
    std::atomic<std::uint32_t> progress{0};
    std::atomic<bool> cancel{true};
    EXPECT_FALSE(render_span(e, 0.0, 4.0, 0.0, &progress, &cancel, 0, 980).has_value());
    cancel = false;
    auto out = render_span(e, 0.0, 4.0, 0.0, &progress, &cancel, 100, 980);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->size(), 2u * 96000u);
    EXPECT_EQ(progress.load(), 980u);
    EXPECT_TRUE(e.offline);
    EXPECT_TRUE(e.playing);
}

TEST(EngineRender, AudibleTracksSumIntoTheMix) {
    DawEngine e = plain_engine();
    for (int i = 0; i < 4; ++i) e.project.tracks.push_back(dc_track(nullptr, 1.0f));
    e.project.tracks[2].muted = true;
    for (std::size_t i = 0; i < 4; ++i) engine_live_note(e, i, 60, 0.125f, true);
    auto out = render_frames(e, 64);
    EXPECT_NEAR(out[0], 0.375f, 1e-6f);
    e.project.tracks[1].solo = true;
    out = render_frames(e, 64);
    EXPECT_NEAR(out[0], 0.125f, 1e-6f);
}

// A project that exercises every path that could make parallel and serial
// renders differ: instruments, effects, every route kind, looped clips,
// automation and several route levels.
DawEngine rich_engine(DspPool* pool) {
    DawEngine e = engine_new(48000.0f);
    e.pool = pool;
    Project& p = e.project;
    const char* fx[] = {"Delay", "Reverb", "Chorus", "Compressor", "Drive", "EQ", "Shimmer Verb", "Param EQ"};
    for (int i = 0; i < 10; ++i) {
        Track t = track_new("t" + std::to_string(i), false, 0, std::make_unique<test::SineInstrument>(48000.0f));
        std::vector<Note> notes;
        for (int k = 0; k < 8; ++k) notes.push_back(make_note(k * 0.5 + i * 0.01, 0.3, 48 + (i * 7 + k * 3) % 36, 0.7f));
        notes.back().bend = {{0.0f, 0.0f}, {1.0f, 2.0f}};
        t.clips.push_back(midi_clip(0.0, 8.0, notes));
        t.clips.back().loop_len = 4.0;
        if (auto s = fx_slot_new(fx[i % 8], 48000.0f)) t.effects.push_back(std::move(*s));
        t.pan = -0.8f + 0.16f * i;
        t.auto_lanes.push_back(AutoLane{"vol", {{0.0, 0.5f}, {8.0, 1.0f}}});
        p.tracks.push_back(std::move(t));
    }
    p.routes = {Route{RouteKind::Send, 0, 5, 0.5f, {}}, Route{RouteKind::Sidechain, 1, 6, 1.0f, {}},
                Route{RouteKind::Duck, 2, 7, 1.0f, {}}, Route{RouteKind::Mod, 3, 8, 0.7f, {}},
                Route{RouteKind::Send, 5, 9, 0.3f, {}}, Route{RouteKind::Send, 8, 4, 0.3f, {}},
                Route{RouteKind::Send, 4, 8, 0.3f, {}}};
    if (auto s = fx_slot_new("Compressor", 48000.0f)) p.master_effects.push_back(std::move(*s));
    return e;
}

TEST(EngineRender, OfflineRenderIsDeterministicSerialOrParallel) {
    auto render = [](DspPool* pool) {
        DawEngine e = rich_engine(pool);
        return render_offline(e, 0.0, 8.0, 0.5);
    };
    const auto a = render(nullptr);
    const auto b = render(nullptr);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(float)));
    double energy = 0;
    for (float x : a) energy += x * x;
    EXPECT_GT(energy, 1.0);
    DspPool pool5(5), pool1(1);
    for (DspPool* pool : {&pool5, &pool1}) {
        const auto c = render(pool);
        ASSERT_EQ(a.size(), c.size());
        EXPECT_EQ(0, std::memcmp(a.data(), c.data(), a.size() * sizeof(float))) << pool->thread_count();
    }
}

class NanEffect : public Effect {
public:
    void process(std::span<float> b) override {
        for (std::size_t k = 0; k < b.size(); ++k) b[k] = (k % 3 == 0) ? NAN : (k % 3 == 1 ? 1e9f : -1e9f);
    }
    void set_param(std::string_view, float) override {}
    std::string_view name() const override { return "nan"; }
};

TEST(EngineRender, EffectOutputIsSanitisedAfterEveryEffect) {
    std::vector<float> b = {NAN, INFINITY, -INFINITY, 40.0f, -40.0f, 0.5f};
    sanitize_block(b);
    EXPECT_EQ(b, (std::vector<float>{0.0f, 0.0f, 0.0f, 32.0f, -32.0f, 0.5f}));
    // Every value at every place of a longer block, as the block's middle
    // and its end are done apart.
    const float in[] = {NAN, -NAN, INFINITY, -INFINITY, 32.0f, -32.0f, 32.000004f, -1e30f,
                        3.4028235e38f, 1e-40f, -0.0f, 0.0f, -31.999998f, 0.25f};
    const float want[] = {0.0f, 0.0f, 0.0f, 0.0f, 32.0f, -32.0f, 32.0f, -32.0f,
                          32.0f, 1e-40f, -0.0f, 0.0f, -31.999998f, 0.25f};
    for (std::size_t shift = 0; shift < 19; ++shift) {
        std::vector<float> v(37, 1.0f);
        for (std::size_t k = 0; k < std::size(in); ++k) v[(k + shift) % v.size()] = in[k];
        sanitize_block(v);
        for (std::size_t k = 0; k < std::size(in); ++k) {
            const float got = v[(k + shift) % v.size()];
            EXPECT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(want[k])) << k << " " << shift;
        }
    }
    DawEngine e = plain_engine();
    e.project.tracks.push_back(dc_track());
    FxSlot s;
    s.name = "nan";
    s.effect = std::make_unique<NanEffect>();
    e.project.tracks[0].effects.push_back(std::move(s));
    engine_live_note(e, 0, 60, 0.5f, true);
    auto out = render_frames(e, 64);
    for (float x : out) {
        ASSERT_TRUE(std::isfinite(x));
        ASSERT_LE(std::fabs(x), 1.0f);
    }
    EXPECT_FLOAT_EQ(e.track_peaks[0], 32.0f);
}

// The output stage two frames a register is the frame loop's: every value
// at every place, in blocks that end on and off the register's width, and
// the peaks of each channel.
TEST(EngineRender, FullScaleClampIsTheFrameLoops) {
    const float past[] = {NAN,   -NAN,  INFINITY, -INFINITY, 1.0f,     -1.0f, 1.0000001f, -1.0000001f, 3.4028235e38f,
                          1e-40f, -0.0f, 0.0f,     -0.75f,    0.999999f, 7.5f,  -0.5f,      0.875f};
    // Blocks wholly under full scale, which are copied with their peaks.
    const float under[] = {1e-40f, -1e-40f, -0.0f, 0.0f, -0.75f, std::nextafter(1.0f, 0.0f),
                           std::nextafter(-1.0f, 0.0f), 0.5f, 1e-30f};
    for (std::span<const float> in : {std::span<const float>(past), std::span<const float>(under)}) {
        for (std::size_t frames : {0, 1, 2, 3, 8, 9, 21, 64}) {
            for (std::size_t shift = 0; shift < 2 * frames + 1; shift += 3) {
                std::vector<float> from(2 * frames, 0.125f);
                for (std::size_t k = 0; k < std::size(in) && frames > 0; ++k) from[(k + shift) % from.size()] = in[k];
                std::vector<float> want(from.size()), got(from.size(), 9.0f);
                float want_l = 0.0f, want_r = 0.0f;
                for (std::size_t k = 0; k < frames; ++k) {
                    const float l = from[2 * k], r = from[2 * k + 1];
                    want[2 * k] = std::isfinite(l) ? std::clamp(l, -1.0f, 1.0f) : 0.0f;
                    want[2 * k + 1] = std::isfinite(r) ? std::clamp(r, -1.0f, 1.0f) : 0.0f;
                    want_l = std::max(want_l, std::fabs(want[2 * k]));
                    want_r = std::max(want_r, std::fabs(want[2 * k + 1]));
                }
                const auto [l, r] = clamp_to_full_scale(from.data(), got.data(), frames);
                ASSERT_EQ(std::memcmp(got.data(), want.data(), want.size() * sizeof(float)), 0) << frames << " " << shift;
                EXPECT_EQ(std::bit_cast<std::uint32_t>(l), std::bit_cast<std::uint32_t>(want_l)) << frames << " " << shift;
                EXPECT_EQ(std::bit_cast<std::uint32_t>(r), std::bit_cast<std::uint32_t>(want_r)) << frames << " " << shift;
            }
        }
    }
}

// An effect that records what it hears and puts a fixed block in its place.
class ScriptedEffect final : public Effect {
public:
    explicit ScriptedEffect(std::vector<float> put) : put_(std::move(put)) {}
    void process(std::span<float> block) override {
        heard.assign(block.begin(), block.end());
        std::copy(put_.begin(), put_.begin() + static_cast<std::ptrdiff_t>(block.size()), block.begin());
    }
    void set_param(std::string_view, float) override {}
    std::string_view name() const override { return "Scripted"; }
    std::vector<float> heard;

private:
    std::vector<float> put_;
};

// The master chain sanitises after every effect it runs, but, when told
// its output goes where it is sanitised anyway, after the last one it
// runs: a bypassed or empty slot after it does not move that place.
TEST(EngineRender, MasterChainSanitisesAllButTheLastWhenTold) {
    const std::vector<float> wild = {NAN, INFINITY, -40.0f, 0.5f, 3.4028235e38f, -0.25f, 33.0f, -INFINITY};
    std::vector<float> sane = wild;
    sanitize_block(sane);
    for (bool sanitize_last : {true, false}) {
        for (bool bypassed_after : {false, true}) {
            SCOPED_TRACE(::testing::Message() << sanitize_last << " " << bypassed_after);
            Project p;
            auto* first = new ScriptedEffect(wild);
            auto* second = new ScriptedEffect(wild);
            p.master_effects.resize(bypassed_after ? 4 : 2);
            p.master_effects[0].effect.reset(first);
            p.master_effects[1].effect.reset(second);
            if (bypassed_after) {
                p.master_effects[2].effect = std::make_unique<ScriptedEffect>(std::vector<float>(8, 0.75f));
                p.master_effects[2].bypass = true;
            }
            std::vector<float> mix(8, 0.125f);
            master_chain_process(p, mix, 120.0, 0.0, sanitize_last);
            // The second effect hears the first one's output sanitised.
            ASSERT_EQ(std::memcmp(second->heard.data(), sane.data(), 8 * sizeof(float)), 0);
            const std::vector<float>& want = sanitize_last ? sane : wild;
            EXPECT_EQ(std::memcmp(mix.data(), want.data(), 8 * sizeof(float)), 0);
        }
    }
}

// sanitize_block four samples a register, and the last effect's sanitize,
// the channel peaks and the fader in one pass, are the loops one after
// another: values past the hold, not finite,
// at its edges and below the smallest normal, in blocks that end on and off
// a register's width (an odd sample over counts as left), under gains of
// either sign and one that is not a number.
TEST(EngineRender, SanitizedLevelPassIsTheThreeLoops) {
    // Blocks with samples past the hold or not finite, and blocks wholly
    // within it (which sanitize_block leaves and the pass takes as they are).
    const std::vector<float> outside = {NAN,    -NAN,    INFINITY, -INFINITY, 32.0f,  -32.0f,
                                        32.000004f, -32.000004f, 3.4028235e38f, 1e-40f, -1e-40f, -0.0f,
                                        0.0f,   -0.75f,  40.0f,    -33.0f,    0.5f,   -1.5f};
    const std::vector<float> within = {1e-40f, -1e-40f, -0.0f, 0.0f, -0.75f, 31.999998f, -31.999998f, 0.5f, 7.25f};
    const float gains[][2] = {{1.0f, 1.0f}, {0.70710677f, 1.2247449f}, {-0.3f, 2.5f}, {NAN, 0.5f}};
    auto check = [&](const std::vector<float>& in) {
        for (std::size_t n : {0, 1, 2, 3, 4, 7, 8, 9, 12, 15, 16, 17, 20, 32, 33, 48, 64, 112, 124, 127, 128}) {
            for (std::size_t shift = 0; shift < n + 1; shift += 5) {
                for (const auto& g : gains) {
                    std::vector<float> work(n, 0.125f);
                    for (std::size_t k = 0; k < std::size(in) && n > 0; ++k) work[(k + shift) % n] = in[k];
                    std::vector<float> want = work, got(n, 9.0f), block = work;
                    for (float& x : want) x = std::isfinite(x) ? std::clamp(x, -32.0f, 32.0f) : 0.0f;
                    sanitize_block(block);
                    for (std::size_t k = 0; k < n; ++k)
                        ASSERT_EQ(std::bit_cast<std::uint32_t>(block[k]), std::bit_cast<std::uint32_t>(want[k]))
                            << n << " " << k;
                    float want_l = 0.0f, want_r = 0.0f;
                    for (std::size_t k = 0; k < n; ++k) {
                        float& peak = k % 2 == 0 ? want_l : want_r;
                        peak = std::max(peak, std::fabs(want[k]));
                    }
                    for (std::size_t k = 0; k < n; ++k) want[k] *= k % 2 == 0 ? g[0] : g[1];
                    const auto [l, r] = sanitized_level_pass(work, g[0], g[1], got.data());
                    for (std::size_t k = 0; k < n; ++k)
                        ASSERT_EQ(std::bit_cast<std::uint32_t>(got[k]), std::bit_cast<std::uint32_t>(want[k]))
                            << n << " " << shift << " " << k;
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(l), std::bit_cast<std::uint32_t>(want_l)) << n << " " << shift;
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(r), std::bit_cast<std::uint32_t>(want_r)) << n << " " << shift;
                }
            }
        }
    };
    // Render threads flush subnormals to zero and read them as zero; the
    // tests' own thread may or may not: both ways.
    struct KeptCsr {
        unsigned csr = _mm_getcsr();
        ~KeptCsr() { _mm_setcsr(csr); }
    } kept;
    // One sample past the hold at every place of a block otherwise within
    // it, in blocks of one, two and eight registers of eight.
    auto check_each_place = [&] {
        for (std::size_t n : {16, 32, 128}) {
            for (float wild : {40.0f, -INFINITY, NAN}) {
                for (std::size_t at = 0; at < n; ++at) {
                    std::vector<float> work(n), got(n, 9.0f);
                    for (std::size_t k = 0; k < n; ++k) work[k] = 0.01f * static_cast<float>(k % 7) - 0.03f;
                    work[at] = wild;
                    std::vector<float> want = work;
                    sanitize_block(want);
                    float want_l = 0.0f, want_r = 0.0f;
                    for (std::size_t k = 0; k < n; ++k) {
                        float& peak = k % 2 == 0 ? want_l : want_r;
                        peak = std::max(peak, std::fabs(want[k]));
                        want[k] *= k % 2 == 0 ? 0.5f : -2.0f;
                    }
                    const auto [l, r] = sanitized_level_pass(work, 0.5f, -2.0f, got.data());
                    for (std::size_t k = 0; k < n; ++k)
                        ASSERT_EQ(std::bit_cast<std::uint32_t>(got[k]), std::bit_cast<std::uint32_t>(want[k]))
                            << n << " " << at << " " << k;
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(l), std::bit_cast<std::uint32_t>(want_l)) << n << " " << at;
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(r), std::bit_cast<std::uint32_t>(want_r)) << n << " " << at;
                }
            }
        }
    };
    for (unsigned mode : {kept.csr & ~0x8040u, kept.csr | 0x8040u}) {
        SCOPED_TRACE(mode);
        _mm_setcsr(mode);
        check(outside);
        check(within);
        check_each_place();
    }
}

// The master's sum of the sounding tracks two at a time is the track by
// track sum onto a zeroed block: no source, one, and odd and even counts,
// sums whose order shows (a large value cancelled after a small one),
// sources of -0 (0 + -0 is +0) and values that are not finite.
TEST(EngineRender, MixInOrderIsTheSumTrackByTrack) {
    const float values[] = {1e8f, 1.0f, -1e8f, -0.0f, 0.1f, 3e-39f, INFINITY, -INFINITY, NAN, 0.7f, -0.3f, 2.5e7f};
    for (std::size_t count = 0; count <= 6; ++count) {
        for (std::size_t n : {0, 1, 2, 5, 64, 127, 128}) {
            std::vector<std::vector<float>> tracks(count, std::vector<float>(n));
            for (std::size_t t = 0; t < count; ++t)
                for (std::size_t s = 0; s < n; ++s) tracks[t][s] = values[(s * 5 + t * 7 + s / 11) % std::size(values)];
            // All -0: what a block of silence written as -0 sums to.
            if (count > 0 && n > 0) tracks[0][0] = -0.0f;
            for (std::size_t t = 1; t < count && n > 0; ++t) tracks[t][0] = -0.0f;
            std::vector<const float*> sources;
            for (const auto& t : tracks) sources.push_back(t.data());
            std::vector<float> want(n, 0.0f);
            for (const auto& t : tracks)
                for (std::size_t s = 0; s < n; ++s) want[s] += t[s];
            std::vector<float> got(3, 9.0f);
            mix_in_order(got, n, sources);
            ASSERT_EQ(got.size(), n);
            for (std::size_t s = 0; s < n; ++s)
                ASSERT_EQ(std::bit_cast<std::uint32_t>(got[s]), std::bit_cast<std::uint32_t>(want[s]))
                    << count << " " << n << " " << s;
        }
    }
}

// Writes a fixed pattern over whatever the track made.
class PatternEffect : public Effect {
public:
    explicit PatternEffect(std::vector<float> pattern) : pattern_(std::move(pattern)) {}
    void process(std::span<float> b) override {
        for (std::size_t k = 0; k < b.size(); ++k) b[k] = k < pattern_.size() ? pattern_[k] : 0.0f;
    }
    void set_param(std::string_view, float) override {}
    std::string_view name() const override { return "pattern"; }

private:
    std::vector<float> pattern_;
};

// The track meters and peaks are the largest |x| of each channel wherever
// in the block it falls, in blocks of whole and broken groups of frames.
TEST(EngineRender, TrackPeaksFindTheLoudestSampleAnywhere) {
    for (const std::size_t frames : {64u, 63u, 5u, 1u}) {
        for (std::size_t at = 0; at < 2 * frames; ++at) {
            std::vector<float> pattern(2 * frames);
            for (std::size_t k = 0; k < pattern.size(); ++k) pattern[k] = (k % 3 == 0 ? -0.01f : 0.02f) * (k % 2 ? 2 : 1);
            pattern[at] = at % 4 == 1 ? -7.5f : 7.5f;
            DawEngine e = plain_engine();
            e.project.tracks.push_back(dc_track());
            Track& t = e.project.tracks[0];
            t.pan = 0.3f;
            FxSlot s;
            s.name = "pattern";
            s.effect = std::make_unique<PatternEffect>(pattern);
            t.effects.push_back(std::move(s));
            render_frames(e, frames);
            const float quiet_l = frames > 1 ? 0.02f : 0.01f;  // the left samples alone are 0.02 and -0.01
            const float want_l = at % 2 == 0 ? 7.5f : quiet_l;
            const float want_r = at % 2 == 1 ? 7.5f : 0.04f;
            const auto [gl, gr] = pan_gains(t.pan, t.level);
            SCOPED_TRACE(::testing::Message() << frames << " frames, loudest at " << at);
            EXPECT_EQ(e.track_peaks[0], 7.5f);
            EXPECT_EQ(t.meter[0], want_l * std::fabs(gl));
            EXPECT_EQ(t.meter[1], want_r * std::fabs(gr));
        }
    }
}

// A held note plays a quarter-rate tone sampled at 45 degrees: every
// sample is +-velocity, but the wave peaks 3 dB higher between them.
class QuarterRateInstrument : public Instrument {
public:
    void note_on(std::uint8_t, float v) override { level_ = v; }
    void note_off(std::uint8_t) override { level_ = 0.0f; }
    void all_notes_off() override { level_ = 0.0f; }
    void render(std::span<float> block) override {
        for (std::size_t k = 0; k + 1 < block.size(); k += 2, ++phase_) {
            const float s = (phase_ & 2) == 0 ? level_ : -level_;
            block[k] += s;
            block[k + 1] += s;
        }
    }
    ParamViews params() const override { return {}; }
    void set_param(std::string_view, float) override {}
    std::string_view name() const override { return "quarter"; }

private:
    float level_ = 0.0f;
    std::uint64_t phase_ = 0;
};

// The frame-peak stage of live playback holds the samples at 0.97 but not
// the wave between them; a rendered file keeps its true peak under -1 dBTP,
// as ffmpeg's meter finds it too.
TEST(EngineRender, OfflineRenderKeepsTheTruePeakUnderMinusOneDbtp) {
    const double ceiling = std::pow(10.0, -1.0 / 20.0);
    DawEngine e = serial_engine();
    e.project.master_level = 1.0f;
    e.project.tracks.push_back(track_new("q", false, 0, std::make_unique<QuarterRateInstrument>()));
    e.project.tracks[0].clips.push_back(midi_clip(0.0, 4.0, {make_note(0.0, 4.0, 60, 0.9f)}));
    ASSERT_TRUE(e.project.limiter);
    const std::vector<float> out = render_offline(e, 0.0, 4.0, 0.0);
    EXPECT_LE(testing::reference_true_peak(out), ceiling);
    EXPECT_LT(e.limiter_min_gain, 0.8f);  // the reading shows the reduction

    DawEngine live = serial_engine();
    live.project.master_level = 1.0f;
    live.project.tracks.push_back(track_new("q", false, 0, std::make_unique<QuarterRateInstrument>()));
    engine_live_note(live, 0, 60, 0.9f, true);
    EXPECT_GT(testing::reference_true_peak(render_frames(live, 48000)), 1.0);

    const std::filesystem::path wav = std::filesystem::temp_directory_path() / "tovu-offline-true-peak.wav";
    ASSERT_TRUE(testing::write_float_wav(wav, out, 48000));
    const std::optional<double> measured = testing::ffmpeg_true_peak_db(wav);
    std::filesystem::remove(wav);
    if (!measured) GTEST_SKIP() << "ffmpeg is not installed";
    EXPECT_LE(*measured, -1.0);
}

// The limiter's look-ahead holds frames back; the render drops them, so a
// note sounds on the same frame with the limiter as without it.
TEST(EngineRender, OfflineLimiterKeepsNotesOnTheirFrames) {
    std::vector<std::vector<float>> renders;
    for (bool limiter : {true, false}) {
        DawEngine e = serial_engine();
        e.project.limiter = limiter;
        e.project.master_level = 1.0f;
        e.project.tracks.push_back(dc_track());
        e.project.tracks[0].clips.push_back(midi_clip(0.0, 4.0, {make_note(1.0, 1.0, 60, 0.5f)}));
        renders.push_back(render_offline(e, 0.0, 2.0, 0.5));
    }
    ASSERT_EQ(renders[0].size(), 2u * 72000u);
    EXPECT_EQ(renders[0], renders[1]);
    EXPECT_EQ(renders[0][2 * 23000], 0.0f);
    EXPECT_FLOAT_EQ(renders[0][2 * 30000], 0.5f);
}

}  // namespace
}  // namespace tovu::daw
