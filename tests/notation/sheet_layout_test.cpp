/*
 * Checks how a project becomes printed pages: small projects are built in memory, laid out with
 * layout_score_pages under an option string, and judged by searching the returned SVG text and by
 * reading the placement marks. Bar numbers and the page header are also drawn directly into a
 * string, which needs no full layout. The searches pin exact attribute text, so a change of number
 * format or attribute order in the drawing code fails here. Staff pages fill the marks and grid
 * pages leave them empty, so the grid cases look at the SVG alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "notation/sheet_layout.h"
#include "notation/sheet_grid.h"

namespace tovu::daw::notation {
namespace {

Note lay_note(double start, double len, int key) {
    Note n;
    n.start = start;
    n.len = len;
    n.key = std::uint8_t(key);
    return n;
}

// The clip starts at beat 0 and `clip_len` is in beats. Tempo and metre are left at the Project
// defaults, which the header test text shows as 120 BPM and 4/4.
Project one_track(double clip_len, std::vector<Note> notes) {
    Project p;
    p.name = "Song";
    p.tracks.resize(1);
    p.tracks[0].name = "Piano";
    Clip c = clip_new("c", 0, clip_len);
    c.notes = std::move(notes);
    p.tracks[0].clips.push_back(std::move(c));
    return p;
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
std::size_t count(const std::string& s, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

TEST(SheetLayout, ShortSongPrintsOneBarOnePage) {
    Project p = one_track(8, {lay_note(0, 1, 60)});
    SheetLayout l = layout_score_pages(p, parse_sheet_options(""), {});
    // Bars follow the clip length, not the last note: the note ends at beat 1, yet 8 beats of 4/4
    // make 2 bars.
    EXPECT_EQ(l.bar_count, 2u);
    p.tracks[0].clips[0].len = 2;  // a 2-beat clip: the song is still one bar
    l = layout_score_pages(p, parse_sheet_options(""), {});
    EXPECT_EQ(l.bar_count, 1u);
    EXPECT_EQ(l.part_count, 1u);
    ASSERT_EQ(l.pages.size(), 1u);
    ASSERT_EQ(l.marks.size(), 1u);
    EXPECT_EQ(l.marks[0].staves.size(), 1u);
    EXPECT_EQ(l.marks[0].heads.size(), 1u);
    const std::string& page = l.pages[0];
    EXPECT_TRUE(page.starts_with("<rect width=\"1400\" height=\"990\" fill=\"#fbfaf6\"/>\n"));
    // The time covers the whole bar: 4 beats at half a second each give 0:02, while the 2-beat
    // clip alone would last one second.
    EXPECT_NE(page.find("120 BPM   4/4   1 bars   0:02   TovuDesk"), std::string::npos);
    EXPECT_NE(page.find(">Song - page 1 / 1</text>"), std::string::npos);
    // The footer rule keeps a 40-unit margin on both sides of the 1400-wide page, hence x2 = 1400
    // - 40 = 1360.
    EXPECT_NE(page.find("<line x1=\"40\" y1=\"962.0\" x2=\"1360.0\" y2=\"962.0\" stroke=\"#d5d8de\" stroke-width=\"0.8\"/>"),
              std::string::npos);
    EXPECT_NE(page.find(">STAFF: higher on the lines = higher pitch (treble / bass clef)</text>"), std::string::npos);
    EXPECT_EQ(count(page, "stroke-width=\"1.2\"/>\n"), 12u);  // twelve swatches
}

TEST(SheetLayout, EmptyRangeGivesOnePageWithFurniture) {
    Project p = one_track(8, {lay_note(0, 1, 60)});
    // Bar 9 lies past the 2 bars of the song. No part is left, but the layout still reports one
    // bar and yields one page, so a caller can read pages[0] without a check.
    SheetLayout l = layout_score_pages(p, parse_sheet_options("from=9"), {});
    EXPECT_EQ(l.part_count, 0u);
    EXPECT_EQ(l.bar_count, 1u);
    ASSERT_EQ(l.pages.size(), 1u);
    EXPECT_NE(l.pages[0].find("Song - page 1 / 1"), std::string::npos);
}

TEST(SheetLayout, LongScoresBreakPagesAndTheFooterCounts) {
    std::vector<Note> notes;
    // One note per beat for 256 beats, or 64 bars, with keys running from 48 to 77 and starting
    // over.
    for (int i = 0; i < 64 * 4; ++i) notes.push_back(lay_note(i, 0.5, 48 + i % 30));
    Project p = one_track(256, notes);
    Track second;
    second.name = "Again";
    second.clips = p.tracks[0].clips;
    p.tracks.push_back(std::move(second));
    SheetLayout l = layout_score_pages(p, parse_sheet_options("title=Other;landscape=0"), {});
    ASSERT_GE(l.pages.size(), 3u);
    std::string n = std::to_string(l.pages.size());
    // The footer names the project even though the title option says Other. The total is known
    // only once the last page exists, so the text also shows that it reached the finished pages.
    EXPECT_NE(l.pages.back().find(">Song - page " + n + " / " + n + "</text>"), std::string::npos);
    EXPECT_NE(l.pages[1].find(">Other</text>"), std::string::npos);  // later pages: the running title
    EXPECT_NE(l.pages[1].find(">page 2 / " + n + "</text>"), std::string::npos);
    EXPECT_EQ(l.marks.size(), l.pages.size());
    std::size_t heads = 0;
    for (const PageMarks& m : l.marks) {
        heads += m.heads.size();
        // Portrait pages are 1400 high with a 40-unit margin, so a staff has to end above 1360.
        for (const StaffPlacement& s : m.staves) EXPECT_LT(s.bottom, 1400.0 - 40.0);
    }
    // 256 notes in each of two tracks make 512. It is a lower bound, so a note written as several
    // tied heads would not break the test.
    EXPECT_GE(heads, 2u * 256u);
}

TEST(SheetLayout, BarsPerSystemFollowTheDensestPart) {
    // Sixteenth notes on a portrait page: floor(734 / 304) = 2 bars a line.
    std::vector<Note> notes;
    // 32 notes of a quarter beat fill the first 8 beats, giving 16 notes in each of the first two
    // bars. The option asks for 12 bars a line, and the density overrules it.
    for (int i = 0; i < 32; ++i) notes.push_back(lay_note(i * 0.25, 0.25, 60));
    Project p = one_track(16, notes);
    SheetLayout l = layout_score_pages(p, parse_sheet_options("landscape=0;bars=12"), {});
    ASSERT_FALSE(l.marks[0].staves.empty());
    // The bars are stretched to fill the line: 734 / 2 = 367 each, wider than the 304 they need.
    EXPECT_DOUBLE_EQ(l.marks[0].staves[0].bar_width, 734.0 / 2.0);
    EXPECT_EQ(l.marks[0].staves[0].end_beat - l.marks[0].staves[0].start_beat, 8.0);
    // Sparse notes: at most 6 bars a line whatever `bars` says.
    p = one_track(64, {lay_note(0, 4, 60), lay_note(60, 4, 62)});
    l = layout_score_pages(p, parse_sheet_options("bars=12"), {});
    // 6 bars of 4 beats end at beat 24, well before the 64-beat song does.
    EXPECT_EQ(l.marks[0].staves[0].end_beat, 24.0);
}

TEST(SheetLayout, TempoLabelsBelongToTheSystemTheyStartIn) {
    Project p;
    p.tempo_map = {{0, 120}, {16, 90.5}};
    std::string out;
    // The system starts at bar index 0 and holds 4 bars, so it covers beats 0 up to but not
    // including 16.
    draw_bar_numbers(out, p, sheet_palette(false), 100, 0, 4, 200);
    EXPECT_NE(out.find(">120 BPM</text>"), std::string::npos);
    EXPECT_EQ(out.find(">91 BPM</text>"), std::string::npos);  // beat 16 is the next system's
    out.clear();
    // The bar index is zero-based and the printed number is not: index 4 prints 5. The label
    // rounds 90.5 up to 91.
    draw_bar_numbers(out, p, sheet_palette(false), 100, 4, 4, 200);
    EXPECT_NE(out.find(">91 BPM</text>"), std::string::npos);
    EXPECT_NE(out.find(">5</text>"), std::string::npos);
}

TEST(SheetHeader, TitleSizeInformationAndSwatches) {
    Project p;
    p.name = "P";
    struct Case {
        std::string title;
        const char* size;
    };
    // The large size holds up to 30 characters and drops at 31. The third title is made of
    // two-byte UTF-8 characters, more than 30 bytes but not more than 30 characters, so counting
    // bytes would wrongly shrink it.
    for (const Case& c : {Case{std::string(30, 'a'), "38.0"}, Case{std::string(31, 'a'), "30.0"},
                          Case{"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                               "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
                               "38.0"}}) {
        EngraveContext ctx;
        ctx.options.title = c.title;
        ctx.palette = sheet_palette(false);
        std::string out;
        draw_page_header(out, ctx, 1400, p, true, 1, 1, 4, 185);
        EXPECT_NE(out.find("<text x=\"40.0\" y=\"58.0\" font-size=\"" + std::string(c.size) + "\""), std::string::npos)
            << c.title;
        EXPECT_NE(out.find("3:05   TovuDesk"), std::string::npos);
    }
    EngraveContext ctx;
    ctx.palette = sheet_palette(true);
    ctx.options.square = true;
    ctx.options.style = false;
    std::string out;
    // 59.9 seconds must print as 0:59: the seconds are cut, not rounded, so 0:60 cannot appear.
    draw_page_header(out, ctx, 990, p, true, 1, 1, 1, 59.9);
    EXPECT_NE(out.find("0:59   TovuDesk"), std::string::npos);
    EXPECT_NE(out.find("rx=\"0\""), std::string::npos);
    EXPECT_NE(out.find("fill=\"#10131a\" text-anchor=\"middle\""), std::string::npos);  // letters stay dark
    EXPECT_NE(out.find(">TIME runs left to right"), std::string::npos);
    EXPECT_NE(out.find(">DRUMS: K kick  S snare  H hat"), std::string::npos);
    EXPECT_NE(out.find("<line x1=\"40\" y1=\"96\" x2=\"950.0\" y2=\"96\""), std::string::npos);
    out.clear();
    draw_page_header(out, ctx, 990, p, true, 1, 1, 1, 3600);
    // There is no hour field; minutes simply run on past 59.
    EXPECT_NE(out.find("60:00   TovuDesk"), std::string::npos);
}

TEST(SheetGrid, LanesRowsAndDrumRows) {
    // The second note would end at beat 9 but the clip ends at 8. With one bar a system it still
    // crosses beat 4, which is what produces the chevron.
    Project p = one_track(8, {lay_note(0, 1, 60), lay_note(1, 8, 60)});
    SheetLayout l = layout_score_pages(p, parse_sheet_options("style=grid;bars=1"), {});
    EXPECT_TRUE(l.marks.empty());
    EXPECT_EQ(l.part_count, 1u);
    ASSERT_EQ(l.pages.size(), 1u);
    // One key: three rows of 11 px; the held note runs into the next system.
    EXPECT_NE(l.pages[0].find("height=\"33.0\" fill=\"none\""), std::string::npos);
    EXPECT_NE(l.pages[0].find("l4 4.5l-4 4.5\""), std::string::npos);  // the chevron of the cut note
    // The grid calls key 60 C5, while the MusicXML writer puts the same key in octave 4. The two
    // namings must not be merged.
    EXPECT_NE(l.pages[0].find(">C5</text>"), std::string::npos);
    EXPECT_EQ(grid_drum_row(36), 7);
    EXPECT_EQ(grid_drum_row(58), 4);
    EXPECT_EQ(grid_drum_row(60), 4);
    EXPECT_EQ(grid_drum_row(49), 0);

    Project wide = one_track(4, {lay_note(0, 1, 40), lay_note(1, 1, 88)});
    l = layout_score_pages(wide, parse_sheet_options("style=grid"), {});
    // Keys 40 to 88 are 49 rows, plus one spare row above and one below: 51 x 4.5 = 229.5. The
    // wide range also shrinks the rows from 11 to 4.5.
    EXPECT_NE(l.pages[0].find("height=\"229.5\" fill=\"none\""), std::string::npos);  // 51 rows of 4.5
}

TEST(SheetGrid, LyricsAreAskedForWhenOn) {
    Project p = one_track(4, {lay_note(0, 1, 60)});
    int asked = 0;
    LyricProvider lyrics = [&](std::size_t) {
        ++asked;
        // The last field tells whether a word starts here; a mark with false would print with a
        // leading hyphen. The second mark comes 0.01 beats after the first, too near to fit.
        return std::vector<LyricMark>{{"la", 0, 1, true}, {"lo", 0.01, 1, false}};
    };
    SheetLayout l = layout_score_pages(p, parse_sheet_options("style=grid"), lyrics);
    // Grid layout asks twice for a single track, so a provider should give the same answer on
    // repeated calls.
    EXPECT_EQ(asked, 2);
    EXPECT_NE(l.pages[0].find(">la</text>"), std::string::npos);
    EXPECT_EQ(l.pages[0].find(">-lo</text>"), std::string::npos);  // too close to the one before
    asked = 0;
    layout_score_pages(p, parse_sheet_options("style=grid;lyrics=0"), lyrics);
    EXPECT_EQ(asked, 0);
    // `asked` is still 0 from the run above, so the next check counts this staff layout alone.
    l = layout_score_pages(p, parse_sheet_options(""), lyrics);
    EXPECT_EQ(asked, 1);
    EXPECT_NE(l.pages[0].find(">la</text>"), std::string::npos);
}

}  // namespace
}  // namespace tovu::daw::notation
