// The named-call entry of the evaluator: a call by name that is not a call
// of a function value. User functions shadow built-ins.
#pragma once

#include <string_view>
#include <vector>

#include "runtime/value.h"

namespace tovu::runtime {

struct Interpreter;

// Resolves and runs a named call: a user function, a built-in family, a
// core built-in or a constructor; "unknown function '<name>'" otherwise.
// The arguments belong to the callee, which may move them out.
BuiltinResult call_builtin(Interpreter& interp, std::string_view name, std::vector<Value>& args);

}  // namespace tovu::runtime
