// SVG line art as a generated module: paths, lines, rectangles, polylines
// and polygons, read from the text with a plain scan (no XML parser),
// curves flattened into straight pieces, and a 2-D draw function.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/generated_source.h"

namespace tovu::convert {

struct SvgPoint {
    float x = 0, y = 0;
    bool operator==(const SvgPoint&) const = default;
};
using Polyline = std::vector<SvgPoint>;

struct PathToken {
    bool is_command = false;
    char command = 0;
    float number = 0;
};

// The text after "<{name}" up to the next ">" of every such element.
std::vector<std::string> svg_find_tags(std::string_view svg, std::string_view name);
// The text between `{name}="` and the next double quote.
std::optional<std::string> svg_attr_value(std::string_view tag, std::string_view name);
// The value as a number, trailing units such as "px" or "%" ignored.
std::optional<float> svg_attr_number(std::string_view tag, std::string_view name);

std::vector<PathToken> svg_path_tokens(std::string_view d);
// M, L, H, V, C, Q and Z (either case); other commands are skipped.
std::vector<Polyline> svg_path_polylines(const std::vector<PathToken>& tokens);

// The "d" values of the tags that have one, in order.
std::vector<std::string> convert_svg_collect_paths(const std::vector<std::string>& tags, std::string_view attr);
// The numbers of a points value; pieces that are not numbers are skipped.
std::vector<float> convert_svg_collect_points(std::string_view points);
// Consecutive pairs as points; an unpaired last number is dropped.
Polyline convert_svg_collect_coords(const std::vector<float>& numbers);
void append_list_items(std::vector<Polyline> items, std::vector<Polyline>& dest);

// The whole module from the SVG text, or why it gave none.
Converted convert_svg_text(std::string_view svg, const std::string& source, const std::string& ident, bool compress);
// The same for a file, which must be readable UTF-8 text.
Converted convert_svg(const std::string& path, const std::string& ident, bool compress);

}  // namespace tovu::convert
