// Appending to a list value that a loop grows one item at a time.
#pragma once

#include <cstddef>
#include <vector>

#include "runtime/value.h"

namespace tovu::runtime {

// Items (about 160 KB) from which a list grown in place by pushes grows
// ahead of them.
inline constexpr std::size_t kPushGrowthFrom = 4096;

// Whether a push into a list held only here first grows it with
// grow_pushed_list (full, and large enough to grow ahead).
inline bool pushed_list_grows_ahead(const std::vector<Value>& items) {
    return items.size() == items.capacity() && items.size() >= kPushGrowthFrom;
}

// Grows the storage of a list a loop pushes into: fourfold (less copying,
// fewer fresh pages), or twofold where fourfold would leave the heap for a
// mapping of its own.
void grow_pushed_list(std::vector<Value>& items);

// Appends `item` to `list`: a list shared with other holders is first
// copied (they keep the old contents); a list held only here grows in
// place, its large storage fourfold (less copying, fewer fresh pages).
void list_push_item(ListRef& list, Value item);

}  // namespace tovu::runtime
