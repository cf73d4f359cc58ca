#include "runtime/list_growth.h"

#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

#include "platform/page_fill.h"

namespace tovu::runtime {

namespace {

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

void grow_pushed_list(std::vector<Value>& items) {
    // The items move into the first part of fresh storage: its pages are
    // asked for at once, before the move writes them.
    std::vector<Value> grown;
    grown.reserve(grown_room(items.size()));
    platform::fill_pages(grown.data(), items.size() * sizeof(Value));
    grown.insert(grown.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    items.swap(grown);
}

void list_push_item(ListRef& list, Value item) {
    const bool in_place = list.unique();
    std::vector<Value>& items = list_make_mut(list);
    if (in_place && pushed_list_grows_ahead(items)) grow_pushed_list(items);
    items.push_back(std::move(item));
}

}  // namespace tovu::runtime
