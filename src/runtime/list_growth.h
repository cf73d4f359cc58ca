// Appending to a list value that a loop grows one item at a time.
#pragma once

#include "runtime/value.h"

namespace tovu::runtime {

// Appends `item` to `list`: a list shared with other holders is first
// copied (they keep the old contents); a list held only here grows in
// place, its large storage fourfold (less copying, fewer fresh pages).
void list_push_item(ListRef& list, Value item);

}  // namespace tovu::runtime
