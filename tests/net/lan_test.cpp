// LAN discovery with announcements pointed at loopback instead of the
// broadcast address, so no datagram leaves the machine.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <thread>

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
