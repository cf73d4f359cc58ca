// The borrow checker: a flow-sensitive check of one MIR function for reads
// of locals that are not initialised or were moved, for moves, assignments
// and stores while a reference to the local is alive, and for conflicting
// borrows. Nothing on the start-up road runs it; its result is the list of
// messages in the order found (a block processed again reports again).
//
// Each local has a shared-borrow count and a mutable flag at every point;
// one map for the whole function says which local each reference local
// refers to, and a dead reference gives up one unit of its referent's borrow
// at each point where it is dead. At a join a local is initialised unless it
// is uninitialised on both paths (moved on either path wins).
#pragma once

#include <string>
#include <vector>

#include "mir/mir.h"

namespace tovu::borrowck {

// "_<n>" for a local without a named declaration.
std::string local_display_name(const mir::MirFunction& f, mir::LocalId l);

// Every finding as its message text; a malformed function (a jump to a
// missing block) gives one internal-error message instead of a crash.
std::vector<std::string> borrow_check(const mir::MirFunction& f);

}  // namespace tovu::borrowck
