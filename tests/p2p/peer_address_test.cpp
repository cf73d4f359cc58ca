// Peer address texts: what parses, and the one canonical text each gives.
#include <gtest/gtest.h>

#include "p2p/peer_address.h"

namespace tovu::p2p {
namespace {

// A valid row must print its canonical text and have the expected kind, and that text must parse
// and print unchanged, so it can serve as a stable key. An invalid row only has to fail to parse.
TEST(PeerAddress, ParseAndCanonicalText) {
    struct Case {
        // Owns its text, because the last row builds its input at run time and a bare pointer into
        // that temporary would dangle.
        std::string in;
        const char* canonical;  // null: invalid
        PeerAddrKind kind;
    };
    // Leading zeros in a port go, letters turn lower case, and an IPv4-mapped address becomes
    // plain IPv4. The longest run of zero groups shrinks to ::, the earlier one on a tie:
    // 1:0:0:2:0:0:0:3 loses its run of three, while 1:0:0:2:0:0:3:4 loses the first of two equal
    // pairs.
    const Case cases[] = {
        {"203.0.113.7:4747", "203.0.113.7:4747", PeerAddrKind::Ip},
        {"1.2.3.4:080", "1.2.3.4:80", PeerAddrKind::Ip},
        {"Peer.Lan:080", "peer.lan:80", PeerAddrKind::Name},
        {"abc.ONION:9", "abc.onion:9", PeerAddrKind::Onion},
        {"[2001:DB8::1]:7", "[2001:db8::1]:7", PeerAddrKind::Ip},
        {"[::ffff:10.0.0.1]:5", "10.0.0.1:5", PeerAddrKind::Ip},
        {"[1:0:0:2:0:0:0:3]:1", "[1:0:0:2::3]:1", PeerAddrKind::Ip},
        {"[1:0:0:2:0:0:3:4]:1", "[1::2:0:0:3:4]:1", PeerAddrKind::Ip},
        {"[::]:65535", "[::]:65535", PeerAddrKind::Ip},
        {"1.2.3.4", nullptr, {}},
        {"1.2.3.4:0", nullptr, {}},
        {"1.2.3.4:65536", nullptr, {}},
        {"1.2.3.4:+80", nullptr, {}},
        {"1.2.3.4: 80", nullptr, {}},
        {"1.2.3.4:123456", nullptr, {}},
        {"::1:80", nullptr, {}},
        {"[fe80::1%eth0]:80", nullptr, {}},
        {"[::1:80", nullptr, {}},
        {"01.2.3.4:80", nullptr, {}},  // not IPv4 and its last label is all digits
        {"1.2.3:80", nullptr, {}},
        {"-a.b:1", nullptr, {}},
        {"a..b:1", nullptr, {}},
        {"a.b.:1", nullptr, {}},
        {"a_b:1", nullptr, {}},
        {":80", nullptr, {}},
        {"", nullptr, {}},
        {std::string(252, 'a') + ":1", nullptr, {}},  // a 252-byte label
    };
    for (const Case& c : cases) {
        auto a = peer_address_parse(c.in);
        // An invalid row's kind is left at its default and not compared.
        if (!c.canonical) {
            EXPECT_FALSE(a.has_value()) << c.in;
            continue;
        }
        ASSERT_TRUE(a.has_value()) << c.in;
        EXPECT_EQ(peer_address_to_text(*a), c.canonical) << c.in;
        EXPECT_EQ(a->kind, c.kind) << c.in;
        auto again = peer_address_parse(peer_address_to_text(*a));
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(peer_address_to_text(*again), c.canonical);
    }
    // Four times 62 letters and a dot make 252 bytes, and the final b makes 253, the longest host
    // accepted here; one x more is refused.
    std::string long_name;
    for (int i = 0; i < 4; ++i) long_name += std::string(62, 'a') + ".";
    long_name += "b";  // 253 bytes
    EXPECT_TRUE(peer_address_is_valid(long_name + ":1"));
    EXPECT_FALSE(peer_address_is_valid("x" + long_name + ":1"));
    EXPECT_FALSE(peer_address_is_valid("a:1" + std::string(253, '0')));  // over 255 bytes
}

}  // namespace
}  // namespace tovu::p2p

namespace tovu::p2p {
namespace {

// Checks how an address is classed and which group it counts towards. Local and routable are not
// opposites: documentation ranges, shared 100.64 to 100.127 addresses, multicast, names and onion
// hosts are neither.
TEST(PeerAddress, LocalRoutableAndNetGroups) {
    struct Case {
        const char* text;
        bool local;
        bool routable;
        const char* group;
    };
    const Case cases[] = {
        {"[::1]:80", true, false, "local:[::1]:80"},
        {"0.0.0.0:1", true, false, "local:0.0.0.0:1"},
        {"0.1.2.3:1", false, false, "v4:0.1"},
        {"127.0.0.1:1", true, false, "local:127.0.0.1:1"},
        {"127.0.0.1:2", true, false, "local:127.0.0.1:2"},
        {"100.64.0.1:1", false, false, "v4:100.64"},
        {"100.127.255.255:1", false, false, "v4:100.127"},
        {"100.128.0.1:1", false, true, "v4:100.128"},
        {"203.0.113.7:4747", false, false, "v4:203.0"},
        {"8.8.4.4:53", false, true, "v4:8.8"},
        {"172.31.0.1:5", true, false, "local:172.31.0.1:5"},
        {"172.32.0.1:5", false, true, "v4:172.32"},
        {"255.255.255.255:5", false, false, "v4:255.255"},
        {"[2001:db8::1]:80", false, false, "v6:2001:db8"},
        {"[2001:db9::1]:80", false, true, "v6:2001:db9"},
        {"[fe80::1]:80", true, false, "local:[fe80::1]:80"},
        {"[fd00::1]:80", true, false, "local:[fd00::1]:80"},
        {"[ff02::1]:80", false, false, "v6:ff02:0"},
        {"[::ffff:10.1.2.3]:80", true, false, "local:10.1.2.3:80"},
        {"Peer-1.Lan:80", false, false, "name:peer-1.lan"},
        {"abc.onion:9", false, false, "onion:abc.onion"},
    };
    for (const Case& c : cases) {
        auto a = peer_address_parse(c.text);
        ASSERT_TRUE(a.has_value()) << c.text;
        EXPECT_EQ(ip_is_local(*a), c.local) << c.text;
        EXPECT_EQ(ip_is_routable(*a), c.routable) << c.text;
        EXPECT_EQ(peer_address_net_group(*a), c.group) << c.text;
    }
    PeerAddr mapped;
    mapped.v6 = true;
    mapped.ip = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 1, 2, 3, 4};
    mapped.port = 7;
    PeerAddr plain = ip_canonical(mapped);
    EXPECT_FALSE(plain.v6);
    EXPECT_EQ(peer_address_to_text(plain), "1.2.3.4:7");
}

}  // namespace
}  // namespace tovu::p2p
