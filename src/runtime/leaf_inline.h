// Small helpers written in place of their calls on the interpreter road:
// `fn larger_at(xs, j, v) { if j >= 0 { xs[j] > v } else { false } }`
// called in a loop's condition, `fn next_seed(s) { (s * 16807) % m }` in a
// generator's round. A helper whose body is a few binds of names of its
// own and one expression over them and its parameters, with no loop or
// other name, gives its body with every parameter replaced by the argument
// the call passes (a named slot of the caller, a constant, or a temporary
// the caller works an argument out into before the body); besides those it
// may read top-level bindings (`MAX_WEIGHT`), and the only calls it may
// make are of the plain number built-ins (floor, min, len...). The
// caller's compact form runs that body behind a test that the call still
// reaches the helper (compact::kInlineGuard), and the call itself
// otherwise.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "lang/ast.h"

namespace tovu::runtime {

struct FnDef;
struct Interpreter;

// A helper's body written for one call: its binds in order, each of a
// temporary of the caller's (`slot`), then the expression that gives its value.
struct LeafBody {
    struct Bind {
        std::int32_t slot;
        lang::Expr value;
    };
    std::vector<Bind> binds;
    lang::Expr value;
    std::int32_t locals = 0;  // temporaries from `first_local` on that the binds write
    // Top-level bindings the body reads by name (`MAX_WEIGHT`), in the
    // order met: the caller reads them as the helper would, by name, so a
    // caller with a name of its own among them must not take the body.
    std::vector<std::string> globals;
};

// The helper's body of the call's arguments, or null when `def` is no such
// helper or an argument is no slot, temporary or constant. The arguments
// are the caller's expressions, copied into the result; the helper's own
// names become temporaries from `first_local` on; `in` tells which names
// are the program's own functions.
std::unique_ptr<LeafBody> leaf_body_for_call(const Interpreter& in, const FnDef& def,
                                             std::span<const lang::Expr* const> args, std::int32_t first_local);

}  // namespace tovu::runtime
