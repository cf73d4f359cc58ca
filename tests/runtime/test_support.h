// Helpers for runtime tests: values, calls by name, result text.
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "runtime/display.h"
#include "runtime/dispatch.h"
#include "runtime/interpreter.h"
#include "runtime/value.h"

namespace tovu::runtime::testing {

inline Value S(std::string s) { return Value::str(std::move(s)); }
inline Value N(double d) { return Value::number(d); }
inline Value B(bool b) { return Value::boolean(b); }
inline Value L(std::vector<Value> items) { return Value::list(std::move(items)); }

// Display form of a call's value, or "error: <message>".
inline std::string outcome(BuiltinResult r) {
    if (r.ok()) return value_to_string(r.value());
    if (r.flow().kind == Flow::Runtime) return "error: " + r.flow().message;
    return "flow: " + flow_debug(r.flow());
}

inline std::string call(Interpreter& in, std::string_view name, std::vector<Value> args) {
    return outcome(call_builtin(in, name, args));
}

}  // namespace tovu::runtime::testing
