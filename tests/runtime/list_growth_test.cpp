#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "runtime/list_growth.h"
#include "runtime/value.h"

using namespace tovu::runtime;

// A list pushed one item at a time keeps every item, in order and of its
// kind, across each growth of its storage: the small ones, the fourfold
// ones, and the one into storage large enough to be a mapping of its own
// (past 262,144 items), which moves the items itself. A copy taken
// before a push keeps the contents it saw.
TEST(ListGrowth, PushedItemsSurviveEveryGrowth) {
    constexpr std::size_t kItems = 300000;
    ListRef list;
    ListRef before_large;
    for (std::size_t i = 0; i < kItems; ++i) {
        if (i == 262144) before_large = list;
        Value item = i % 3 == 0   ? Value::number(static_cast<double>(i))
                     : i % 3 == 1 ? Value::boolean(i % 2 == 0)
                                  : Value::str("item " + std::to_string(i));
        list_push_item(list, std::move(item));
    }
    ASSERT_EQ(list.size(), kItems);
    ASSERT_EQ(before_large.size(), 262144u);
    for (const ListRef* l : {&list, &before_large})
        for (std::size_t i = 0; i < l->size(); ++i) {
            const Value& v = l->items()[i];
            if (i % 3 == 0) {
                ASSERT_TRUE(v.is_number()) << i;
                ASSERT_EQ(v.as_number(), static_cast<double>(i));
            } else if (i % 3 == 1) {
                ASSERT_EQ(v.kind(), Value::Bool) << i;
                ASSERT_EQ(v.as_bool(), i % 2 == 0);
            } else {
                ASSERT_TRUE(v.is_str()) << i;
                ASSERT_EQ(v.as_str(), "item " + std::to_string(i));
            }
        }
}
