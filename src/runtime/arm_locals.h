// Slots a function body binds only in match arms and reads only inside
// the arms that bind them (`Moved(x, y) => ...` in a loop's matches): such
// a slot holds nothing whenever no arm binding it is running, so an arm
// need not save it and put it back around its body; leaving it empty
// again is the same.
#pragma once

#include <cstdint>

#include "lang/ast.h"

namespace tovu::runtime {

// The arm-local slots (below 64) of a resolved body and its frame: bound
// by arm patterns or arm bodies only, never a parameter or a capture,
// read only inside an arm that binds them, and no arm binding one runs
// inside another arm binding the same one. A body that makes a closure or
// holds `asm` has none.
std::uint64_t arm_local_slots(const lang::Block& body, const lang::FrameLayout& layout);

}  // namespace tovu::runtime
