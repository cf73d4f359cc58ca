// The tree-walking evaluator and the two ways of running tovu code on
// behalf of others: calling a function value and running a function body.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "lang/ast.h"
#include "runtime/slot_stack.h"
#include "runtime/value.h"

namespace tovu::runtime {

struct Interpreter;
struct FnDef;
struct CompactFn;
class Scope;

// The value of one expression in a scope, or the Flow that stopped it.
EvalResult eval_expr(Interpreter& interp, const lang::Expr& e, Scope& scope);

// The value of an expression resolved by `resolve_expr` (runtime/resolve.h),
// run in a frame of its own over the scope.
EvalResult eval_resolved(Interpreter& interp, const lang::Expr& e, const lang::FrameLayout& layout, Scope& scope);

// The value of a plain name: scope, globals, functions, payload-less
// variant constructors, built-in constants; else "undefined: '<name>'".
EvalResult resolve_name(Interpreter& interp, std::string_view name, Scope& scope);

// Runs statements in order. The result is the last expression statement's
// value, no value (nullopt) when the body is empty or ended with a bind, or a
// Flow (Return included; the caller decides what it means).
Result<std::optional<Value>> exec_function_body(Interpreter& interp, const lang::Block& body, Scope& scope);

// Calls a function value; "cannot call <debug>" for anything else.
EvalResult call_value(Interpreter& interp, const Value& fn, std::vector<Value> args);
// The same with the arguments in place: they are moved from, and no list
// of them is made (for built-ins that call a function per item). The
// caller holds `fn` for the whole call (nothing the call runs can drop it).
EvalResult call_value(Interpreter& interp, const Value& fn, Value* args, std::size_t count);

// Calls of one function value with one argument each, item after item (the
// list built-ins' closures). A closure that only reads its scope runs every
// call in one frame, set up once: its captures are placed once, and the
// slots its body binds are marked absent again after each call, so each
// call starts as a new frame would. Anything else is called as call_value
// calls it. The caller holds `fn` while the calls last.
class ItemCalls {
public:
    ItemCalls(Interpreter& interp, const Value& fn);
    ~ItemCalls();
    ItemCalls(const ItemCalls&) = delete;
    ItemCalls& operator=(const ItemCalls&) = delete;
    // One call; the argument is moved from.
    EvalResult call(Value& arg);

private:
    Interpreter& in_;
    const Value& fn_;
    Value* slots_ = nullptr;  // null: every call through call_value
    // A body the compact machine runs, in these slots (its temporaries
    // after the named ones): what the quick forms leave runs there.
    const CompactFn* compact_ = nullptr;
    std::size_t bound_ = 0;   // the slots the body binds, first in the frame
    std::size_t size_ = 0;
    SlotStack::Mark mark_{};
};

// Runs a user function called by name: binds the parameters, pushes the
// called name on the call-name stack, runs the body. A Return flow becomes
// the value; Runtime and Break pass on.
BuiltinResult call_user_function(Interpreter& interp, const std::shared_ptr<const FnDef>& def,
                                 std::string_view called_name, std::vector<Value>& args);

// One-character text of a Unicode scalar value.
std::string utf8_encode_char(char32_t c);

// Message raised when calls nest too deeply for the thread's stack.
inline constexpr std::string_view kDepthLimitMessage = "call depth limit exceeded";

}  // namespace tovu::runtime
