// The JIT road on the bytecode back end (TOVU_BYTECODE=1): the lowered
// program is compiled to bytecode, stored in the file form and read back
// (so every run goes through the checked reader), and run on the stack
// machine behind the interpreter that loaded the program's items.
#pragma once

#include <optional>

#include "app/driver.h"
#include "lang/ast.h"
#include "lang/compile_error.h"
#include "mir/mir.h"

namespace tovu::app {

// As run_compiled: nothing when the program ran to its end, a Codegen error
// when it was declined before any code ran, a Mir error with the runtime
// trace when it failed.
std::optional<lang::CompileError> run_bytecode(const mir::MirProgram& program, const lang::Program& original,
                                               const ModuleFolder& module_folder, bool trace);

}  // namespace tovu::app
