// Lowering of a parsed program (imports already merged, duplicates already
// removed) to MIR: every function definition becomes a MirFunction, each
// followed by the closures made inside it; the entry code becomes
// "__main__" at the end.
//
// The lowered code keeps the interpreter's meaning, which shapes a few
// forms:
//  * `do` blocks, `match` arms and each `for` iteration work on a copy of
//    the scope: names bound inside get their own locals (seeded from the
//    outer local when the name was visible before) and the outer locals are
//    visible again afterwards; `if` and `while` bodies share the scope.
//  * a name means what it is bound to when its use runs: the local once a
//    binding of it ran, its outer meaning (program function, built-in,
//    global) before. Where only the running code can tell (a `while`'s
//    passes see what earlier passes bound; an `if` branch may not have
//    run), the name keeps a flag local set by its binding: each use tests
//    it, and a closure made there has a function per combination of such
//    names it captures (past three such names, one function that takes
//    each one's value and flag, kMaybeCapturedValue). Flags no use tests
//    are dropped again.
//  * a shape whose compiled meaning could not be the interpreter's leaves
//    the program function holding it to the interpreter (it and its
//    closures are no part of the program,
//    MirProgram::functions_left_to_interpreter), or, in the entry code,
//    the whole program (MirProgram::left_to_interpreter).
//  * a `for` loop keeps a hidden counter, so assigning the loop variable does
//    not change the iteration; range bounds are truncated by the runtime
//    ("__tovu_range_start", "__tovu_range_rounds": the first item and the
//    number of rounds; each item is the first plus the round); an iterated
//    number is counted through the same way ("__tovu_iter" gives its rounds,
//    "__tovu_counts" says it is one) and other iterated values become lists
//    through "__tovu_iter" and "__tovu_len".
//  * a range used as a value is the list the runtime's "__tovu_range" builds;
//    `await e` evaluates e.
//  * a call of a name that is not a local is a call by name ("FnRef"), even
//    when the name is a global: the runtime's dispatcher decides.
//  * a closure is made by "__tovu_closure" (mir.h) from its function's
//    symbol and the values it captures; a call of a local is a call through
//    its value.
// Other runtime entry points the lowered code calls by name:
// "__tovu_global_read" (read a global; unlike the "__tovu_global" built-in it
// falls back to functions and constants, as the evaluator's names do),
// "__tovu_global_set", "__tovu_form_def",
// "__tovu_pat_test", "__tovu_pat_part", and "<qualifier>.<method>" for
// method calls.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "lang/ast.h"
#include "mir/mir.h"

namespace tovu::mir {

// Lowers the items; `standalone` adds the global and form set-up to
// "__main__" and the `try` rewrite.
// `keep`, when given, holds one flag per item: function items without it
// are skipped.
MirProgram lower_program(const lang::Program& items, bool standalone, const std::vector<bool>* keep = nullptr);

// The driver's entry: lower_program without standalone set-up, then, for a
// level above 0, the optimiser (mir/pass_manager.h) over every function.
MirProgram lower_and_optimize(const lang::Program& items, std::uint8_t opt_level);

// As lower_and_optimize, for the JIT road: only the functions the entry code
// reaches by name (mir/reach.h) are lowered, and on every level the known
// calls are inlined first (mir_inline_known_calls in
// mir/optimizations/passes.h). The others are no part of the
// MIR program; a call that still finds one at run time (a name computed
// from a text) goes to the interpreter, which holds every item. So a large
// program's start-up does not grow with functions it never calls.
MirProgram lower_reached_and_optimize(const lang::Program& items, std::uint8_t opt_level);

// The names a closure body reads from its surroundings, sorted byte-wise.
std::vector<std::string> free_variables(const lang::Expr& body, const std::vector<std::string>& params);

}  // namespace tovu::mir
