// The sheet-music commands as a program calls them: scan, edits on the
// printed score and the MusicXML export.
#include "builtins/daw/daw_sheet_family.h"
#include "daw_fixture.h"
#include "platform/process_runner.h"
#include "platform/size_limited_child.h"

namespace daw_cmd_test {
namespace {

class DawSheet : public DawCommands {
protected:
    tovu::daw::Track track_copy(std::size_t i) {
        auto g = state().lock();
        const auto& t = state().engine().project.tracks[i];
        tovu::daw::Track copy;
        copy.name = t.name;
        copy.clips = t.clips;
        return copy;
    }
    double edit(double track, double op, double key, double beat, double value) {
        return num("daw_sheet_edit", {N(track), N(op), N(key), N(beat), N(value)});
    }
};

TEST_F(DawSheet, ScanListsBarsAndTracksWithNotes) {
    EXPECT_EQ(c("daw_sheet_scan"), "[1]");
    ASSERT_EQ(num("daw_track_add", {S("synth")}), 0);
    ASSERT_EQ(num("daw_track_add", {S("drums")}), 1);
    ASSERT_EQ(num("daw_track_add", {S("synth")}), 2);
    EXPECT_EQ(edit(0, 4, 60, 17, 1), 1);  // a "Pattern" clip over beats 16..20
    EXPECT_EQ(edit(1, 4, 36, 0, 1), 1);
    {
        auto g = state().lock();
        auto& p = state().engine().project;
        p.tracks[0].name = "Lead";
        p.tracks[0].clips[0].notes[0].lyric = "la";
        p.tracks[1].instrument_kind = "drums";
        p.tracks[1].name = "Kit";
    }
    EXPECT_EQ(c("daw_sheet_scan"), "[5, 0, Lead, 1, 0, 1, 1, Kit, 1, 1, 0]");
}

TEST_F(DawSheet, EditsAddMoveAndRemoveNotes) {
    ASSERT_EQ(num("daw_track_add", {S("synth")}), 0);
    std::uint64_t before = state().revision;
    // Length 3 at beat 6.5 on an empty track: "Pattern" at 4, grown to 8.
    EXPECT_EQ(edit(0, 4, 200, 6.5, 3), 1);
    EXPECT_GT(state().revision, before);
    EXPECT_TRUE(state().dirty);
    auto t = track_copy(0);
    ASSERT_EQ(t.clips.size(), 1u);
    EXPECT_EQ(t.clips[0].name, "Pattern");
    EXPECT_EQ(t.clips[0].start, 4.0);
    EXPECT_EQ(t.clips[0].len, 8.0);
    ASSERT_EQ(t.clips[0].notes.size(), 1u);
    EXPECT_EQ(t.clips[0].notes[0].key, 127);  // key 200 clamps
    EXPECT_EQ(t.clips[0].notes[0].start, 2.5);

    EXPECT_EQ(edit(0, 7, 127, 6.5, 1), 0);   // unknown operation
    EXPECT_EQ(edit(0, 2, 127, 6.5, -100), 1);  // moved to the clip start
    EXPECT_EQ(track_copy(0).clips[0].notes[0].start, 0.0);
    EXPECT_EQ(edit(0, 1, 127, 4.0, -2.5), 1);  // nearest(-2.5) = -3
    EXPECT_EQ(track_copy(0).clips[0].notes[0].key, 124);
    EXPECT_EQ(edit(0, 3, 124, 4.0, 0.0), 1);
    EXPECT_EQ(track_copy(0).clips[0].notes[0].len, 0.0625);
    EXPECT_EQ(edit(0, 0, 60, 4.0, 0), 0);  // no note of that key
    EXPECT_EQ(edit(0, 0, 124, 4.05, 0), 1);
    EXPECT_TRUE(track_copy(0).clips[0].notes.empty());
    EXPECT_EQ(edit(9, 4, 60, 0, 1), 0);  // no such track
}

TEST_F(DawSheet, EditFindsNotesInLoopRepeats) {
    ASSERT_EQ(num("daw_track_add", {S("synth")}), 0);
    EXPECT_EQ(edit(0, 4, 60, 0.5, 0.5), 1);
    {
        auto g = state().lock();
        auto& c = state().engine().project.tracks[0].clips[0];
        c.loop_len = 1.0;
    }
    EXPECT_EQ(edit(0, 3, 60, 2.5, 0.25), 1);  // third repeat of the one-beat loop
    EXPECT_EQ(track_copy(0).clips[0].notes[0].len, 0.25);
}

// The exported score takes its lyrics from the track's sung syllables, the
// timing the karaoke files use: a note's lyric reaches the MusicXML file.
TEST_F(DawSheet, XmlCarriesTheSungSyllables) {
    ASSERT_EQ(num("daw_track_add", {S("synth")}), 0);
    EXPECT_EQ(edit(0, 4, 60, 0, 1), 1);
    EXPECT_EQ(edit(0, 4, 62, 1, 1), 1);
    {
        auto g = state().lock();
        auto& notes = state().engine().project.tracks[0].clips[0].notes;
        ASSERT_EQ(notes.size(), 2u);
        notes[0].lyric = "hel";
        notes[1].lyric = "lo";
    }
    const std::string folder = (dir() / "sung").string();
    ASSERT_EQ(c("daw_sheet_xml", {S(folder), S("song"), S("")}), "[song.musicxml, song.mxl]");
    const std::string xml = slurp(std::filesystem::path(folder) / "song.musicxml");
    EXPECT_NE(xml.find("<lyric number=\"1\"><syllabic>begin</syllabic><text>hel</text></lyric>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<lyric number=\"1\"><syllabic>end</syllabic><text>lo</text></lyric>"), std::string::npos);
}

TEST_F(DawSheet, XmlWritesScoreAndContainer) {
    EXPECT_EQ(c("daw_sheet_xml", {S(dir().string()), S("song"), S("")}), "[]");
    EXPECT_EQ(state().status, "MusicXML: no notes in that range");
    ASSERT_EQ(num("daw_track_add", {S("synth")}), 0);
    EXPECT_EQ(edit(0, 4, 60, 0, 1), 1);
    std::string folder = (dir() / "a" / "b").string();
    EXPECT_EQ(c("daw_sheet_xml", {S(folder), S("song"), S("title=T")}), "[song.musicxml, song.mxl]");
    EXPECT_EQ(state().status, "MusicXML written: song.musicxml and song.mxl (open either in MuseScore)");
    std::string xml = slurp(std::filesystem::path(folder) / "song.musicxml");
    EXPECT_NE(xml.find("<work-title>T</work-title>"), std::string::npos);
    EXPECT_NE(slurp(std::filesystem::path(folder) / "song.mxl").find(xml), std::string::npos);

    // A folder that is a file: the command fails naming it.
    { std::ofstream(dir() / "file") << "x"; }
    EXPECT_TRUE(c("daw_sheet_xml", {S((dir() / "file").string()), S("song"), S("")})
                    .starts_with("error: " + (dir() / "file").string() + ": "));
}

// A disk that fills up part way: the command fails naming the file and
// leaves the status alone; no half-written file is left.
TEST_F(DawSheet, XmlOnAFullDiskFailsNamingTheFile) {
    ASSERT_EQ(num("daw_track_add", {S("synth")}), 0);
    for (int i = 0; i < 40; ++i) ASSERT_EQ(edit(0, 4, 60 + i % 12, i * 0.5, 0.5), 1);
    std::string folder = (dir() / "new" / "deeper").string();
    state().status = "before";
    EXPECT_TRUE(tovu::testing::passes_with_full_disk([&] {
        std::string r = c("daw_sheet_xml", {S(folder), S("song"), S("")});
        return r.starts_with("error: song.") && r.ends_with(": File too large") && state().status == "before";
    }));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder) / "song.musicxml"));
}

// Titles, track names and lyrics holding NUL and the other control bytes
// still give scores and pages that XML readers open.
TEST_F(DawSheet, ControlCharactersLeaveReadableDocuments) {
    ASSERT_EQ(num("daw_track_add", {S("synth")}), 0);
    EXPECT_EQ(edit(0, 4, 60, 0, 1), 1);
    EXPECT_EQ(edit(0, 4, 62, 1, 1), 1);
    std::string hostile("A\0B", 3);
    for (char ch = 1; ch < 0x20; ++ch) hostile += ch;
    hostile += "Z\xEF\xBF\xBF\xFF";
    {
        auto g = state().lock();
        auto& p = state().engine().project;
        p.name = hostile;
        p.tracks[0].name = hostile;
        for (auto& n : p.tracks[0].clips[0].notes) n.lyric = hostile;
    }
    std::string folder = (dir() / "x").string();
    EXPECT_EQ(c("daw_sheet_xml", {S(folder), S("s"), S("")}), "[s.musicxml, s.mxl]");
    // A text argument holding NUL is refused before any command sees it.
    std::string title = "title=" + hostile.substr(2);
    EXPECT_EQ(c("daw_sheet_write", {S(folder), S("w"), S(title), S(""), S("xml")}), "[w.svg, w.html, w.musicxml]");
    std::filesystem::path out(folder);
    EXPECT_NE(slurp(out / "s.musicxml").find("<work-title>AB\t\n"), std::string::npos);
    for (const char* name : {"s.musicxml", "w.svg", "w.musicxml"}) {
        auto lint = tovu::platform::run_process({"xmllint", "--noout", "--nonet", (out / name).string()});
        if (!lint.started) GTEST_SKIP() << "xmllint not installed";
        EXPECT_EQ(lint.exit_code, 0) << name;
    }
    auto lint = tovu::platform::run_process({"xmllint", "--noout", "--nonet", "--html", (out / "w.html").string()});
    EXPECT_EQ(lint.exit_code, 0);
    // lilypond's converter reads the score with the hostile title.
    auto ly = tovu::platform::run_process({"musicxml2ly", "--output=" + (out / "s.ly").string(), (out / "s.musicxml").string()});
    if (ly.started) {
        EXPECT_EQ(ly.exit_code, 0);
        EXPECT_NE(slurp(out / "s.ly").find("AB"), std::string::npos);
    }
}

TEST_F(DawSheet, UnbuiltSheetNamesAreUnknown) {
    DawReply r = daw_sheet_family(state(), "daw_sheet_nothing", {});
    ASSERT_TRUE(r.error.has_value());
    EXPECT_EQ(*r.error, "unknown builtin daw_sheet_nothing");
}

}  // namespace
}  // namespace daw_cmd_test
