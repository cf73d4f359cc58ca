#include "runtime/list_growth.h"

#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

#include "platform/huge_pages.h"

namespace tovu::runtime {

namespace {

// Items (about 160 KB) from which a list grown in place grows fourfold;
// the evaluator's in-place push uses the same size.
constexpr std::size_t kPushQuadGrowthFrom = 4096;

// Storage of this size and more is a mapping of its own, fresh at every
// growth (malloc's largest threshold for taking blocks from the heap,
// which app/heap_pages.cpp sets): its pages are all new, and a list of
// millions of items is walked with strides across all of them.
constexpr std::size_t kOwnMappingBytes = std::size_t{32} << 20;

void grow_fourfold(std::vector<Value>& items) {
    const std::size_t room = items.size() * 4;
    if (room * sizeof(Value) < kOwnMappingBytes) {
        items.reserve(room);
        return;
    }
    // Marked for huge pages before the items are moved in: the move is the
    // first write of its pages.
    std::vector<Value> grown;
    grown.reserve(room);
    platform::advise_huge_pages(grown.data(), room * sizeof(Value));
    grown.insert(grown.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    items.swap(grown);
}

}  // namespace

void list_push_item(ListRef& list, Value item) {
    const bool in_place = list.unique();
    std::vector<Value>& items = list_make_mut(list);
    if (in_place && items.size() == items.capacity() && items.size() >= kPushQuadGrowthFrom) grow_fourfold(items);
    items.push_back(std::move(item));
}

}  // namespace tovu::runtime
