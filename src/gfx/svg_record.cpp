/*
 * Builds SVG markup as plain strings. svg_begin starts a recording, and the element builders
 * return one finished tag each without touching it, so a caller has to append their results to the
 * elements list. svg_document wraps that list in its stored order, and svg_write sends the result
 * to disk. qr_svg stands apart: it turns text into a complete document of its own and uses no
 * recording.
 */
#include "gfx/svg_record.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "gfx/qr_code.h"
#include "platform/atomic_file.h"
#include "text/xml_text.h"

namespace tovu::gfx {

SvgRecording svg_begin(std::string path, double width, double height) {
  SvgRecording rec{std::move(path), width, height, {}};
  // SVG paints later elements over earlier ones, so the background has to be the first entry or it
  // would cover the drawing.
  rec.elements.push_back("<rect width=\"" + svg_number(width) + "\" height=\"" + svg_number(height) +
                         "\" fill=\"#0a0a0a\"/>");
  return rec;
}

std::string svg_number(double v) {
  if (!std::isfinite(v)) return "0";
  // Fixed notation at its shortest round-trip length: a size of 1e21 is
  // written out in digits, not as 1e+21 (up to 309 digits and a sign).
  char buf[400];
  // to_chars writes no terminating zero, so the string is cut at res.ptr. The buffer also holds
  // the smallest doubles, which need under 330 characters in fixed notation.
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, res.ptr);
}

std::string svg_fixed(double v, int decimals) {
  if (!std::isfinite(v)) v = 0;
  char buf[400];
  // snprintf rounds and terminates within the buffer: 12.34 with one decimal gives "12.3".
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

namespace {
// The value goes in unchanged, so callers must escape free text first; formatted numbers contain
// nothing to escape. The leading space separates the attribute from what precedes it.
std::string attr(std::string_view name, std::string_view value) {
  std::string s = " ";
  s += name;
  s += "=\"";
  s += value;
  s += '"';
  return s;
}
}  // namespace

std::string svg_rect_element(double x, double y, double w, double h, std::string_view fill) {
  return "<rect" + attr("x", svg_fixed(x, 1)) + attr("y", svg_fixed(y, 1)) + attr("width", svg_fixed(w, 1)) +
         attr("height", svg_fixed(h, 1)) + attr("fill", text::xml_escape(fill)) + "/>";
}

std::string svg_circle_element(double cx, double cy, double r, std::string_view fill) {
  return "<circle" + attr("cx", svg_fixed(cx, 1)) + attr("cy", svg_fixed(cy, 1)) + attr("r", svg_fixed(r, 1)) +
         attr("fill", text::xml_escape(fill)) + "/>";
}

std::string svg_line_element(double x1, double y1, double x2, double y2, std::string_view stroke, double width) {
  return "<line" + attr("x1", svg_fixed(x1, 1)) + attr("y1", svg_fixed(y1, 1)) + attr("x2", svg_fixed(x2, 1)) +
         attr("y2", svg_fixed(y2, 1)) + attr("stroke", text::xml_escape(stroke)) +
         attr("stroke-width", svg_fixed(width, 1)) + "/>";
}

std::string svg_polyline_element(std::string_view points, std::string_view stroke, double width) {
  // SVG fills a polyline in black by default, so "none" is needed to keep only the stroke.
  return "<polyline" + attr("points", text::xml_escape(points)) + attr("fill", "none") +
         attr("stroke", text::xml_escape(stroke)) + attr("stroke-width", svg_fixed(width, 1)) + "/>";
}

std::string svg_text_element(double x, double y, std::string_view text, std::string_view fill, double size) {
  return "<text" + attr("x", svg_fixed(x, 1)) + attr("y", svg_fixed(y, 1)) + attr("fill", text::xml_escape(fill)) +
         attr("font-family", "monospace") + attr("font-size", svg_fixed(size, 0)) + ">" +
         text::xml_escape(text, text::XmlQuotes::keep) +
         "</text>";
}

std::string svg_document(const SvgRecording& rec) {
  const std::string w = svg_number(rec.width), h = svg_number(rec.height);
  std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  // The viewBox repeats the width and height, so one drawing unit equals one pixel. Elements are
  // then copied in verbatim and must already be valid markup.
  doc += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w +
         " " + h + "\">\n";
  for (const std::string& e : rec.elements) {
    doc += "  ";
    doc += e;
    doc += '\n';
  }
  doc += "</svg>\n";
  return doc;
}

std::string svg_write(const SvgRecording& rec) {
  const std::string doc = svg_document(rec);
  const int err = platform::write_file_atomic(
      rec.path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(doc.data()), doc.size()));
  if (err == 0) return {};
  // The number is appended to the system's message, so error 2 ends in "(os error 2)".
  return std::system_category().message(err) + " (os error " + std::to_string(err) + ")";
}

std::string qr_svg(std::string_view text) {
  if (text.empty()) return {};
  // The same symbol as the key built-ins' rows (qr_code.cpp holds the encoder).
  const std::optional<std::vector<std::string>> rows = qr_module_rows(text);
  if (!rows) return {};
  const auto dark = [&](int y, int x) {
    return (*rows)[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '1';
  };
  const int n = static_cast<int>(rows->size()), quiet = 4;
  const int total = n + 2 * quiet;
  // Rounds up, so the picture never falls below 240 pixels: 21 modules plus the margins make 29,
  // giving 9 pixels per module and a side of 261.
  const int module = std::max(1, (240 + total - 1) / total);
  const int side = total * module;
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  // The viewBox counts modules while width and height count pixels, so the path below can use
  // whole module coordinates.
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(side) + "\" height=\"" +
         std::to_string(side) + "\" viewBox=\"0 0 " + std::to_string(total) + " " + std::to_string(total) + "\">\n";
  out += "  <rect width=\"" + std::to_string(total) + "\" height=\"" + std::to_string(total) +
         "\" fill=\"#ffffff\"/>\n";
  out += "  <path fill=\"#1a0f3d\" d=\"";
  // One horizontal run of dark modules per path step.
  for (int y = 0; y < n; ++y) {
    int x = 0;
    while (x < n) {
      if (!dark(y, x)) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < n && dark(y, x)) ++x;
      // Each run is a closed box one module high. Seven dark modules at the start of row 0 give
      // "M4,4h7v1h-7z", both coordinates being shifted by the margin.
      out += "M" + std::to_string(start + quiet) + "," + std::to_string(y + quiet) + "h" + std::to_string(x - start) +
             "v1h-" + std::to_string(x - start) + "z";
    }
  }
  out += "\"/>\n</svg>\n";
  return out;
}

}  // namespace tovu::gfx
