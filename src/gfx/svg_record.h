#pragma once
// The vector drawing a program records beside the canvas: element texts in
// call order, written out as one SVG document. Attribute values and text are
// escaped, so no argument can break the markup.
#include <string>
#include <string_view>
#include <vector>

namespace tovu::gfx {

struct SvgRecording {
  std::string path;
  double width = 800, height = 600;
  std::vector<std::string> elements;  // the background rect first
};

// A recording holding only the page background.
SvgRecording svg_begin(std::string path, double width, double height);

// Shortest round-trip form without exponent; non-finite numbers as 0.
std::string svg_number(double v);
// Fixed with `decimals` places; non-finite numbers as 0.
std::string svg_fixed(double v, int decimals);

std::string svg_rect_element(double x, double y, double w, double h, std::string_view fill);
std::string svg_circle_element(double cx, double cy, double r, std::string_view fill);
std::string svg_line_element(double x1, double y1, double x2, double y2, std::string_view stroke, double width);
std::string svg_polyline_element(std::string_view points, std::string_view stroke, double width);
std::string svg_text_element(double x, double y, std::string_view text, std::string_view fill, double size);

// The whole document text.
std::string svg_document(const SvgRecording& rec);
// Writes the document to the recording's path (missing parent folders made
// first, the file replaced atomically). Empty on success, else the error text.
std::string svg_write(const SvgRecording& rec);

// An SVG picture of the text's QR code (error correction M, dark modules
// #1a0f3d on white, quiet zone of four modules, at least 240 pixels wide);
// empty when the text cannot be encoded.
std::string qr_svg(std::string_view text);

}  // namespace tovu::gfx
