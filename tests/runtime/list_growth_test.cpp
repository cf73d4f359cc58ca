#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/list_growth.h"
#include "runtime/value.h"

using namespace tovu::runtime;

// A list a loop pushes into keeps every item, texts short and long and
// numbers, through the growths of its storage; a holder of the list as it
// was keeps that.
TEST(ListGrowth, PushedListKeepsItsItemsThroughGrowth) {
    ListRef list(std::vector<Value>{});
    ListRef early;
    std::vector<std::string> texts;
    for (int i = 0; i < 70000; ++i) {
        texts.push_back(i % 3 == 0 ? std::string(20, static_cast<char>('a' + i % 26)) : std::to_string(i));
        list_push_item(list, i % 5 == 4 ? Value::number(i) : Value::str(texts.back()));
        if (i == 5000) early = list;
    }
    ASSERT_EQ(list.size(), 70000u);
    ASSERT_EQ(early.size(), 5001u);
    for (int i = 0; i < 70000; ++i) {
        const Value& v = list.items()[static_cast<std::size_t>(i)];
        if (i % 5 == 4) EXPECT_EQ(v.as_number(), i) << i;
        else EXPECT_EQ(v.as_str(), texts[static_cast<std::size_t>(i)]) << i;
    }
    EXPECT_EQ(early.items()[5000].as_str(), texts[5000]);
    EXPECT_GE(list.items().capacity(), list.size());
}
