// SVG line art: the path reader's commands and numbers, the elements and
// their attributes, and the generated module.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "convert/convert_svg.h"

namespace convert_svg_test {
namespace {

using namespace tovu::convert;
using Pts = std::vector<SvgPoint>;

// Path data is split into tokens and then walked into polylines, and read_path joins those two
// steps for the path tests. The tag and attribute helpers are tested on bare strings, after which
// whole SVG texts go through convert_svg_text and real files through convert_svg. geometry_of asks
// for uncompressed output so that the coordinates can be read directly: one flat list of x, y
// pairs and a second list with the number of points in each polyline.
std::vector<Polyline> read_path(const char* d) { return svg_path_polylines(svg_path_tokens(d)); }

TEST(SvgPath, CommandsAndNumbers) {
    // Extra pairs after M are lines, Z adds the start point again, and a minus sign starts a new
    // number unless it belongs to an exponent. The arc adds no point, not even its end at 10,0, so
    // the next line runs from 0,0 straight to 20,0. A lone point is kept when another M follows,
    // as in "M1 2 M3 4 L5 6", and dropped at the end of the data.
    const struct {
        const char* d;
        std::vector<Polyline> want;
    } cases[] = {
        {"M10,10 L20,20", {{{10, 10}, {20, 20}}}},
        {"M0 0 L10 0 L10 10 Z", {{{0, 0}, {10, 0}, {10, 10}, {0, 0}}}},
        {"m5 5 l10 0 v10", {{{5, 5}, {15, 5}, {15, 15}}}},
        {"M0 0 10 10 20 0", {{{0, 0}, {10, 10}, {20, 0}}}},
        {"M0-5 L1e-5 0", {{{0, -5}, {0.00001f, 0}}}},
        {"M0 0 A5 5 0 0 1 10 0 L20 0", {{{0, 0}, {20, 0}}}},
        {"M1 2 M3 4 L5 6", {{{1, 2}}, {{3, 4}, {5, 6}}}},
        {"M1 2", {}},
        {"M0 0 L1.5.5 3", {{{0, 0}, {3, 0}}}},  // 1.5.5 is dropped, 3 is x, y takes 0
        {"M0 0 H5 h-2 V4", {{{0, 0}, {5, 0}, {3, 0}, {3, 4}}}},
        {"M0 0 Z 5 5 L1 1", {{{0, 0}, {0, 0}}}},  // numbers after Z skipped; a lone point at the end dropped
    };
    for (const auto& c : cases) {
        const auto got = read_path(c.d);
        // This must stop the test on a mismatch, since the loop below indexes both lists with one
        // counter.
        ASSERT_EQ(got.size(), c.want.size()) << c.d;
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], c.want[i]) << c.d << " #" << i;
    }
}

TEST(SvgPath, CurvesFlattenWithoutRepeatingTheStart) {
    const auto cubic = read_path("M0 0 C0 10 10 10 10 0");
    ASSERT_EQ(cubic.size(), 1u);
    // Sixteen steps plus the start point give 17. Index 8 is the middle, t = 0.5, where y = (3 *
    // 10 + 3 * 10) / 8 = 7.5.
    ASSERT_EQ(cubic[0].size(), 17u);
    EXPECT_EQ(cubic[0].back(), (SvgPoint{10, 0}));
    EXPECT_FLOAT_EQ(cubic[0][8].x, 5.0f);
    EXPECT_FLOAT_EQ(cubic[0][8].y, 7.5f);
    const auto quad = read_path("M0 0 q5 10 10 0");
    // Quadratic curves take twelve steps plus the start. Index 6 is the middle, where y = 2 * 0.25
    // * 10 = 5.
    ASSERT_EQ(quad[0].size(), 13u);
    EXPECT_EQ(quad[0].back(), (SvgPoint{10, 0}));
    EXPECT_FLOAT_EQ(quad[0][6].y, 5.0f);
}

TEST(SvgTags, AttributesAndNumbers) {
    // The returned text is what lies between the tag name and '>', so a self-closing tag keeps its
    // slash. A tag without '>' is not returned.
    EXPECT_EQ(svg_find_tags("<a x='1'><rect x=\"1\"/><rect y=\"2\">", "rect"),
              (std::vector<std::string>{" x=\"1\"/", " y=\"2\""}));
    EXPECT_TRUE(svg_find_tags("<rect x=\"1\"", "rect").empty());
    EXPECT_EQ(svg_attr_value(" width=\"12.5px\"", "width"), "12.5px");
    EXPECT_EQ(svg_attr_number(" width=\"12.5px\"", "width"), 12.5f);
    // Surrounding spaces and a trailing unit are ignored, so 50% reads as 50 and is not scaled by
    // anything.
    EXPECT_EQ(svg_attr_number(" w=\" 50% \"", "w"), 50.0f);
    // Values are read between double quotes alone, so the single-quoted number counts as absent.
    EXPECT_EQ(svg_attr_number(" w='3'", "w"), std::nullopt);
    EXPECT_EQ(svg_attr_number(" w=\"px\"", "w"), std::nullopt);
    EXPECT_EQ(svg_attr_number(" w=\"3", "w"), std::nullopt);
    // A no-break space separates numbers like an ordinary one. The fifth number has no partner, so
    // the pairing on the next line gives two points.
    EXPECT_EQ(convert_svg_collect_points("0,0 10,0\u00a010"), (std::vector<float>{0, 0, 10, 0, 10}));
    EXPECT_EQ(convert_svg_collect_coords({0, 0, 10, 0, 10}), (Pts{{0, 0}, {10, 0}}));
}

std::string geometry_of(const std::string& body) {
    const Converted c = convert_svg_text("<svg>" + body + "</svg>", "x.svg", "x", false);
    EXPECT_TRUE(c.ok) << c.error;
    const std::size_t at = c.text.find("bind x_xy = ");
    // The cut runs from the coordinates to the end of the lengths line, which relies on the module
    // writing x_xy before x_lens.
    const std::size_t lens = c.text.find("bind x_lens = ");
    return c.text.substr(at, c.text.find('\n', lens) + 1 - at);
}

TEST(ConvertSvg, ElementsInTheirOrder) {
    // The first rectangle lacks a height and is left out. The second gives four corners and its
    // first one again: 1 + 3 = 4 across, 2 + 4 = 6 down, five points in all.
    EXPECT_EQ(geometry_of("<rect x=\"1\" y=\"2\" width=\"3\"/>"
                          "<rect x=\"1\" y=\"2\" width=\"3\" height=\"4\"/>"),
              "bind x_xy = [1.0, 2.0, 4.0, 2.0, 4.0, 6.0, 1.0, 6.0, 1.0, 2.0]\nbind x_lens = [5]\n");
    // Output goes by kind and not by place in the file: the path comes first, then the line, then
    // the polygons. The odd number in the first polygon is dropped, leaving two points.
    EXPECT_EQ(geometry_of("<polygon points=\"0,0 10,0 10\"/><polygon points=\"0,0 10,0 10,10\"/>"
                          "<line x1=\"1\" y1=\"1\" x2=\"2\" y2=\"2\"/><path d=\"M9 9 L8 8\"/>"),
              "bind x_xy = [9.0, 9.0, 8.0, 8.0, 1.0, 1.0, 2.0, 2.0, 0.0, 0.0, 10.0, 0.0, 0.0, 0.0, 10.0, 0.0, 10.0, "
              "10.0]\nbind x_lens = [2, 2, 2, 3]\n");
    const Converted none = convert_svg_text("<svg><circle r=\"3\"/></svg>", "c.svg", "c", true);
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.error, "no <path>/line/rect/poly geometry found in SVG");
}

TEST(ConvertSvg, ModuleTextAndCompression) {
    std::string body;
    // Four polylines of three points make 24 coordinates, enough for a blob, while the list of
    // four lengths stays plain.
    for (int i = 0; i < 4; ++i) body += "<polyline points=\"0 0 1 1 2 2\"/>";
    const Converted c = convert_svg_text("<svg>" + body + "</svg>", "art/x.svg", "x", true);
    ASSERT_TRUE(c.ok);
    EXPECT_NE(c.text.find("# source: art/x.svg\n"), std::string::npos);
    EXPECT_NE(c.text.find("\n# 4 polylines, 12 points\nbind x_xy = blob_f32(\""), std::string::npos);
    EXPECT_NE(c.text.find("\nbind x_lens = [3, 3, 3, 3]\n\n\u0e1f\u0e31\u0e07\u0e01\u0e4c\u0e0a\u0e31\u0e19 draw_x(ox, oy, "
                          "scale) {\n    bind L = x_lens  bind P = x_xy\n"),
              std::string::npos);
    EXPECT_NE(c.text.find("            draw_line(ox + list_get(P,a)*scale, oy + list_get(P,a+1)*scale, ox + "
                          "list_get(P,b)*scale, oy + list_get(P,b+1)*scale)\n"),
              std::string::npos);
    EXPECT_EQ(c.text.substr(c.text.size() - 8), "    }\n}\n");
}

TEST(ConvertSvg, UnreadableFiles) {
    const auto dir = std::filesystem::path(testing::TempDir()) / "convert_svg_files";
    std::filesystem::create_directories(dir);
    const std::string missing = (dir / "missing.svg").string();
    EXPECT_EQ(convert_svg(missing, "m", true).error, missing + ": No such file or directory");
    const std::string bad = (dir / "bad.svg").string();
    // The byte 0xff cannot occur in UTF-8, so the file is refused although its path element is
    // complete. The message starts with the file's path; its remaining words are left open.
    std::ofstream(bad) << "<path d=\"M0 0 L1 1\"/>\xff";
    const Converted got = convert_svg(bad, "b", true);
    EXPECT_FALSE(got.ok);
    EXPECT_EQ(got.error.rfind(bad + ": ", 0), 0u);
}

}  // namespace
}  // namespace convert_svg_test
