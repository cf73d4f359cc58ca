// Small helpers written in place of their calls on the interpreter road:
// `fn larger_at(xs, j, v) { if j >= 0 { xs[j] > v } else { false } }`
// called in a loop's condition, `fn next_seed(s) { (s * 16807) % m }` in a
// generator's round. A helper whose body is one expression over its
// parameters, with no name, loop or binding of its own, gives its
// body with every parameter replaced by the argument the call passes (a
// named slot of the caller, a constant, or a temporary the caller works an
// argument out into before the body); the only calls it may make are
// of the plain number built-ins (floor, min, len...). The caller's compact form runs
// that expression behind a test that the call still reaches the helper
// (compact::kInlineGuard), and the call itself otherwise.
#pragma once

#include <memory>
#include <span>

#include "lang/ast.h"

namespace tovu::runtime {

struct FnDef;
struct Interpreter;

// The helper's body as one expression of the call's arguments, or null
// when `def` is no such helper or an argument is no slot, temporary or constant. The
// arguments are the caller's expressions, copied into the result; `in`
// tells which names are the program's own functions.
std::unique_ptr<lang::Expr> leaf_body_for_call(const Interpreter& in, const FnDef& def,
                                               std::span<const lang::Expr* const> args);

}  // namespace tovu::runtime
