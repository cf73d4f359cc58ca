// The syntax-tree visualiser's tile view: one rounded panel per module with
// one tile per function, coloured by the kind the function calls most.
#pragma once

#include <string>
#include <vector>

#include "viz/ast_summary.h"

namespace tovu::viz {

std::string tile_view(const RenderContext& ctx);

// The tile view of parsed modules under a title.
std::string astviz_tile_render(std::string title, const std::vector<SourceModule>& modules);

}  // namespace tovu::viz
