// Transport, tempo and loop; project, undo history, metadata and status.
#include <filesystem>
#include <fstream>

#include "daw_fixture.h"
#include "platform/size_limited_child.h"

namespace daw_cmd_test {
namespace {

// The tempo is held to 20..400 BPM: 10 is raised to 20 and 1000 lowered to 400. Text is read as a
// number first, so "90" gives 90, while "abc" ends at the lower bound. Every case here changes the
// tempo from the one before it, and each change must raise the revision by exactly one and set the
// dirty flag.
TEST_F(DawCommands, TempoClampsAndChangeMarks) {
    struct Case {
        Value arg;
        double want;
    } cases[] = {{N(10), 20}, {N(1000), 400}, {S("abc"), 20}, {N(133.5), 133.5}, {S("90"), 90}};
    for (const Case& k : cases) {
        const double rev = num("daw_rev");
        EXPECT_EQ(c("daw_set_bpm", {k.arg}), "()");
        EXPECT_EQ(num("daw_bpm"), k.want);
        EXPECT_EQ(num("daw_rev"), rev + 1);
        EXPECT_EQ(c("daw_dirty"), "1");
    }
}

TEST_F(DawCommands, TempoMapPointsAndLookups) {
    // The project tempo is what plays ahead of the first point, so beat 2 still answers 120 once
    // points stand at 4 and 8.
    EXPECT_EQ(c("daw_set_bpm", {N(120)}), "()");
    EXPECT_EQ(c("daw_tempo_add", {N(8), N(90)}), "()");
    EXPECT_EQ(c("daw_tempo_add", {N(4), N(100)}), "()");
    // The answer is a flat list of beat and BPM pairs, sorted by beat although the point at 8 was
    // added first.
    EXPECT_EQ(c("daw_tempo_points"), "[4, 100, 8, 90]");
    EXPECT_EQ(num("daw_bpm_at", {N(2)}), 120);
    // A point holds from its own beat up to the next one: beat 6 still has the 100 set at 4, and
    // beat 8 already has 90.
    EXPECT_EQ(num("daw_bpm_at", {N(6)}), 100);
    EXPECT_EQ(num("daw_bpm_at", {N(8)}), 90);
    // A point this close to an existing one replaces its tempo instead of adding a second; the
    // beat stays 4 and 1000 is held to 400. At 4.01 the distance is large enough for a point of
    // its own, with 5 raised to 20.
    EXPECT_EQ(c("daw_tempo_add", {N(4.0000001), N(1000)}), "()");
    EXPECT_EQ(c("daw_tempo_points"), "[4, 400, 8, 90]");
    EXPECT_EQ(c("daw_tempo_add", {N(4.01), N(5)}), "()");
    EXPECT_EQ(c("daw_tempo_points"), "[4, 400, 4.01, 20, 8, 90]");
    // A negative beat is held to 0. The point then covers the song from its start, so the
    // project's 120 has no part in the time summed below.
    EXPECT_EQ(c("daw_tempo_add", {N(-3), N(60)}), "()");
    EXPECT_EQ(c("daw_tempo_points").substr(0, 7), "[0, 60,");
    // 0..4 at 60 BPM is 4 seconds, 4..4.01 at 400, 4.01..8 at 20, 8..10 at 90.
    EXPECT_NEAR(num("daw_secs_at", {N(10)}), 4 + 0.01 * 60 / 400 + 3.99 * 3 + 2 * 60.0 / 90, 1e-9);
    // A beat before the start gives zero seconds, not a negative time.
    EXPECT_EQ(num("daw_secs_at", {N(-5)}), 0);
    // Clearing removes the points only; the project tempo set at the top applies again.
    EXPECT_EQ(c("daw_tempo_clear"), "()");
    EXPECT_EQ(c("daw_tempo_points"), "[]");
    EXPECT_EQ(num("daw_bpm"), 120);
}

TEST_F(DawCommands, LoopAndTransport) {
    EXPECT_EQ(c("daw_loop_on"), "0");
    EXPECT_EQ(num("daw_loop_start"), 0);
    EXPECT_EQ(num("daw_loop_end"), 16);
    // With the flag as its only argument the command leaves both bounds as they were, here 0 and
    // 16.
    EXPECT_EQ(c("daw_set_loop", {N(1)}), "()");
    EXPECT_EQ(c("daw_loop_on"), "1");
    EXPECT_EQ(num("daw_loop_end"), 16);
    // An end that lies before the start is moved to a quarter beat after it: start 8 and end 4
    // become 8..8.25, so the loop never turns empty or backwards.
    EXPECT_EQ(c("daw_set_loop", {N(0), N(8), N(4)}), "()");
    EXPECT_EQ(c("daw_loop_on"), "0");
    EXPECT_EQ(num("daw_loop_start"), 8);
    EXPECT_EQ(num("daw_loop_end"), 8.25);
    EXPECT_EQ(c("daw_set_loop", {N(1), N(-2), N(6)}), "()");
    EXPECT_EQ(num("daw_loop_start"), 0);
    EXPECT_EQ(c("daw_dirty"), "0");  // the loop is not an edit
    EXPECT_EQ(c("daw_seek", {N(-3)}), "()");
    EXPECT_EQ(num("daw_position"), 0);
    EXPECT_EQ(c("daw_seek", {N(5.5)}), "()");
    EXPECT_EQ(c("daw_play"), "()");
    EXPECT_EQ(c("daw_playing"), "1");
    // Pause keeps the position where stop, below, returns it to 0. The exact 5.5 also expects that
    // the position does not advance between play and pause in this fixture.
    EXPECT_EQ(c("daw_pause"), "()");
    EXPECT_EQ(c("daw_playing"), "0");
    EXPECT_EQ(num("daw_position"), 5.5);
    EXPECT_EQ(c("daw_play"), "()");
    EXPECT_EQ(c("daw_stop"), "()");
    EXPECT_EQ(c("daw_playing"), "0");
    EXPECT_EQ(num("daw_position"), 0);
    // Seeking, playing, pausing and stopping are no edits either.
    EXPECT_EQ(c("daw_dirty"), "0");
    EXPECT_EQ(num("daw_end_beat"), 0);
}

TEST_F(DawCommands, LiveNotesAreClamped) {
    // This is the only track, so index 9 below names one that does not exist. Each call must still
    // answer "()" and not an error.
    EXPECT_EQ(num("daw_track_add", {S("synth")}), 0);
    // Out-of-range keys, velocities and tracks never fail.
    EXPECT_EQ(c("daw_live", {N(0), N(200), N(0), N(1)}), "()");
    EXPECT_EQ(c("daw_live", {N(0), N(200), N(0), N(0)}), "()");
    EXPECT_EQ(c("daw_live", {N(9), N(60), N(1), N(1)}), "()");
}

TEST_F(DawCommands, StatusIsHandedOutOnce) {
    const auto missing = (dir() / "none.tovuproj").string();
    EXPECT_EQ(c("daw_project_load", {S(missing)}), "0");
    // Reading the status also empties it, so the text is kept in a variable for both the
    // comparison and the failure message.
    const std::string status = c("daw_status");
    EXPECT_EQ(status.rfind("Open failed: ", 0), 0u) << status;
    EXPECT_EQ(c("daw_status"), "");
    EXPECT_EQ(c("daw_project_save"), "0");  // no path at all: no status either
    EXPECT_EQ(c("daw_status"), "");
}

TEST_F(DawCommands, MetadataAndPalette) {
    EXPECT_EQ(c("daw_meta_get", {S("k")}), "");
    // Keys and values are both kept as text: 2.5 comes back as "2.5", and the number 3 as a key is
    // found under "3". Setting "k" again replaces its value, which is why two entries are counted
    // below and not three.
    EXPECT_EQ(c("daw_meta_set", {S("k"), S("a")}), "()");
    EXPECT_EQ(c("daw_meta_set", {S("k"), N(2.5)}), "()");
    EXPECT_EQ(c("daw_meta_set", {N(3), S("three")}), "()");
    EXPECT_EQ(c("daw_meta_get", {S("k")}), "2.5");
    EXPECT_EQ(c("daw_meta_get", {S("3")}), "three");
    {
        // The project is read directly here, so the state's lock is held for it. The block ends
        // the lock's life before the next command runs.
        auto g = state().lock();
        EXPECT_EQ(state().engine().project.meta.size(), 2u);
    }
    EXPECT_EQ(c("daw_palette"), "[15551031, 16225310, 16242758, 4573296, 3910379, 4875480, 10114006]");
}

TEST_F(DawCommands, NewProjectStartsWithOneMasterCompressor) {
    EXPECT_EQ(c("daw_set_project_name", {S("Song")}), "()");
    EXPECT_EQ(c("daw_new"), "()");
    // The second call shows that the compressor is set up afresh and does not pile up: the chain
    // must still hold one effect.
    EXPECT_EQ(c("daw_new"), "()");
    EXPECT_EQ(c("daw_project_name"), "Untitled");
    EXPECT_EQ(c("daw_dirty"), "0");
    EXPECT_EQ(c("daw_can_undo"), "0");
    auto g = state().lock();
    const auto& chain = state().engine().project.master_effects;
    ASSERT_EQ(chain.size(), 1u);
    EXPECT_EQ(chain[0].name, "Compressor");
    // Parameters are found by name, so their order in the effect is free to change.
    for (const auto& p : chain[0].params) {
        if (p.name == "threshold") {
            EXPECT_FLOAT_EQ(p.value, 0.833f);
        }
        if (p.name == "makeup") {
            EXPECT_FLOAT_EQ(p.value, 0.5417f);
        }
    }
}

TEST_F(DawCommands, UndoRedoHistory) {
    EXPECT_EQ(c("daw_new"), "()");
    EXPECT_EQ(c("daw_undo_push"), "()");  // nothing changed since new
    EXPECT_EQ(c("daw_can_undo"), "0");
    EXPECT_EQ(c("daw_track_add", {S("audio")}), "0");
    EXPECT_EQ(c("daw_undo_push"), "()");
    // A push without a change since the last one records nothing. A duplicate step would show
    // below, where two undos must be enough to empty the history.
    EXPECT_EQ(c("daw_undo_push"), "()");
    EXPECT_EQ(c("daw_can_undo"), "1");
    EXPECT_EQ(c("daw_track_add", {S("audio")}), "1");  // never recorded
    // The track that was never recorded is taken back first and kept for redo: the count goes from
    // 2 to 1, and redo brings it to 2 again.
    EXPECT_EQ(c("daw_undo"), "()");
    EXPECT_EQ(c("daw_track_count"), "1");
    EXPECT_EQ(c("daw_can_redo"), "1");
    EXPECT_EQ(c("daw_redo"), "()");
    EXPECT_EQ(c("daw_track_count"), "2");
    EXPECT_EQ(c("daw_undo"), "()");
    EXPECT_EQ(c("daw_undo"), "()");
    EXPECT_EQ(c("daw_track_count"), "0");
    EXPECT_EQ(c("daw_can_undo"), "0");
    // Undo with an empty history changes nothing and raises no error.
    EXPECT_EQ(c("daw_undo"), "()");
    EXPECT_EQ(c("daw_track_count"), "0");
    EXPECT_EQ(c("daw_dirty"), "1");
    EXPECT_EQ(c("daw_track_add", {S("audio")}), "0");
    EXPECT_EQ(c("daw_undo_push"), "()");
    EXPECT_EQ(c("daw_can_redo"), "0");  // a new step forgets what was undone
}

// Each step is named by what undoing or redoing it gives back; steps taken
// one after another never run together, also once tracks hold instruments.
TEST_F(DawCommands, UndoAndRedoNameTheirSteps) {
    c("daw_new");
    EXPECT_EQ(c("daw_undo_name"), "");
    EXPECT_EQ(c("daw_redo_name"), "");
    for (int i = 0; i < 2; ++i) {
        c("daw_track_add", {S("synth"), S("")});
        c("daw_undo_push");
    }
    for (double bpm : {121.0, 122.0, 123.0}) {
        c("daw_set_bpm", {N(bpm)});
        c("daw_undo_push");
    }
    // The track was added with an empty name, so the name it received is asked for and not
    // assumed.
    const std::string t2 = c("daw_track_name", {N(1)});
    // Each row holds the name expected before its command and the tempo and track count expected
    // after it. Of the five recorded steps four are undone, which leaves the first track, and then
    // redone. The same step reads "123 → 122" for undo and "122 → 123" for redo. The last redo
    // finds nothing left: its name is empty and the project stays as it was.
    const struct {
        const char* command;
        std::string name;
        double bpm;
        double tracks;
    } steps[] = {
        {"daw_undo", "tempo 123 \u2192 122", 122, 2},
        {"daw_undo", "tempo 122 \u2192 121", 121, 2},
        {"daw_undo", "tempo 121 \u2192 120", 120, 2},
        {"daw_undo", "track " + t2 + " removed", 120, 1},
        {"daw_redo", "track " + t2 + " added", 120, 2},
        {"daw_redo", "tempo 120 \u2192 121", 121, 2},
        {"daw_redo", "tempo 121 \u2192 122", 122, 2},
        {"daw_redo", "tempo 122 \u2192 123", 123, 2},
        {"daw_redo", "", 123, 2},
    };
    for (const auto& step : steps) {
        // The name has to be read before the command runs; afterwards it would describe the next
        // step.
        const std::string which = std::string(step.command) == "daw_undo" ? "daw_undo_name" : "daw_redo_name";
        EXPECT_EQ(c(which), step.name) << step.command << " " << step.bpm;
        c(step.command);
        EXPECT_EQ(num("daw_bpm"), step.bpm) << step.name;
        EXPECT_EQ(num("daw_track_count"), step.tracks) << step.name;
    }
    // A change never recorded is what an undo takes back first.
    c("daw_set_bpm", {N(90)});
    // The table leaves the project at 123, the last recorded state, so the unrecorded 90 is named
    // against that.
    EXPECT_EQ(c("daw_undo_name"), "tempo 90 \u2192 123");
}

TEST_F(DawCommands, UndoKeepsAHundredSteps) {
    EXPECT_EQ(c("daw_new"), "()");
    // The new project's 120 is followed by 101 recorded tempos, 30 to 130, one step more than the
    // history keeps. From 130 back to 30 is exactly 100 undos.
    for (int i = 0; i < 101; ++i) {
        EXPECT_EQ(c("daw_set_bpm", {N(30 + i)}), "()");
        EXPECT_EQ(c("daw_undo_push"), "()");
    }
    int undone = 0;
    while (c("daw_can_undo") == "1") {
        c("daw_undo");
        ++undone;
    }
    EXPECT_EQ(undone, 100);
    EXPECT_EQ(num("daw_bpm"), 30);  // the oldest step fell out: 120 is gone
    EXPECT_EQ(c("daw_undo"), "()");
    EXPECT_EQ(num("daw_bpm"), 30);
}

TEST_F(DawCommands, UndoKeepsTheTransport) {
    EXPECT_EQ(c("daw_new"), "()");
    EXPECT_EQ(c("daw_set_bpm", {N(99)}), "()");
    EXPECT_EQ(c("daw_undo_push"), "()");
    EXPECT_EQ(c("daw_seek", {N(12)}), "()");
    EXPECT_EQ(c("daw_play"), "()");
    EXPECT_EQ(c("daw_undo"), "()");
    EXPECT_EQ(num("daw_bpm"), 120);
    EXPECT_EQ(c("daw_playing"), "1");
    // Playback goes on through the undo, so the position may have moved past 12 and only a lower
    // bound is checked.
    EXPECT_GE(num("daw_position"), 12);
}

TEST_F(DawCommands, SaveLoadSaveIsByteIdentical) {
    EXPECT_EQ(c("daw_new"), "()");
    EXPECT_EQ(c("daw_set_project_name", {S("Demo")}), "()");
    EXPECT_EQ(c("daw_set_bpm", {N(97)}), "()");
    EXPECT_EQ(c("daw_tempo_add", {N(8), N(140)}), "()");
    EXPECT_EQ(num("daw_track_add", {S("synth")}), 0);
    EXPECT_EQ(num("daw_track_add", {S("drums")}), 1);
    EXPECT_EQ(num("daw_track_add", {S("audio")}), 2);
    EXPECT_EQ(c("daw_track_set", {N(1), S("vol"), N(0.5)}), "()");
    EXPECT_EQ(c("daw_meta_set", {S("ai.genre"), S("pop")}), "()");
    const auto first = (dir() / "a" / "song.tovuproj").string();
    const auto second = (dir() / "b" / "song.tovuproj").string();
    EXPECT_EQ(c("daw_project_save", {S(first)}), "1");
    EXPECT_EQ(c("daw_status"), "Saved " + first);
    EXPECT_EQ(c("daw_dirty"), "0");
    EXPECT_EQ(c("daw_project_path"), first);
    // Starting a new project in between makes sure that the name and tracks checked next come from
    // the file and not from memory.
    EXPECT_EQ(c("daw_new"), "()");
    EXPECT_EQ(c("daw_project_load", {S(first)}), "1");
    EXPECT_EQ(c("daw_status"), "Opened " + first);
    EXPECT_EQ(c("daw_project_name"), "Demo");
    EXPECT_EQ(c("daw_track_count"), "3");
    EXPECT_EQ(c("daw_project_save", {S(second)}), "1");
    EXPECT_EQ(slurp(first), slurp(second));
    // Two empty reads would also compare equal, so the content is checked as well.
    EXPECT_FALSE(slurp(first).empty());
    // An empty argument saves to the opened path.
    EXPECT_EQ(c("daw_project_load", {S(first)}), "1");
    // The file still holds 97, so 101 can come back from the load only if the empty path wrote to
    // the opened file.
    EXPECT_EQ(c("daw_set_bpm", {N(101)}), "()");
    EXPECT_EQ(c("daw_project_save", {S("")}), "1");
    EXPECT_EQ(c("daw_project_load", {S(first)}), "1");
    EXPECT_EQ(num("daw_bpm"), 101);
}

TEST_F(DawCommands, SaveCopyLeavesPathDirtyAndStatus) {
    EXPECT_EQ(c("daw_set_bpm", {N(100)}), "()");
    const auto copy = (dir() / "copy.tovuproj").string();
    EXPECT_EQ(c("daw_project_save_copy", {S(copy)}), "1");
    EXPECT_TRUE(std::filesystem::exists(copy));
    EXPECT_EQ(c("daw_project_path"), "");
    EXPECT_EQ(c("daw_dirty"), "1");
    EXPECT_EQ(c("daw_status"), "");
    EXPECT_EQ(c("daw_set_project_path", {S("x.tovuproj")}), "()");
    EXPECT_EQ(c("daw_project_path"), "x.tovuproj");
    // A fraction below one half clears the flag here; not every nonzero number sets it.
    EXPECT_EQ(c("daw_set_dirty", {N(0.4)}), "()");
    EXPECT_EQ(c("daw_dirty"), "0");
}

// The recovery copy is written while the window closes: on a full disk it
// answers 0 and leaves the status, path and flag alone, and the copy kept
// before stays whole.
TEST_F(DawCommands, SaveCopyOnAFullDiskKeepsTheEarlierCopy) {
    // Four synth tracks make the copy larger than 4096 bytes, which is asserted before the full
    // disk is tried.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(num("daw_track_add", {S("synth")}), i);
    const auto copy = dir() / "copy.tovuproj";
    EXPECT_EQ(c("daw_project_save_copy", {S(copy.string())}), "1");
    const std::string kept = slurp(copy.string());
    ASSERT_GT(kept.size(), 4096u);
    // The new tempo makes the project differ from the copy already written, so an overwritten copy
    // would show in the comparison at the end.
    EXPECT_EQ(c("daw_set_bpm", {N(133)}), "()");
    // The marker is set and later read on the state itself, because asking through daw_status
    // would empty it.
    state().status = "before";
    EXPECT_TRUE(tovu::testing::passes_with_full_disk(
        [&] { return c("daw_project_save_copy", {S(copy.string())}) == "0"; }));
    EXPECT_EQ(state().status, "before");
    EXPECT_EQ(c("daw_project_path"), "");
    EXPECT_EQ(c("daw_dirty"), "1");
    EXPECT_EQ(slurp(copy.string()), kept);
    // One regular file in the folder means that the failed write left no partial file beside the
    // earlier copy.
    std::size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir())) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u);
}

TEST_F(DawCommands, SaveFailureIsReportedNotRaised) {
    // A regular file stands where the path needs a folder, so the save fails whatever rights the
    // user has.
    const auto blocker = dir() / "file";
    std::ofstream(blocker) << "x";
    const auto bad = (blocker / "song.tovuproj").string();
    EXPECT_EQ(c("daw_project_save", {S(bad)}), "0");
    EXPECT_EQ(c("daw_status").rfind("Save failed: ", 0), 0u);
    EXPECT_EQ(c("daw_project_path"), "");
}

// A project nobody named goes by its file, through Save as too; a name
// given stays; a failed save keeps the old name; the name taken with the
// file is no step of its own for undo.
TEST_F(DawCommands, SaveAsNamesAProjectNobodyNamed) {
    const auto beat1 = (dir() / "beat1.tovuproj").string();
    const auto beat2 = (dir() / "beat2.tovuproj").string();
    EXPECT_EQ(c("daw_project_name"), "Untitled");
    EXPECT_EQ(num("daw_track_add", {S("synth")}), 0);
    EXPECT_EQ(c("daw_undo_push"), "()");
    EXPECT_EQ(c("daw_project_save", {S(beat1)}), "1");
    EXPECT_EQ(c("daw_project_name"), "beat1");
    EXPECT_EQ(c("daw_dirty"), "0");
    EXPECT_EQ(c("daw_project_load", {S(beat1)}), "1");
    EXPECT_EQ(c("daw_project_name"), "beat1");
    // The name "beat1" came from the file and does not count as given, even after a load, so
    // saving under another file renames the project.
    EXPECT_EQ(c("daw_project_save", {S(beat2)}), "1");
    EXPECT_EQ(c("daw_project_name"), "beat2");
    // Undo after the save: the name stays with the file.
    EXPECT_EQ(c("daw_set_bpm", {N(99)}), "()");
    EXPECT_EQ(c("daw_undo_push"), "()");
    // Only the tempo goes back, from 99 to 120.
    EXPECT_EQ(c("daw_undo"), "()");
    EXPECT_EQ(num("daw_bpm"), 120);
    EXPECT_EQ(c("daw_project_name"), "beat2");
    const auto blocker = dir() / "file";
    std::ofstream(blocker) << "x";
    EXPECT_EQ(c("daw_project_save", {S((blocker / "beat3.tovuproj").string())}), "0");
    EXPECT_EQ(c("daw_project_name"), "beat2");
    // From here on the name is a given one, so saving to beat1 must not replace it.
    EXPECT_EQ(c("daw_set_project_name", {S("Demo")}), "()");
    EXPECT_EQ(c("daw_project_save", {S(beat1)}), "1");
    EXPECT_EQ(c("daw_project_name"), "Demo");
}

}  // namespace
}  // namespace daw_cmd_test
