/*
 * Checks that a full queue discards its oldest texts, 256 being the default capacity, and that
 * draining empties it.
 */
#include <gtest/gtest.h>

#include <string>

#include "net/event_queue.h"

namespace tovu::net {
namespace {

TEST(NetEventQueue, FullQueueDropsOldestAndDrainEmptiesIt) {
    NetEventQueue q;
    for (int i = 1; i <= 257; ++i) q.push("connect:" + std::to_string(i));
    EXPECT_EQ(q.size(), 256u);
    auto all = q.drain();
    ASSERT_EQ(all.size(), 256u);
    EXPECT_EQ(all.front(), "connect:2");
    EXPECT_EQ(all.back(), "connect:257");
    EXPECT_EQ(q.drain_joined(), "");
}

// An empty text is an entry too: "a" is pushed out, and the leading line feed follows the empty
// one.
TEST(NetEventQueue, JoinedWithLineFeedsInArrivalOrder) {
    NetEventQueue q(3);
    for (const char* t : {"a", "", "b", "c"}) q.push(t);
    EXPECT_EQ(q.drain_joined(), "\nb\nc");
}

}  // namespace
}  // namespace tovu::net
