/*
 * Checks the tracker-style print: reading its options, splitting a song into pattern pages, and
 * deciding which columns appear. Options are parsed from text, the tracks are turned into channels
 * by tracker_channels, and tracker_svg combines the project, that view and the options into one
 * SVG string per page. The column rule is also tested directly on hand-made channels.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "notation/tracker_sheet.h"

namespace tovu::daw::notation {
namespace {

TEST(TrackerSheet, OptionsFallBackAndClamp) {
    struct Case {
        const char* text;
        std::uint64_t rows;
        double rpb;
        std::uint64_t from, to;
        int font;
    };
    // Numbers outside the range are clamped, rows to 8 and 256 and rows per beat to 1 and 16,
    // while unreadable ones fall back to 64 and 4. Font names are case-sensitive: "daemon" gives 1
    // and "Daemon" gives the default 0.
    for (const Case& c : {Case{"", 64, 4, 1, 0, 0}, Case{"rows=4;rpb=0.5;from=0", 8, 1, 1, 0, 0},
                          Case{"rows=1000;rpb=x;to=2;font=daemon", 256, 4, 1, 2, 1},
                          Case{"rows=abc;rpb=40;font=Daemon;from=+3", 64, 16, 3, 0, 0}}) {
        TrackerSheetOptions o = parse_tracker_sheet_options(c.text);
        EXPECT_EQ(o.rows, c.rows) << c.text;
        EXPECT_EQ(o.rows_per_beat, c.rpb) << c.text;
        EXPECT_EQ(o.from, c.from) << c.text;
        EXPECT_EQ(o.to, c.to) << c.text;
        EXPECT_EQ(o.font, c.font) << c.text;
    }
    // The 4 after the unreadable x does not reach the list, unlike in the sheet options, where
    // later entries survive a bad one. For `dark`, "true" does not count as on.
    TrackerSheetOptions o = parse_tracker_sheet_options("tracks=1, 2,x,4;hex=0;dark=true;landscape=0;empty=1");
    EXPECT_EQ(o.tracks, (std::vector<std::size_t>{1, 2}));
    EXPECT_FALSE(o.hex);
    EXPECT_FALSE(o.dark);
    EXPECT_FALSE(o.landscape);
    EXPECT_TRUE(o.empty);
}

TEST(TrackerSheet, SkipsEmptyPatternsAndNamesCells) {
    Project p;
    p.name = "Mod <b>";
    Track t;
    t.name = "A very long channel name indeed";
    Clip c = clip_new("c", 0, 24);
    Note n;
    // 64 rows at 4 rows a beat make 16 beats a pattern, so beat 20 falls in pattern 01, which
    // starts at bar 5. Its row is (20 - 16) x 4 = 16.
    n.start = 20;
    n.len = 1;
    n.key = 61;
    n.vel = 0.5f;
    c.notes.push_back(n);
    t.clips.push_back(c);
    p.tracks.push_back(std::move(t));
    TrackerView view = tracker_channels(p.tracks);
    std::vector<std::string> pages = tracker_svg(p, view, parse_tracker_sheet_options(""));
    ASSERT_EQ(pages.size(), 1u);  // pattern 00 (beats 0..16) has no note
    EXPECT_NE(pages[0].find(">PATTERN 01   rows 00-3F   bars 5-8   120 BPM   4 rows / beat</text>"), std::string::npos);
    EXPECT_NE(pages[0].find(">Mod &lt;b&gt;</text>"), std::string::npos);
    // Key 61 is C#5 here, the same octave naming as in the grid pages.
    EXPECT_NE(pages[0].find(">C#5</text>"), std::string::npos);
    EXPECT_NE(pages[0].find(">v32</text>"), std::string::npos);
    // This marks the end of the note at beat 21, four rows below its start.
    EXPECT_NE(pages[0].find(">===</text>"), std::string::npos);
    EXPECT_NE(pages[0].find("\xE2\x80\xA6</text>"), std::string::npos);  // the long name is cut
    EXPECT_NE(pages[0].find(">Mod &lt;b&gt; - tracker - page 1 / 1</text>"), std::string::npos);
    // Keeping empty patterns brings back pattern 00: the 24 beats need two patterns.
    EXPECT_EQ(tracker_svg(p, view, parse_tracker_sheet_options("empty=1")).size(), 2u);
    // A choice that matches no track gives no pages at all, unlike the score layout, which gives
    // one bare page.
    EXPECT_TRUE(tracker_svg(p, view, parse_tracker_sheet_options("tracks=3")).empty());
}

TEST(TrackerSheet, ColumnChoice) {
    std::vector<TrackerChannel> cols(3);
    cols[0].track = 0;
    cols[0].events.push_back({});
    // The middle channel has no events; the cases differ mainly in whether it is shown.
    cols[1].track = 1;
    cols[2].track = 2;
    cols[2].events.push_back({});
    struct Case {
        std::vector<std::size_t> tracks;
        bool empty;
        std::vector<bool> chosen;
    };
    // An empty track list means all tracks. `empty` then decides about channels without events,
    // and it applies to listed tracks as well: track 1 named alone stays hidden while `empty` is
    // off.
    const Case cases[] = {
        {{}, false, {true, false, true}},
        {{}, true, {true, true, true}},
        {{2}, false, {false, false, true}},
        {{1, 2}, true, {false, true, true}},
        {{1}, false, {false, false, false}},
    };
    for (const Case& c : cases) {
        TrackerSheetOptions o;
        o.tracks = c.tracks;
        o.empty = c.empty;
        for (std::size_t i = 0; i < cols.size(); ++i)
            EXPECT_EQ(tracker_column_chosen(cols, o, i), c.chosen[i]) << i << " empty " << c.empty;
        // An index past the last column must answer false and not read beyond the vector.
        EXPECT_FALSE(tracker_column_chosen(cols, o, 3));
    }
}

}  // namespace
}  // namespace tovu::daw::notation
