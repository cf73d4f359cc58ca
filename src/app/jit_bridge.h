// The JIT road as this build runs it: lowers the merged program to MIR,
// compiles it, loads the program into the interpreter that stands behind the
// compiled code, and runs "__main__" natively. The helpers that compiled code
// calls (jit/runtime.h) are adapted to the interpreter here, so that the JIT
// area never includes it.
#pragma once

#include <cstdint>
#include <optional>

#include "app/driver.h"
#include "lang/ast.h"
#include "lang/compile_error.h"

namespace tovu::platform {
class Environment;
}

namespace tovu::app {

// `merged` is the program with imports resolved (what gets compiled);
// `original` the main file's own items (what the interpreter loads, as on
// the interpreter road). Returns nothing when the program ran to its end, a
// Codegen error when it was declined before any of its code ran, or a Mir
// error carrying a runtime trace when the compiled program failed. With
// `take` (which is `original`), the interpreter takes the syntax trees
// instead of copying them, once the program can no longer be declined.
std::optional<lang::CompileError> run_compiled(const lang::Program& merged, const lang::Program& original,
                                               std::uint8_t opt_level, const ModuleFolder& module_folder,
                                               const platform::Environment& env, lang::Program* take = nullptr);

}  // namespace tovu::app
