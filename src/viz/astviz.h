// The syntax-tree visualiser's entry: parsed modules under a title become
// one SVG document in the view the style selects.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "viz/ast_summary.h"

namespace tovu::viz {

// Style 0 the technical view, 1 the galaxy view, any other the tile view.
std::string astviz_render(std::uint8_t style, std::string title, const std::vector<SourceModule>& modules);

}  // namespace tovu::viz
