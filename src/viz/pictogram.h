// Pictograms: each of the 65 visualiser kinds drawn as a short run of SVG
// elements around a centre, scaled by a half-size. Both visualisers insert
// the text as it comes, so it is byte-exact and carries no enclosing group.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "viz/kinds.h"

namespace tovu::viz {

// The elements of one kind's drawing at (x, y) with half-extent s. Every
// kind yields its elements for any centre and size (NaN and infinities are
// written as such). Kinds outside 0..64 give an empty text.
std::string draw_pictogram(VizKind kind, float x, float y, float s);

// The element-row writers some kinds are made of: the element for each i of
// the range, in order, nothing between them. `sound_arcs` takes a closed
// range, the others a half-open one.
std::string sound_arcs(float x, float y, float s, std::string_view color, std::int64_t first, std::int64_t last);
std::string lotus_petals(float x, float y, float s, std::string_view color, std::int64_t begin, std::int64_t end);
std::string flower_petals(float x, float y, float s, std::string_view color, std::int64_t begin, std::int64_t end);
std::string chakra_spokes(float x, float y, float s, std::string_view color, std::int64_t begin, std::int64_t end);
std::string light_rays(float x, float y, float s, std::string_view color, std::int64_t begin, std::int64_t end);
std::string hyperbolic_diameters(float x, float y, float s, std::string_view color, std::int64_t begin,
                                 std::int64_t end);
std::string tessellated_waves(float x, float y, float s, std::string_view color, std::int64_t begin,
                              std::int64_t end);

// The shortest decimal that reads back as the same float, without exponent;
// a whole number has no point ("45", "30.000002").
std::string format_shortest(float v);

}  // namespace tovu::viz
