// Address lists, listen ports and the stem rate limit.
#include <gtest/gtest.h>

#include "p2p/peer_messages.h"

namespace tovu::p2p {
namespace {

std::vector<std::uint8_t> msg_bytes(std::initializer_list<int> v) {
    std::vector<std::uint8_t> out;
    for (int b : v) out.push_back(static_cast<std::uint8_t>(b));
    return out;
}

// The encoding is a two-byte count, low byte first, then for each entry a length byte and its
// text.
TEST(PeerMessages, AddressListRoundTripAndLimits) {
    EXPECT_EQ(address_list_encode({}), msg_bytes({0, 0}));
    auto parsed = address_list_parse(address_list_encode({"1.2.3.4:5", "[::1]:80", "peer.lan:9"}));
    ASSERT_TRUE(parsed.has_value());
    ASSERT_EQ(parsed->size(), 3u);
    EXPECT_EQ(peer_address_to_text((*parsed)[1]), "[::1]:80");

    std::vector<std::string> many(70, "1.2.3.4:5");
    // 256 bytes don't fit in a length byte, so this entry is skipped without using up a place in
    // the count.
    many.insert(many.begin(), std::string(256, 'a'));
    auto capped = address_list_encode(many);
    EXPECT_EQ(capped[0], 64);
    // 64 of the 70 entries remain, each a length byte plus nine characters: 2 + 64 * 10 = 642
    // bytes.
    EXPECT_EQ(capped.size(), 2u + 64u * 10u);
    EXPECT_TRUE(address_list_parse(capped).has_value());
}

TEST(PeerMessages, MalformedAddressLists) {
    // One fault rejects the whole list, even after a good entry; bytes left over are a fault too,
    // also behind an empty list.
    const std::vector<std::vector<std::uint8_t>> bad = {
        msg_bytes({}),
        msg_bytes({0}),
        msg_bytes({65, 0}),                                       // count above 64
        msg_bytes({1, 0}),                                        // entry missing
        msg_bytes({1, 0, 9, '1', '.', '2'}),                      // text past the end
        msg_bytes({1, 0, 3, 'a', 0xff, 'b'}),                     // not UTF-8
        msg_bytes({1, 0, 3, 'a', 'b', 'c'}),                      // not an address
        msg_bytes({1, 0, 3, 'a', ':', '1', 0}),                   // bytes after the last entry
        msg_bytes({2, 0, 3, 'a', ':', '1', 3, 'x', 'y', 'z'}),    // good entry, then a bad one
        msg_bytes({0, 0, 7}),
    };
    for (const auto& b : bad) EXPECT_FALSE(address_list_parse(b).has_value()) << b.size();
}

TEST(PeerMessages, ListenPortAndStemBucket) {
    EXPECT_EQ(listen_port_parse(listen_port_encode(4747)), 4747);
    // A port message is exactly two bytes, so one or three are refused.
    EXPECT_FALSE(listen_port_parse(msg_bytes({1})).has_value());
    EXPECT_FALSE(listen_port_parse(msg_bytes({1, 2, 3})).has_value());

    const auto t0 = std::chrono::steady_clock::now();
    // Starts with 50 tokens. Times are passed in, so the test needs no sleeping.
    StemBucket bucket(t0);
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(bucket.take(t0)) << i;
    EXPECT_FALSE(bucket.take(t0));
    EXPECT_FALSE(bucket.take(t0 + std::chrono::milliseconds(50)));  // half a token
    // Tokens return at one per 100 ms, and the refused call kept its half: 0.5 + 0.6 = 1.1, enough
    // for one.
    EXPECT_TRUE(bucket.take(t0 + std::chrono::milliseconds(110)));
    EXPECT_FALSE(bucket.take(t0 - std::chrono::seconds(5)));  // time going back adds nothing
    EXPECT_TRUE(bucket.take(t0 + std::chrono::seconds(100)));
    // 100 s would bring about 1000 tokens, but the bucket holds at most 50, and one was just
    // taken.
    EXPECT_DOUBLE_EQ(bucket.tokens(), 49.0);
}

}  // namespace
}  // namespace tovu::p2p
