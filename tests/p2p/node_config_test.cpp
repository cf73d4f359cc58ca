// The node's two timer sets and the socket addresses of listen and proxy.
#include <gtest/gtest.h>

#include "p2p/node_config.h"

namespace tovu::p2p {
namespace {

using std::chrono::milliseconds;

TEST(NodeTuning, NormalAndFastSets) {
    NodeTuning normal = node_tuning(false), fast = node_tuning(true);
    EXPECT_FALSE(normal.fast);
    EXPECT_TRUE(fast.fast);
    EXPECT_EQ(normal.handshake_timeout, milliseconds(10000));
    EXPECT_EQ(fast.handshake_timeout, milliseconds(10000));
    EXPECT_EQ(normal.connect_timeout, milliseconds(10000));
    // The connect timeout is halved in the fast set while the handshake keeps its full 10 seconds.
    EXPECT_EQ(fast.connect_timeout, milliseconds(5000));
    // Positions 3, 11, 12, 15, 16, 17, 18 differ; 13 (the relay epoch) does not.
    EXPECT_EQ(normal.durations[0], milliseconds(500));
    // The array starts at position 3, so position p is durations[p - 3]: index 8 is position 11,
    // index 10 is 13 and index 15 is 18.
    EXPECT_EQ(fast.durations[0], milliseconds(100));
    EXPECT_EQ(fast.durations[8], milliseconds(1500));
    EXPECT_EQ(fast.durations[9], milliseconds(2500));
    EXPECT_EQ(normal.durations[10], milliseconds(600000));
    EXPECT_EQ(fast.durations[10], milliseconds(600000));
    EXPECT_EQ(normal.durations[15], milliseconds(120000));
    EXPECT_EQ(fast.durations[15], milliseconds(200));
    EXPECT_EQ(fast.count_19, 1048576u);
    EXPECT_DOUBLE_EQ(fast.ratio_20, 0.9);
    EXPECT_EQ(normal.count_23, 33554432u);
}

// Only numeric addresses with a port are accepted, IPv6 in brackets. A host name is refused even
// with a valid port.
TEST(NodeConfig, SocketAddressesTakeNoNames) {
    EXPECT_TRUE(parse_socket_address("0.0.0.0:4747").has_value());
    EXPECT_TRUE(parse_socket_address("[::1]:9050").has_value());
    EXPECT_FALSE(parse_socket_address("localhost:4747").has_value());
    EXPECT_FALSE(parse_socket_address("127.0.0.1").has_value());
    // Port 0 is valid and must survive parsing, since a listener uses it to ask the system for a
    // free port. The text form keeps it too.
    auto any = parse_socket_address("127.0.0.1:0");
    ASSERT_TRUE(any.has_value());
    EXPECT_EQ(any->port, 0);
    EXPECT_EQ(peer_address_to_text(*any), "127.0.0.1:0");
}

}  // namespace
}  // namespace tovu::p2p
