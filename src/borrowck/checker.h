// The borrow checker: a flow-sensitive check of one MIR function for reads
// of locals that are not initialised or were moved, for moves, assignments
// and stores while a reference to the local is alive, and for conflicting
// borrows. Nothing on the start-up road runs it; its result is the list of
// messages in the order found, each reported once.
//
// Loans are tracked explicitly: a reference local holds a shared or mutable
// loan of another local; a local's shared count and mutable flag are read
// off the loans alive at a point. A loan ends when its holder is no longer
// live or is assigned again (re-borrowing releases the old loan), and paths
// join by the union of their loans, so counts stay bounded and the analysis
// reaches its fixpoint. A local is initialised after a join only when it is
// initialised on both sides.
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
