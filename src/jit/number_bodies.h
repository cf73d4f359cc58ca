// The second bodies of looping functions for calls whose parameters are
// numbers (mir_split_number_params in mir/optimizations/passes.h), given
// where the proof of numbers can tell which parameters need none.
#pragma once

#include "jit/engine.h"
#include "lang/ast.h"
#include "mir/mir.h"

namespace tovu::jit {

// Splits the program's looping functions whose parameters that do
// arithmetic are not all proved numbers over the program as it is
// (`options`' number and item built-ins); `items` names the program's own
// functions and bindings. Nothing when the program names script_load.
void give_number_bodies(mir::MirProgram& program, const lang::Program& items, const JitOptions& options);

}  // namespace tovu::jit
