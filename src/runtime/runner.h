// Runs a loaded program from its entry binding.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "lang/ast.h"
#include "lang/entry_point.h"

namespace tovu::runtime {

struct Interpreter;

// Entry names in the order they are tried: the same list the JIT road
// searches.
using lang::kEntryNames;

inline constexpr std::string_view kNoEntryMessage =
    "no entry point — need `bind start = do {...}` or `ผูก เริ่ม = ทำ {...}`";

// Loads the program into the interpreter and evaluates its entry. Nothing on
// success, else the error text; the call trace of the first runtime error
// is left in interp.error_trace.
std::optional<std::string> run_program(Interpreter& interp, const lang::Program& program);
// The same, taking the program's syntax trees instead of copying them.
std::optional<std::string> run_program(Interpreter& interp, lang::Program&& program);

// The interpreter road as the driver uses it: a fresh interpreter whose
// module folder is `module_dir`, the program run on a thread with a large
// stack. The trace is empty unless a runtime error saved one.
struct ProgramOutcome {
    std::optional<std::string> error;
    std::vector<std::string> trace;
};
ProgramOutcome run_program_in_new_interpreter(const lang::Program& program, const std::optional<std::string>& module_dir);
ProgramOutcome run_program_in_new_interpreter(lang::Program&& program, const std::optional<std::string>& module_dir);

}  // namespace tovu::runtime
