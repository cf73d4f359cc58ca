// The net_ built-ins through the interpreter. Hosting listens on every
// IPv4 interface and announcements go to the broadcast address, so those
// run in a private network namespace (private_net.h) on the default ports.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "net/tcp.h"
#include "builtins/private_net.h"
#include "builtins/source_probe.h"

using tovu::runtime::testing::SourceProbe;
using namespace std::chrono_literals;

namespace {

const char* const kGameStart = "bind start = do { 0 }\n";

// What arrives on a raw socket within about two seconds; "<eof>" appended
// when the peer closed.
std::string gnb_read(int fd) {
    std::string out;
    for (int i = 0; i < 40; ++i) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) != 1) {
            if (!out.empty()) break;
            continue;
        }
        char buf[4096];
        ssize_t r = ::recv(fd, buf, sizeof buf, 0);
        if (r <= 0) return out + "<eof>";
        out.append(buf, static_cast<std::size_t>(r));
    }
    return out;
}

void gnb_send(int fd, const std::string& bytes) {
    ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

TEST(GameNetBuiltins, NothingOpenAndArgumentFaults) {
    SourceProbe in(kGameStart);
    EXPECT_EQ(in.eval("net_close()"), "()");
    const std::pair<const char*, const char*> cases[] = {
        {"net_status()", "0"},       {"net_recv()", ""},           {"net_recv_from()", ""},
        {"net_events()", ""},        {"net_clients()", ""},        {"net_client_count()", "0"},
        {"net_send(\"x\")", "()"},   {"net_send_to(1, \"x\")", "()"}, {"net_close()", "()"},
        {"net_announce_stop()", "()"},
    };
    for (const auto& [call, want] : cases) EXPECT_EQ(in.eval(call), want) << call;
    for (const char* call : {"net_host(\"x\")", "net_join(\"127.0.0.1\", [1])", "net_send_to(\"one\", \"x\")",
                             "net_announce(\"port\", \"name\")", "net_discover(\"port\")", "net_test(\"port\")"})
        EXPECT_EQ(in.eval(call).substr(0, 6), "error:") << call;
}

TEST(GameNetBuiltins, HostJoinAndDiscoverInAPrivateNetwork) {
    if (std::string why = tovu::testing::private_net_check("GameNetBuiltins.DISABLED_DefaultPortsClampingAndBroadcast");
        !why.empty())
        GTEST_SKIP() << why;
}

// Run by the test above inside its namespace.
TEST(GameNetBuiltins, DISABLED_DefaultPortsClampingAndBroadcast) {
    ASSERT_TRUE(tovu::testing::private_net_inside()) << "listens only inside a private network namespace";
    const std::string other_address = "10.77.0.1";
    ASSERT_TRUE(tovu::testing::private_net_bring_up(other_address));
    auto listening = [](const std::set<std::uint16_t>& want) {
        return tovu::testing::private_net_eventually([&] { return tovu::testing::private_net_listening_ports() == want; });
    };
    SourceProbe in(kGameStart);

    // 70000 is port 65535, on every interface.
    EXPECT_EQ(in.eval("net_host(70000)"), "()");
    ASSERT_TRUE(listening({65535}));
    EXPECT_EQ(in.eval("net_status()"), "1");
    int a = tovu::net::tcp_connect(other_address, 65535, 2000ms);
    ASSERT_GE(a, 0);
    ASSERT_TRUE(tovu::testing::private_net_eventually([&] { return in.eval("net_clients()") == "1"; }));
    EXPECT_EQ(in.eval("net_status()"), "2");
    gnb_send(a, "hi\r\n\r\n");
    std::string first;
    ASSERT_TRUE(tovu::testing::private_net_eventually([&] { return !(first = in.eval("net_recv_from()")).empty(); }));
    EXPECT_EQ(first, "1|hi");
    ASSERT_TRUE(tovu::testing::private_net_eventually([&] { return (first = in.eval("net_recv_from()")) == "1|"; }));
    EXPECT_EQ(in.eval("net_send_to(1.9, \"yo\")"), "()");
    EXPECT_EQ(gnb_read(a), "yo\n");
    tovu::net::tcp_close(a);
    ASSERT_TRUE(tovu::testing::private_net_eventually([&] { return in.eval("net_status()") == "1"; }));
    EXPECT_EQ(in.eval("net_events()"), "connect:1\ndisconnect:1");

    // -5 is port 0: the system picks one; the old host's listener closes.
    EXPECT_EQ(in.eval("net_host(-5)"), "()");
    std::set<std::uint16_t> ports;
    ASSERT_TRUE(tovu::testing::private_net_eventually([&] {
        ports = tovu::testing::private_net_listening_ports();
        return ports.size() == 1 && !ports.count(65535);
    }));
    EXPECT_NE(*ports.begin(), 0);
    EXPECT_EQ(in.eval("net_close()"), "()");
    ASSERT_TRUE(listening({}));

    // Joining with no arguments: 127.0.0.1, port 7777.
    int host = tovu::net::tcp_listen(7777, true);
    ASSERT_GE(host, 0);
    EXPECT_EQ(in.eval("net_join()"), "()");
    int joined = -1;
    ASSERT_TRUE(tovu::testing::private_net_eventually([&] { return (joined = ::accept(host, nullptr, nullptr)) >= 0; }));
    tovu::net::tcp_set_blocking(joined, true);
    ASSERT_TRUE(tovu::testing::private_net_eventually([&] { return in.eval("net_status()") == "2"; }));
    gnb_send(joined, "welcome\n");
    ASSERT_TRUE(tovu::testing::private_net_eventually([&] { return (first = in.eval("net_recv_from()")) == "0|welcome"; }));
    EXPECT_EQ(in.eval("net_send(\"back\")"), "()");
    EXPECT_EQ(gnb_read(joined), "back\n");
    EXPECT_EQ(in.eval("net_close()"), "()");
    tovu::net::tcp_close(joined);
    tovu::net::tcp_close(host);

    // Hosting with no arguments: port 7777, which net_test then finds busy.
    EXPECT_EQ(in.eval("net_host()"), "()");
    ASSERT_TRUE(listening({7777}));
    EXPECT_EQ(in.eval("net_test()").rfind("TCP bind 0.0.0.0:7777: FAILED -- ", 0), 0u);
    EXPECT_EQ(in.eval("net_close()"), "()");
    ASSERT_TRUE(listening({}));
    // The namespace has no route to the internet: no LAN address line.
    EXPECT_EQ(in.eval("net_test()"), "TCP bind 0.0.0.0:7777: OK (host can listen)\n");

    // An announcement to the broadcast address, heard on the default port.
    EXPECT_EQ(in.eval("net_discover()"), "");
    EXPECT_EQ(in.eval("net_announce(7778, \"my\\ngame\")"), "()");
    std::string seen;
    ASSERT_TRUE(tovu::testing::private_net_eventually([&] { return !(seen = in.eval("net_discover()")).empty(); }));
    EXPECT_EQ(seen, "127.0.0.1|my game\n");
    // The listener stays on the port of the first call.
    EXPECT_EQ(in.eval("net_discover(9000)"), "127.0.0.1|my game\n");
    const std::set<std::uint16_t> udp = tovu::testing::private_net_ports("/proc/net/udp");
    EXPECT_EQ(udp.count(7778), 1u);
    EXPECT_EQ(udp.count(9000), 0u);
    // A host that stopped announcing drops out of the list after 5 s.
    EXPECT_EQ(in.eval("net_announce_stop()"), "()");
    bool gone = false;
    for (int i = 0; i < 80 && !gone; ++i) {
        std::this_thread::sleep_for(100ms);
        gone = in.eval("net_discover()").empty();
    }
    EXPECT_TRUE(gone);
}

}  // namespace
