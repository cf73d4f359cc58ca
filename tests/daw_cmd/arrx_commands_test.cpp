// The daw_arrx_ commands through the dispatcher: section spans moved,
// swapped, repeated, removed and resized with their clips, automation,
// tempo and ruler tags; builds, breakdowns, parts, drum feel and layers.
#include "daw_fixture.h"
#include "platform/process_runner.h"

namespace daw_cmd_test {
namespace {

// The inherited helpers run a command by name: c gives its answer as text, num as a number.
// four_bars lays out clips whose names keep the bar they came from, and clip_at joins name and
// start, so one comparison shows both which clip moved and where it landed.
class DawArrx : public DawCommands {
protected:
    // A synth track with one 4-beat clip per bar 0..3, named after its bar.
    void four_bars() {
        // A fatal assertion here leaves only four_bars, so the calling test would go on with an
        // incomplete track.
        ASSERT_EQ(num("daw_track_add", {S("synth")}), 0);
        for (int b = 0; b < 4; ++b) {
            ASSERT_EQ(num("daw_clip_add_midi", {N(0), N(b * 4.0), N(4)}), b);
            c("daw_clip_set_name", {N(0), N(b), S("bar" + std::to_string(b))});
            // The key also tells the bar: bar 2 holds key 62 at its first beat.
            c("daw_note_add", {N(0), N(b), N(0), N(1), N(60 + b), N(0.5)});
        }
    }
    std::string clip_at(int i) {
        return c("daw_clip_name", {N(0), N(i)}) + "@" + c("daw_clip_get", {N(0), N(i), S("start")});
    }
};

TEST_F(DawArrx, RemoveNeedsHalfABeat) {
    // A span of 0.4 beats is below the half-beat limit, and the untouched revision shows that the
    // refusal counted as no edit.
    EXPECT_EQ(c("daw_arrx_remove", {N(0), N(0.4)}), "error: nothing to remove");
    EXPECT_EQ(state().revision, 0u);
    four_bars();
    // The answer is the length taken out, 8 - 4 = 4 beats. bar1 goes and bar2 closes the gap, from
    // beat 8 to beat 4.
    EXPECT_EQ(num("daw_arrx_remove", {N(4), N(8)}), 4);
    EXPECT_EQ(c("daw_track_get", {N(0), S("clips")}), "3");
    EXPECT_EQ(clip_at(1), "bar2@4");
}

TEST_F(DawArrx, SwapMoveAndRepeatSpans) {
    four_bars();
    c("daw_arr_tags_set", {S("0:4:intro;4:8:verse;8:12:chorus;12:16:outro")});
    // Both spans are 4 beats long, so what lies between them stays put. The clip list follows the
    // new order in time: index 0 now names bar2. The tags travel with their spans.
    EXPECT_EQ(num("daw_arrx_swap", {N(0), N(4), N(8), N(12)}), 1);
    EXPECT_EQ(clip_at(0), "bar2@0");
    EXPECT_EQ(clip_at(2), "bar0@8");
    EXPECT_EQ(c("daw_arr_tags"), "[0, 4, chorus, 4, 8, verse, 8, 12, intro, 12, 16, outro]");
    // The spans 0 to 8 and 4 to 12 share beats 4 to 8.
    EXPECT_EQ(c("daw_arrx_swap", {N(0), N(8), N(4), N(12)}), "error: the two sections overlap");
    EXPECT_EQ(c("daw_arrx_move", {N(0), N(8), N(4)}), "error: that is inside the section itself");
    // The target is counted before the section is lifted out: taking 4 beats from the front turns
    // beat 16 into beat 12, where bar2 is found.
    EXPECT_EQ(num("daw_arrx_move", {N(0), N(4), N(16)}), 1);
    EXPECT_EQ(clip_at(3), "bar2@12");
    // A count of 0.5 still makes one copy: four clips become five, and 8 is the 4-beat span plus
    // its copy.
    EXPECT_EQ(num("daw_arrx_repeat", {N(0), N(4), N(0.5)}), 8);
    EXPECT_EQ(c("daw_track_get", {N(0), S("clips")}), "5");
    EXPECT_EQ(c("daw_arrx_repeat", {N(0), N(4), N(17)}), "error: that is too many repeats");
}

TEST_F(DawArrx, ResizeAndTempo) {
    four_bars();
    EXPECT_EQ(num("daw_arrx_resize", {N(0), N(16), N(16)}), 16);
    // Shortening from 16 to 12 beats costs one of the four clips, while the resize to an equal
    // length above is accepted and answers 16.
    EXPECT_EQ(num("daw_arrx_resize", {N(0), N(16), N(12)}), 12);
    EXPECT_EQ(c("daw_track_get", {N(0), S("clips")}), "3");
    EXPECT_EQ(c("daw_arrx_resize", {N(0), N(12), N(0.5)}), "error: a section needs at least a beat");
    // The new tempo ends with the span: beat 5 plays at 90, beat 9 is back at 120.
    EXPECT_EQ(num("daw_arrx_tempo", {N(4), N(8), N(90)}), 1);
    EXPECT_EQ(c("daw_bpm_at", {N(5)}), "90");
    EXPECT_EQ(c("daw_bpm_at", {N(9)}), "120");
}

TEST_F(DawArrx, BuildBreakdownPartAndDrums) {
    four_bars();
    // Beat 2 is refused although bar0 starts at beat 0; beat 4, with a whole bar before it, is
    // accepted.
    EXPECT_EQ(c("daw_arrx_build", {N(2)}), "error: there is no music before that to build from");
    // Eight bars of four beats from beat 4 end at 4 + 32 = 36.
    EXPECT_EQ(c("daw_arrx_build", {N(4), N(-2)}), "[4, 36]");  // not above 0: 8 bars
    EXPECT_EQ(c("daw_arrx_breakdown", {N(0), N(1)}), "error: that span is too short for a breakdown");
    // A missing pad track is reported inside the result list, not as an error.
    EXPECT_EQ(c("daw_arrx_breakdown", {N(0), N(8)}), "[(no pad track to carry it)]");
    EXPECT_EQ(c("daw_arrx_part", {N(5), N(0), N(8), N(0)}), "error: no such track or section");
    EXPECT_EQ(num("daw_arrx_part", {N(0), N(0), N(8), N(0)}), 1);
    // The only track is a synth, so there is no drum part to change.
    EXPECT_EQ(num("daw_arrx_drumfeel", {N(0), N(16), N(1)}), 0);
}

TEST_F(DawArrx, LayersOnANewTrack) {
    EXPECT_EQ(c("daw_arrx_layer", {N(0), N(0), S("thirds")}), "error: there are no notes to layer");
    four_bars();
    c("daw_track_set_name", {N(0), S("Lead")});
    // Clip -1 takes the notes of all four clips, and the answer gives the new track, the note
    // count and the interval found in the words. Without a clip, as below, just one note is
    // layered, in thirds.
    EXPECT_EQ(c("daw_arrx_layer", {N(0), N(-1), S("add a sixth below")}), "[1, 4, sixths]");
    EXPECT_EQ(c("daw_track_name", {N(1)}), "Lead sixths");
    EXPECT_EQ(c("daw_arrx_layer", {N(0)}), "[1, 1, thirds]");  // the copy sits beside its source
    EXPECT_EQ(c("daw_track_name", {N(1)}), "Lead thirds");
}

TEST_F(DawArrx, WordsAutomationSynthAndPitch) {
    EXPECT_EQ(c("daw_arrx_auto", {N(3), S("swell")}), "error: no such track");
    four_bars();
    EXPECT_EQ(c("daw_arrx_auto", {N(0), S("a slow volume swell")}), "[volume swelling]");
    // An unknown track gives empty text here, whereas daw_arrx_auto answers with an error.
    EXPECT_EQ(c("daw_arrx_synth", {N(9), S("brighter")}), "");
    EXPECT_EQ(num("daw_arrx_is_pitch", {S("add a pitch bend to the lead")}), 1);
    EXPECT_EQ(num("daw_arrx_is_pitch", {S("make it louder")}), 0);
}

// The notes of an exported MIDI file as midicsv reads them: (beat, key) of
// every note-on with a velocity; empty when midicsv is missing.
std::vector<std::pair<double, int>> midicsv_notes(const std::string& path, bool& ran) {
    const auto r = tovu::platform::run_process({"midicsv", path});
    // An empty result can also mean a file without notes, so callers must test ran before they
    // compare.
    ran = r.started && r.exit_code == 0;
    std::vector<std::pair<double, int>> out;
    // Ticks per quarter note, taken from the Header row. Notes are skipped while it is 0, which
    // also keeps the division below valid.
    double division = 0;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> f;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ',');) {
            // midicsv puts a space after each comma; without this trim the row names would not
            // match.
            const auto a = cell.find_first_not_of(' ');
            f.push_back(a == std::string::npos ? "" : cell.substr(a));
        }
        if (f.size() >= 6 && f[2] == "Header") division = std::stod(f[5]);
        // A note-on with velocity 0 is a note-off in MIDI. With a division of 480, tick 960
        // becomes beat 2.
        if (f.size() >= 6 && f[2] == "Note_on_c" && std::stoi(f[5]) > 0 && division > 0)
            out.emplace_back(std::stod(f[1]) / division, std::stoi(f[4]));
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(DawArrx, DoubleTimeDrumsAsMidicsvReadsThem) {
    ASSERT_EQ(num("daw_track_add", {S("drums")}), 0);
    ASSERT_EQ(num("daw_clip_add_midi", {N(0), N(0), N(4)}), 0);
    c("daw_note_add", {N(0), N(0), N(0), N(0.5), N(36), N(0.8)});
    c("daw_note_add", {N(0), N(0), N(2), N(0.5), N(38), N(0.8)});
    EXPECT_EQ(num("daw_arrx_drumfeel", {N(0), N(4), N(1)}), 2);
    const std::string path = (dir() / "double.mid").string();
    ASSERT_EQ(num("daw_midi_export", {N(0), S(path)}), 1);
    bool ran = false;
    const auto notes = midicsv_notes(path, ran);
    // The drum feel and the export have been checked by now; only the reading by midicsv is
    // skipped.
    if (!ran) GTEST_SKIP() << "midicsv is not installed";
    // Hits at beats 0 and 2 are squeezed to 0 and 1, and the halved pattern is played again at 2
    // and 3 to fill the bar.
    EXPECT_EQ(notes, (std::vector<std::pair<double, int>>{{0, 36}, {1, 38}, {2, 36}, {3, 38}}));
}

}  // namespace
}  // namespace daw_cmd_test
