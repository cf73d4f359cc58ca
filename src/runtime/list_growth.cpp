#include "runtime/list_growth.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace tovu::runtime {

namespace {

// Items (about 160 KB) from which a list grown in place grows fourfold;
// the evaluator's in-place push uses the same size.
constexpr std::size_t kPushQuadGrowthFrom = 4096;

// Storage of this size and more is a mapping of its own (malloc's largest
// threshold for taking blocks from the heap, which app/heap_pages.cpp
// sets), fresh pages at every growth and every new list; below it, the
// heap gives the room of a dropped list to the next one.
constexpr std::size_t kOwnMappingBytes = std::size_t{32} << 20;

std::size_t grown_room(std::size_t size) {
    // Fourfold, unless that would make a mapping of its own where twofold
    // still fits the heap.
    if (size * 4 * sizeof(Value) >= kOwnMappingBytes && size * 2 * sizeof(Value) < kOwnMappingBytes)
        return size * 2;
    return size * 4;
}

}  // namespace

void list_push_item(ListRef& list, Value item) {
    const bool in_place = list.unique();
    std::vector<Value>& items = list_make_mut(list);
    if (in_place && items.size() == items.capacity() && items.size() >= kPushQuadGrowthFrom)
        items.reserve(grown_room(items.size()));
    items.push_back(std::move(item));
}

}  // namespace tovu::runtime
