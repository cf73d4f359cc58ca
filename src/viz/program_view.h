// The program visualiser: one source file's top-level items drawn as a
// document with a title band, a legend of the pictogram kinds in use, a
// panel of numeric constants and a card per function.
#pragma once

#include <string>
#include <string_view>

#include "lang/ast.h"

namespace tovu::viz {

std::string visualize_render(std::string_view path, const lang::Program& items);

// The file name of a path, "/" and "\" both separating; a trailing separator
// is ignored; a path without a file name (empty, a root, ending in "..")
// gives the whole path.
std::string display_name_of(std::string_view path);

}  // namespace tovu::viz
