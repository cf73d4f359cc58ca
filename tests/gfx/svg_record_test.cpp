#include "gfx/svg_record.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "gfx/image.h"
#include "text/xml_text.h"

using namespace tovu::gfx;

TEST(SvgRecord, EmptyRecordingDocument) {
  const SvgRecording rec = svg_begin("out.svg", 800, 600);
  EXPECT_EQ(svg_document(rec),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"800\" height=\"600\" viewBox=\"0 0 800 600\">\n"
            "  <rect width=\"800\" height=\"600\" fill=\"#0a0a0a\"/>\n"
            "</svg>\n");
}

TEST(SvgRecord, SmallDrawing) {
  SvgRecording rec = svg_begin("d.svg", 320.5, 200);
  rec.elements.push_back(svg_rect_element(1, 2.5, 10, 10, "red"));
  rec.elements.push_back(svg_circle_element(10.26, 4, 5, "#ffffff"));
  rec.elements.push_back(svg_line_element(0, 0, 3, 4, "#00ff00", 1));
  rec.elements.push_back(svg_polyline_element("0,0 10,5 20,0", "blue", 2.25));
  rec.elements.push_back(svg_text_element(5, 6, "a<b & c", "#fff", 12.5));
  EXPECT_EQ(svg_document(rec),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"320.5\" height=\"200\" viewBox=\"0 0 320.5 200\">\n"
            "  <rect width=\"320.5\" height=\"200\" fill=\"#0a0a0a\"/>\n"
            "  <rect x=\"1.0\" y=\"2.5\" width=\"10.0\" height=\"10.0\" fill=\"red\"/>\n"
            "  <circle cx=\"10.3\" cy=\"4.0\" r=\"5.0\" fill=\"#ffffff\"/>\n"
            "  <line x1=\"0.0\" y1=\"0.0\" x2=\"3.0\" y2=\"4.0\" stroke=\"#00ff00\" stroke-width=\"1.0\"/>\n"
            "  <polyline points=\"0,0 10,5 20,0\" fill=\"none\" stroke=\"blue\" stroke-width=\"2.2\"/>\n"
            "  <text x=\"5.0\" y=\"6.0\" fill=\"#fff\" font-family=\"monospace\" font-size=\"12\">a&lt;b &amp; c</text>\n"
            "</svg>\n");
}

TEST(SvgRecord, EscapingAndNonFiniteNumbers) {
  EXPECT_EQ(tovu::text::xml_escape("a<b&c>\"d'"), "a&lt;b&amp;c&gt;&quot;d'");
  // An attribute value cannot end its quotes and add markup.
  EXPECT_EQ(svg_rect_element(0, 0, 1, 1, "red\" onload=\"x"),
            "<rect x=\"0.0\" y=\"0.0\" width=\"1.0\" height=\"1.0\" fill=\"red&quot; onload=&quot;x\"/>");
  EXPECT_EQ(svg_circle_element(NAN, INFINITY, -INFINITY, "#fff"), "<circle cx=\"0.0\" cy=\"0.0\" r=\"0.0\" fill=\"#fff\"/>");
  EXPECT_EQ(svg_number(NAN), "0");
  EXPECT_EQ(svg_number(800), "800");
  EXPECT_EQ(svg_number(0.1), "0.1");
  // Plain numbers are never written with an exponent.
  EXPECT_EQ(svg_number(1e21), "1000000000000000000000");
  EXPECT_EQ(svg_number(1e-7), "0.0000001");
  // Text content escapes the markup characters only; quotes stay as typed.
  EXPECT_EQ(svg_text_element(0, 0, "say \"hi\" & 'bye'", "#fff", 12),
            "<text x=\"0.0\" y=\"0.0\" fill=\"#fff\" font-family=\"monospace\" font-size=\"12\">"
            "say \"hi\" &amp; 'bye'</text>");
  EXPECT_EQ(svg_fixed(0.06, 1), "0.1");
  EXPECT_EQ(svg_fixed(12.5, 0), "12");  // ties to even
  EXPECT_EQ(svg_fixed(13.5, 0), "14");
}

TEST(SvgRecord, WritesFileAndReportsFailures) {
  const auto dir = std::filesystem::temp_directory_path() / ("tovu_svg_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  SvgRecording rec = svg_begin((dir / "a" / "b.svg").string(), 10, 20);
  rec.elements.push_back(svg_line_element(0, 0, 10, 20, "#fff", 1));
  // The file goes where the path says; a missing folder is an error.
  EXPECT_EQ(svg_write(rec), "No such file or directory (os error 2)");
  EXPECT_FALSE(std::filesystem::exists(dir));
  std::filesystem::create_directories(dir / "a");
  EXPECT_EQ(svg_write(rec), "");
  std::ifstream in(rec.path);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(), svg_document(rec));
  // The written document is a picture librsvg can render.
  const ImageResult im = svg_rasterize(ss.str(), 0, 0);
  ASSERT_TRUE(im.image) << im.error;
  EXPECT_EQ(im.image->width, 10u);
  EXPECT_EQ(im.image->height, 20u);
  // A folder in the way of the file: an error text, nothing replaced.
  SvgRecording bad = svg_begin((dir / "a").string(), 1, 1);
  EXPECT_NE(svg_write(bad), "");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "a"));
  std::filesystem::remove_all(dir);
}

TEST(SvgRecord, QrCode) {
  EXPECT_EQ(qr_svg(""), "");
  EXPECT_EQ(qr_svg(std::string(8000, 'x')), "");  // beyond the largest code
  const std::string svg = qr_svg("hello tovu");
  ASSERT_FALSE(svg.empty());
  EXPECT_NE(svg.find("#1a0f3d"), std::string::npos);
  EXPECT_NE(svg.find("#ffffff"), std::string::npos);
  // Version 1 (21 modules) plus two quiet zones of 4: 29 modules of
  // ceil(240 / 29) = 9 pixels.
  EXPECT_NE(svg.find("width=\"261\" height=\"261\" viewBox=\"0 0 29 29\""), std::string::npos) << svg.substr(0, 300);
  const ImageResult im = svg_rasterize(svg, 0, 0);
  ASSERT_TRUE(im.image) << im.error;
  EXPECT_EQ(im.image->width, 261u);
  // The corner of the quiet zone is white, the finder pattern's corner dark.
  const auto px = [&](uint32_t x, uint32_t y) { return im.image->rgba[(y * 261 + x) * 4]; };
  EXPECT_EQ(px(2, 2), 0xFF);
  EXPECT_EQ(px(4 * 9 + 4, 4 * 9 + 4), 0x1A);
}
