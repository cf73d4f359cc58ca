// The technical and galaxy views of the syntax-tree visualiser and the
// program visualiser's document.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "viz/galaxy_view.h"
#include "viz/program_view.h"
#include "viz/technical_view.h"
#include "viz_parse.h"

namespace tovu::viz {
namespace {

bool has(const std::string& doc, const std::string& needle) { return doc.find(needle) != std::string::npos; }

// Makes groups named g0, g1 and so on, each with the same count and kind. The sums such as
// audio_calls are not derived from them; a test that needs one sets it by hand.
FnSummary fn_with(std::string name, std::size_t groups, std::uint64_t count = 1, VizKind kind = 4) {
    FnSummary f;
    f.name = std::move(name);
    for (std::size_t i = 0; i < groups; ++i) f.calls.push_back({"g" + std::to_string(i), count, kind});
    return f;
}

RenderContext context_of(std::vector<ModuleSummary> modules, std::string title = "t") {
    RenderContext ctx{std::move(title), std::move(modules), {}};
    // The names are collected from ctx.modules because the parameter has already been moved from.
    // They are entered as given, prefix included.
    for (const ModuleSummary& m : ctx.modules)
        for (const FnSummary& f : m.fns) ctx.fn_name_set.insert(f.name);
    return ctx;
}

// ---- technical view ----

TEST(VizTechnicalView, EmptyProgram) {
    const std::string doc = technical_view(context_of({}));
    EXPECT_TRUE(has(doc, "viewBox=\"0 0 1184.00 142.00\"")) << doc;
    EXPECT_TRUE(has(doc, "<rect width=\"1184.00\" height=\"142.00\" fill=\"url(#tgrid)\" opacity=\"0.06\"/>"));
    EXPECT_TRUE(has(doc, ">TOVU \xC2\xB7 AST \xC2\xB7 TECHNICAL</text>\n            <text"));
    // With no functions there are no links, so no further path may appear.
    EXPECT_EQ(count_of(doc, "<path"), 1u);  // the grid pattern's
}

TEST(VizTechnicalView, CardHeightsAndColumns) {
    // The call groups are chosen around the row length of ten chips: 0, 10, 11 and 21 groups need
    // 0, 1, 2 and 3 rows. A card is 131 high plus 29 for each row, which gives 131, 160, 189 and
    // 218.
    ModuleSummary m{"m.tovu", {fn_with("a", 0), fn_with("b", 10), fn_with("c", 11), fn_with("d", 21)}, {}, {}};
    const std::string doc = technical_view(context_of({m}));
    // Section at 106, cards from 146 in columns 0, 1, 2; the fourth under the
    // shortest (column 0, 146 + 131 + 16).
    EXPECT_TRUE(has(doc, "<rect x=\"36.00\" y=\"146.00\" width=\"360.00\" height=\"131.00\""));
    EXPECT_TRUE(has(doc, "<rect x=\"412.00\" y=\"146.00\" width=\"360.00\" height=\"160.00\""));
    EXPECT_TRUE(has(doc, "<rect x=\"788.00\" y=\"146.00\" width=\"360.00\" height=\"189.00\""));
    // Column 0 is the shortest after three cards, so d goes there and not beside c.
    EXPECT_TRUE(has(doc, "<rect x=\"36.00\" y=\"293.00\" width=\"360.00\" height=\"218.00\"")) << doc;
    // Chip 10 of card c starts the second row at the card's left + 28.
    EXPECT_TRUE(has(doc, "<rect x=\"804.00\" y=\"230.00\" width=\"24.00\" height=\"24.00\""));
    // Section: 106 to max(146 + 131 + 16 + 218 + 16) = 527, no declaration line.
    EXPECT_TRUE(has(doc, "<rect x=\"24.00\" y=\"106.00\" width=\"1136.00\" height=\"421.00\" rx=\"12\""));
    EXPECT_TRUE(has(doc, "viewBox=\"0 0 1184.00 587.00\""));
}

// Where columns are equally short, the leftmost wins: a, b and c fill one row and d returns to
// column 0 at 146 + 131 + 16 = 293.
TEST(VizTechnicalView, EqualCardsFillColumnsInTurn) {
    ModuleSummary m{"m", {fn_with("a", 0), fn_with("b", 0), fn_with("c", 0), fn_with("d", 0)}, {}, {}};
    const std::string doc = technical_view(context_of({m}));
    for (const char* at : {"x=\"36.00\" y=\"146.00\"", "x=\"412.00\" y=\"146.00\"", "x=\"788.00\" y=\"146.00\"",
                           "x=\"36.00\" y=\"293.00\""})
        EXPECT_TRUE(has(doc, std::string("<rect ") + at + " width=\"360.00\"")) << at;
}

TEST(VizTechnicalView, LinksOnlyBetweenOwnFunctions) {
    FnSummary top = fn_with("f", 0);
    FnSummary caller;
    caller.name = "caller";
    // The groups cover a call to another card, a recursive call, a call of a different kind, and a
    // second call to f that stays a separate group because others lie between.
    caller.calls = {{"f", 1, kFnCallKind}, {"caller", 1, kFnCallKind}, {"print", 1, 58}, {"f", 2, kFnCallKind}};
    // This card ends in the same plain name, but the call to f must not be linked to it.
    FnSummary nested = fn_with("m::f", 0);
    const std::string doc = technical_view(context_of({ModuleSummary{"a", {caller, top}, {}, {}},
                                                       ModuleSummary{"b", {nested}, {}, {}}}));
    // Two groups call f: the same link twice; none for the recursion or print.
    EXPECT_EQ(count_of(doc, "stroke-width=\"1.1\" opacity=\"0.22\""), 2u) << doc;
    // caller at (36,146) h 160: anchor (216, 226); f at (412,146) h 131: anchor (592, 211.5).
    EXPECT_TRUE(has(doc, "<path d=\"M 216.00,226.00 C 404.00,226.00 404.00,211.50 592.00,211.50\" fill=\"none\""));
}

TEST(VizTechnicalView, EntryCardBadgesAndDeclarations) {
    FnSummary entry = fn_with("start", 2, 2, 17);
    entry.is_entry = true;
    entry.params = {"a", "b<"};
    // Set by hand, because the badge line reads this sum and fn_with leaves it alone.
    entry.audio_calls = 4;
    entry.has_loop = true;
    FnSummary plain = fn_with("g", 1, 1, 2);
    ModuleSummary m{"main.tovu", {entry, plain}, {{"K", "3"}}, {"a::b"}};
    ModuleSummary only_use{"u.tovu", {}, {}, {"x::y"}};
    const std::string doc = technical_view(context_of({m, only_use}));
    // The glow and the thick border must occur once each, on the entry card and not on the plain
    // one.
    EXPECT_EQ(count_of(doc, "filter=\"url(#glow-g)\""), 1u);
    EXPECT_EQ(count_of(doc, "stroke-width=\"2.5\""), 1u);
    EXPECT_TRUE(has(doc, ">\xE2\xAC\xA1 ENTRY</text>"));
    // Parameter names are escaped like other text, so the b< given above can't open a tag.
    EXPECT_TRUE(has(doc, ">(a, b&lt;)</text>"));
    EXPECT_TRUE(has(doc, ">4 audio  \xC2\xB7  \xE2\x86\xBA loop</text>"));
    // Count 2 gives a badge with 2; the plain card's single call none.
    EXPECT_EQ(count_of(doc, "text-anchor=\"middle\">2</text>"), 2u);
    // Counting the badge boxes as well shows that the single call of the plain card has no empty
    // box either.
    EXPECT_EQ(count_of(doc, "width=\"13\" height=\"10\""), 2u);
    EXPECT_TRUE(has(doc, ">\xE2\x97\x87 K=3    use a::b</text>"));
    // A module of use lines only: a section 40 + 26 high.
    EXPECT_TRUE(has(doc, "height=\"66.00\" rx=\"12\""));
    EXPECT_TRUE(has(doc, ">use x::y</text>"));
    EXPECT_TRUE(has(doc, ">\xE2\x97\x88 u.tovu</text>"));
}

// ---- galaxy view ----

TEST(VizGalaxyView, HashAndDraws) {
    EXPECT_EQ(galaxy_name_hash(""), 0x14650fb0739d0383ULL);
    // A byte is mixed in by xor and then a multiplication, in that order, and the product wraps at
    // 64 bits. The empty name returns the starting value unchanged.
    EXPECT_EQ(galaxy_name_hash("a"), (0x14650fb0739d0383ULL ^ 0x61) * 0x100000001b3ULL);
    // A draw is determined by the seed and an index, and both ends of the range 0 to 1 are
    // allowed.
    for (std::uint64_t i = 0; i < 1000; ++i) {
        const float r = galaxy_rnd(12345, i);
        EXPECT_GE(r, 0.0f);
        EXPECT_LE(r, 1.0f);
    }
    // Neighbouring indices under the same seed must differ, or repeated draws would coincide.
    EXPECT_NE(galaxy_rnd(1, 0), galaxy_rnd(1, 1));
}

TEST(VizGalaxyView, GridNebulaeAndLinks) {
    const std::string empty = galaxy_view(context_of({}));
    // A grid cell measures 620 by 620, and one is kept even when there are no modules.
    EXPECT_TRUE(has(empty, "viewBox=\"0 0 620.00 620.00\""));
    EXPECT_EQ(count_of(empty, "<polygon"), 7u);
    EXPECT_EQ(count_of(empty, "<line"), 0u);
    EXPECT_EQ(count_of(empty, "<path"), 0u);
    EXPECT_TRUE(has(empty, "fill=\"hsl(282,55%,55%)\" opacity=\"0.05\""));

    std::vector<ModuleSummary> five;
    for (int i = 0; i < 5; ++i) five.push_back({"m" + std::to_string(i), {}, {}, {}});
    // Five modules take three columns and two rows: 3 * 620 = 1860 and 2 * 620 = 1240.
    EXPECT_TRUE(has(galaxy_view(context_of(five)), "viewBox=\"0 0 1860.00 1240.00\""));

    std::vector<ModuleSummary> three(five.begin(), five.begin() + 3);
    const std::string links = galaxy_view(context_of(three));
    // Every pair of modules is linked once, so three modules give 3 paths and two give 1.
    EXPECT_EQ(count_of(links, "<path"), 3u);
    // (0,1), (0,2), (1,2) in that order; three modules: two columns.
    const std::size_t a = links.find("<path d=\"M 310.00,310.00 Q 620.00,250.00 930.00,310.00\"");
    const std::size_t b = links.find("<path d=\"M 310.00,310.00 Q 310.00,560.00 310.00,930.00\"");
    const std::size_t c = links.find("<path d=\"M 930.00,310.00 Q 620.00,560.00 310.00,930.00\"");
    ASSERT_NE(a, std::string::npos) << links;
    ASSERT_NE(b, std::string::npos);
    ASSERT_NE(c, std::string::npos);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_EQ(count_of(galaxy_view(context_of({five[0], five[1]})), "<path"), 1u);
}

// Collects the corner lists of the planet shapes. The stroke-opacity value serves as the marker,
// and the search then runs backwards to the nearest points attribute, so points has to be written
// before stroke-opacity in the element. The 8 skips the length of points=" itself.
std::vector<std::string> planet_points(const std::string& doc) {
    std::vector<std::string> out;
    for (std::size_t at = doc.find("stroke-opacity=\"0.4\""); at != std::string::npos;
         at = doc.find("stroke-opacity=\"0.4\"", at + 1)) {
        const std::size_t start = doc.rfind("points=\"", at) + 8;
        out.push_back(doc.substr(start, doc.find('"', start) - start));
    }
    return out;
}

TEST(VizGalaxyView, PlanetsPerFunction) {
    FnSummary busy = fn_with("busy", 4, 5, 4);  // 20 calls of kind 4
    FnSummary quiet = fn_with("quiet", 0);
    FnSummary entry = fn_with("start", 1, 1, 0);
    entry.is_entry = true;
    const std::string doc = galaxy_view(context_of({ModuleSummary{"m", {busy}, {}, {}}}));
    const auto pts = planet_points(doc);
    // Twenty calls in four groups give 14 shapes, so their number is not simply the number of
    // calls.
    ASSERT_EQ(pts.size(), 14u);
    // Kind 4: stars of 8 points (16 corners) and octagons, alternately.
    for (std::size_t k = 0; k < pts.size(); ++k)
        EXPECT_EQ(count_of(pts[k], ",") , k % 2 == 0 ? 16u : 8u) << k;

    const std::string q = galaxy_view(context_of({ModuleSummary{"m", {quiet}, {}, {}}}));
    // A function without calls still gets one planet.
    EXPECT_EQ(planet_points(q).size(), 1u);
    EXPECT_TRUE(has(q, "fill=\"#6ab0f5\" opacity=\""));
    EXPECT_EQ(count_of(q, "<line"), 1u);  // the spoke

    const std::string e = galaxy_view(context_of({ModuleSummary{"m", {entry}, {}, {}}}));
    // An entry function is marked by a gold disc.
    EXPECT_TRUE(has(e, "r=\"9\" fill=\"#ffd700\" opacity=\"0.9\"/>"));
}

TEST(VizGalaxyView, SameInputSamePictureTitleMovesOnlyNebulae) {
    const ModuleSummary m{"m", {fn_with("a", 3, 1, 9), fn_with("b", 0)}, {}, {}};
    const std::string one = galaxy_view(context_of({m}, "one"));
    // Two separate renderings must match byte for byte, so the draws may depend on nothing but the
    // input.
    EXPECT_EQ(one, galaxy_view(context_of({m}, "one")));
    const std::string two = galaxy_view(context_of({m}, "two"));
    EXPECT_NE(one, two);
    // From the first line element on the documents are equal. The title therefore affects only
    // what is written before it, which includes the nebulae.
    EXPECT_EQ(one.substr(one.find("<line")), two.substr(two.find("<line")));
}

// ---- program visualiser document ----

std::string program_doc(const std::string& src, const std::string& path = "demo/main.tovu") {
    // The parsed program must outlive the call that renders it; the returned string stands on its
    // own.
    const lang::Program items = parse_viz_source(src);
    return visualize_render(path, items);
}

TEST(VizProgramView, EmptyProgram) {
    const lang::Program none;
    const std::string doc = visualize_render("", none);
    // The page size is written without decimals, unlike the positions inside the drawing. The
    // height 178 is the 138 above the content plus 40 below.
    EXPECT_TRUE(doc.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                "width=\"1640\" height=\"178\" viewBox=\"0 0 1640 178\"\n     style=\"font-family:"))
        << doc;
    EXPECT_TRUE(has(doc, ">0 fn  \xC2\xB7  0 call types</text>"));
    EXPECT_TRUE(has(doc, "<rect x=\"0\" y=\"138\" width=\"200\" height=\"40\" fill=\"#0d0d22\"/>"));
    EXPECT_TRUE(doc.ends_with("</text>\n</svg>"));
    // 370 is the width of a card, so its absence means that none was drawn.
    EXPECT_EQ(count_of(doc, "width=\"370\""), 0u);
}

TEST(VizProgramView, OneCardAndPlacement) {
    const std::string one = program_doc("fn f() { 1 }");
    // The exact line break and its 22 spaces belong to the expected text, as does the thin border
    // in the colour used for a function without calls.
    EXPECT_TRUE(has(one, "<rect x=\"214.00\" y=\"138.00\" width=\"370\" height=\"106\" rx=\"7\"\n" +
                             std::string(22, ' ') + "fill=\"#11112a\" stroke=\"#6ab0f5\" stroke-width=\"1.2\"/>"))
        << one;
    // 138 above the card, 106 for the card, a gap of 14 and 40 below make 298.
    EXPECT_TRUE(has(one, "height=\"298\""));
    // First card 132 high (one group), the next two 106: the fourth card
    // goes to column 1, under the second.
    const std::string four = program_doc("fn a() { print(1) }\nfn b() { 1 }\nfn c() { 1 }\nfn d() { 1 }");
    // Column 1 begins at 214 + 370 + 14 = 598, and the card under b at 138 + 106 + 14 = 258.
    // Column 0 would start lower, because the row of tiles makes a 26 higher.
    EXPECT_TRUE(has(four, "<rect x=\"598.00\" y=\"258.00\" width=\"370\" height=\"106\""));
}

TEST(VizProgramView, EntryBadgesTilesAndWrap) {
    const std::string doc =
        program_doc("bind start = do { vtex_flower(1) vtex_flower(2) audio_tone(1) }\n"
                    "fn g() { a() b() a() b() a() b() a() b() a() b() a() b() }\n");
    // The entry card takes a gold border and glow in place of a colour derived from its calls.
    EXPECT_TRUE(has(doc, "stroke=\"#ffd700\" stroke-width=\"2.5\" filter=\"url(#glow-gold)\"/>"));
    EXPECT_TRUE(has(doc, "font-weight=\"bold\">start</text> <text"));
    EXPECT_TRUE(has(doc, ">\xE2\xAC\xA1 ENTRY</text>"));
    EXPECT_TRUE(has(doc, ">2 vtex  \xC2\xB7  1 audio</text>\n"));
    // One badge: the two flower calls form one group of 2.
    EXPECT_EQ(count_of(doc, "text-anchor=\"middle\">2</text>"), 1u);
    // g: twelve groups, the twelfth on the second row at y + 95; 158 high.
    EXPECT_TRUE(has(doc, "width=\"370\" height=\"158\""));
    EXPECT_TRUE(has(doc, "<rect x=\"616.00\" y=\"222.00\" width=\"22\""));
}

TEST(VizProgramView, TitleEscapesAndConstants) {
    const std::string doc = program_doc("bind K = 3\nbind P = 2.5\nfn f() { 1 }", "C:\\work\\demo\\a&b.tovu");
    EXPECT_TRUE(has(doc, ">a&amp;b.tovu</text>"));
    EXPECT_EQ(display_name_of("C:\\work\\demo\\main.tovu"), "main.tovu");
    // A trailing separator is ignored here, whereas module_file_name returns an empty name for
    // such a path.
    EXPECT_EQ(display_name_of("a/b/"), "b");
    // Paths without a usable last name, such as the root or one ending in two dots, are shown
    // whole.
    EXPECT_EQ(display_name_of("/"), "/");
    EXPECT_EQ(display_name_of("a/.."), "a/..");
    EXPECT_EQ(display_name_of(""), "");
    // Each constant has a small square turned by 45 degrees about its own centre, and the rows are
    // 22 apart: 173, then 195.
    EXPECT_TRUE(has(doc, "transform=\"rotate(45,18.00,173.00)\"/>"));
    EXPECT_TRUE(has(doc, "transform=\"rotate(45,18.00,195.00)\"/>"));
    EXPECT_TRUE(has(doc, "text-anchor=\"end\">3</text>"));
    // Fractions are given two decimals, so 2.5 is shown as 2.50 while the whole number 3 stays
    // bare.
    EXPECT_TRUE(has(doc, "text-anchor=\"end\">2.50</text>"));
}

TEST(VizProgramView, LegendSortedByGroupAndLimitedToTwoRows) {
    // The calls come in the order texture, audio, math, so the order checked below can't be that
    // of the source.
    const std::string doc = program_doc("fn f() { vtex_flower(1) audio_tone(1) sin(1) }");
    const std::size_t audio = doc.find(">AUDIO</text>");
    const std::size_t math = doc.find(">MATH</text>");
    const std::size_t texture = doc.find(">TEXTURE</text>");
    // The three labels must be present before their positions are compared, since npos is the
    // largest value and would satisfy EXPECT_LT on the right-hand side.
    ASSERT_NE(audio, std::string::npos) << doc;
    ASSERT_NE(math, std::string::npos);
    ASSERT_NE(texture, std::string::npos);
    EXPECT_LT(audio, math);
    EXPECT_LT(math, texture);
    // The first label sits at x 222, y 94.
    EXPECT_TRUE(has(doc, "<text x=\"222.00\" y=\"94.00\" fill=\"#3f3f66\""));

    // Kinds of almost every group in one function: the legend keeps two rows.
    std::string body;
    // Counts the names, which is an upper bound for the number of kinds the legend could show.
    std::size_t kinds = 0;
    for (const char* name :
         {"vtex_rings", "vtex_spiral", "vtex_star", "vtex_flower", "vtex_lotus", "vtex_chakra", "vtex_yantra",
          "vtex_hyper", "vtex_tessellated", "vtex_letter_rain", "vtex_grid", "vtex_halftone", "vtex_pagoda",
          "vtex_torii", "cam_lift", "audio_tone", "audio_bgm_volume", "audio_listener", "music_note", "blake3",
          "aes_gcm_256", "argon2id", "mlkem768", "rigidbody", "acceleration", "aabb", "box", "draw_line_3d",
          "gfx_line", "acos", "abs", "fbm", "ui_bar", "holo_fragment_count", "ends_with", "color", "set_ambient",
          "move_camera", "add_light", "clear", "gfx_present", "fullscreen", "keys", "capture_mouse", "read_file",
          "get_args", "animation"}) {
        body += std::string(name) + "(1) ";
        ++kinds;
    }
    const std::string many = program_doc("fn f() { " + body + " }");
    // A legend chip is recognised by its 14 by 14 size.
    const std::size_t chips = count_of(many, "width=\"14\" height=\"14\"");
    EXPECT_GT(chips, 10u);
    // Fewer chips than names shows that entries were left out; the two checks below show that the
    // cut comes after the second row.
    EXPECT_LT(chips, kinds);
    EXPECT_EQ(count_of(many, "y=\"126.00\" width=\"14\""), 0u) << many;  // a third row's chip
    EXPECT_GT(count_of(many, "y=\"105.00\" width=\"14\""), 0u);          // the second row's
}

}  // namespace
}  // namespace tovu::viz
