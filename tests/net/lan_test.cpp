// LAN discovery with announcements pointed at loopback instead of the
// broadcast address, so no datagram leaves the machine.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <unistd.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "../builtins/private_net.h"
#include "net/lan.h"
#include "net/tcp.h"
#include "net_test_probes.h"

namespace tovu::net {
namespace {

using namespace std::chrono_literals;

TEST(Lan, AnnouncementIsDiscoveredAsOneLineAndStops) {
    lan_set_announce_address("127.0.0.1");
    const std::uint16_t port = testing::free_udp_port();
    EXPECT_EQ(lan_discover(port), "");
    lan_announce(port, "game\nname\r7777");
    std::string seen;
    for (int i = 0; i < 300 && seen.empty(); ++i) {
        std::this_thread::sleep_for(10ms);
        seen = lan_discover(port + 1);  // the first call's port stays
    }
    EXPECT_EQ(seen, "127.0.0.1|game name 7777\n");
    lan_announce(port, "renamed");
    for (int i = 0; i < 300 && seen != "127.0.0.1|renamed\n"; ++i) {
        std::this_thread::sleep_for(10ms);
        seen = lan_discover(port);
    }
    EXPECT_EQ(seen, "127.0.0.1|renamed\n");
    lan_announce_stop();
    for (int i = 0; i < 300 && lan_announcing(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(lan_announcing());

    // Datagrams from more senders than the table holds (any host on the
    // network can forge source addresses): the table stays at its limit,
    // forgetting the senders heard from longest ago.
    const std::size_t senders = kLanTableLimit + 60;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const auto line_of = [](std::size_t k) {
        return "127.2." + std::to_string(k >> 8) + "." + std::to_string(k & 255) + "|x\n";
    };
    for (std::size_t k = 0; k < senders; ++k) {
        int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(0x7F020000u + static_cast<std::uint32_t>(k));  // 127.2.x.y
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
        ::sendto(fd, "x", 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        ::close(fd);
        // A batch stays within the receive buffer: the next one goes once
        // the listener has heard this one's last sender, however slowly it
        // runs (a loaded machine, a sanitizer's build).
        if (k % 32 == 31 || k + 1 == senders) {
            const std::string line = line_of(k);
            for (int i = 0; i < 300 && seen.find(line) == std::string::npos; ++i) {
                std::this_thread::sleep_for(2ms);
                seen = lan_discover(port);
            }
            ASSERT_NE(seen.find(line), std::string::npos) << "sender " << k << " never heard";
        }
    }
    EXPECT_EQ(static_cast<std::size_t>(std::count(seen.begin(), seen.end(), '\n')), kLanTableLimit);
}

TEST(Lan, PlayersOnOneMachineInAPrivateNetwork) {
    if (std::string why = tovu::testing::private_net_check("Lan.DISABLED_EveryPlayerOnOneMachineHearsTheHost");
        !why.empty())
        GTEST_SKIP() << why;
}

// Four players on one machine listen on the LAN port at the same time (the
// listener here, three more bound as theirs are): each of them hears the
// host's broadcast.
TEST(Lan, DISABLED_EveryPlayerOnOneMachineHearsTheHost) {
    ASSERT_TRUE(tovu::testing::private_net_inside()) << "broadcasts only inside a private network namespace";
    ASSERT_TRUE(tovu::testing::private_net_bring_up("10.77.0.1"));
    const std::uint16_t port = testing::free_udp_port();
    EXPECT_EQ(lan_discover(port), "");
    std::vector<int> others;
    for (int i = 0; i < 3; ++i) {
        int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        timeval wait{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_port = htons(port);
        any.sin_addr.s_addr = htonl(INADDR_ANY);
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any), 0) << "player " << i + 2;
        others.push_back(fd);
    }
    lan_announce(port, "host game");
    std::string seen;
    for (int i = 0; i < 500 && seen.empty(); ++i) {
        std::this_thread::sleep_for(10ms);
        seen = lan_discover(port);
    }
    EXPECT_EQ(seen, "127.0.0.1|host game\n");
    for (int fd : others) {
        char buf[64] = {};
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        EXPECT_EQ(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0), "host game");
        ::close(fd);
    }
    lan_announce_stop();
}

TEST(Lan, CleanAnnouncementTable) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"a\r\nb", "a  b"},
        {"bad\xFF", "bad\xEF\xBF\xBD"},
        {"", ""},
        {std::string(600, 'x'), std::string(512, 'x')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lan_clean_announcement(std::span<const std::uint8_t>(
                      reinterpret_cast<const std::uint8_t*>(c.in.data()), c.in.size())),
                  c.out);
}

TEST(Lan, NetTestReportsABusyPort) {
    int busy = tcp_listen(0, false);
    const std::uint16_t port = tcp_local_port(busy);
    std::string report = lan_net_test(port);
    const std::string head = "TCP bind 0.0.0.0:" + std::to_string(port) + ": FAILED -- ";
    EXPECT_EQ(report.substr(0, head.size()), head);
    tcp_close(busy);
    report = lan_net_test(port);
    EXPECT_EQ(report.substr(0, report.find('\n')), "TCP bind 0.0.0.0:" + std::to_string(port) + ": OK (host can listen)");
}

}  // namespace
}  // namespace tovu::net
