/*
 * Renders programs as a document of tiles and checks the SVG text: page size, panel and tile
 * positions, colours, shortened names and footers. Small sources go through tile_doc_of, which
 * parses and renders in one step. The last test takes the .tovu files of the source tree, renders
 * them in several views and hands the results to xmllint and rsvg-convert where those can be
 * started. The number format and the escaping that the documents rely on are tested on their own
 * first.
 */
#include "viz/tile_view.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "lang/parser.h"
#include "text/xml_text.h"
#include "viz_parse.h"
#include "platform/process_runner.h"
#include "viz/astviz.h"
#include "viz/program_view.h"
#include "viz/svg_text.h"

namespace tovu::viz {
namespace {

std::string tile_doc_of(const std::string& src, std::string title = "demo") {
    // The module only points at items, so this local must live until rendering has returned its
    // string.
    const lang::Program items = parse_viz_source(src);
    return astviz_tile_render(std::move(title), {SourceModule{"p/main.tovu", &items}});
}

TEST(VizText, NumbersAndEscapes) {
    EXPECT_EQ(format_coord(40), "40.00");
    EXPECT_EQ(format_coord(108.5f), "108.50");
    EXPECT_EQ(format_coord(-3.25f), "-3.25");
    // A small negative value keeps its minus sign after rounding to zero.
    EXPECT_EQ(format_coord(-0.001f), "-0.00");
    EXPECT_EQ(format_coord(100.0f / 3.0f), "33.33");
    EXPECT_EQ(format_coord(0.125f), "0.12");  // exact tie: to even
    EXPECT_EQ(format_coord(std::nanf("")), "NaN");
    EXPECT_EQ(format_coord(-HUGE_VALF), "-inf");
    // With keep, quotes stay as they are, which is valid in element text but not in general inside
    // attribute values.
    EXPECT_EQ(tovu::text::xml_escape("a&b<c>\"d'", tovu::text::XmlQuotes::keep), "a&amp;b&lt;c&gt;\"d'");
}

TEST(VizTileView, EmptyDocument) {
    const std::string doc = astviz_tile_render("none", {});
    // rfind with position 0 can match only at the start, so this tests a prefix. The size in
    // inches is the viewBox divided by 300: 516 / 300 = 1.720 and 144 / 300 = 0.480.
    EXPECT_EQ(doc.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                        "width=\"1.720in\" height=\"0.480in\" viewBox=\"0 0 516.00 144.00\"",
                        0),
              0u)
        << doc;
    EXPECT_NE(doc.find(">0 files \xC2\xB7 0 fns</text>"), std::string::npos);
    EXPECT_NE(doc.find("<rect x=\"0\" y=\"0\" width=\"516.00\" height=\"144.00\" fill=\"#08081a\"/><defs>"),
              std::string::npos);
    // The background is the only rectangle, so no panel is drawn without modules.
    EXPECT_EQ(count_of(doc, "<rect"), 1u);
    EXPECT_TRUE(doc.ends_with("</text>\n</svg>"));
}

TEST(VizTileView, ColumnsRowsAndPanelHeights) {
    // Five functions: three columns, two rows; 516 + 204 wide.
    const std::string doc = tile_doc_of("fn a() {1}\nfn b() {1}\nfn c() {1}\nfn d() {1}\nfn e() {1}\nbind K = 3");
    // The height is left open here and checked below, once the panel height it depends on has been
    // checked.
    EXPECT_NE(doc.find("viewBox=\"0 0 720.00 "), std::string::npos);
    // Panel: 100 * 2 + 50 + 30 for the declaration line; document 104 + 280 + 26 + 40.
    EXPECT_NE(doc.find("<rect x=\"40.00\" y=\"104.00\" width=\"640.00\" height=\"280.00\" rx=\"16\""),
              std::string::npos);
    EXPECT_NE(doc.find("viewBox=\"0 0 720.00 450.00\""), std::string::npos);
    // The fourth tile starts the second row.
    EXPECT_NE(doc.find("<rect x=\"62.00\" y=\"248.00\" width=\"188.00\""), std::string::npos);
    EXPECT_NE(doc.find(">\xE2\x97\x87 K = 3</text>"), std::string::npos);
    EXPECT_NE(doc.find(">5 fns</text>"), std::string::npos);
}

TEST(VizTileView, TileColoursNamesAndFooters) {
    const std::string doc = tile_doc_of(
        "bind start = do { print(1) }\n"
        "fn abcdefghijklmnopqrstu(x, y) { vtex_flower(1) vtex_rain(1) vtex_flower(1) vtex_flower(2) while 1 { 1 } }\n"
        "fn abcdefghijklmnopqrst() { audio_tone(1) sin(1) }\n"
        "fn a_lt() { 1 }\n");
    EXPECT_NE(doc.find("stroke=\"#ffd700\" stroke-width=\"2.4\""), std::string::npos);
    EXPECT_NE(doc.find(">\xE2\xAC\xA1 start</text>"), std::string::npos);
    // The name of 21 letters is cut to 19 and an ellipsis, which makes 20 characters; the next one
    // has exactly 20 and stays whole.
    EXPECT_NE(doc.find(">abcdefghijklmnopqrs\xE2\x80\xA6</text>"), std::string::npos);
    EXPECT_NE(doc.find(">abcdefghijklmnopqrst</text>"), std::string::npos);
    // Groups flower 1, rain 1, flower 2: the largest count is flower's.
    EXPECT_NE(doc.find("stroke=\"#ff79c6\" stroke-width=\"1.2\""), std::string::npos);
    // Two dots for kinds 3 and 9, then the footer.
    EXPECT_NE(doc.find("r=\"4.5\" fill=\"#ff79c6\"/><circle cx=\"295.00\" cy=\"204.00\" r=\"4.5\" fill=\"#f1fa8c\"/>"
                       "<text"),
              std::string::npos)
        << doc;
    // Two parameters, the four vtex calls summed over their groups, and the loop sign.
    EXPECT_NE(doc.find(">2p  4 calls  \xE2\x86\xBA</text>"), std::string::npos);
    // Equal counts: the later group colours the tile (sin is kind 36).
    EXPECT_NE(doc.find("stroke=\"#b6e36b\" stroke-width=\"1.2\""), std::string::npos);
    // No calls: the colour of kind 62, an empty footer.
    EXPECT_NE(doc.find("stroke=\"#6ab0f5\" stroke-width=\"1.2\""), std::string::npos);
    // a_lt has no parameters, calls or loop, so its footer element is written with empty text.
    EXPECT_NE(doc.find("text-anchor=\"end\"></text>"), std::string::npos);
}

TEST(VizTileView, EscapesNamesAndTitle) {
    const std::string doc = tile_doc_of("fn f() { 1 }", "a<b & \"c\"");
    // The quotes in the title come out unescaped, as it is written as element text.
    EXPECT_NE(doc.find(">a&lt;b &amp; \"c\"</text>"), std::string::npos);
}

// The workstation's own program drawn as a whole, and checked as XML and as
// a picture by the outside tools when they are installed.
TEST(VizTileView, WorkstationProgramIsValidSvg) {
    std::vector<lang::Program> programs;
    std::vector<std::string> paths;
    const std::filesystem::path dir = std::filesystem::path(TOVU_SOURCE_DIR) / "tovu";
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == ".tovu") paths.push_back(entry.path().string());
    // The directory iterator gives no fixed order; sorting makes the module order, and the file
    // picked by paths.front() below, the same on every run.
    std::sort(paths.begin(), paths.end());
    ASSERT_FALSE(paths.empty());
    for (const std::string& p : paths) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        lang::ParseResult r = lang::tokenize_and_parse(text.str());
        ASSERT_TRUE(r.ok()) << p << ": " << r.error.value_or("");
        programs.push_back(std::move(r.items));
    }
    // Pointers into programs are taken only after the vector is complete, since push_back can move
    // its elements and leave earlier pointers dangling.
    std::vector<SourceModule> modules;
    for (std::size_t i = 0; i < paths.size(); ++i) modules.push_back({paths[i], &programs[i]});
    const std::string doc = astviz_tile_render("tovu workstation", modules);
    EXPECT_NE(doc.find(">\xE2\x96\xA6 main.tovu</text>"), std::string::npos);
    // View number 7 of astviz_render is the tile view, so both ways must give the same bytes.
    EXPECT_EQ(astviz_render(7, "tovu workstation", modules), doc);

    const std::pair<std::string, std::string> docs[] = {
        {"tiles", doc},
        {"technical", astviz_render(0, "tovu workstation", modules)},
        {"galaxy", astviz_render(1, "tovu workstation", modules)},
        {"program", visualize_render(paths.front(), programs.front())},
    };
    for (const auto& [name, text] : docs) {
        SCOPED_TRACE(name);
        // The process id keeps test runs going on at the same time from writing to the same file.
        const std::filesystem::path out = std::filesystem::temp_directory_path() /
                                          ("tovu_viz_" + name + "_" + std::to_string(::getpid()) + ".svg");
        {
            // The inner block closes the stream, so the text is flushed to disk before the tools
            // open the file.
            std::ofstream f(out, std::ios::binary);
            f << text;
        }
        const auto lint = platform::run_process({"xmllint", "--noout", out.string()});
        // A tool that could not be started is passed over, so the test also runs on machines
        // without it.
        if (lint.started) {
            EXPECT_EQ(lint.exit_code, 0);
        }
        const auto png = platform::run_process({"rsvg-convert", out.string()});
        if (png.started) {
            EXPECT_EQ(png.exit_code, 0);
            // With no output file named, the picture arrives on standard output, and a PNG begins
            // with these four bytes.
            EXPECT_TRUE(png.out.starts_with("\x89PNG")) << png.out.size();
        }
        // Setting TOVU_VIZ_KEEP, to whatever value, leaves the files in place for viewing.
        if (!std::getenv("TOVU_VIZ_KEEP")) std::filesystem::remove(out);
    }
}

}  // namespace
}  // namespace tovu::viz
