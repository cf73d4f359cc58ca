/*
 * Turns numbers and strings into SVG markup by plain appending, with no document tree behind it.
 * Views build their body out of the element writers and join_group, then hand it to svg_document,
 * which wraps it in the outer svg element. Nothing here escapes its input, so names, attribute
 * values and content must already be valid markup when they arrive.
 */
#include "viz/svg_text.h"

#include <cmath>
#include <cstdio>

namespace tovu::viz {

std::string format_fixed2(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    // The largest finite double has 309 integer digits, so with sign, point and two decimals it
    // still fits.
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

std::string format_coord(float v) { return format_fixed2(static_cast<double>(v)); }

namespace {
// Leaves the tag unclosed so that the caller picks the ending: "/>" for an empty element, or ">"
// followed by content.
void append_open(std::string& out, std::string_view name, const Attrs& attrs) {
    out += '<';
    out += name;
    for (const auto& [key, value] : attrs) {
        out += ' ';
        out += key;
        out += "=\"";
        out += value;
        out += '"';
    }
}
}  // namespace

std::string svg_element(std::string_view name, const Attrs& attrs) {
    std::string out;
    append_open(out, name, attrs);
    out += "/>";
    return out;
}

std::string svg_text_element(const Attrs& attrs, std::string_view content) {
    std::string out;
    append_open(out, "text", attrs);
    out += '>';
    out += content;
    out += "</text>";
    return out;
}

std::string join_group(const std::vector<std::string>& parts, std::size_t indent) {
    std::string out;
    const std::string joiner = "\n" + std::string(indent, ' ');
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // The joiner goes before each part but the first, so one part comes back unchanged and an
        // empty list gives an empty string.
        if (i) out += joiner;
        out += parts[i];
    }
    return out;
}

std::string svg_background(float width, float height, std::string_view color) {
    return svg_element("rect", {{"x", "0"}, {"y", "0"}, {"width", format_coord(width)},
                                {"height", format_coord(height)}, {"fill", std::string(color)}});
}

std::string svg_document(float width, float height, std::string_view background, std::string_view body) {
    char inches[2][64];
    // A width of 1184 units becomes "3.947in", while the viewBox keeps 1184.00.
    std::snprintf(inches[0], sizeof inches[0], "%.3fin", static_cast<double>(width / 300.0f));
    std::snprintf(inches[1], sizeof inches[1], "%.3fin", static_cast<double>(height / 300.0f));
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
    out += inches[0];
    out += "\" height=\"";
    out += inches[1];
    out += "\" viewBox=\"0 0 " + format_coord(width) + " " + format_coord(height) + "\"";
    out += " preserveAspectRatio=\"xMidYMid meet\"";
    out += " style=\"font-family:'JetBrains Mono','Fira Code',monospace,sans-serif\">\n";
    out += background;
    out += body;
    out += "\n</svg>";
    return out;
}

}  // namespace tovu::viz
