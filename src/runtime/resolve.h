// The name resolver: runs once over a body the interpreter owns, before the
// body first runs, so that local names become frame slots and calls need no
// text lookups. Reading a slot that holds no binding yet falls back to the
// name lookup the evaluator always did, so a resolved body behaves exactly
// as the same body run by name.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lang/ast.h"

namespace tovu::runtime {

// Resolves `body` in place as the body of a function with these parameters
// and returns its frame layout. Closures inside get their own layouts.
std::shared_ptr<const lang::FrameLayout> resolve_body(lang::Block& body, const std::vector<std::string>& params);

// The same for a lone expression run in a frame of its own (the entry).
std::shared_ptr<const lang::FrameLayout> resolve_expr(lang::Expr& e);

}  // namespace tovu::runtime
