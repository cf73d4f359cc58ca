/*
 * Exercises the engine's transport, live recording, track routing, automation and clip launching.
 * The tests build an engine by hand, set its fields directly, call the engine functions and read
 * the resulting state back. Time moves in two ways: a test assigns `position` or `launch_clock`
 * itself, or it calls `render_project` with 128 interleaved stereo samples, which is one block of
 * 64 frames. The DC test instruments put out a constant level equal to the note velocity, so mixes
 * can be checked as plain sums. Launches take two steps, first queued in `pending_launches` and
 * then moved to `playing_slots` when their beat is reached.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <mutex>
#include <set>
#include <thread>

#include "daw/dsp/dsp_pool.h"
#include "daw/engine/automation.h"
#include "daw/engine/engine.h"
#include "daw/engine/launch.h"
#include "daw/engine/render.h"
#include "daw/engine/routes.h"
#include "engine_fixtures.h"

namespace tovu::daw {
namespace {

using test::dc_track;
using test::Event;
using test::make_note;
using test::midi_clip;
using test::serial_engine;

// ---- transport and recording ----

DawEngine recording_engine() {
    // Two tracks are needed: index 1 is armed and index 0 stays unarmed, so a test can show that
    // notes for the wrong track are left out. Notes are only recorded while the engine is both
    // armed and playing, so both are set here.
    DawEngine e = serial_engine();
    e.project.tracks.push_back(dc_track());
    e.project.tracks.push_back(dc_track());
    e.record_arm = 1;
    e.playing = true;
    return e;
}

TEST(EngineTransport, FirstRecordedNoteOpensABarAlignedClipThatGrows) {
    DawEngine e = recording_engine();
    // Beat 9.5 lies in the four-beat bar that starts at 8.0, so the clip opens at 8.0 with one bar
    // of length and the note starts at 9.5 - 8.0 = 1.5 inside it.
    e.position = 9.5;
    engine_live_note(e, 1, 64, 0.7f, true);
    ASSERT_EQ(e.project.tracks[1].clips.size(), 1u);
    const Clip& c = e.project.tracks[1].clips[0];
    EXPECT_EQ(c.name, "Recording");
    EXPECT_EQ(c.start, 8.0);
    EXPECT_EQ(c.len, 4.0);
    EXPECT_EQ(e.revision, 1u);
    // The release at 13.2 gives a length of 13.2 - 9.5 = 3.7. The note then ends at 1.5 + 3.7 =
    // 5.2, past the clip's 4 beats, so the clip grows by a whole bar to 8. The reference `c` stays
    // usable because the release adds a note and no second clip.
    e.position = 13.2;
    engine_live_note(e, 1, 64, 0.0f, false);
    ASSERT_EQ(c.notes.size(), 1u);
    EXPECT_NEAR(c.notes[0].start, 1.5, 1e-12);
    EXPECT_NEAR(c.notes[0].len, 3.7, 1e-12);
    EXPECT_EQ(c.notes[0].vel, 0.7f);
    EXPECT_EQ(c.len, 8.0);
}

TEST(EngineTransport, ZeroLengthNotesAndDoubleReleases) {
    DawEngine e = recording_engine();
    e.position = 2.0;
    engine_live_note(e, 1, 60, 0.5f, true);
    // Press and release share beat 2.0, so the raw length is 0. The written note gets the minimum
    // of 0.06 beats instead, which keeps it from vanishing.
    engine_live_note(e, 1, 60, 0.0f, false);
    engine_live_note(e, 1, 60, 0.0f, false);  // a second release writes nothing
    const Clip& c = e.project.tracks[1].clips[0];
    ASSERT_EQ(c.notes.size(), 1u);
    EXPECT_DOUBLE_EQ(c.notes[0].len, 0.06);
    // Notes of another track are ignored while the take is open.
    engine_live_note(e, 0, 61, 0.5f, true);
    EXPECT_TRUE(e.held_notes.empty());
}

TEST(EngineTransport, StopWritesHeldNotesWithTheStopBeat) {
    DawEngine e = recording_engine();
    e.position = 1.0;
    engine_live_note(e, 1, 60, 0.5f, true);
    engine_live_note(e, 1, 62, 0.6f, true);
    // Both held notes must be closed with beat 3.0 before the stop sets the position back to 0. In
    // the other order the first one would get 0 - 1.0 beats instead of 3.0 - 1.0 = 2.0.
    e.position = 3.0;
    engine_stop(e);
    const Clip& c = e.project.tracks[1].clips[0];
    ASSERT_EQ(c.notes.size(), 2u);
    EXPECT_EQ(c.notes[0].key, 60);
    EXPECT_DOUBLE_EQ(c.notes[0].len, 2.0);
    EXPECT_EQ(c.notes[1].key, 62);
    EXPECT_FALSE(e.recording.has_value());
    EXPECT_TRUE(e.held_notes.empty());
    EXPECT_FALSE(e.playing);
    EXPECT_EQ(e.position, 0.0);
}

TEST(EngineTransport, LatencyMovesNotesBackButNeverBelowZero) {
    DawEngine e = recording_engine();
    e.record_latency = 0.25;  // half a beat at 120 BPM
    e.position = 4.0;
    EXPECT_DOUBLE_EQ(beats_before(e), 3.5);
    // Half a beat before 0.1 would be -0.4, which is clamped to 0. The 100-second latency below
    // amounts to 200 beats and hits the same floor.
    e.position = 0.1;
    EXPECT_EQ(beats_before(e), 0.0);
    e.record_latency = 100.0;
    e.position = 3.0;
    EXPECT_EQ(beats_before(e), 0.0);
}

TEST(EngineTransport, NotPlayingOrNotArmedRecordsNothing) {
    DawEngine e = recording_engine();
    e.playing = false;
    engine_live_note(e, 1, 60, 0.5f, true);
    EXPECT_TRUE(e.project.tracks[1].clips.empty());
    e.playing = true;
    // The engine is playing again, but track 0 is not the armed one, so the note opens no clip
    // there.
    engine_live_note(e, 0, 60, 0.5f, true);
    EXPECT_TRUE(e.project.tracks[0].clips.empty());
    engine_live_note(e, 1, 60, 0.0f, false);  // an off opens no take
    EXPECT_TRUE(e.project.tracks[1].clips.empty());
}

TEST(EngineTransport, RemovingAndMovingTracksKeepsTheArmOnItsTrack) {
    DawEngine e = recording_engine();
    e.project.tracks.push_back(dc_track());
    // The arm is a track index, so it has to follow its track. Removing track 0 shifts the armed
    // track from 2 to 1, and removing track 1 then takes away the armed track itself, which clears
    // the arm.
    e.record_arm = 2;
    engine_remove_track(e, 0);
    EXPECT_EQ(e.record_arm, std::optional<std::size_t>(1));
    engine_remove_track(e, 1);
    EXPECT_FALSE(e.record_arm.has_value());
    struct Case {
        std::size_t arm, from, to, want;
    };
    // A move takes the track out at `from` and puts it back at `to`, and those between shift by
    // one. Moving 1 to 3 turns old 2 into 1 and old 3 into 2; moving 3 to 1 pushes old 1 up to 2.
    // An index outside the moved range, such as 0, stays as it is.
    for (const Case c : {Case{1, 1, 3, 3}, Case{2, 1, 3, 1}, Case{3, 1, 3, 2}, Case{1, 3, 1, 2}, Case{0, 3, 1, 0},
                         Case{3, 3, 1, 1}}) {
        DawEngine m = serial_engine();
        m.record_arm = c.arm;
        m.playing_slots.assign(4, std::nullopt);
        // Slot 7 serves as a marker: finding it at `c.to` afterwards shows that the playing state
        // travelled with its track.
        m.playing_slots[c.from] = PlayingSlot{7, 0.0, 0};
        // Any value other than `kNoRouteHash` does here. The move must reset it, because routes
        // name tracks by index and a graph built for the old order no longer fits.
        m.route_hash = 5;
        engine_move_track(m, c.from, c.to);
        EXPECT_EQ(*m.record_arm, c.want) << c.arm << c.from << c.to;
        EXPECT_EQ(m.playing_slots[c.to]->slot, 7u);
        EXPECT_EQ(m.route_hash, kNoRouteHash);
    }
}

TEST(EngineTransport, SeekPauseAndStop) {
    DawEngine e = serial_engine();
    std::vector<Event> log;
    e.project.tracks.push_back(dc_track(&log));
    engine_seek(e, -3.0);
    EXPECT_EQ(e.position, 0.0);
    // NaN needs its own case: comparisons with it are false, so a plain "less than zero" test
    // would let it through to the position.
    engine_seek(e, std::nan(""));
    EXPECT_EQ(e.position, 0.0);
    engine_seek(e, 7.25);
    EXPECT_EQ(e.position, 7.25);
    // A seek leaves the old place in the song, so instruments are told to drop their notes and
    // none is left hanging.
    EXPECT_EQ(log.back().what, "all_off");
    e.playing = true;
    // Gives the launch clock a value of its own, so the checks below can tell that pause keeps
    // both clocks while stop sets both to zero.
    e.launch_clock = 3.0;
    engine_pause(e);
    EXPECT_FALSE(e.playing);
    EXPECT_EQ(e.position, 7.25);
    EXPECT_EQ(e.launch_clock, 3.0);
    engine_stop(e);
    EXPECT_EQ(e.position, 0.0);
    EXPECT_EQ(e.launch_clock, 0.0);
}

TEST(EngineTransport, TempoAtFollowsTheLastPointReached) {
    Project p = project_new();
    p.tempo_bpm = 100.0;
    EXPECT_EQ(tempo_at(p, 5.0), 100.0);
    p.tempo_map = {{2.0, 90.0}, {8.0, 140.0}};
    // The project tempo holds until the first point is reached. A point counts from its own beat
    // on, so 2.0 already reads 90, and the last one holds without end.
    EXPECT_EQ(tempo_at(p, 1.0), 100.0);
    EXPECT_EQ(tempo_at(p, 2.0), 90.0);
    EXPECT_EQ(tempo_at(p, 7.9), 90.0);
    EXPECT_EQ(tempo_at(p, 100.0), 140.0);
}

// Beats asked one after another through a cursor read what the scan from
// the first point reads: growing beats over points, beats on a point,
// beats that go back, that are not numbers or infinite, maps out of order,
// with points on one beat or a point that is not a number, and no map.
TEST(EngineTransport, TempoAtThroughACursorIsTheScan) {
    const double nan = std::nan("");
    const double inf = INFINITY;
    struct Case {
        const char* what;
        std::vector<TempoPoint> map;
        std::vector<double> beats;
    };
    // Two points share beat 8.0 with different tempos, so a cursor that settles on the other one
    // than the scan does would give a different number.
    const std::vector<TempoPoint> three = {{2.0, 90.0}, {8.0, 140.0}, {8.0, 60.0}, {30.0, 75.0}};
    const Case cases[] = {
        {"growing over the points", three, {0.0, 1.9, 2.0, 2.1, 7.99, 8.0, 8.5, 29.0, 30.0, 31.0, 500.0}},
        {"going back", three, {9.0, 31.0, 2.5, 8.0, 1.0, 30.0, 7.0}},
        {"not a number and infinite", three, {3.0, nan, 9.0, inf, 1.0, -inf, 30.0, nan}},
        {"a map out of order", {{4.0, 100.0}, {1.0, 110.0}, {6.0, 120.0}, {3.0, 130.0}, {9.0, 140.0}},
         {0.0, 1.5, 3.5, 4.0, 5.0, 6.0, 7.0, 9.0, 10.0}},
        {"a point that is not a number", {{1.0, 100.0}, {nan, 110.0}, {5.0, 120.0}}, {0.5, 1.0, 2.0, 4.0, 5.0, 6.0}},
        {"no map", {}, {0.0, 5.0, 1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Project p = project_new();
        p.tempo_bpm = 123.0;
        p.tempo_map = c.map;
        // One cursor serves a whole list of beats, as its carried state is what is under test. A
        // new one for each case keeps the place found in one map from leaking into the next.
        TempoCursor cursor;
        // The comparison is exact. That works for NaN beats too, because what is compared are
        // tempos, and those are finite in each map.
        for (double b : c.beats) EXPECT_EQ(tempo_at(p, b, cursor), tempo_at(p, b)) << b;
    }
}

// ---- route graph ----

std::vector<Route> routes_of(std::initializer_list<std::pair<std::size_t, std::size_t>> pairs) {
    std::vector<Route> r;
    // Each pair is source, then target. Level 1 and an empty key list are fixed, since the graph
    // tests look only at which track feeds which.
    for (auto [a, b] : pairs) r.push_back(Route{RouteKind::Send, a, b, 1.0f, {}});
    return r;
}

TEST(EngineRoutes, OrderAndLevels) {
    using Levels = std::vector<std::vector<std::size_t>>;
    // Tracks without routes between them share one level, which means they can render in any order
    // or side by side. A track that reads another one lands on a later level.
    EXPECT_EQ(route_levels({}, route_order({}, 3)), (Levels{{0, 1, 2}}));
    auto r = routes_of({{0, 2}, {1, 2}});
    EXPECT_EQ(route_levels(r, route_order(r, 3)), (Levels{{0, 1}, {2}}));
    auto cyc = routes_of({{0, 1}, {1, 0}});
    // Tracks 0 and 1 wait for each other, so only track 2 can be placed at first. The cycle is
    // then broken by placing 0 ahead of its source 1, which is why 0 shares the first level with 2
    // and 1 follows.
    EXPECT_EQ(route_order(cyc, 3), (std::vector<std::size_t>{2, 0, 1}));
    EXPECT_EQ(route_levels(cyc, route_order(cyc, 3)), (Levels{{2, 0}, {1}}));
    // A later index can be placed in the same pass.
    auto chain = routes_of({{0, 1}, {1, 2}});
    EXPECT_EQ(route_order(chain, 3), (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(route_levels(chain, route_order(chain, 3)), (Levels{{0}, {1}, {2}}));
    // Routes to missing tracks are left out of the graph but change the hash.
    auto stray = routes_of({{0, 9}});
    EXPECT_EQ(route_order(stray, 2), (std::vector<std::size_t>{0, 1}));
    EXPECT_NE(route_hash_of(stray, 2), route_hash_of({}, 2));
    // With no tracks there are no levels at all, rather than one empty level.
    EXPECT_EQ(route_levels({}, {}), Levels{});
}

TEST(EngineRoutes, SendsReachTheTargetInTheSameBlock) {
    DawEngine e = serial_engine();
    // The limiter is switched off and the master set to 1 so that the output is the exact sum of
    // the tracks.
    e.project.limiter = false;
    e.project.master_level = 1.0f;
    for (int i = 0; i < 3; ++i) e.project.tracks.push_back(dc_track());
    e.project.routes = {Route{RouteKind::Send, 0, 2, 0.5f, {}}, Route{RouteKind::Send, 1, 2, 0.5f, {}}};
    engine_live_note(e, 0, 60, 0.25f, true);
    engine_live_note(e, 1, 60, 0.125f, true);
    std::vector<float> block(128, 0.0f);
    render_project(e, block);
    // 0.25 + 0.125 direct, plus (0.25 + 0.125) / 2 through track 2.
    EXPECT_NEAR(block[0], 0.5625f, 1e-6f);
    EXPECT_NEAR(e.track_buffers[2][0], 0.1875f, 1e-6f);
}

TEST(EngineRoutes, CycleReadsThePreviousBlock) {
    DawEngine e = serial_engine();
    e.project.limiter = false;
    e.project.master_level = 1.0f;
    for (int i = 0; i < 2; ++i) e.project.tracks.push_back(dc_track());
    e.project.routes = {Route{RouteKind::Send, 0, 1, 1.0f, {}}, Route{RouteKind::Send, 1, 0, 1.0f, {}}};
    // Track 0 comes first in this cycle, so it reads what track 1 made one block earlier, while
    // track 1 reads track 0's current block.
    e.project.tracks[1].muted = true;  // track 1 still renders: it feeds track 0
    engine_live_note(e, 0, 60, 0.25f, true);
    std::vector<float> block(128, 0.0f);
    render_project(e, block);
    EXPECT_NEAR(e.track_buffers[0][0], 0.25f, 1e-6f);
    // Track 1 is muted, so its send adds nothing even in the next block.
    render_project(e, block);
    EXPECT_NEAR(e.track_buffers[0][0], 0.25f, 1e-6f);
    EXPECT_NEAR(e.track_buffers[1][0], 0.25f, 1e-6f);
    // Once unmuted, track 1's send counts. Track 0 now holds its own 0.25 plus the 0.25 that track
    // 1 rendered in the block before, which makes 0.5.
    e.project.tracks[1].muted = false;
    render_project(e, block);
    EXPECT_NEAR(e.track_buffers[0][0], 0.5f, 1e-6f);
}

// Stands in for an effect and keeps what the engine hands over, leaving the audio untouched.
// Points are copied, and of the side signal only the first sample is kept, so nothing refers to
// engine buffers after the block. A side signal that is present must therefore hold at least one
// sample.
class SpyEffect : public Effect {
public:
    void process(std::span<float>) override {}
    void set_param(std::string_view, float) override {}
    std::string_view name() const override { return "spy"; }
    void trigger(std::uint32_t flag, float level) override {
        trig_flag = flag;
        trig_level = level;
    }
    void set_points(std::span<const TriggerPoint> p) override { points.assign(p.begin(), p.end()); }
    void set_sidechain(std::optional<std::span<const float>> s) override {
        side = s ? std::optional<float>((*s)[0]) : std::nullopt;
    }
    // The starting values 9 and -1 differ from the values the test expects, so a `trigger` that
    // was never called shows up as a failure.
    std::uint32_t trig_flag = 9;
    float trig_level = -1.0f;
    std::vector<TriggerPoint> points;
    std::optional<float> side;
};

TEST(EngineRoutes, SidechainDuckAndModReachTheEffects) {
    DawEngine e = serial_engine();
    for (int i = 0; i < 3; ++i) e.project.tracks.push_back(dc_track());
    e.project.tracks[0].muted = true;  // a muted source still feeds its routes
    // Beats in one block: 64 frames at 120 BPM and 48,000 Hz, about 0.00267. The third note starts
    // 1e-9 beats before the end, at about frame 63.99998, and must round down to 63; frame 64
    // would lie outside the block.
    const double block_beats = 64 * (120.0 / 60.0 / 48000.0);
    e.project.tracks[1].clips.push_back(midi_clip(
        0.0, 4.0, {make_note(0.0, 0.5, 36, 0.8f), make_note(0.001, 0.5, 38, 0.9f), make_note(block_beats - 1e-9, 0.5, 36, 0.5f)}));
    FxSlot s;
    s.name = "spy";
    s.effect = std::make_unique<SpyEffect>();
    // The raw pointer is taken before the slot is moved into the track. Moving a `unique_ptr`
    // leaves the object where it is, so the pointer stays valid as long as the track keeps the
    // effect.
    auto* spy = static_cast<SpyEffect*>(s.effect.get());
    e.project.tracks[2].effects.push_back(std::move(s));
    // The three kinds arrive by different calls. Sidechain comes through `trigger` as peak times
    // route level, 0.25 * 0.5 = 0.125. Mod comes through `set_sidechain` as a scaled signal, 0.25
    // * 2.0 = 0.5. Duck comes through `set_points`, one point for each clip note whose key is in
    // the route's list, here 36 alone.
    e.project.routes = {Route{RouteKind::Sidechain, 0, 2, 0.5f, {}}, Route{RouteKind::Duck, 1, 2, 1.0f, {36}},
                        Route{RouteKind::Mod, 0, 2, 2.0f, {}}};
    engine_live_note(e, 0, 60, 0.25f, true);
    // Duck points come from clip notes, so the transport has to run; the live note on track 0
    // would sound without it.
    e.playing = true;
    std::vector<float> block(128, 0.0f);
    render_project(e, block);
    EXPECT_EQ(spy->trig_flag, 1u);
    EXPECT_NEAR(spy->trig_level, 0.25f * 0.5f, 1e-6f);  // track 0's peak this block (level 0)
    ASSERT_TRUE(spy->side.has_value());
    EXPECT_NEAR(*spy->side, 0.25f * 2.0f, 1e-6f);
    ASSERT_EQ(spy->points.size(), 2u);  // key 38 is filtered out
    EXPECT_EQ(spy->points[0].frame, 0u);
    EXPECT_NEAR(spy->points[0].value, 0.8f, 1e-6f);
    EXPECT_EQ(spy->points[1].frame, 63u);  // the block's last beat
}

TEST(EngineRoutes, ParallelLevelsMatchSerial) {
    // Covered end to end by EngineRender.OfflineRenderIsDeterministicSerialOrParallel;
    // here the flags: solo wins over mute, a muted solo is silent.
    DawEngine e = serial_engine();
    for (int i = 0; i < 3; ++i) e.project.tracks.push_back(dc_track());
    e.project.tracks[0].solo = true;
    e.project.tracks[1].solo = true;
    e.project.tracks[1].muted = true;
    engine_update_route_graph(e);
    // Track 0 is soloed and heard, track 1 is soloed but muted, and track 2 is silent because
    // others are soloed.
    EXPECT_EQ(e.audible, (std::vector<std::uint8_t>{1, 0, 0}));
}

// Notes which threads render it; each render takes long enough for the
// pool's workers to pick up the other tracks of the level.
class ThreadSpy : public Instrument {
public:
    ThreadSpy(std::mutex* m, std::set<std::thread::id>* seen) : m_(m), seen_(seen) {}
    void note_on(std::uint8_t, float) override {}
    void note_off(std::uint8_t) override {}
    void all_notes_off() override {}
    // No note is ever played here, so the instrument says it is not quiet; the test depends on
    // `render` being called regardless.
    bool quiet_hint() const override { return false; }
    void render(std::span<float>) override {
        // The sleep comes before the lock is taken. Sleeping under the lock would make the renders
        // wait for one another, and the thread ids would say less about how the work was shared
        // out.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::lock_guard<std::mutex> hold(*m_);
        seen_->insert(std::this_thread::get_id());
    }
    ParamViews params() const override { return {}; }
    void set_param(std::string_view, float) override {}
    std::string_view name() const override { return "Spy"; }

private:
    std::mutex* m_;
    std::set<std::thread::id>* seen_;
};

TEST(EngineRoutes, LevelsOfThreeTracksGoToThePoolFromTheFirstBlock) {
    struct Case {
        int tracks;
        bool shared;  // whether any track renders off the calling thread
    };
    DspPool pool(3);
    // The tracks have no routes, so they all fall into one level. Two tracks stay on the calling
    // thread; from three on the level goes to the pool.
    for (const Case c : {Case{2, false}, Case{3, true}, Case{5, true}}) {
        // The mutex and the set are declared before the engine, so they are destroyed after it and
        // the instruments' pointers to them never dangle.
        std::mutex m;
        std::set<std::thread::id> seen;
        DawEngine e = serial_engine();
        e.pool = &pool;
        for (int i = 0; i < c.tracks; ++i)
            e.project.tracks.push_back(track_new("spy", false, 0, std::make_unique<ThreadSpy>(&m, &seen)));
        std::vector<float> block(128);
        render_project(e, block);
        ASSERT_FALSE(seen.empty()) << c.tracks;
        // True when more than one thread rendered, or when the only one was not the caller. Which
        // thread took which track is left open, since scheduling decides it.
        const bool off_caller = seen.size() > 1 || !seen.contains(std::this_thread::get_id());
        EXPECT_EQ(off_caller, c.shared) << c.tracks;
    }
}

// ---- automation ----

TEST(EngineAutomation, LaneValues) {
    // Between points the value runs in a straight line: at beat 2, 0.2 + (1.0 - 0.2) * 2 / 4 =
    // 0.6. Before the first and after the last point the nearest one holds, and a lane without
    // points gives no value rather than 0.
    AutoLane lane{"vol", {{0.0, 0.2f}, {4.0, 1.0f}}};
    EXPECT_NEAR(*lane_value_at(lane, 2.0), 0.6f, 1e-6f);
    EXPECT_EQ(*lane_value_at(lane, -1.0), 0.2f);
    EXPECT_EQ(*lane_value_at(lane, 9.0), 1.0f);
    EXPECT_FALSE(lane_value_at(AutoLane{"vol", {}}, 1.0).has_value());
}

TEST(EngineAutomation, FxLaneNames) {
    struct Case {
        const char* name;
        bool ok;
        std::size_t slot = 0;
        bool wet = false;
        std::size_t param = 0;
    };
    // Accepted names are "fx", a slot number, a dot, and then "wet" or a parameter number. Either
    // number may carry a leading plus, but a minus, a missing digit or a number too large for the
    // index is refused.
    for (const Case c : {Case{"fx0.wet", true, 0, true, 0}, Case{"fx1.3", true, 1, false, 3},
                         Case{"fx+1.wet", true, 1, true, 0}, Case{"fx.0.wet", false}, Case{"fx1.", false},
                         Case{"fx+.wet", false}, Case{"fx1", false}, Case{"fx1.+2", true, 1, false, 2},
                         Case{"fx1.x", false}, Case{"fx99999999999999999999999.wet", false},
                         Case{"fx-1.wet", false}}) {
        auto t = parse_fx_lane(c.name);
        ASSERT_EQ(t.has_value(), c.ok) << c.name;
        if (!t) continue;
        EXPECT_EQ(t->slot, c.slot) << c.name;
        EXPECT_EQ(t->wet, c.wet) << c.name;
        // The parameter index only has a meaning when the lane does not target the wet amount, so
        // it is left unchecked for wet lanes.
        if (!c.wet) {
            EXPECT_EQ(t->param, c.param) << c.name;
        }
    }
}

TEST(EngineAutomation, PlaybackDrivesTheTargets) {
    DawEngine e = serial_engine();
    e.project.tracks.push_back(dc_track());
    Track& t = e.project.tracks[0];
    t.effects.push_back(*fx_slot_new("Delay", 48000.0f));
    // The volume of 3.0 is held to 2.0 and the pan of -2.0 to -1.0. "fx0.1" means the second
    // parameter of the first effect, "cutoff" goes to the instrument, and "fx5.wet" names a slot
    // this track does not have and must do no harm.
    t.auto_lanes = {AutoLane{"vol", {{0.0, 3.0f}}},      AutoLane{"pan", {{0.0, -2.0f}}},
                    AutoLane{"fx0.wet", {{0.0, 0.25f}}}, AutoLane{"fx0.1", {{0.0, 0.75f}}},
                    AutoLane{"cutoff", {{0.0, 0.125f}}}, AutoLane{"fx5.wet", {{0.0, 0.1f}}}};
    e.project.master_auto = {AutoLane{"vol", {{0.0, 0.5f}}}, AutoLane{"pan", {{0.0, 1.0f}}},
                             AutoLane{"cutoff", {{0.0, 1.0f}}}};
    e.playing = true;
    std::vector<float> block(128, 0.0f);
    render_project(e, block);
    EXPECT_EQ(t.level, 2.0f);
    EXPECT_EQ(t.pan, -1.0f);
    EXPECT_EQ(t.effects[0].wet, 0.25f);
    EXPECT_EQ(t.effects[0].params[1].value, 0.75f);
    EXPECT_EQ(static_cast<test::DcInstrument&>(*t.instrument).cutoff, 0.125f);
    EXPECT_EQ(e.project.master_level, 0.5f);
}

TEST(EngineAutomation, TouchWritingAndTheRestPeriod) {
    DawEngine e = serial_engine();
    e.project.tracks.push_back(dc_track());
    e.auto_write = true;
    e.playing = true;
    Track& t = e.project.tracks[0];
    t.auto_lanes = {AutoLane{"vol", {{9.0, 0.1f}, {10.3, 0.2f}, {10.6, 0.3f}, {12.0, 0.4f}}}};
    e.position = 10.0;
    engine_touch_param(e, TouchTarget::Track, 0, "vol", 0.5f);
    e.position = 11.0;
    engine_touch_param(e, TouchTarget::Track, 0, "vol", 0.7f);
    // The second touch joins up with the first, so the old points between beats 10.0 and 11.0, at
    // 10.3 and 10.6, are gone. Those outside the gesture, at 9.0 and 12.0, stay.
    EXPECT_EQ(t.auto_lanes[0].points,
              (std::vector<AutoPoint>{{9.0, 0.1f}, {10.0, 0.5f}, {11.0, 0.7f}, {12.0, 0.4f}}));
    // Three beats later nothing between is removed.
    e.position = 14.0;
    engine_touch_param(e, TouchTarget::Track, 0, "vol", 0.9f);
    EXPECT_EQ(t.auto_lanes[0].points.size(), 5u);
    // A new lane appears for a new name; stopped or unarmed writes are dropped.
    engine_touch_param(e, TouchTarget::Master, 3, "vol", 0.6f);
    ASSERT_EQ(e.project.master_auto.size(), 1u);
    e.auto_write = false;
    engine_touch_param(e, TouchTarget::Track, 0, "pan", 0.6f);
    e.auto_write = true;
    // Writing is armed again here, so it is the NaN value alone that makes the engine drop this
    // touch. The lane count below stays at 1, as neither pan touch created a lane.
    engine_touch_param(e, TouchTarget::Track, 0, "pan", NAN);
    EXPECT_EQ(t.auto_lanes.size(), 1u);

    // While touched the lane does not drive the level for 19,200 frames.
    t.level = 0.33f;
    std::vector<float> block(128, 0.0f);
    const std::uint64_t touched_at = e.sample_clock;
    // 19,200 frames are 0.4 seconds at 48,000 Hz. The loop covers 19,136 of them, 299 blocks, and
    // checks the level after each one.
    while (e.sample_clock - touched_at < 19200 - 64) {
        render_project(e, block);
        ASSERT_EQ(t.level, 0.33f) << e.sample_clock;
    }
    // The first of these blocks still starts inside the rest period, at frame 19,136. The second
    // starts at 19,200, where the lane takes over again.
    render_project(e, block);
    render_project(e, block);
    EXPECT_NE(t.level, 0.33f);
}

// ---- clip launching ----

DawEngine launch_engine(std::size_t tracks = 3) {
    // Each track gets three session clips of four beats, so slot numbers 0 to 2 are valid.
    // `project.slots` is left to the tests: its rows are scenes, its columns are tracks, and each
    // entry names a session clip.
    DawEngine e = serial_engine();
    for (std::size_t i = 0; i < tracks; ++i) {
        e.project.tracks.push_back(dc_track());
        for (int s = 0; s < 3; ++s) e.project.tracks[i].session.push_back(midi_clip(0.0, 4.0, {make_note(0.0, 1.0)}));
    }
    return e;
}

TEST(EngineLaunch, QuantiseToTheNextMultiple) {
    DawEngine e = launch_engine();
    e.project.slots = {{0, 1, 2}};
    e.playing = true;
    struct Case {
        double clock, q, want;
    };
    // The clock is rounded up: 5.3 / 4 = 1.325 becomes 2, giving beat 8. A clock already on a
    // multiple stays there, and 8.0 + 1e-10 counts as 8, so rounding noise does not delay a launch
    // by a whole bar. A quantise of 0 launches at the clock itself.
    for (const Case c : {Case{5.3, 4.0, 8.0}, Case{8.0, 4.0, 8.0}, Case{8.0 + 1e-10, 4.0, 8.0},
                         Case{5.3, 0.0, 5.3}, Case{0.0, 4.0, 0.0}, Case{1.1, 1.0, 2.0}}) {
        e.launch_clock = c.clock;
        e.project.performance_launch_quantize_beats = c.q;
        EXPECT_DOUBLE_EQ(engine_launch_beat(e), c.want) << c.clock << " q" << c.q;
    }
    // A stopped transport has no grid to wait for, so the clock comes back unrounded.
    e.playing = false;
    e.launch_clock = 5.3;
    e.project.performance_launch_quantize_beats = 4.0;
    EXPECT_EQ(engine_launch_beat(e), 5.3);
}

TEST(EngineLaunch, LaunchFiresInTheBlockThatReachesItsBeat) {
    DawEngine e = launch_engine(1);
    e.project.slots = {{1}};
    e.playing = true;
    // The quantise is left at the fixture's default of four beats, which takes 5.3 to 8.0.
    e.launch_clock = 5.3;
    engine_perf_launch(e, 0, 0);
    EXPECT_EQ(e.pending_launches[0].beat, 8.0);
    std::vector<float> block(128, 0.0f);
    while (e.launch_clock < 7.99) render_project(e, block);
    // One block is about 0.0027 beats, so the first loop ends just past 7.99 and still short of 8.
    // The launch must be waiting there and may fire only in the block that reaches beat 8.
    EXPECT_FALSE(e.playing_slots[0].has_value());
    while (e.launch_clock < 8.01) render_project(e, block);
    ASSERT_TRUE(e.playing_slots[0].has_value());
    EXPECT_EQ(e.playing_slots[0]->slot, 1u);
    EXPECT_EQ(e.playing_slots[0]->launch_beat, 8.0);
}

TEST(EngineLaunch, LaunchWhileStoppedStartsTheTransport) {
    DawEngine e = launch_engine(1);
    e.project.slots = {{2}};
    e.project.tracks[0].session[2] = midi_clip(0.0, 0.1, {make_note(0.0, 0.05, 60, 0.5f)});
    e.project.limiter = false;
    e.project.master_level = 1.0f;
    engine_perf_launch(e, 0, 0);
    EXPECT_TRUE(e.playing);
    std::vector<float> block(128, 0.0f);
    render_project(e, block);
    ASSERT_TRUE(e.playing_slots[0].has_value());
    EXPECT_FLOAT_EQ(block[0], 0.5f);  // the first note sounds at once
    // A 0.1-beat slot repeats every 0.25 beats: 6,000 frames.
    std::vector<float> more(2 * 12000, 0.0f);
    render_project(e, more);
    // The first render used up 64 frames, so the repeat at frame 6,000 sits at 6,000 - 64 in this
    // buffer. Ten frames further on the note, 0.05 beats or 1,200 frames long, is still sounding.
    // The factor 2 steps over the interleaved channels.
    EXPECT_FLOAT_EQ(more[2 * (6000 - 64 + 10)], 0.5f);
}

TEST(EngineLaunch, ScenesLaunchAndStopTogether) {
    DawEngine e = launch_engine(3);
    // Scene 0 gives track 0 slot 2 and track 2 slot 0. The -1 for track 1 means no clip, which the
    // launch turns into a stop, so the slot set as playing below has to end.
    e.project.slots = {{2, -1, 0}};
    e.playing_slots.resize(3);
    e.playing_slots[1] = PlayingSlot{1, 0.0, 0};
    e.playing = true;
    e.launch_clock = 1.0;
    const double beat = engine_perf_launch_scene(e, 0);
    EXPECT_EQ(beat, 4.0);
    EXPECT_EQ(e.pending_launches[0].action, LaunchAction::Launch);
    EXPECT_EQ(e.pending_launches[0].slot, 2);
    EXPECT_EQ(e.pending_launches[1].action, LaunchAction::Stop);
    EXPECT_EQ(e.pending_launches[2].slot, 0);
    // The argument is the beat up to which launches are due. All three were set for beat 4.0, so
    // 4.5 fires them together.
    engine_fire_launches(e, 4.5);
    EXPECT_EQ(e.playing_slots[0]->slot, 2u);
    EXPECT_FALSE(e.playing_slots[1].has_value());
    EXPECT_EQ(e.playing_slots[2]->slot, 0u);
    // A scene that does not exist stops every track.
    engine_perf_launch_scene(e, 7);
    for (const auto& p : e.pending_launches) EXPECT_EQ(p.action, LaunchAction::Stop);
}

TEST(EngineLaunch, PerformanceTakeFillsTheArrangement) {
    DawEngine e = launch_engine(1);
    e.project.slots = {{0}};
    e.perf_record = true;
    e.playing = true;
    // The launch is written straight into the list instead of going through `engine_perf_launch`,
    // so the per-track lists have to be sized first.
    e.pending_launches.resize(1);
    e.playing_slots.resize(1);
    e.perf_takes.resize(1);
    e.position = 16.0;
    e.pending_launches[0] = {LaunchAction::Launch, 0, 0, 0.0};
    engine_fire_launches(e, 0.1);
    ASSERT_TRUE(e.perf_takes[0].has_value());
    // The take runs from 16 to 26, ten beats of a four-beat clip. It is written as two full
    // repeats at 16 and 20 and a rest of two beats at 24. Clip places follow `position`, not the
    // launch clock, which stays at 0 here.
    e.position = 26.0;
    engine_perf_stop_track(e, 0);
    // A huge limit makes the queued stop due whatever beat it was set for.
    engine_fire_launches(e, 1e9);
    const auto& clips = e.project.tracks[0].clips;
    ASSERT_EQ(clips.size(), 3u);
    EXPECT_EQ(clips[0].start, 16.0);
    EXPECT_EQ(clips[0].len, 4.0);
    EXPECT_EQ(clips[1].start, 20.0);
    EXPECT_EQ(clips[2].start, 24.0);
    EXPECT_EQ(clips[2].len, 2.0);
    EXPECT_FALSE(e.playing_slots[0].has_value());
}

TEST(EngineLaunch, StopAllAndPauseWriteTakesAtOnce) {
    for (int mode = 0; mode < 2; ++mode) {
        DawEngine e = launch_engine(1);
        e.perf_record = true;
        e.playing = true;
        engine_size_launch_lists(e);
        e.playing_slots[0] = PlayingSlot{0, 0.0, 0};
        // The take began at beat 2.0 and ends at 7.0, so its five beats become one full clip of
        // four and one of 1.0. Both calls must write it right away, without waiting for launches
        // to be fired.
        e.perf_takes[0] = PerfTake{0, 2.0};
        e.position = 7.0;
        if (mode == 0) engine_stop_all_slots(e);
        else engine_pause(e);
        const auto& clips = e.project.tracks[0].clips;
        ASSERT_EQ(clips.size(), 2u) << mode;
        EXPECT_EQ(clips[1].len, 1.0);
        EXPECT_FALSE(e.perf_takes[0].has_value());
        // Pause keeps the slot playing; stop all clears it.
        EXPECT_EQ(e.playing_slots[0].has_value(), mode == 1);
    }
}

TEST(EngineLaunch, StopOfAnIdleTrackTurnsItsNotesOff) {
    DawEngine e = launch_engine(1);
    std::vector<Event> log;
    e.project.tracks[0].instrument = std::make_unique<test::DcInstrument>(&log);
    e.playing = true;
    EXPECT_EQ(engine_perf_stop_track(e, 0), 0.0);
    // No slot was playing and no take was open, so firing the stop only silences the instrument.
    // The project is not edited, which is why the revision stays at 0.
    engine_fire_launches(e, 0.1);
    EXPECT_TRUE(e.project.tracks[0].clips.empty());
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().what, "all_off");
    EXPECT_EQ(e.revision, 0u);
}

// The meters show what is heard: they rest once the song stops or pauses.
TEST(EngineTransport, MetersRestWhenTheSongStops) {
    auto lit = [](const DawEngine& e) {
        return e.project.master_meter[0] > 0.01f && e.project.tracks[0].meter[0] > 0.01f;
    };
    for (const bool pause : {false, true}) {
        SCOPED_TRACE(pause ? "pause" : "stop");
        DawEngine e = serial_engine();
        e.project.tracks.push_back(dc_track(nullptr, 0.5f));
        e.project.tracks[0].clips.push_back(midi_clip(0.0, 4.0, {make_note(0.0, 4.0, 60, 0.8f)}));
        e.playing = true;
        std::vector<float> block(256, 0.0f);
        render_project(e, block);
        // The meters must first be lit, or the zero checks below would also pass for meters that
        // never moved.
        ASSERT_TRUE(lit(e));
        if (pause) engine_pause(e); else engine_stop(e);
        EXPECT_EQ(e.project.master_meter[0], 0.0f);
        EXPECT_EQ(e.project.tracks[0].meter[0], 0.0f);
        EXPECT_EQ(e.project.tracks[0].meter[1], 0.0f);
    }
}

}  // namespace
}  // namespace tovu::daw
