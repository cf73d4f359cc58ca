#include "runtime/list_growth.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace tovu::runtime {

namespace {

// Items (about 160 KB) from which a list grown in place grows fourfold;
// the evaluator's in-place push uses the same size.
constexpr std::size_t kPushQuadGrowthFrom = 4096;

}  // namespace

void list_push_item(ListRef& list, Value item) {
    const bool in_place = list.unique();
    std::vector<Value>& items = list_make_mut(list);
    if (in_place && items.size() == items.capacity() && items.size() >= kPushQuadGrowthFrom)
        items.reserve(items.size() * 4);
    items.push_back(std::move(item));
}

}  // namespace tovu::runtime
