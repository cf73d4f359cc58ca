/*
 * Maps a pictogram kind to its category word through a table of ranges, and builds single SVG
 * elements as text. Positions and sizes are multiples of the style's size around its origin, so a
 * pictogram scales as a whole.
 */
#include "gfx/pictogram.h"

#include "gfx/svg_record.h"
#include "text/xml_text.h"

namespace tovu::gfx {
namespace {

// Categories by kind range: {first kind, word}; a kind takes the word of the
// last range that starts at or before it.
struct Range {
  uint8_t first;
  std::string_view word;
};
// Entries must stay in ascending order of first, and the first must start at 0 so that every kind
// finds a word. Words may recur: 36 to 38 are math again.
constexpr Range kRanges[] = {{0, "texture"},  {15, "math"},     {16, "audio"},  {21, "music"}, {23, "crypto"},
                             {28, "physics"}, {33, "geometry"}, {36, "math"},   {39, "system"}, {40, "ai"},
                             {42, "ui"},      {46, "text"},     {48, "geometry"}, {49, "scene"}, {56, "input"},
                             {58, "system"},  {62, "code"}};

}  // namespace

std::string_view pictogram_category(uint64_t kind) {
  // A kind of 272 is reduced to 16 and so reads as audio.
  const uint8_t k = static_cast<uint8_t>(kind & 0xFF);
  std::string_view word = kRanges[0].word;
  // The scan has no early exit because a later match must replace an earlier one.
  for (const Range& r : kRanges)
    if (r.first <= k) word = r.word;
  return word;
}

std::string pictogram_bar_rect(const PictogramStyle& s, uint32_t i) {
  const double fi = i;
  // With size 10 the bars start at oy - 8, oy - 2.5 and oy + 3, each 3 high, with opacity 0.9,
  // 0.68 and 0.46. Opacity stays positive only up to i = 4. The colour is free text inside an
  // attribute, hence the escaping.
  return "<rect x=\"" + svg_fixed(s.ox - 0.06 * s.size, 2) + "\" y=\"" + svg_fixed(s.oy - 0.8 * s.size + 0.55 * s.size * fi, 2) +
         "\" width=\"" + svg_fixed(0.12 * s.size, 2) + "\" height=\"" + svg_fixed(0.3 * s.size, 2) +
         "\" rx=\"1\" fill=\"" + text::xml_escape(s.colour) + "\" opacity=\"" + svg_fixed(0.9 - 0.22 * fi, 2) + "\"/>";
}

std::string pictogram_dot_circle(const PictogramStyle& s, uint32_t i, uint32_t row) {
  // With size 10, columns 0 to 3 sit at ox - 7.5, - 2.5, + 2.5 and + 7.5, so four columns are
  // centred on the origin.
  return "<circle cx=\"" + svg_fixed(s.ox - 0.75 * s.size + 0.5 * s.size * i, 2) + "\" cy=\"" +
         svg_fixed(s.oy - 0.75 * s.size + 0.5 * s.size * row, 2) + "\" r=\"" + svg_fixed(0.14 * s.size, 2) +
         "\" fill=\"" + text::xml_escape(s.colour) + "\" opacity=\"0.6\"/>";
}

}  // namespace tovu::gfx
