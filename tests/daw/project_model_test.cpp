/*
 * Exercises the in-memory project model: track and route edits, scene rows, tempo arithmetic, note
 * and automation curves, effect slots, and requests for pitched or stretched audio copies. Most
 * tests build a small project, apply one edit and compare the fields it touched, with invalid
 * arguments mixed in to pin that they change nothing. The audio copy test replaces two
 * process-wide hooks, the thread starter and the compute function, so that worker bodies run on
 * the test's own thread at chosen moments. Those hooks must be cleared before the test ends.
 */
#include "daw/project/expr_points.h"
#include "daw/project/model.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace tovu::daw {
namespace {

Project with_tracks(std::size_t n) {
    Project p = project_new();
    for (std::size_t i = 0; i < n; ++i) p.tracks.push_back(track_new("t" + std::to_string(i), false, 0, nullptr));
    return p;
}

Route route(std::size_t from, std::size_t to) {
    Route r;
    r.from = from;
    r.to = to;
    return r;
}

TEST(ProjectModel, NewProjectValues) {
    Project p = project_new();
    EXPECT_EQ(p.name, "Untitled");
    EXPECT_EQ(p.tempo_bpm, 120.0);
    EXPECT_EQ(p.master_level, 0.9f);
    EXPECT_TRUE(p.limiter);
    EXPECT_EQ(p.loop_end, 16.0);
    EXPECT_EQ(p.performance_launch_quantize_beats, 4.0);
    Track t = track_new("a", true, 0xff0000, nullptr);
    EXPECT_EQ(t.level, 0.8f);
    EXPECT_GE(t.pending_offs.capacity(), 64u);
    EXPECT_FALSE(fx_slot_new("No Such Effect", 48000.0f));
}

TEST(ProjectModel, CycleTest) {
    Project p = with_tracks(3);
    // A route from a track to itself counts as a cycle even when the project has no routes yet.
    EXPECT_TRUE(route_would_cycle(p, 2, 2));
    p.routes = {route(0, 1), route(1, 2)};
    // With 0→1→2 in place, adding 2→0 closes the ring, while 0→2 only adds a second path in the
    // same direction.
    EXPECT_TRUE(route_would_cycle(p, 2, 0));
    EXPECT_FALSE(route_would_cycle(p, 0, 2));
    EXPECT_FALSE(route_would_cycle(p, 7, 9));
}

TEST(ProjectModel, MoveTrackRenumbersRoutesAndScenes) {
    Project p = with_tracks(3);
    p.routes = {route(0, 1), route(1, 2)};
    p.slots = {{5, 6}};
    // Moving t0 to the end gives the order t1, t2, t0, so old indexes 0, 1, 2 become 2, 0, 1.
    // Routes 0→1 and 1→2 must turn into 2→0 and 0→1. The scene row has just two cells for three
    // tracks, so it is padded with -1 before its cells move: {5, 6, -1} becomes {6, -1, 5}.
    project_move_track(p, 0, 2);
    EXPECT_EQ(p.tracks[2].name, "t0");
    EXPECT_EQ(p.routes[0].from, 2u);
    EXPECT_EQ(p.routes[0].to, 0u);
    EXPECT_EQ(p.routes[1].from, 0u);
    EXPECT_EQ(p.routes[1].to, 1u);
    EXPECT_EQ(p.slots[0], (std::vector<std::int32_t>{6, -1, 5}));
    project_move_track(p, 2, 0);
    EXPECT_EQ(p.tracks[0].name, "t0");
    EXPECT_EQ(p.routes[0].from, 0u);
    EXPECT_EQ(p.routes[0].to, 1u);
    EXPECT_EQ(p.slots[0], (std::vector<std::int32_t>{5, 6, -1}));
    project_move_track(p, 0, 3);  // out of range: nothing
    EXPECT_EQ(p.tracks[0].name, "t0");
}

TEST(ProjectModel, RemoveTrack) {
    Project p = with_tracks(3);
    p.routes = {route(0, 1), route(1, 2), route(2, 0)};
    p.slots = {{4, 5, 6}, {1}};
    // Routes touching track 1 go away, and the remaining 2→0 is renumbered to 1→0. The row {1} is
    // too short to have a cell for the removed track and stays as it is.
    project_remove_track(p, 1);
    ASSERT_EQ(p.routes.size(), 1u);
    EXPECT_EQ(p.routes[0].from, 1u);
    EXPECT_EQ(p.routes[0].to, 0u);
    EXPECT_EQ(p.slots[0], (std::vector<std::int32_t>{4, 6}));
    EXPECT_EQ(p.slots[1], (std::vector<std::int32_t>{1}));
    project_remove_track(p, 9);
    EXPECT_EQ(p.tracks.size(), 2u);
}

TEST(ProjectModel, SessionSlotsAndScenes) {
    Project p = with_tracks(2);
    for (int i = 0; i < 4; ++i) p.tracks[0].session.push_back(clip_new("s" + std::to_string(i), 0, 4));
    p.slots = {{1, 0}, {3, 2}, {0}};
    // Only column 0 belongs to the edited track. There a cell naming slot 1 becomes -1, a cell
    // naming slot 3 drops to 2, and 0 stays. The 2 in column 1 names a slot of another track and
    // must not shift.
    track_remove_session_slot(p, 0, 1);
    EXPECT_EQ(p.tracks[0].session.size(), 3u);
    EXPECT_EQ(p.slots[0], (std::vector<std::int32_t>{-1, 0}));
    EXPECT_EQ(p.slots[1], (std::vector<std::int32_t>{2, 2}));
    EXPECT_EQ(p.slots[2], (std::vector<std::int32_t>{0}));
    // Rows still adjust when the slot does not exist.
    track_remove_session_slot(p, 1, 0);
    EXPECT_EQ(p.slots[0], (std::vector<std::int32_t>{-1, -1}));

    Project q = project_new();
    // Rows stop at 1024 and columns at 256, so both indexes here are the first ones refused. A
    // refused call must not grow the table either.
    project_set_scene_slot(q, 1024, 0, 1);
    project_set_scene_slot(q, 0, 256, 1);
    EXPECT_TRUE(q.slots.empty());
    // Writing past the end creates the rows up to 2 and fills the cells before column 3 with -1,
    // meaning no clip.
    project_set_scene_slot(q, 2, 3, 7);
    ASSERT_EQ(q.slots.size(), 3u);
    EXPECT_EQ(q.slots[2], (std::vector<std::int32_t>{-1, -1, -1, 7}));
}

TEST(ProjectModel, EndBeatAndTempoSeconds) {
    Project p = with_tracks(2);
    EXPECT_EQ(project_end_beat(p), 0.0);
    p.tracks[0].clips.push_back(clip_new("a", 4, 4));
    // A clip whose start is not a number is left out of the maximum, and so is the session clip at
    // beat 100. The end comes from the first clip alone: 4 + 4 = 8.
    p.tracks[1].clips.push_back(clip_new("b", NAN, 4));
    p.tracks[1].session.push_back(clip_new("s", 100, 4));
    EXPECT_EQ(project_end_beat(p), 8.0);

    Project t = project_new();
    EXPECT_DOUBLE_EQ(tempo_map_seconds(t, 0, 8), 4.0);
    EXPECT_EQ(tempo_map_seconds(t, 3, 3), 0.0);
    // Beats before the first point use the project tempo of 120: four beats take 2 s, then four
    // beats at 60 take 4 s.
    t.tempo_map = {{4, 60}};
    EXPECT_DOUBLE_EQ(tempo_map_seconds(t, 0, 8), 6.0);
    t.tempo_map = {{10, 60}};
    EXPECT_DOUBLE_EQ(tempo_map_seconds(t, 0, 8), 4.0);
    // The span starts between points, so the tempo set at beat 0 is still in force: two beats at
    // 60 take 2 s, two at 120 take 1 s.
    t.tempo_map = {{0, 60}, {4, 120}};
    EXPECT_DOUBLE_EQ(tempo_map_seconds(t, 2, 6), 2.0 + 1.0);
    // A point on the span's start sets the tempo and adds no time of its own;
    // a point on the span's end adds nothing.
    t.tempo_map = {{4, 60}, {8, 240}};
    EXPECT_DOUBLE_EQ(tempo_map_seconds(t, 4, 8), 4.0);
    EXPECT_DOUBLE_EQ(tempo_map_seconds(t, 0, 4), 2.0);
    EXPECT_EQ(tempo_map_seconds(t, 8, 4), 0.0);
}

TEST(ProjectModel, NoteTrimCutsCurves) {
    Note n;
    n.start = 1;
    n.len = 2;
    n.bend = {{0, 0}, {1, 2}};
    // The cut is given in beats from the note's start, while curve times run from 0 to 1 over its
    // length. Beats 0.5 and 1.5 of a two-beat note are curve times 0.25 and 0.75, where the bend
    // reads 0.5 and 1.5. The kept part is then stretched back over 0 to 1.
    note_trim(n, 0.5, 1.5);
    EXPECT_EQ(n.start, 1.5);
    EXPECT_EQ(n.len, 1.0);
    EXPECT_EQ(n.bend, (std::vector<ExprPoint>{{0, 0.5f}, {1, 1.5f}}));
    Note whole;
    whole.len = 2;
    whole.press = {{0, 0.1f}, {0.5f, 0.9f}, {1, 0.2f}};
    auto before = whole.press;
    note_trim(whole, 0, 2);
    EXPECT_EQ(whole.press, before);
    EXPECT_EQ(whole.len, 2.0);
    Note flat;
    flat.len = 4;
    flat.timbre = {{0, 0.3f}, {0.25f, 0.3f}, {1, 0.9f}};
    // The kept quarter holds one constant value, which collapses to a single point.
    note_trim(flat, 0, 1);
    EXPECT_EQ(flat.timbre, (std::vector<ExprPoint>{{0, 0.3f}}));
    Note neg;
    neg.len = 1;
    // A start that is not a number counts as 0, and an end past the note is held at its length.
    note_trim(neg, NAN, 5);
    EXPECT_EQ(neg.start, 0.0);
    EXPECT_EQ(neg.len, 1.0);
}

TEST(ProjectModel, AutomationValue) {
    AutoLane lane{"cut", {{0, 0.0f}, {4, 1.0f}}};
    EXPECT_FLOAT_EQ(*auto_lane_value_at(lane, 1), 0.25f);
    EXPECT_EQ(*auto_lane_value_at(lane, -1), 0.0f);
    EXPECT_EQ(*auto_lane_value_at(lane, 9), 1.0f);
    EXPECT_FALSE(auto_lane_value_at(AutoLane{}, 1));
    // Both lanes named "a" must go, while "A" stays because names are matched by case.
    std::vector<AutoLane> lanes{{"a", {}}, {"b", {}}, {"a", {}}, {"A", {}}};
    auto_lanes_remove(lanes, "a");
    ASSERT_EQ(lanes.size(), 2u);
    EXPECT_EQ(lanes[0].param, "b");
    EXPECT_EQ(lanes[1].param, "A");
}

// Doubles the block in place and remembers the last value it was given, so a test can tell the wet
// signal from the dry one and see what reached the effect.
class Doubler final : public Effect {
public:
    void process(std::span<float> b) override {
        for (float& x : b) x *= 2;
    }
    void set_param(std::string_view, float v) override { last = v; }
    std::string_view name() const override { return "Doubler"; }
    float last = -1;
};

TEST(ProjectModel, EffectSlotWetMixAndParams) {
    FxSlot slot;
    slot.name = "Doubler";
    slot.params = {{"mix", 0.5f}};
    auto fx = std::make_unique<Doubler>();
    // The slot takes ownership on the next line, so this raw pointer is only good while the slot
    // keeps its effect.
    Doubler* d = fx.get();
    slot.effect = std::move(fx);
    slot.wet = 0.5f;
    std::vector<float> block{1.0f, -1.0f};
    // Half wet averages dry 1.0 and doubled 2.0 into 1.5. The fully wet pass below then doubles
    // that to 3.0.
    fx_slot_process(slot, block);
    EXPECT_EQ(block, (std::vector<float>{1.5f, -1.5f}));
    slot.wet = 1.0f;
    fx_slot_process(slot, block);
    EXPECT_EQ(block, (std::vector<float>{3.0f, -3.0f}));
    fx_slot_set_param(slot, 0, 1.7f);
    EXPECT_EQ(slot.params[0].value, 1.0f);
    EXPECT_EQ(d->last, 1.0f);
    // Neither a value that is not a number nor an index past the parameter list changes the stored
    // 1.0.
    fx_slot_set_param(slot, 0, NAN);
    fx_slot_set_param(slot, 3, 0.2f);
    EXPECT_EQ(slot.params[0].value, 1.0f);
}

TEST(ProjectModel, ExprPointHelpers) {
    std::vector<ExprPoint> many;
    for (int i = 0; i < 100; ++i) many.push_back({i / 99.0f, static_cast<float>(i)});
    many.push_back({NAN, 1});
    many.push_back({0.5f, INFINITY});
    auto norm = normalise_expr_points(many);
    ASSERT_EQ(norm.size(), 64u);
    EXPECT_EQ(norm.front().v, 0.0f);
    EXPECT_EQ(norm.back().v, 48.0f);  // 99 clamped
    // Times are held to 0..1 and values to -48..48, and the result is ordered by time, so the
    // second input point comes out first.
    auto clamped = normalise_expr_points(std::vector<ExprPoint>{{2, -100}, {-1, 5}});
    EXPECT_EQ(clamped, (std::vector<ExprPoint>{{0, 5}, {1, -48}}));
    EXPECT_EQ(expr_points_cut({}, 0, 1).size(), 0u);
    std::vector<ExprPoint> ramp{{0, 0}, {1, 1}};
    // A cut of no width still yields one point, holding the interpolated value.
    EXPECT_EQ(expr_points_cut(ramp, 0.5f, 0.5f), (std::vector<ExprPoint>{{0, 0.5f}}));
}

// Runs worker bodies when the test says so.
struct ManualStarter {
    // Bodies stay here after running, so the newest request's body is at the back.
    std::vector<std::function<void()>> bodies;
    int starts = 0;
};

TEST(ProjectModel, VariantRequests) {
    ManualStarter m;
    set_variant_thread_starter([&](std::function<void()> body) {
        ++m.starts;
        m.bodies.push_back(std::move(body));
        return true;
    });
    std::atomic<int> computed{0};
    set_variant_compute([&](const AudioSource& s, VariantKey) {
        ++computed;
        return s.samples();
    });
    AudioSourcePtr src = audio_source_new("take", "/rec/take.wav", 48000, {0.1f, 0.2f});
    Project p = with_tracks(1);
    Clip c = clip_new("a", 0, 4);
    // The last field is the clip's own tempo: 100 against the project's 120 gives 100 / 120 ×
    // 1000, cut to 833 in the key.
    c.audio = AudioClipContent{src, 0, 1, 0, 100};
    p.tracks[0].clips.push_back(c);
    EXPECT_FALSE(project_retime_audio_clips(p));
    // The same key is already pending, so the second call adds no entry and starts no second
    // worker.
    EXPECT_FALSE(project_retime_audio_clips(p));
    EXPECT_EQ(m.starts, 1);
    EXPECT_EQ(src->variants().pending, (std::vector<VariantKey>{{0, 833}}));
    m.bodies[0]();
    EXPECT_EQ(computed.load(), 1);
    ASSERT_TRUE(render_cache_try_get(src, 0, 833));
    EXPECT_FALSE(src->variants().worker_running);

    AudioClipContent a{src, 0, 1, 0, 0};
    EXPECT_EQ(audio_clip_variant_key(a, 120), (VariantKey{0, 1000}));
    // 1000 / 120 would give a ratio of 8333, which is capped at 4000.
    a.warp = 1000;
    EXPECT_EQ(audio_clip_variant_key(a, 120).ratio, 4000u);
    a.pitch = -1.5f;
    EXPECT_EQ(audio_clip_variant_key(a, 120).cents, -150);

    // At most eight copies are kept, oldest evicted first.
    for (int k = 1; k <= 9; ++k) {
        // Each body runs before the next request, so each request needs a new worker. With the 833
        // copy these make ten, which pushes out the two oldest.
        EXPECT_FALSE(audio_source_request_variant(src, k * 10, 1000));
        m.bodies.back()();
    }
    EXPECT_EQ(src->variants().order.size(), kMaxVariants);
    EXPECT_FALSE(render_cache_try_get(src, 0, 833));
    EXPECT_TRUE(render_cache_try_get(src, 90, 1000));

    set_variant_thread_starter([](std::function<void()>) { return false; });
    auto err = audio_source_request_variant(src, 5, 1000);
    ASSERT_TRUE(err);
    EXPECT_EQ(*err, "failed to spawn thread");
    // The hooks capture this test's locals by reference and would dangle in later tests.
    set_variant_thread_starter(nullptr);
    set_variant_compute(nullptr);
}

TEST(ProjectModel, RenderLookupNeverWaits) {
    AudioSourcePtr src = audio_source_new("a", "a.wav", 44100, {});
    // The lookup runs on another thread because a thread may not try to lock a std::mutex it
    // already holds. If the lookup waited for the lock, the join below would hang.
    std::lock_guard<std::mutex> held(src->variant_mutex());
    std::atomic<bool> answered{false};
    std::thread t([&] {
        EXPECT_EQ(render_cache_try_get(src, 1, 1000), nullptr);
        answered = true;
    });
    t.join();
    EXPECT_TRUE(answered);
}

}  // namespace
}  // namespace tovu::daw
