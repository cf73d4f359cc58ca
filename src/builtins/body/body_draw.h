// body_draw and body_draw_creases: the session's mesh and crease curves
// placed in the scene and queued on the canvas's draw list.
#pragma once

#include <vector>

#include "runtime/value.h"

namespace tovu::body {
struct BodyKit;
}

namespace tovu::runtime {

struct Interpreter;

void body_draw_mesh(Interpreter& in, const body::BodyKit& kit, const std::vector<Value>& args);
void body_draw_crease_curves(Interpreter& in, const body::BodyKit& kit, const std::vector<Value>& args);

}  // namespace tovu::runtime
