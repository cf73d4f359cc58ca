// The syntax-tree visualiser's technical view: one translucent section per
// module with function cards packed into three columns, pictogram chips per
// call group and curved links between the program's own functions.
#pragma once

#include <string>

#include "viz/ast_summary.h"

namespace tovu::viz {

std::string technical_view(const RenderContext& ctx);

}  // namespace tovu::viz
