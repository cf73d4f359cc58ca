// Function and record values taken back for the next ones. A closure made
// in every round of a loop and dropped before the next round would
// otherwise cost heap allocations each time it is made: its value, its
// control block, its list of captured values and its scope; a record made
// so costs its block (its values inside). When the last
// holder lets go of a value made here, what it holds is dropped at once
// (nothing stays alive longer than before) and the emptied value, its block
// and the room of its lists are kept for the next one made on the same
// thread.
#pragma once

#include <memory>

#include "runtime/value.h"

namespace tovu::runtime {

// A function value to fill in: no captured values (the list's room may be
// kept from an earlier use), `captures` null or an empty scope that no other
// value holds, which the caller may fill in place, and `params`, `body` and
// `layout` either empty or as an earlier closure left them (the caller sets
// all three when `body` is not its own).
std::shared_ptr<FnValue> recycled_fn_value();

// A record of these names to fill in, taken back the same way: a record
// made in every round of a loop (`bind a = Body(a.x + dx, ...)`) and
// dropped by the next one costs no allocation, and one made afresh costs
// one block. Its field values are unit: the caller writes each.
StructRef recycled_struct_value(const FormNames* names);

}  // namespace tovu::runtime
