// The text forms the visualisers share: the two-decimal number form, the
// element writer and the document shell. Element content is escaped by
// text::xml_escape with the quotes kept.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovu::viz {

// Fixed notation with exactly two decimals of the value's exact binary
// form, ties to even; the minus sign of a value that rounds to zero is
// kept ("-0.00"); "NaN", "inf", "-inf".
std::string format_coord(float v);
// The same form for a double.
std::string format_fixed2(double v);

// <name a="v" .../> or, with content, <name a="v" ...>content</name>.
using Attrs = std::vector<std::pair<std::string_view, std::string>>;
std::string svg_element(std::string_view name, const Attrs& attrs);
std::string svg_text_element(const Attrs& attrs, std::string_view content);

// Parts joined by a line feed and `indent` spaces.
std::string join_group(const std::vector<std::string>& parts, std::size_t indent);

std::string svg_background(float width, float height, std::string_view color);
// The XML declaration, the svg element sized in inches at 300 units each
// with a viewBox of the units, the background and the body.
std::string svg_document(float width, float height, std::string_view background, std::string_view body);

}  // namespace tovu::viz
