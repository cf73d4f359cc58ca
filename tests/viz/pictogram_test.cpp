/*
 * Draws pictograms with draw_pictogram and compares the returned SVG text with known counts,
 * numbers and line breaks. One sweep runs through kinds 0 to 64 and checks that a drawing is made
 * of self-closed elements alone; tables of substrings then pin exact values for chosen kinds. Kind
 * colours are read from viz_kind_color instead of being written out. The last test covers
 * format_shortest, the number form that shows up in arc radii.
 */
#include "viz/pictogram.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "viz_parse.h"

namespace tovu::viz {
namespace {

// The search resumes after the inserted text, so a replacement that itself contains from is not
// replaced again. from must not be empty: an empty string is found at every position and the loop
// would not end.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// How many elements each kind's drawing holds.
constexpr int kElements[65] = {3, 1, 1, 6, 9, 10, 3, 9, 4, 15, 8, 16, 4, 4, 10, 2, 1, 4, 4, 1, 5, 3,
                               5, 4, 3, 2, 4,  3, 3, 1, 2, 2, 9,  4, 4, 3, 2, 3, 1, 7, 14, 5, 3, 5,
                               5, 3, 6, 2, 7, 3, 3, 3, 9, 1, 1, 3, 2, 3, 5, 2, 3, 6, 2, 2, 2};

TEST(VizPictogram, EveryKindIsACompleteRunOfElements) {
    for (int kind = 0; kind < 65; ++kind) {
        // Zero and negative sizes must give the same number of elements as a positive one.
        for (const float s : {10.0f, 0.0f, -10.0f}) {
            const std::string t = draw_pictogram(static_cast<VizKind>(kind), 50, 60, s);
            SCOPED_TRACE("kind " + std::to_string(kind) + " s " + std::to_string(s));
            // Equal counts of < and /> mean that no element has a separate closing tag, since a
            // closing tag would add a < without a />.
            EXPECT_EQ(static_cast<int>(count_of(t, "<")), kElements[kind]) << t;
            EXPECT_EQ(static_cast<int>(count_of(t, "/>")), kElements[kind]) << t;
            ASSERT_FALSE(t.empty());
            EXPECT_EQ(t.front(), '<');
            EXPECT_TRUE(t.ends_with("/>"));
            // A colour of the kind or one of the fixed ones is always written.
            EXPECT_TRUE(t.find(viz_kind_color(static_cast<VizKind>(kind))) != std::string::npos || kind == 49) << t;
        }
    }
    // 65 is the first number past the last kind and gives an empty string.
    EXPECT_EQ(draw_pictogram(65, 0, 0, 1), "");
}

TEST(VizPictogram, ListenerAndVolumeDifferOnlyInColour) {
    const std::string vol = draw_pictogram(17, 3, 4, 20);
    const std::string listener = draw_pictogram(18, 3, 4, 20);
    // Without this check the comparison below would also pass if both kinds had the same colour.
    EXPECT_NE(vol, listener);
    EXPECT_EQ(replace_all(vol, std::string(viz_kind_color(17)), "C"),
              replace_all(listener, std::string(viz_kind_color(18)), "C"));
}

// One row asks for needle somewhere in the drawing of kind at x, y with size s; several rows may
// look into the same drawing.
struct Exact {
    int kind;
    float x, y, s;
    const char* needle;
};

TEST(VizPictogram, NumbersOfTheDrawings) {
    // Offsets scale with s and are added to the position: kind 28 at 100,200 with s 10 has its top
    // at 200 - 0.9 * 10 = 191, and the 60 degree dot of kind 61 lies at 100 + 7 * 0.5 = 103.50 and
    // 200 + 7 * 0.866 = 206.06. Coordinates carry two decimals, while the arc radii of kind 17 use
    // the shortest form, so float rounding shows as 30.000002. Negative, NaN and infinite input is
    // passed on into the attributes.
    const Exact cases[] = {
        {0, 0, 0, 100, "r=\"100.00\""},
        {0, 0, 0, 100, "r=\"63.00\""},
        {0, 0, 0, 100, "r=\"33.00\""},
        {10, 0, 0, 100, "<line x1=\"-33.33\" y1=\"-100.00\" x2=\"-33.33\" y2=\"100.00\""},
        {10, 0, 0, 100, "<line x1=\"-100.00\" y1=\"33.33\" x2=\"100.00\" y2=\"33.33\""},
        {9, 0, 0, 100, "opacity=\"0.68\""},
        {9, 0, 0, 100, "opacity=\"0.46\""},
        {17, 0, 0, 100, "A 30.000002,30.000002 0 0,1 0.00,30.00"},
        {17, 0, 0, 100, "A 60.000004,60.000004 0 0,1"},
        {17, 0, 0, 100, "A 90.00001,90.00001 0 0,1"},
        {17, 0, 0, 100, "opacity=\"0.34\""},
        {14, 0, 0, 100, "transform=\"rotate(315.00,0.00,0.00)\""},
        {3, 0, 0, 100, "transform=\"rotate(300,0.00,0.00)\""},
        {4, 0, 0, 100, "transform=\"rotate(315,0.00,0.00)\""},
        {2, 0, 0, 100, "<polygon points=\"-0.00,-100.00 "},
        {28, 100, 200, 10, "points=\"100.00,191.00 108.50,196.00 100.00,201.00 91.50,196.00\""},
        {32, 100, 200, 10, "<line x1=\"103.00\" y1=\"200.00\" x2=\"109.50\" y2=\"200.00\""},
        {32, 100, 200, 10, "<line x1=\"102.12\" y1=\"202.12\" x2=\"104.24\" y2=\"204.24\""},
        {33, 0, 0, -10, "r=\"-9.00\""},
        {54, 100, 200, 10, "points=\"93.00,192.00 108.00,200.00 93.00,208.00\" fill=\"#"},
        {61, 100, 200, 10, "cx=\"103.50\" cy=\"206.06\" r=\"1.07\""},
        {61, 100, 200, 10, "cx=\"103.50\" cy=\"193.94\" r=\"2.13\""},
        {61, 100, 200, 10, "opacity=\"0.85\""},
        {61, 0, 0, -10, "<circle cx=\"-7.00\" cy=\"0.00\" r=\"-0.80\""},
        {44, 0, 0, 10, "r=\"1.00\" fill=\"#0b0b1a\" opacity=\"0.85\""},
        {12, 0, 0, 100, "<line x1=\"0.00\" y1=\"-105.00\""},
        {26, 0, 0, 100, "x2=\"105.00\" y2=\"50.00\""},
        {57, 0, 0, 10, "rx=\"5.50\""},
        {0, NAN, 0, 10, "cx=\"NaN\""},
        {0, 0, 0, INFINITY, "r=\"inf\""},
    };
    for (const Exact& c : cases) {
        const std::string t = draw_pictogram(static_cast<VizKind>(c.kind), c.x, c.y, c.s);
        EXPECT_NE(t.find(c.needle), std::string::npos) << "kind " << c.kind << " wants " << c.needle << "\n" << t;
    }
}

TEST(VizPictogram, SeparatorsAndBreaksInsideElements) {
    const std::string c64(viz_kind_color(64));
    // The whole drawing is compared, so the padding counts too: 27 spaces inside the first
    // element, 23 between the two.
    EXPECT_EQ(draw_pictogram(64, 0, 0, 10),
              "<rect x=\"-7.00\" y=\"-5.50\" width=\"14.00\" height=\"11.00\" rx=\"2\"\n" + std::string(27, ' ') +
                  "fill=\"none\" stroke=\"" + c64 + "\" stroke-width=\"1.2\" opacity=\"0.7\"/>\n" +
                  std::string(23, ' ') + "<line x1=\"-4.00\" y1=\"0.00\" x2=\"4.00\" y2=\"0.00\" stroke=\"" + c64 +
                  "\" stroke-width=\"1.1\" opacity=\"0.5\"/>");
    // Kind 46: two pairs of dots, each pair broken by 29 spaces, the rest joined.
    const std::string k46 = draw_pictogram(46, 0, 0, 10);
    EXPECT_EQ(count_of(k46, "\n" + std::string(29, ' ') + "<circle"), 2u);
    // Both line breaks are thus the ones inside the pairs, and the six elements have no others.
    EXPECT_EQ(count_of(k46, "\n"), 2u);
    // Kinds joined without separators.
    for (const int kind : {32, 39, 40, 45, 52, 58, 61, 9, 11}) EXPECT_EQ(count_of(draw_pictogram(kind, 0, 0, 5), "\n"), 0u) << kind;
    // Kind 62 breaks inside each path before stroke-linecap.
    EXPECT_EQ(count_of(draw_pictogram(62, 0, 0, 5), "\n" + std::string(25, ' ') + "stroke-linecap"), 2u);
    // Kind 0's three rings in one group.
    EXPECT_EQ(count_of(draw_pictogram(0, 0, 0, 5), "/>\n" + std::string(19, ' ') + "<circle"), 2u);
}

TEST(VizPictogram, ShortestForm) {
    EXPECT_EQ(format_shortest(45.0f), "45");
    EXPECT_EQ(format_shortest(30.000002f), "30.000002");
    EXPECT_EQ(format_shortest(90.00001f), "90.00001");
    EXPECT_EQ(format_shortest(1640.0f), "1640");
    // Large values are written out in digits, without an exponent.
    EXPECT_EQ(format_shortest(1e20f).find('e'), std::string::npos);
    // The sign of a NaN is dropped.
    EXPECT_EQ(format_shortest(-NAN), "NaN");
}

}  // namespace
}  // namespace tovu::viz
