// Instrument, effect, master and automation commands as a program calls
// them: which commands mark the project changed (also when nothing was
// found), effect lanes following their slots, comparison records
// following their tracks, and patch files.
#include <filesystem>
#include <fstream>

#include "builtins/daw/daw_state.h"
#include "daw_fixture.h"

namespace daw_cmd_test {
namespace {

// Synth tracks 0 and 1, track 0 with an EQ and a Delay, a master Limiter,
// a send from 0 to 1 and a "vol" lane on track 0 and on the master.
class SoundCommands : public DawCommands {
protected:
    // The asserted return values are the indices that the tests later pass as plain numbers:
    // tracks 0 and 1, EQ in slot 0 and Delay in slot 1 of track 0, Limiter in slot 0 of the
    // master, which is addressed as track -1. Reordering these calls changes what those numbers
    // mean.
    void SetUp() override {
        DawCommands::SetUp();
        ASSERT_EQ(num("daw_track_add", {S("synth"), S("")}), 0);
        ASSERT_EQ(num("daw_track_add", {S("synth"), S("")}), 1);
        // New tracks and the master start with a compressor; these tests
        // build their chains from nothing.
        for (double chain : {0.0, 1.0, -1.0})
            while (num("daw_fx_count", {N(chain)}) > 0) c("daw_fx_remove", {N(chain), N(0)});
        ASSERT_EQ(num("daw_fx_add", {N(0), S("EQ")}), 0);
        ASSERT_EQ(num("daw_fx_add", {N(0), S("Delay")}), 1);
        ASSERT_EQ(num("daw_fx_add", {N(-1), S("Limiter")}), 0);
        // The first argument is part of a route's identity: the marks table adds {1, 0, 1} beside
        // this one and that counts as a change, while {0, 0, 1} again does not.
        ASSERT_EQ(num("daw_route_add", {N(0), N(0), N(1)}), 0);
        ASSERT_EQ(num("daw_auto_lane_add", {N(0), S("vol")}), 0);
        ASSERT_EQ(num("daw_auto_lane_add", {N(-1), S("vol")}), 0);
    }
    // Runs one command and tells whether it marked the project. The command's own result is
    // dropped, so a refused or failed call is judged by the same two signs as a successful one.
    // The revision is read after the flag is cleared, which keeps any effect of the clearing out
    // of the comparison.
    bool marks(std::string_view name, std::vector<Value> args) {
        c("daw_set_dirty", {N(0)});
        const std::uint64_t before = state().revision;
        c(name, std::move(args));
        const bool dirty = num("daw_dirty") == 1;
        EXPECT_EQ(dirty, state().revision != before) << name << ": dirty flag and revision disagree";
        return dirty;
    }
};

// The rows share one project and run in table order, so a row that adds something, such as the
// "pan" lane, is seen by the rows after it. Keep the chain, lanes and send of SetUp in place when
// adding rows, because several rows rest on them.
TEST_F(SoundCommands, WhichCommandsMarkTheProjectChanged) {
    struct Case {
        const char* name;
        std::vector<Value> args;
        bool marks;
    };
    // Index 9 aims past the two tracks, the two slots or the lanes, and the expected answer
    // differs by command: daw_inst_set on track 9 marks the project, daw_inst_ab on track 9 does
    // not. Effect names are matched with case, so adding "reverb" adds nothing and leaves the
    // project unmarked.
    const std::vector<Case> cases = {
        {"daw_inst_get", {N(0), S("cutoff")}, false},
        {"daw_inst_set", {N(0), S("cutoff"), N(0.5)}, true},
        {"daw_inst_set", {N(9), S("cutoff"), N(0.5)}, true},
        {"daw_inst_params", {N(0)}, false},
        {"daw_inst_default", {N(0), S("cutoff")}, false},
        {"daw_inst_random", {N(0), N(3)}, false},  // the synth draws no random settings
        {"daw_inst_ab", {N(0)}, true},
        {"daw_inst_ab", {N(9)}, false},
        {"daw_inst_ab_side", {N(0)}, false},
        {"daw_inst_command", {N(99), S("x"), S("")}, true},
        {"daw_inst_info", {N(0), S("x")}, false},
        {"daw_inst_plot", {N(0), S("x"), N(4)}, false},
        {"daw_inst_select_part", {N(0), N(1)}, false},
        {"daw_sf_select", {N(9), N(1)}, true},
        {"daw_gm_sf2_set", {S("")}, false},
        {"daw_inst_preset", {N(9), S("x")}, true},
        {"daw_inst_preset_fx", {N(0), S("no such preset")}, false},
        {"daw_inst_save", {N(9), S("x.tovu")}, false},
        {"daw_fx_add", {N(0), S("reverb")}, false},
        {"daw_fx_add", {N(5), S("Reverb")}, false},
        {"daw_fx_remove", {N(0), N(9)}, true},
        {"daw_fx_move", {N(0), N(9), N(1)}, true},
        {"daw_fx_count", {N(0)}, false},
        {"daw_fx_bypass", {N(0), N(9), N(1)}, true},
        {"daw_fx_set_wet", {N(0), N(9), N(1)}, true},
        {"daw_fx_set", {N(0), N(9), N(0), N(1)}, true},
        {"daw_fx_reset", {N(7), N(0)}, true},
        {"daw_fx_random", {N(7), N(0), N(1)}, true},
        {"daw_fx_preset", {N(-1), N(0), N(99)}, true},
        {"daw_fx_params", {N(0), N(0)}, false},
        {"daw_fx_command", {N(0), N(0), S("meter"), L({}), S("")}, false},
        {"daw_fx_command", {N(0), N(0), S("kinds"), L({}), S("")}, false},
        {"daw_fx_command", {N(0), N(9), S("Meter"), L({}), S("")}, true},
        {"daw_fx_load", {N(0), N(0), S("x")}, false},
        {"daw_fx_info", {N(0), N(0), S("x")}, false},
        {"daw_master_set", {S("pan"), N(1)}, false},
        {"daw_master_set", {S("vol"), N(1)}, true},
        {"daw_limiter_set", {N(1)}, true},
        {"daw_limiter_gr", {}, false},
        {"daw_route_add", {N(0), N(0), N(1)}, false},  // found, not added
        {"daw_route_add", {N(0), N(1), N(0)}, false},  // would close a loop
        {"daw_route_add", {N(1), N(0), N(1)}, true},
        {"daw_route_set", {N(9), S("amount"), N(1)}, true},
        {"daw_route_remove", {N(9)}, true},
        {"daw_test_tone", {}, false},
        {"daw_auto_lane_add", {N(0), S("vol")}, false},  // exists
        {"daw_auto_lane_add", {N(0), S("pan")}, true},
        {"daw_auto_lane_add", {N(-1), S("pan")}, false},
        {"daw_auto_lane_remove", {N(0), N(9)}, true},
        {"daw_auto_lane_set_param", {N(0), N(9), S("vol")}, false},
        {"daw_auto_set_points", {N(0), N(9), L({N(1), N(1)})}, true},
        {"daw_auto_set_points", {N(0), N(0), N(1)}, false},
        {"daw_auto_shape", {N(0), N(9), S("up"), N(0), N(4), N(1), N(0), N(1), N(0)}, true},
        {"daw_auto_shape", {N(0), N(0), S("up"), N(4), N(4), N(1), N(0), N(1), N(0)}, false},
        {"daw_auto_rec", {N(1)}, false},
    };
    // The arguments are copied into marks, so the row is still whole for the message. The argument
    // count helps tell apart rows that share a command name.
    for (const Case& k : cases) EXPECT_EQ(marks(k.name, k.args), k.marks) << k.name << " " << k.args.size();
}

TEST_F(SoundCommands, EffectValuesReachTheSlotAndNothingNonFinite) {
    // The arguments are track, slot, parameter and value. The Delay's first parameter ends at 1,
    // the top of its range, not at 1.5.
    c("daw_fx_set", {N(0), N(1), N(0), N(1.5)});
    c("daw_fx_set", {N(0), N(1), N(1), N(1e40)});  // infinite once narrowed: ignored
    c("daw_fx_set", {N(0), N(1), N(2), S("nan")});  // reads as 0
    // 0.4000000059604645 is the float nearest to 0.4 printed as a double. Seeing it here shows
    // that the 1e40 was skipped; a clamp would have left 1.
    EXPECT_EQ(c("daw_fx_params", {N(0), N(1)}), "[time, 1, feedback, 0.4000000059604645, mix, 0]");
    DawState& st = state();
    // The slot is read directly, under the state's lock, to check the stored float and not just
    // its printed form. The guard lives to the end of the test, and no command is called after it
    // is taken.
    auto g = st.lock();
    const tovu::daw::FxSlot& slot = st.engine().project.tracks[0].effects[1];
    EXPECT_EQ(slot.params[0].value, 1.0f);
}

// Moves made while recording is on and the transport plays become points on a lane named after the
// target: "fx1.2" is slot 1, parameter 2, and "fx0.wet" is the wet amount of slot 0. Missing lanes
// are created, and the existing "vol" lane of the master is reused.
TEST_F(SoundCommands, AutomationWritingFollowsEffectAndMasterMoves) {
    c("daw_auto_rec", {N(1)});
    c("daw_play");
    c("daw_fx_set", {N(0), N(1), N(2), N(0.25)});
    c("daw_fx_set_wet", {N(-1), N(0), N(3)});
    c("daw_master_set", {S("vol"), N(1.5)});
    c("daw_inst_set", {N(1), S("cutoff"), N(0.75)});
    c("daw_inst_set", {N(7), S("cutoff"), N(0.75)});  // no such track: nothing written
    c("daw_stop");
    EXPECT_EQ(c("daw_auto_lanes", {N(0)}), "[vol, fx1.2]");
    EXPECT_EQ(c("daw_auto_lanes", {N(-1)}), "[vol, fx0.wet]");
    EXPECT_EQ(c("daw_auto_lanes", {N(1)}), "[cutoff]");
    // The wet amount was asked to be 3, and the point at beat 0 holds 1: the lane records the
    // limited value, not the request. The master volume below keeps its 1.5, so its range reaches
    // above 1.
    EXPECT_EQ(c("daw_auto_points", {N(-1), N(1)}), "[0, 1]");
    EXPECT_EQ(c("daw_auto_points", {N(-1), N(0)}), "[0, 1.5]");
}

TEST_F(SoundCommands, ShapeClearsOldPointsUpToTheAskedEndBeyondTheGeneratedSpan) {
    // Points at 10, 5000 and 20000; a shape from 0 to 10000 generates only up
    // to 4096 beats but clears everything up to 10000.
    c("daw_auto_set_points", {N(0), N(0), L({N(10), N(0.5), N(5000), N(0.5), N(20000), N(0.5)})});
    // With a period of 1024 beats, 4096 beats hold 4 ramps of 2 points, which makes 8. A ramp
    // starts at 0 and reaches 1 a hundredth of a beat before the next one starts, as at 1023.99
    // and 1024, so the drop has two distinct beats. The point at 5000 goes although no ramp
    // reaches it; the one at 20000 lies past the asked end and stays.
    const double made = num("daw_auto_shape", {N(0), N(0), S("up"), N(0), N(10000), N(1024), N(0), N(1), N(0)});
    EXPECT_EQ(made, 8);
    EXPECT_EQ(c("daw_auto_points", {N(0), N(0)}),
              "[0, 0, 1023.99, 1, 1024, 0, 2047.99, 1, 2048, 0, 3071.99, 1, 3072, 0, 4095.99, 1, 20000, 0.5]");
}

TEST_F(SoundCommands, RigPresetNamesAreTheFactoryPresetNamesOfTheRig) {
    const double slot = num("daw_fx_add", {N(1), S("Dozarizad")});
    ASSERT_GE(slot, 0);
    const std::string rig = c("daw_rig_presets", {N(1), N(slot)});
    // One command looks the presets up by effect name, the other by track and slot, and the two
    // printed lists must be identical.
    EXPECT_EQ(c("daw_fx_presets", {S("Dozarizad")}), rig);
    // The closing bracket in the searched text pins these three names to the end of the list, in
    // this order.
    EXPECT_NE(rig.find("Psychedelic Phaser, Edge Delay Rig, Worship Ambient]"), std::string::npos) << rig;
}

TEST_F(SoundCommands, EffectLanesFollowSlotMovesAndRemovals) {
    ASSERT_EQ(num("daw_fx_add", {N(0), S("Reverb")}), 2);
    // Lane 0 is the "vol" lane from SetUp, so a new lane must get an index above 0. These three
    // become lanes 1, 2 and 3.
    for (const char* lane : {"fx0.1", "fx1.wet", "fx2.0"}) EXPECT_GT(num("daw_auto_lane_add", {N(0), S(lane)}), 0);
    // Lane 3 is "fx2.0", the Reverb's. Its point serves as a marker that the lane keeps its data
    // while its name and index change.
    c("daw_auto_set_points", {N(0), N(3), L({N(2), N(0.5)})});
    c("daw_fx_move", {N(0), N(2), N(-2)});  // Reverb first: EQ 0 -> 1, Delay 1 -> 2
    // Lanes keep their place in the list and just the slot number in the name changes: fx0.1 to
    // fx1.1, fx1.wet to fx2.wet, fx2.0 to fx0.0.
    EXPECT_EQ(c("daw_auto_lanes", {N(0)}), "[vol, fx1.1, fx2.wet, fx0.0]");
    c("daw_fx_remove", {N(0), N(1)});  // EQ goes with its lane
    EXPECT_EQ(c("daw_auto_lanes", {N(0)}), "[vol, fx1.wet, fx0.0]");
    // Removing the EQ's lane shifted the Reverb's lane from index 3 to 2, and its point came
    // along.
    EXPECT_EQ(c("daw_auto_points", {N(0), N(2)}), "[2, 0.5]");
    c("daw_fx_remove", {N(-1), N(0)});
    EXPECT_EQ(c("daw_auto_lanes", {N(-1)}), "[vol]");
}

// daw_inst_ab_side answers -1 for a track without a comparison record. Records belong to a track's
// instrument, so inserting a track before it must renumber the record, and replacing the
// instrument must drop it.
TEST_F(SoundCommands, ComparisonRecordsFollowTheirTracks) {
    EXPECT_EQ(num("daw_inst_ab", {N(1)}), 1);
    EXPECT_EQ(num("daw_track_dup", {N(0), N(1)}), 1);  // the copy lands before the compared track
    EXPECT_EQ(num("daw_inst_ab_side", {N(1)}), -1);
    EXPECT_EQ(num("daw_inst_ab_side", {N(2)}), 1);
    EXPECT_EQ(num("daw_track_set_kind", {N(2), S("synth"), S("")}), 1);  // a new instrument
    EXPECT_EQ(num("daw_inst_ab_side", {N(2)}), -1);
    EXPECT_EQ(num("daw_inst_ab", {N(0)}), 1);
    c("daw_track_move", {N(2), N(-1)});
    // Unlike the duplication above, a track move leaves no record at index 0, so the next
    // daw_inst_ab answers 1 as a first call does.
    EXPECT_EQ(num("daw_inst_ab_side", {N(0)}), -1);
    EXPECT_EQ(num("daw_inst_ab", {N(0)}), 1);
    c("daw_new");
    c("daw_track_add", {S("synth"), S("")});
    // A record made at index 0 of the old project must not show up on the track that takes index 0
    // in the new one.
    EXPECT_EQ(num("daw_inst_ab_side", {N(0)}), -1);
}

// Flat (name, value, ...) lists with the same names and values within the
// rounding of a patch text.
void expect_same_params(BuiltinResult got, BuiltinResult want) {
    // A failed ASSERT here leaves just this helper, and the calling test goes on. The kinds are
    // asserted before as_list is used on the values.
    ASSERT_TRUE(got.ok() && want.ok());
    const Value& g = got.value();
    const Value& w = want.value();
    ASSERT_EQ(g.kind(), Value::List);
    ASSERT_EQ(w.kind(), Value::List);
    const std::vector<Value>& gl = g.as_list().items();
    const std::vector<Value>& wl = w.as_list().items();
    // More than one pair is required, since two empty lists would agree without proving anything.
    ASSERT_GT(gl.size(), 2u);
    ASSERT_EQ(gl.size(), wl.size());
    for (std::size_t i = 0; i < gl.size(); i += 2) {
        EXPECT_EQ(value_to_string(gl[i]), value_to_string(wl[i]));
        // Half of the last of three decimals is 0.0005, the largest rounding error: 0.1234 is
        // written as 0.123 and is off by 0.0004.
        EXPECT_NEAR(gl[i + 1].as_number(), wl[i + 1].as_number(), 0.0005) << value_to_string(gl[i]);
    }
}

TEST_F(SoundCommands, PatchSaveAndLoadRoundTrip) {
    const std::string path = (dir() / "lead.tovu").string();
    c("daw_inst_set", {N(0), S("cutoff"), N(0.125)});
    c("daw_fx_set", {N(0), N(1), N(0), N(0.75)});
    EXPECT_EQ(num("daw_inst_save", {N(0), S(path)}), 1);
    // A default-built directory_iterator is the end marker, so this counts the entries in the
    // folder. The count holds as long as nothing else is written there before the save.
    const std::size_t files = std::distance(std::filesystem::directory_iterator(dir()), {});
    EXPECT_EQ(files, 1u) << "no temporary file may be left";
    EXPECT_EQ(num("daw_inst_load", {N(1), S(path), N(1)}), 1);
    // Patch texts keep three decimals.
    expect_same_params(raw("daw_inst_params", {N(1)}), raw("daw_inst_params", {N(0)}));
    // Track 1 had an empty chain before the load, so its slot 1 can come just from the patch: the
    // effects travel with the instrument.
    expect_same_params(raw("daw_fx_params", {N(1), N(1)}), raw("daw_fx_params", {N(0), N(1)}));
    EXPECT_EQ(c("daw_track_kind", {N(1)}), "synth");
    // The load error begins with the path, while the save error below gives the bare reason.
    EXPECT_EQ(c("daw_inst_load", {N(1), S(path + ".missing")}), "error: " + path + ".missing: No such file or directory");
    EXPECT_EQ(c("daw_inst_save", {N(0), S((dir() / "no" / "x.tovu").string())}), "error: No such file or directory");
}

// A patch of a hundred thousand fx lines (2.7 MB) would build as many
// effects, gigabytes of buffers: both loaders refuse it by name and leave
// the tracks as they were, and a patch at the bound still loads.
TEST_F(SoundCommands, PatchWithTooManyEffectsIsRefused) {
    // The stream is closed when the lambda returns, so the file is complete before a loader opens
    // it.
    auto patch_with = [&](std::size_t effects) {
        const std::string path = (dir() / ("fx" + std::to_string(effects) + ".tovu")).string();
        std::ofstream out(path, std::ios::binary);
        out << "name = \"Many\"\ntype = synth\n";
        for (std::size_t i = 0; i < effects; ++i) out << "fx Reverb mix=0.250 size=0.500\n";
        return path;
    };
    const std::string hostile = patch_with(100000), full = patch_with(64);
    const std::string why = ": the patch has 100000 effect lines; a patch may hold at most 64 effects";
    EXPECT_EQ(c("daw_inst_load", {N(1), S(hostile), N(1)}), "error: " + hostile + why);
    // The chain was empty before the refused load, so 0 shows that no part of the 100000 effects
    // was built before the refusal.
    EXPECT_EQ(num("daw_fx_count", {N(1)}), 0);
    EXPECT_EQ(c("daw_track_add", {S("synth"), S(hostile)}), "error: " + hostile + why);
    EXPECT_EQ(num("daw_track_count"), 2);
    EXPECT_EQ(num("daw_inst_load", {N(1), S(full), N(1)}), 1);
    // 64 is itself allowed: the bound is inclusive.
    EXPECT_EQ(num("daw_fx_count", {N(1)}), 64);
}

}  // namespace
}  // namespace daw_cmd_test
