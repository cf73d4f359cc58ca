#pragma once
// Text laid out as line segments in a 3-D world: the glyph outlines of a
// font placed on a plane spanned by two axes, with optional horizontal
// hatch lines that fill each glyph. The segments stay in world units; the
// caller projects them with its camera.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "font/font_table.h"

namespace tovu::font {

using WorldPoint = std::array<float, 3>;

struct WorldSegment {
  WorldPoint a{}, b{};
};

// Where the text lies: the origin is the top left of the line (the baseline
// is one ascent below it along -v), u points right and v up, both in world
// units per em before `size` scales them.
struct TextPlane {
  WorldPoint origin{};
  WorldPoint u{1, 0, 0};
  WorldPoint v{0, 1, 0};
  float size = 1;
};

// Every contour edge but the closing one, then, with hatch above 0, that
// many fill lines (at most 65,536) across each glyph (crossings taken in
// pairs, the closing edges counted), glyph by glyph. `font` must be valid.
std::vector<WorldSegment> text_segments_3d(FontTable& t, size_t font, const TextPlane& plane, std::string_view text,
                                           int32_t hatch);

}  // namespace tovu::font
