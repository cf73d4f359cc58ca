// The meaning of the MIR's operations on interpreter values, shared by the
// compiled code's helpers: calls by name (program
// functions, global function values, built-ins and the lowering's runtime
// entry points), calls through values, name look-ups and indexing.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "runtime/eval.h"
#include "runtime/interpreter.h"
#include "runtime/value.h"

namespace tovu::app::mir_calls {

// A name that is no local: a global, a function, a built-in.
runtime::EvalResult resolve(runtime::Interpreter& in, std::string_view name);
// A call by name as the evaluator makes it: program function, global
// function value, built-in.
runtime::EvalResult call_by_name(runtime::Interpreter& in, std::string_view name, std::vector<runtime::Value>& args);
// A call of a MIR function-name constant that is no compiled function: the
// lowering's "__tovu_*" entry points, "<qualifier>.<method>" calls, then
// call_by_name.
runtime::EvalResult call_named(runtime::Interpreter& in, std::string_view name, std::vector<runtime::Value>& args);
// A call through a value: a function value is called; any other value is
// called by the name of the local that held it (when it had one).
runtime::EvalResult call_value(runtime::Interpreter& in, const runtime::Value& callee, std::string_view local_name,
                               std::vector<runtime::Value> args);

// The calls of the compiled code in progress count
// toward the evaluator's depth limit while it runs a call of theirs, so
// that recursion through the evaluator (a closure it runs, a function left
// to it) stops at the same frame as on the interpreter road.
class OuterFrames {
public:
    OuterFrames(runtime::Interpreter& in, std::uint64_t frames) : in_(in), saved_(in.call_depth) {
        in.call_depth = static_cast<std::uint32_t>(saved_ + std::min<std::uint64_t>(frames, UINT32_MAX - saved_));
    }
    ~OuterFrames() { in_.call_depth = saved_; }
    OuterFrames(const OuterFrames&) = delete;
    OuterFrames& operator=(const OuterFrames&) = delete;

private:
    runtime::Interpreter& in_;
    std::uint32_t saved_;
};

}  // namespace tovu::app::mir_calls

namespace tovu::app::mir_calls {

// A MIR binary operator (codes 0 to 12) on two values, with the
// interpreter's meaning.
runtime::EvalResult binary(std::uint8_t op, runtime::Value a, runtime::Value b);

}  // namespace tovu::app::mir_calls
