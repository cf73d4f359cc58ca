// One function per row of the built-in name table, defined by the families
// in src/builtins; the core match calls them through builtin_fn(id), which
// reads the installed library (runtime/builtin_library.h).
#pragma once

#include <vector>

#include "runtime/builtin_table.h"
#include "runtime/value.h"

namespace tovu::runtime {

struct Interpreter;

// A core built-in: reads its arguments by position (it may move them out)
// and gives one result.
using BuiltinFn = BuiltinResult (*)(Interpreter&, std::vector<Value>&);

#define TOVU_BUILTIN(id, cap, ...) BuiltinResult builtin_##id(Interpreter&, std::vector<Value>&);
#include "runtime/builtin_names.inc"
#undef TOVU_BUILTIN

BuiltinFn builtin_fn(BuiltinId id);

}  // namespace tovu::runtime
