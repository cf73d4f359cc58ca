/*
 * Checks two ends of sheet output: turning clips into a flat list of notes in song time, and
 * wrapping finished SVG pages into standalone HTML and SVG documents. The wrapping test first
 * compares exact text and then engraves a real system, so that outside parsers see what the
 * drawing code emits and not just a placeholder shape. The outside readers come last, and without
 * xmllint only that portion is skipped.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "daw/audio_check.h"
#include "notation/engrave.h"
#include "notation/sheet_pages.h"

namespace tovu::daw::notation {
namespace {

Note page_note(double start, double len, int key) {
    Note n;
    n.start = start;
    n.len = len;
    n.key = std::uint8_t(key);
    return n;
}

TEST(SheetPages, ExtractUnrollsLoopsAndCutsWindows) {
    Clip looped = clip_new("a", 0, 10);
    // A 4-beat loop in a 10-beat clip gives passes at 0, 4 and 8, the last cut to 2 beats. That
    // makes 2 + 2 + 1 notes.
    looped.loop_len = 4;
    looped.notes = {page_note(1, 5, 62), page_note(3.99, 0.01, 60)};
    std::vector<SheetNote> n = extract_sheet_notes({looped});
    ASSERT_EQ(n.size(), 5u);  // the third pass is 2 beats: only the first note
    EXPECT_EQ(n[0].start, 1);
    // The note asks for 5 beats but stops where its pass ends, at beat 4.
    EXPECT_EQ(n[0].end, 4);
    // The stored length is 0.01; very short notes are lengthened to 0.05 beats.
    EXPECT_NEAR(n[1].end - n[1].start, 0.05, 1e-9);
    // Third pass: 8 + 1 = 9, and the clip end at 10 cuts the note.
    EXPECT_EQ(n[4].start, 9);
    EXPECT_EQ(n[4].end, 10);

    Clip plain = clip_new("b", 2, 4);
    plain.loop_len = 0.2;  // below a quarter beat: no repeats
    // Out of order on purpose of the check: notes come back sorted by start and then by key, so 60
    // precedes 64. The first one starts at 4, exactly the clip length, and the end is exclusive.
    plain.notes = {page_note(4, 1, 60), page_note(1, 0.5, 64), page_note(1, 0.5, 60)};
    n = extract_sheet_notes({plain});
    ASSERT_EQ(n.size(), 2u);  // the note at the clip end is dropped
    EXPECT_EQ(n[0].key, 60);
    // Clip position plus note position: 2 + 1 = 3.
    EXPECT_EQ(n[0].start, 3);
}

TEST(SheetPages, DocumentsWrapPagesAndOpenInOutsideReaders) {
    std::string html = print_page_html("A & <B>", {"<rect/>", "<rect/>"}, false, "@font-face{}");
    EXPECT_TRUE(html.starts_with("<!doctype html><html><head><meta charset=\"utf-8\"><title>A &amp; &lt;B&gt;</title>"
                                 "<style>@font-face{}\n@page{size:210mm 297mm;margin:0}"));
    EXPECT_NE(html.find(".pg{width:990px;"), std::string::npos);
    EXPECT_NE(html.find("<div class=\"pg\"><svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 990 1400\"><rect/>"
                        "</svg></div>\n"),
              std::string::npos);
    EXPECT_TRUE(html.ends_with("</body></html>\n"));
    // An empty page list still gives a full document, here with the page sides swapped for
    // landscape.
    EXPECT_NE(print_page_html("", {}, true, "").find("svg{width:297mm;height:210mm}"), std::string::npos);

    EngraveContext ctx;
    ctx.palette = sheet_palette(false);
    ctx.lyric_font = "serif";
    std::vector<Track> tracks(1);
    tracks[0].name = "Keys & <co>";
    // The second bar's offbeat sixteenths put sixteenth and thirty-second
    // rests on the page for the readers.
    std::vector<SheetNote> notes{{0, 1, 0.8f, 60},      {0, 1, 0.8f, 66},       {1, 1.5, 0.8f, 40}, {1.5, 5, 0.8f, 72},
                                 {5.5, 5.75, 0.8f, 40}, {6.75, 7, 0.8f, 40},    {7.125, 7.25, 0.8f, 40}};
    // The quote in the lyric and the ampersand and angle brackets in the track name would make the
    // document malformed if they reached it unescaped.
    EngravedSystem sys = render_score_svg(ctx, tracks, 0, notes, false, {{"a\"b", 0, 1, true}}, {0, 2, 300, 100, true, true});
    std::string svg = svg_document(sys.svg, true, "");
    EXPECT_TRUE(svg.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                "viewBox=\"0 0 1400 990\" width=\"1400\" height=\"990\">\n<style></style>\n"));

    auto xmllint = testing::find_program("xmllint");
    if (!xmllint) GTEST_SKIP() << "xmllint not installed";
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("tovu-sheet-pages-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "p.svg", std::ios::binary) << svg;
    std::ofstream(dir / "p.html", std::ios::binary) << print_page_html("t", {sys.svg}, true, "");
    EXPECT_TRUE(testing::run_capture({xmllint->string(), "--noout", "--nonet", (dir / "p.svg").string()}).has_value());
    // The page is HTML and not well-formed XML, since its meta tag is never closed, so xmllint
    // needs its HTML mode here.
    EXPECT_TRUE(
        testing::run_capture({xmllint->string(), "--noout", "--nonet", "--html", (dir / "p.html").string()}).has_value());
    // Drawing the file goes further than parsing it; the size check rules out an empty image.
    if (auto rsvg = testing::find_program("rsvg-convert")) {
        EXPECT_TRUE(testing::run_capture({rsvg->string(), "-o", (dir / "p.png").string(), (dir / "p.svg").string()})
                        .has_value());
        EXPECT_GT(fs::file_size(dir / "p.png"), 1000u);
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace tovu::daw::notation
