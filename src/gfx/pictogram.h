#pragma once
// Small helpers of the program visualiser's pictograms: the category word of
// a pictogram kind and the SVG elements of the bar and dot pictograms.
#include <cstdint>
#include <string>
#include <string_view>

namespace tovu::gfx {

// Only the low 8 bits of the kind count; kinds above 61 are "code".
std::string_view pictogram_category(uint64_t kind);

struct PictogramStyle {
  double size = 0, ox = 0, oy = 0;
  std::string colour;
};
// Element i of a bar pictogram: a rounded rect stacked downward.
std::string pictogram_bar_rect(const PictogramStyle& s, uint32_t i);
// Element i of row `row` of a dot pictogram.
std::string pictogram_dot_circle(const PictogramStyle& s, uint32_t i, uint32_t row);

}  // namespace tovu::gfx
