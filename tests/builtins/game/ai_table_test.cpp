// The model tables: handles in append order from 0, unknown handles answer
// the caller's not-found value, and a holder that throws under the lock
// leaves the table refusing every later registration (no handle) and use.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "builtins/game/ai_table.h"

using tovu::runtime::AiTable;
using tovu::runtime::kNoHandle;

namespace {

// Counts live copies, so a refused registration can be seen to drop its item.
struct Counted {
    std::shared_ptr<int> alive;
    int value = 0;
};

}  // namespace

TEST(AiTable, HandlesCountFromZeroAndUnknownHandlesAnswerNone) {
    AiTable<Counted> t;
    EXPECT_EQ(t.insert({nullptr, 7}), 0u);
    EXPECT_EQ(t.insert({nullptr, 8}), 1u);
    for (double h : {0.0, 1.0, 1.9})
        EXPECT_NE(t.with(h, -1, [](Counted& c) { return c.value; }), -1) << h;
    for (double h : {2.0, -1.0, -0.5, 1e300})
        EXPECT_EQ(t.with(h, -1, [](Counted& c) { return c.value; }), -1) << h;
}

TEST(AiTable, AHolderThatFailsLeavesTheTableUnusable) {
    AiTable<Counted> t;
    ASSERT_EQ(t.insert({nullptr, 1}), 0u);
    EXPECT_THROW(t.with(0.0, 0, [](Counted&) -> int { throw std::runtime_error("failed under the lock"); }),
                 std::runtime_error);
    auto alive = std::make_shared<int>(0);
    std::weak_ptr<int> watch = alive;
    EXPECT_EQ(t.insert({std::move(alive), 2}), kNoHandle);
    EXPECT_EQ(kNoHandle, 18446744073709551615u);
    EXPECT_TRUE(watch.expired()) << "a refused item is dropped, not kept";
    EXPECT_EQ(t.with(0.0, -1, [](Counted& c) { return c.value; }), -1);
}
