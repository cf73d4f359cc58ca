// Text of the pixel-canvas family: anti-aliased glyphs of a loaded font with
// the optional crisp mode, and fitting a text to a width with "..".
#pragma once

#include <string>
#include <vector>

#include "runtime/value.h"

namespace tovu::runtime {

struct Interpreter;

void px_text(Interpreter& in, const std::vector<Value>& args);
std::string px_fit(Interpreter& in, const std::vector<Value>& args);

}  // namespace tovu::runtime
