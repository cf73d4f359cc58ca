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

// Whether a closure of layout `closure` made in a frame of layout `frame`
// reads nothing of that frame's slots by name. Every name its body reads
// from the frames around it is one of its capture slots (a frame's names
// are all known before the closures inside are resolved), except a name of
// its own (a parameter given no argument, a name read before the body binds
// it), which is then read by name and may find the frame's binding; and a
// closure made inside it reads by name through its scope. Neither can
// happen when no name of its own is a name of the frame and its body makes
// no closure (nor a do, for or match: the read-only mark).
bool closure_reads_frame_in_slots_only(const lang::FrameLayout& closure, const lang::FrameLayout& frame);

// For a closure whose body makes no closure, do, for or match (the
// read-only mark): the frame's bound slots it may read by name, those of
// the names of its own, in order. Its scope needs those bound again, not
// every bound slot of the frame.
std::vector<std::int32_t> frame_slots_read_by_name(const lang::FrameLayout& closure, const lang::FrameLayout& frame);

}  // namespace tovu::runtime
