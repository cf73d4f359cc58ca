// Clip launching commands: the scene grid, its session clips, launching on
// the launch grid and the per-track state.
#include "daw_fixture.h"

namespace daw_cmd_test {
namespace {

namespace daw = tovu::daw;

// Calls the scene grid and launch commands by name and checks both their replies and the engine
// behind them. The fixture starts each test with synth tracks 0 and 1 and audio track 2, and a
// grid cell is addressed as scene, then track. A cell holds an index into its track's own session
// clips, so the tests follow both the grid and that numbering. Nothing here renders audio: a
// launch stays pending until a test replaces it or writes the outcome into the engine. Direct
// engine access takes the state lock first.
class PerfCommands : public DawCommands {
protected:
    void SetUp() override {
        DawCommands::SetUp();
        ASSERT_EQ(c("daw_track_add", {S("synth")}), "0");
        ASSERT_EQ(c("daw_track_add", {S("synth")}), "1");
        ASSERT_EQ(c("daw_track_add", {S("audio")}), "2");
    }
    void set_clock(double beat, bool playing) {
        auto g = state().lock();
        state().engine().launch_clock = beat;
        state().engine().playing = playing;
    }
    // Yields -99 when the track has no pending entry, a beat that none of the expected launch
    // times uses.
    double queued_beat(std::size_t track) {
        auto g = state().lock();
        daw::DawEngine& e = state().engine();
        return track < e.pending_launches.size() ? e.pending_launches[track].beat : -99;
    }
    bool playing() {
        auto g = state().lock();
        return state().engine().playing;
    }
};

TEST_F(PerfCommands, Scenes) {
    EXPECT_EQ(num("daw_perf_scenes"), 0);
    // An empty name is filled in from the position: index 0 becomes "Scene 1", counted from one.
    EXPECT_EQ(num("daw_perf_scene_add", {S("")}), 0);
    EXPECT_EQ(num("daw_perf_scene_add", {S("Drop")}), 1);
    EXPECT_EQ(c("daw_perf_scene_name", {N(0)}), "Scene 1");
    EXPECT_EQ(c("daw_perf_scene_name", {N(1)}), "Drop");
    EXPECT_EQ(c("daw_perf_scene_name", {N(9)}), "");
    const double rev = num("daw_rev");
    EXPECT_EQ(c("daw_perf_scene_set_name", {N(9), S("x")}), "()");  // marks changed all the same
    EXPECT_EQ(num("daw_rev"), rev + 1);
    EXPECT_EQ(c("daw_perf_scene_set_name", {N(0), S("Intro")}), "()");
    // The clip sits in scene 1, so removing scene 0 must carry its cell to row 0 along with the
    // name "Drop".
    ASSERT_EQ(num("daw_perf_slot_new", {N(1), N(0), N(4)}), 0);
    EXPECT_EQ(c("daw_perf_scene_remove", {N(0)}), "()");
    EXPECT_EQ(num("daw_perf_scenes"), 1);
    EXPECT_EQ(c("daw_perf_scene_name", {N(0)}), "Drop");
    EXPECT_EQ(num("daw_perf_slot", {N(0), N(0)}), 0);  // the row moved up with its scene

    // One scene is left after the removal, so the indexes run on from 1. Index 1023 fills the grid
    // at 1024 scenes, and the next add returns -1.
    for (int i = 1; i < 1024; ++i) ASSERT_EQ(num("daw_perf_scene_add", {S("")}), i);
    EXPECT_EQ(c("daw_perf_scene_name", {N(1023)}), "Scene 1024");
    EXPECT_EQ(num("daw_perf_scene_add", {S("one too many")}), -1);
}

TEST_F(PerfCommands, WritingCells) {
    ASSERT_EQ(num("daw_perf_scene_add", {S("A")}), 0);
    ASSERT_EQ(num("daw_perf_scene_add", {S("B")}), 1);
    // Writing to scene 5 of a two-scene grid adds scenes 2 to 5 with default names. The returned 0
    // is the clip's index in track 0, not the scene.
    EXPECT_EQ(num("daw_perf_slot_new", {N(5), N(0), N(0.5)}), 0);
    EXPECT_EQ(num("daw_perf_scenes"), 6);
    EXPECT_EQ(c("daw_perf_scene_name", {N(2)}), "Scene 3");
    EXPECT_EQ(c("daw_perf_scene_name", {N(5)}), "Scene 6");
    EXPECT_EQ(num("daw_perf_slot", {N(5), N(0)}), 0);
    // Scene 4 was added only to reach scene 5, so its cell is empty. A cell outside the grid also
    // answers -1 instead of an error.
    EXPECT_EQ(num("daw_perf_slot", {N(4), N(0)}), -1);
    EXPECT_EQ(num("daw_perf_slot", {N(50), N(9)}), -1);
    // The clip was asked for with length 0.5 but reads back as 1.
    EXPECT_EQ(c("daw_perf_slot_info", {N(5), N(0)}), "[Pattern, 1, 0]");
    EXPECT_EQ(c("daw_perf_slot_info", {N(4), N(0)}), "[]");

    struct Fail {
        const char* what;
        std::string name;
        std::vector<Value> args;
    } fails[] = {
        {"scene past 1023", "daw_perf_slot_new", {N(1024), N(0), N(4)}},
        {"no such track", "daw_perf_slot_new", {N(0), N(7), N(4)}},
        {"audio track", "daw_perf_slot_new", {N(0), N(2), N(4)}},
        {"no such clip", "daw_perf_slot_from_clip", {N(0), N(0), N(0)}},
        {"empty source cell", "daw_perf_slot_copy", {N(0), N(0), N(1), N(1)}},
        {"MIDI clip onto an audio track", "daw_perf_slot_copy", {N(5), N(0), N(1), N(2)}},
        {"copy past 1023", "daw_perf_slot_copy", {N(5), N(0), N(1024), N(1)}},
    };
    // A refused write returns -1 and leaves the revision as it was, unlike renaming a scene that
    // does not exist. Copy arguments are source scene and track, then target scene and track, so
    // {5, 0, 1, 2} puts a synth track's clip on audio track 2.
    for (const auto& f : fails) {
        SCOPED_TRACE(f.what);
        const double rev = num("daw_rev");
        EXPECT_EQ(num(f.name, f.args), -1);
        EXPECT_EQ(num("daw_rev"), rev);
    }

    // Track 1 numbers its session clips separately, so the copy is its clip 0.
    EXPECT_EQ(num("daw_perf_slot_copy", {N(5), N(0), N(1), N(1)}), 0);
    EXPECT_EQ(c("daw_perf_slot_info", {N(1), N(1)}), "[Pattern, 1, 0]");

    ASSERT_EQ(num("daw_clip_add_midi", {N(0), N(8), N(2)}), 0);
    // Track 0 already holds the clip made for scene 5, so this one becomes index 1.
    EXPECT_EQ(num("daw_perf_slot_from_clip", {N(0), N(0), N(0)}), 1);
    // The reference below points into the engine's project, so the lock is held for as long as it
    // is read.
    auto g = state().lock();
    const daw::Clip& copy = state().engine().project.tracks[0].session.at(1);
    EXPECT_EQ(copy.start, 8.0);  // a full copy, start and all
    EXPECT_EQ(copy.len, 2.0);
}

TEST_F(PerfCommands, ClearingACellRenumbersTheTrack) {
    ASSERT_EQ(num("daw_perf_slot_new", {N(0), N(0), N(4)}), 0);
    ASSERT_EQ(num("daw_perf_slot_new", {N(1), N(0), N(4)}), 1);
    ASSERT_EQ(num("daw_perf_slot_new", {N(2), N(0), N(4)}), 2);
    {
        // Scene 3 uses slot 0 too.
        auto g = state().lock();
        daw::project_set_scene_slot(state().engine().project, 3, 0, 0);
    }
    // Clearing deletes the clip itself, so both cells that used slot 0 become empty. Slots 1 and 2
    // shift down to 0 and 1, and cells left with the old numbers would name the wrong clip.
    EXPECT_EQ(c("daw_perf_slot_clear", {N(0), N(0)}), "()");
    EXPECT_EQ(num("daw_perf_slot", {N(0), N(0)}), -1);
    EXPECT_EQ(num("daw_perf_slot", {N(3), N(0)}), -1);
    EXPECT_EQ(num("daw_perf_slot", {N(1), N(0)}), 0);
    EXPECT_EQ(num("daw_perf_slot", {N(2), N(0)}), 1);
    const double rev = num("daw_rev");
    // Clearing outside the grid changes no cell, yet still raises the revision by one.
    EXPECT_EQ(c("daw_perf_slot_clear", {N(9), N(9)}), "()");
    EXPECT_EQ(num("daw_rev"), rev + 1);
}

TEST_F(PerfCommands, LaunchTimes) {
    ASSERT_EQ(num("daw_perf_slot_new", {N(0), N(0), N(4)}), 0);
    struct Case {
        const char* what;
        double clock;
        bool playing;
        double quant;
        double want;
    } cases[] = {
        {"playing: the next grid line", 5.2, true, 4, 8},
        {"on a grid line within 1e-9", 8.0000000001, true, 4, 8},
        {"stopped: at once", 0, false, 4, 0},
        {"paused: at the clock", 5.2, false, 4, 5.2},
        {"no grid", 5.2, true, 0, 5.2},
    };
    // With a grid of 4, clock 5.2 rounds up to 8, while a clock a hair past 8 stays at 8 instead
    // of waiting until 12. The grid counts only while playing. Each launch overwrites the pending
    // one from the case before.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(c("daw_perf_set_quant", {N(k.quant)}), "()");
        set_clock(k.clock, k.playing);
        EXPECT_EQ(c("daw_perf_launch", {N(0), N(0)}), "()");
        // The tolerance is tighter than the 1e-10 by which the second case's clock misses the
        // line, so the queued beat must be 8 itself, not the clock.
        EXPECT_NEAR(queued_beat(0), k.want, 1e-12);
        EXPECT_TRUE(playing());
        EXPECT_EQ(c("daw_perf_state", {N(0)}), "[-1, 0, 0]");
    }
    // A negative grid is stored as 0, which means no grid.
    EXPECT_EQ(c("daw_perf_set_quant", {N(-2)}), "()");
    EXPECT_EQ(num("daw_perf_quant"), 0);
}

TEST_F(PerfCommands, LaunchStopAndState) {
    ASSERT_EQ(num("daw_perf_slot_new", {N(0), N(0), N(4)}), 0);
    set_clock(0, false);
    // An empty cell queues nothing and leaves the transport alone.
    EXPECT_EQ(c("daw_perf_launch", {N(0), N(1)}), "()");
    EXPECT_FALSE(playing());
    // The reply holds the playing slot, the queued slot and the progress through the clip. In the
    // queued place -1 means nothing and -2 means a stop.
    EXPECT_EQ(c("daw_perf_state", {N(1)}), "[-1, -1, 0]");

    EXPECT_EQ(c("daw_perf_stop_track", {N(1)}), "()");
    EXPECT_EQ(c("daw_perf_state", {N(1)}), "[-1, -2, 0]");
    EXPECT_FALSE(playing());

    EXPECT_EQ(c("daw_perf_launch_scene", {N(0)}), "()");
    EXPECT_TRUE(playing());
    EXPECT_EQ(c("daw_perf_state", {N(0)}), "[-1, 0, 0]");
    EXPECT_EQ(c("daw_perf_state", {N(1)}), "[-1, -2, 0]");
    {
        // The render fires the launch; three beats later the clip is 3/4 in.
        auto g = state().lock();
        daw::DawEngine& e = state().engine();
        e.playing_slots[0] = daw::PlayingSlot{0, 0.0, 0};
        // With no render to consume it, the pending launch is cleared by hand, or the state would
        // still report slot 0 as queued.
        e.pending_launches[0].action = daw::LaunchAction::None;
        // Seven beats over a 4-beat clip make 1.75 passes, and only the fraction 0.75 is reported.
        e.launch_clock = 7.0;
    }
    EXPECT_EQ(c("daw_perf_state", {N(0)}), "[0, -1, 0.75]");
    // Unlike stopping one track, this queues nothing: the playing slot and track 1's queued stop
    // are both gone at once.
    EXPECT_EQ(c("daw_perf_stop_all"), "()");
    EXPECT_EQ(c("daw_perf_state", {N(0)}), "[-1, -1, 0]");
    EXPECT_EQ(c("daw_perf_state", {N(1)}), "[-1, -1, 0]");
    EXPECT_TRUE(playing());  // stopping clips never stops the transport

    EXPECT_EQ(c("daw_perf_launch_scene", {N(40)}), "()");  // past the grid: stops for all
    EXPECT_EQ(c("daw_perf_state", {N(0)}), "[-1, -2, 0]");
}

TEST_F(PerfCommands, Flags) {
    EXPECT_EQ(num("daw_perf_only"), 0);
    double rev = num("daw_rev");
    EXPECT_EQ(c("daw_perf_set_only", {N(1)}), "()");
    EXPECT_EQ(num("daw_perf_only"), 1);
    EXPECT_EQ(num("daw_rev"), rev + 1);
    rev = num("daw_rev");
    // A fraction such as 0.9 switches recording on, so the value is not cut to an integer first.
    EXPECT_EQ(c("daw_perf_rec", {N(0.9)}), "()");
    EXPECT_EQ(num("daw_rev"), rev);  // not a change of the project
    auto g = state().lock();
    EXPECT_TRUE(state().engine().perf_record);
}

}  // namespace
}  // namespace daw_cmd_test
