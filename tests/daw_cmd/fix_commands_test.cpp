// The daw_fix_ and daw_arr_ commands through the dispatcher: note fixing
// runs and their report, the clip grid tidy, section tags, naming, gluing
// and slicing, with the change marks each makes.
#include "daw_fixture.h"

namespace daw_cmd_test {
namespace {

// Sends commands by name through the dispatcher and checks their text or number replies. Each test
// starts from an empty project and, where it needs material, builds tracks, clips and notes with
// the ordinary editing commands before it runs a scan or an apply. Several tests repeat the apply,
// which must then find nothing left to do. Tracks and clips are addressed by index from 0,
// positions are in beats with four to a bar, and the state's revision shows whether a command
// counted as a change.
class DawFix : public DawCommands {
protected:
    // Adds the synth track only while the project has none, so later calls put their clips on the
    // same track 0. A failing assertion here ends just this helper, and the calling test runs on.
    void add_synth_clip(double start, double len) {
        if (num("daw_track_count") == 0) {
            ASSERT_EQ(num("daw_track_add", {S("synth")}), 0);
        }
        num("daw_clip_add_midi", {N(0), N(start), N(len)});
    }
};

TEST_F(DawFix, RunAndReportOnAnEmptyProject) {
    EXPECT_EQ(c("daw_fix_report"), "[]");
    EXPECT_EQ(c("daw_fix_scan"), "[]");
    EXPECT_EQ(c("daw_fix_run"), "[1, 1, 0, 0]");
    EXPECT_EQ(c("daw_fix_report"), "[]");
    // Scanning, running and reporting with nothing to fix must not count as a change.
    EXPECT_EQ(state().revision, 0u);
}

TEST_F(DawFix, UnknownNamesOfTheFamily) {
    for (std::string_view n : {"daw_fix_scans", "daw_arr_", "daw_fix_", "daw_arr_tags_get", "daw_arr_struct_scan_x"}) {
        const BuiltinResult r = raw(n);
        EXPECT_FALSE(r.ok()) << n;
        EXPECT_EQ(c(n), "error: unknown builtin " + std::string(n));
    }
}

TEST_F(DawFix, ScanRowsForPitchedClipsOnly) {
    add_synth_clip(0, 16);
    ASSERT_EQ(num("daw_track_add", {S("drums")}), 1);
    num("daw_clip_add_midi", {N(1), N(0), N(4)});
    c("daw_note_add", {N(0), N(0), N(0), N(4), N(60), N(0.5)});
    // The note sits in track 0, whose clip gives the single row; the drum clip on track 1 adds
    // none.
    const std::string rows = c("daw_fix_scan", {N(0)});
    EXPECT_EQ(rows, "[0, 0, Synth 1 / Pattern, 0, 0, 0, 0, 0, 0]") << rows;
}

TEST_F(DawFix, OverlapsAreFixedAndReported) {
    add_synth_clip(0, 16);
    // Two notes of one key starting together: the shorter one goes.
    for (double len : {4.0, 1.0}) c("daw_note_add", {N(0), N(0), N(0), N(len), N(60), N(0.5)});
    // Another key that overlaps nothing, so it must survive: three notes go in and two are left
    // after the run.
    c("daw_note_add", {N(0), N(0), N(4), N(4), N(64), N(0.5)});
    const std::uint64_t rev = state().revision;
    const std::string run = c("daw_fix_run", {N(8), N(4)});
    // Only the first figure is pinned; the raised revision and the note count below show that the
    // run did its work.
    EXPECT_EQ(run.substr(0, 4), "[1, ") << run;
    EXPECT_GT(state().revision, rev);
    EXPECT_NE(c("daw_fix_report"), "[]");
    EXPECT_EQ(c("daw_clip_get", {N(0), N(0), S("notes")}), "2");
    // Nothing more to do: converged at once, the report is emptied.
    EXPECT_EQ(c("daw_fix_run", {N(8), N(4)}), "[1, 1, 0, 0]");
    EXPECT_EQ(c("daw_fix_report"), "[]");
}

TEST_F(DawFix, GridScanAndFix) {
    EXPECT_EQ(c("daw_arr_scan", {N(15)}), "[]");
    EXPECT_EQ(num("daw_arr_fix", {N(15)}), 0);
    add_synth_clip(0, 16);
    add_synth_clip(32, 16);
    // Starts 0.1 beat before the bar line at 16. The scan row proposes start 16 and keeps the
    // length of 4.
    add_synth_clip(15.9, 4);
    add_synth_clip(48, 16);
    const std::string rows = c("daw_arr_scan", {N(1)});
    EXPECT_NE(rows.find("15.9, 4, 16, 4"), std::string::npos) << rows;
    EXPECT_EQ(c("daw_arr_scan", {N(0)}), "[]");
    const std::uint64_t rev = state().revision;
    EXPECT_EQ(num("daw_arr_fix", {N(1)}), 1);
    // One fix raises the revision by exactly one.
    EXPECT_EQ(state().revision, rev + 1);
    EXPECT_EQ(num("daw_arr_fix", {N(1)}), 0);
}

TEST_F(DawFix, SectionTagsReadBackOnlyWhatParses) {
    EXPECT_EQ(c("daw_arr_tags"), "[]");
    const std::uint64_t rev = state().revision;
    // The empty items left by the double and the trailing semicolon are dropped, and the two real
    // ones read back as flat triples.
    EXPECT_EQ(c("daw_arr_tags_set", {S("0:16:intro;;16:32:verse;")}), "()");
    EXPECT_EQ(state().revision, rev + 1);
    EXPECT_EQ(c("daw_arr_tags"), "[0, 16, intro, 16, 32, verse]");
    // The first item has a fourth field and the second a start that is no number, so neither is
    // read back.
    c("daw_arr_tags_set", {S("0:16:intro:x;a:16:intro")});
    EXPECT_EQ(c("daw_arr_tags"), "[]");
    c("daw_arr_tags_set", {N(16)});
    EXPECT_EQ(c("daw_arr_tags"), "[]");
    c("daw_arr_tags_set", {S("")});
    EXPECT_EQ(c("daw_arr_tags"), "[]");
}

TEST_F(DawFix, SectionsOfAnEmptyProject) {
    const std::string s = c("daw_arr_sections");
    EXPECT_EQ(s.front(), '[') << s;
}

TEST_F(DawFix, NamesAfterTheRulerSections) {
    ASSERT_EQ(num("daw_track_add", {S("synth")}), 0);
    c("daw_track_set_name", {N(0), S("Keys_Track 3")});
    for (double at : {0.0, 48.0, 52.0}) num("daw_clip_add_midi", {N(0), N(at), N(4)});
    c("daw_arr_tags_set", {S("0:16:intro;16:32:chorus;32:48:verse;48:64:chorus")});
    EXPECT_EQ(num("daw_arr_name", {N(0)}), 0);
    // The 4 agrees with what is read back below: one track name and three clip names.
    EXPECT_EQ(num("daw_arr_name", {N(9)}), 4);
    EXPECT_EQ(c("daw_track_name", {N(0)}), "Keys");
    EXPECT_EQ(c("daw_clip_name", {N(0), N(0)}), "Keys - Intro");
    // The clip at 48 lies in the second chorus (48 to 64), hence "Chorus 2". The clip at 52 lies
    // in the same one, so it gets a further "(2)" to keep the names apart.
    EXPECT_EQ(c("daw_clip_name", {N(0), N(1)}), "Keys - Chorus 2");
    EXPECT_EQ(c("daw_clip_name", {N(0), N(2)}), "Keys - Chorus 2 (2)");
}

TEST_F(DawFix, GlueJoinsTakesIntoAPhrase) {
    ASSERT_EQ(num("daw_track_add", {S("synth")}), 0);
    for (int i = 0; i < 4; ++i) {
        // The clips start at 0, 4, 8 and 12 and are 4 long, so each ends where the next begins.
        num("daw_clip_add_midi", {N(0), N(i * 4.0), N(4)});
        c("daw_clip_set_name", {N(0), N(i), S("Take")});
        c("daw_note_add", {N(0), N(i), N(0), N(1), N(60 + i), N(0.5)});
    }
    EXPECT_EQ(c("daw_arr_glue_scan"), "[0, Synth 1, 4, 1]");
    EXPECT_EQ(c("daw_arr_glue_scan", {N(0), N(2)}), "[0, Synth 1, 4, 2]");
    EXPECT_EQ(c("daw_arr_glue_scan", {N(0), N(0), N(0), N(3)}), "[]");
    // Four clips become one, so three go away; the name counts those three and all four notes are
    // kept.
    EXPECT_EQ(num("daw_arr_glue_apply"), 3);
    EXPECT_EQ(c("daw_clip_name", {N(0), N(0)}), "Take +3");
    EXPECT_EQ(c("daw_clip_get", {N(0), N(0), S("notes")}), "4");
    EXPECT_EQ(num("daw_arr_glue_apply"), 0);
}

TEST_F(DawFix, SliceNeedsEightNotesAndAShortestLength) {
    ASSERT_EQ(num("daw_track_add", {S("synth")}), 0);
    num("daw_clip_add_midi", {N(0), N(0), N(64)});
    // Sixteen equal bars fill the 64 beats. Keys 60, 64 and 67 fall at 0, 1 and 1.75 beats of each
    // bar, 48 notes in all.
    for (int bar = 0; bar < 16; ++bar)
        for (int k : {60, 64, 67}) c("daw_note_add", {N(0), N(0), N(bar * 4.0 + (k - 60) / 4.0), N(0.5), N(k), N(0.5)});
    const std::string rows = c("daw_arr_slice_scan");
    EXPECT_NE(rows.find("16 bars become"), std::string::npos) << rows;
    // The clip has 16 bars, one short of the 17 asked for.
    EXPECT_EQ(c("daw_arr_slice_scan", {N(17)}), "[]");
    EXPECT_GT(num("daw_arr_slice_apply"), 0);
    EXPECT_EQ(c("daw_clip_name", {N(0), N(0)}), "Pattern A");
}

TEST_F(DawFix, StructureFindsLoopsPagesAndSkips) {
    EXPECT_EQ(c("daw_arr_struct_scan", {N(0)}), "[]");
    ASSERT_EQ(num("daw_track_add", {S("synth")}), 0);
    c("daw_track_set_name", {N(0), S("Bass")});
    num("daw_clip_add_midi", {N(0), N(0), N(12)});  // 3 bars: nothing
    num("daw_clip_add_midi", {N(0), N(16), N(64)});
    c("daw_clip_set", {N(0), N(1), S("loop"), N(16)});
    // The last note starts at 11.25 and ends at 11.75, so the notes stay inside the 12 beats of
    // the short clip.
    for (int i = 0; i < 16; ++i) c("daw_note_add", {N(0), N(0), N(i * 0.75), N(0.5), N(36 + i % 4), N(0.8)});
    for (int i = 0; i < 8; ++i) c("daw_note_add", {N(0), N(1), N(i * 2.0), N(1), N(36), N(0.8)});
    // Clip 1 gets a row that gives the reason for skipping it, while the short clip 0 gets no row
    // at all.
    EXPECT_EQ(c("daw_arr_struct_scan", {N(1)}), "[0, 1, Bass / Pattern, skip, already a looping clip]");
    EXPECT_EQ(c("daw_arr_struct_scan", {N(2)}), "[]");
    // A skip row is information only, so applying changes nothing.
    EXPECT_EQ(num("daw_arr_struct_apply", {N(1)}), 0);
}

}  // namespace
}  // namespace daw_cmd_test
