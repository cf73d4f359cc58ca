// The one entry for named calls from the evaluator, compiled code, isolate
// runners and script calls: runs call_builtin and, when the calling thread's
// profiler is on, times the call and counts frames.
#pragma once

#include <string_view>
#include <vector>

#include "runtime/value.h"

namespace tovu::runtime {

struct Interpreter;

BuiltinResult call_builtin_profiled(Interpreter& interp, std::string_view name, std::vector<Value>& args);

}  // namespace tovu::runtime
