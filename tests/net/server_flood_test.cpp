// Both servers under a flood of idle connections from one address, in a
// network namespace of their own (the servers listen on every interface):
// the flood holds only its share of the login and handshake slots, and a
// client from another address is served at once. Outside a sanitizer
// build the child also runs under a 4 GB address-space limit, which a
// thread per connection with the default stack could not stay within.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../builtins/private_net.h"
#include "net/source_slots.h"
#include "net/ssh_client.h"
#include "net/ssh_server.h"
#include "net/transport_handshake.h"
#include "net/transport_server.h"
#include "net_test_dir.h"
#include "platform/process_runner.h"

namespace tovu::net {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kOtherAddress = "10.77.0.1";

// `n` TCP connections to 127.0.0.1:port that never send a byte, from the
// address `source` (empty: the system's choice).
// Answers every transport request with "pong" until it goes out of scope.
class PongAnswerer {
public:
    PongAnswerer()
        : thread_([this] {
              while (!done_.load()) {
                  if (auto r = transport_next_request()) {
                      r->reply.send("pong");
                  } else {
                      std::this_thread::sleep_for(2ms);
                  }
              }
          }) {}
    ~PongAnswerer() {
        done_ = true;
        thread_.join();
    }
    PongAnswerer(const PongAnswerer&) = delete;
    PongAnswerer& operator=(const PongAnswerer&) = delete;

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

std::vector<int> flood_open(std::uint16_t port, int n, const std::string& source = {}) {
    std::vector<int> fds;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    if (!source.empty()) ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    for (int i = 0; i < n; ++i) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) break;
        if (!source.empty()) ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
        ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        fds.push_back(fd);
    }
    return fds;
}

// How many of the connections are established and still kept open. What
// the server sent (its banner) is read past: a connection it ended after
// the banner shows its end behind it.
int flood_held(const std::vector<int>& fds) {
    int held = 0;
    for (int fd : fds) {
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0) continue;  // not yet accepted by the kernel
        char buf[512];
        ssize_t r;
        while ((r = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT)) > 0) {
        }
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) ++held;
    }
    return held;
}

void flood_close(std::vector<int>& fds) {
    for (int fd : fds) ::close(fd);
    fds.clear();
}

// Kilobytes of address space this process has reserved.
long address_space_kb() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmSize:", 0) == 0) return std::stol(line.substr(7));
    return -1;
}

TEST(ServerFlood, IdleFloodInAPrivateNetwork) {
    if (std::string why = tovu::testing::private_net_check("ServerFlood.DISABLED_IdleFloodFromOneAddress"); !why.empty())
        GTEST_SKIP() << why;
}

TEST(ServerFlood, DISABLED_IdleFloodFromOneAddress) {
    ASSERT_TRUE(tovu::testing::private_net_inside()) << "listens only inside a private network namespace";
    ASSERT_TRUE(tovu::testing::private_net_bring_up(kOtherAddress));
#if !defined(TOVU_SANITIZED_BUILD)
    rlimit as{4ull << 30, 4ull << 30};
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &as), 0);
#endif
    testing::NetTestDir dir;

    // SSH: 300 idle connections, then a good client from the other address.
    const std::string key = dir.file("host_ed25519");
    ssh_server_config({"tovu", "secret", key, 0});
    ASSERT_TRUE(ssh_server_serve());
    ASSERT_TRUE(tovu::testing::private_net_eventually([] { return ssh_server_local_port() != 0; }));
    const std::uint16_t ssh_port = ssh_server_local_port();
    auto pub = platform::run_process({"ssh-keygen", "-y", "-f", key});
    ASSERT_EQ(pub.exit_code, 0);
    const std::string known = dir.file("known_hosts");
    std::ofstream(known) << "[" << kOtherAddress << "]:" << ssh_port << " " << pub.out;

    const long before_kb = address_space_kb();
    std::vector<int> flood = flood_open(ssh_port, 300);
    ASSERT_EQ(flood.size(), 300u);
    // The server answers what it keeps with its banner and closes the rest.
    // Counted on the server's side: on a busy machine the burst overflows
    // the listener's queue, and the connections the kernel holds back there
    // look open to the flood until they are handed over, seconds later.
    ASSERT_TRUE(tovu::testing::private_net_eventually(
        [&] { return ssh_server_waiting("127.0.0.1") <= kPreAuthPerSource; }));
    std::this_thread::sleep_for(200ms);
    const int ssh_held = flood_held(flood);
    const long held_kb = address_space_kb() - before_kb;
    auto start = Clock::now();
    EXPECT_EQ(ssh_client_connect(kOtherAddress, ssh_port, "tovu", "secret", known), 1);
    const auto ssh_latency = Clock::now() - start;
    ssh_client_close();
    EXPECT_LT(ssh_latency, 2s);
    EXPECT_EQ(ssh_server_status(), 1);
    std::printf("ssh: %d of 300 idle connections held, %ld KB of address space for them, good client in %lld ms\n",
                ssh_held, held_kb,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(ssh_latency).count()));
    flood_close(flood);

    // From 26 addresses, 10 each: the server holds its most (256), a
    // thread each, and keeps serving once some leave.
    for (int a = 1; a <= 26; ++a) {
        const std::string source = "10.77.1." + std::to_string(a);
        ASSERT_EQ(platform::run_process({"ip", "addr", "add", source + "/32", "dev", "lo"}).exit_code, 0);
        std::vector<int> more = flood_open(ssh_port, 10, source);
        flood.insert(flood.end(), more.begin(), more.end());
    }
    ASSERT_TRUE(tovu::testing::private_net_eventually(
        [&] { return flood_held(flood) <= static_cast<int>(kSshMaxConnections); }));
    std::this_thread::sleep_for(300ms);
    const int many_held = flood_held(flood);
    const long many_kb = address_space_kb() - before_kb;
    for (int i = 0; i < 20; ++i) ::close(flood[i]);
    flood.erase(flood.begin(), flood.begin() + 20);
    EXPECT_TRUE(tovu::testing::private_net_eventually(
        [&] { return ssh_client_connect(kOtherAddress, ssh_port, "tovu", "secret", known) == 1; }));
    ssh_client_close();
    EXPECT_EQ(ssh_server_status(), 1);
    std::printf("ssh: %d of 260 idle connections from 26 addresses held, %ld KB of address space in all\n", many_held,
                many_kb);
    flood_close(flood);
    ssh_server_stop();

    // tovutp-v1: 500 idle connections (the cap is 256), then a good client.
    transport_configure(0, dir.file("host_mldsa87"));
    ASSERT_TRUE(transport_listen());
    const std::uint16_t tp_port = transport_state_lock()->port;
    PongAnswerer answerer;
    flood = flood_open(tp_port, 500);
    ASSERT_EQ(flood.size(), 500u);
    // Counted on the server's side: a burst this large overflows the
    // listener's queue, and connections the kernel dropped there look open
    // to the flood while the server knows nothing of them.
    ASSERT_TRUE(tovu::testing::private_net_eventually([&] {
        return transport_state_lock()->handshaking->held("127.0.0.1") <= kPreAuthPerSource;
    }));
    const int tp_held = static_cast<int>(transport_state_lock()->handshaking->held("127.0.0.1"));
    ConnectOptions options;
    options.known_hosts_path = dir.file("tovutp_known_hosts");
    start = Clock::now();
    ConnectResult r = transport_connect(kOtherAddress, tp_port, "/ping", options);
    const auto tp_latency = Clock::now() - start;
    EXPECT_EQ(r.code, kTransportOk) << r.failure;
    EXPECT_EQ(r.reply, "pong");
    EXPECT_LT(tp_latency, 2s);
    std::printf("tovutp: %d of 500 idle connections held, good client in %lld ms\n", tp_held,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(tp_latency).count()));
    flood_close(flood);
    transport_stop();
    transport_reset_config();
}

// 30 addresses (127.0.0.10 to 127.0.0.39, all on the namespace's loopback)
// with 10 idle connections each: more than either server has slots for.
std::vector<int> spread_flood_open(std::uint16_t port) {
    std::vector<int> flood;
    for (int a = 10; a <= 39; ++a) {
        std::vector<int> more = flood_open(port, 10, "127.0.0." + std::to_string(a));
        flood.insert(flood.end(), more.begin(), more.end());
    }
    return flood;
}

TEST(ServerFlood, SpreadFloodInAPrivateNetwork) {
    if (std::string why = tovu::testing::private_net_check("ServerFlood.DISABLED_SpreadFloodFromManyAddresses");
        !why.empty())
        GTEST_SKIP() << why;
}

// Once every login or handshake slot is held by the flood, each newcomer
// ends the oldest waiting connection: every good client gets in, one after
// another, while the flood keeps its connections open.
TEST(ServerFlood, DISABLED_SpreadFloodFromManyAddresses) {
    ASSERT_TRUE(tovu::testing::private_net_inside()) << "listens only inside a private network namespace";
    ASSERT_TRUE(tovu::testing::private_net_bring_up(kOtherAddress));
    testing::NetTestDir dir;
    constexpr int kGoodClients = 16;

    const std::string key = dir.file("host_ed25519");
    ssh_server_config({"tovu", "secret", key, 0});
    ASSERT_TRUE(ssh_server_serve());
    ASSERT_TRUE(tovu::testing::private_net_eventually([] { return ssh_server_local_port() != 0; }));
    const std::uint16_t ssh_port = ssh_server_local_port();
    auto pub = platform::run_process({"ssh-keygen", "-y", "-f", key});
    ASSERT_EQ(pub.exit_code, 0);
    const std::string known = dir.file("known_hosts");
    std::ofstream(known) << "[127.0.0.1]:" << ssh_port << " " << pub.out;

    std::vector<int> flood = spread_flood_open(ssh_port);
    ASSERT_EQ(flood.size(), 300u);
    ASSERT_TRUE(tovu::testing::private_net_eventually(
        [&] { return flood_held(flood) <= static_cast<int>(kSshMaxConnections); }));
    std::this_thread::sleep_for(300ms);
    const int ssh_held = flood_held(flood);
    int logged_in = 0;
    for (int i = 0; i < kGoodClients; ++i) {
        if (ssh_client_connect("127.0.0.1", ssh_port, "tovu", "secret", known) == 1) ++logged_in;
        ssh_client_close();
    }
    EXPECT_EQ(logged_in, kGoodClients);
    std::printf("ssh: %d of 300 idle connections from 30 addresses held, %d of %d good clients logged in\n",
                ssh_held, logged_in, kGoodClients);
    flood_close(flood);
    ssh_server_stop();

    transport_configure(0, dir.file("host_mldsa87"));
    ASSERT_TRUE(transport_listen());
    const std::uint16_t tp_port = transport_state_lock()->port;
    PongAnswerer answerer;
    flood = spread_flood_open(tp_port);
    ASSERT_EQ(flood.size(), 300u);
    ASSERT_TRUE(tovu::testing::private_net_eventually(
        [&] { return flood_held(flood) <= kTransportConnectionLimit; }));
    std::this_thread::sleep_for(300ms);
    const int tp_held = flood_held(flood);
    ConnectOptions options;
    options.known_hosts_path = dir.file("tovutp_known_hosts");
    int answered = 0;
    for (int i = 0; i < kGoodClients; ++i) {
        ConnectResult r = transport_connect("127.0.0.1", tp_port, "/ping", options);
        EXPECT_EQ(r.code, kTransportOk) << r.failure;
        if (r.code == kTransportOk && r.reply == "pong") ++answered;
    }
    EXPECT_EQ(answered, kGoodClients);
    std::printf("tovutp: %d of 300 idle connections from 30 addresses held, %d of %d good requests answered\n",
                tp_held, answered, kGoodClients);
    flood_close(flood);
    transport_stop();
    transport_reset_config();
}

// Past the total, the newcomer ends the oldest waiting connection (a
// shutdown its thread sees as the end of the stream); one that has logged
// in, or one the server cannot end, is never taken.
TEST(SourceSlots, AFullServerEndsItsOldestWaitingConnection) {
    auto slots = std::make_shared<SourceSlots>(2, 3);
    std::vector<std::array<int, 2>> pairs(5);
    for (auto& p : pairs) ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, p.data()), 0);
    // A socket whose reading side was shut down reads the end at once.
    auto ended = [&](int i) {
        char c;
        return ::recv(pairs[static_cast<std::size_t>(i)][0], &c, 1, MSG_DONTWAIT) == 0;
    };
    auto first = slots->take("10.0.0.1", pairs[0][0]);
    auto logged_in = slots->take("10.0.0.2", pairs[1][0]);
    auto third = slots->take("10.0.0.3", pairs[2][0]);
    ASSERT_TRUE(first && logged_in && third);
    logged_in->release();
    auto fourth = slots->take("10.0.0.4", pairs[3][0]);
    EXPECT_EQ(slots->held_total(), 3u);  // the full server had room once the login freed a slot
    EXPECT_FALSE(ended(0));
    auto fifth = slots->take("10.0.0.5", pairs[4][0]);
    ASSERT_NE(fifth, nullptr);
    EXPECT_TRUE(ended(0));  // the oldest waiting one
    EXPECT_FALSE(ended(1));
    EXPECT_FALSE(ended(2));
    EXPECT_EQ(slots->held("10.0.0.1"), 0u);
    EXPECT_EQ(slots->held_total(), 3u);
    EXPECT_EQ(slots->take("10.0.0.6"), nullptr);  // nothing to end it with: refused
    slots->end_waiting();  // the server stops
    EXPECT_TRUE(ended(2) && ended(3) && ended(4));
    EXPECT_FALSE(ended(1));
    first.reset();
    fifth.reset();
    EXPECT_EQ(slots->held_total(), 2u);
    for (auto& p : pairs) {
        ::close(p[0]);
        ::close(p[1]);
    }
}

// Socket pairs whose first ends a SourceSlots test hands over as the
// connections; `ended(i)` tells whether the slots have ended connection i.
class SlotSockets {
public:
    explicit SlotSockets(std::size_t n) : pairs_(n) {
        for (auto& p : pairs_) EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, p.data()), 0);
    }
    ~SlotSockets() {
        for (auto& p : pairs_) {
            ::close(p[0]);
            ::close(p[1]);
        }
    }
    int fd(std::size_t i) const { return pairs_[i][0]; }
    // A socket whose reading side was shut down reads the end at once.
    bool ended(std::size_t i) const {
        char c;
        return ::recv(pairs_[i][0], &c, 1, MSG_DONTWAIT) == 0;
    }

private:
    std::vector<std::array<int, 2>> pairs_;
};

// An address that holds its share ends its own oldest stale connection for
// a newcomer from it, so idle neighbours on one address never lock a good
// client out; other addresses' connections, and its own that have logged
// in, are never taken.
TEST(SourceSlots, AnAddressAtItsShareEndsItsOwnOldestStaleConnection) {
    // Every waiting connection is stale at once.
    auto slots = std::make_shared<SourceSlots>(2, 10, std::chrono::milliseconds(0));
    SlotSockets s(6);
    auto other = slots->take("10.0.0.2", s.fd(0));
    auto logged_in = slots->take("10.0.0.1", s.fd(1));
    ASSERT_TRUE(other && logged_in);
    logged_in->release();
    auto first = slots->take("10.0.0.1", s.fd(2));
    auto second = slots->take("10.0.0.1", s.fd(3));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(slots->held("10.0.0.1"), 2u);
    auto third = slots->take("10.0.0.1", s.fd(4));
    ASSERT_NE(third, nullptr);
    EXPECT_TRUE(s.ended(2));
    auto fourth = slots->take("10.0.0.1", s.fd(5));
    ASSERT_NE(fourth, nullptr);
    EXPECT_TRUE(s.ended(3));
    for (std::size_t i : {0, 1, 4, 5}) EXPECT_FALSE(s.ended(i)) << i;
    EXPECT_EQ(slots->held("10.0.0.1"), 2u);
    EXPECT_EQ(slots->held("10.0.0.2"), 1u);
    EXPECT_EQ(slots->held_total(), 3u);
    EXPECT_EQ(slots->take("10.0.0.1"), nullptr);  // nothing to end it with: refused
}

// Connections still under way are let be: clients of one address arriving
// together, more of them than its share, all get in (within the total), and
// only once stale are those beyond the share ended, oldest first.
TEST(SourceSlots, FreshConnectionsBeyondTheShareWaitUntilStale) {
    auto slots = std::make_shared<SourceSlots>(2, 5, std::chrono::hours(1));
    SlotSockets s(6);
    std::vector<std::unique_ptr<SourceSlots::Slot>> held;
    for (std::size_t i = 0; i < 5; ++i) held.push_back(slots->take(i == 0 ? "10.0.0.2" : "10.0.0.1", s.fd(i)));
    for (const auto& h : held) ASSERT_NE(h, nullptr);
    EXPECT_EQ(slots->held("10.0.0.1"), 4u);
    slots->end_stale();
    for (std::size_t i = 0; i < 5; ++i) EXPECT_FALSE(s.ended(i)) << i;
    // The total still holds: the oldest waiting connection of all goes.
    auto sixth = slots->take("10.0.0.3", s.fd(5));
    ASSERT_NE(sixth, nullptr);
    EXPECT_TRUE(s.ended(0));
    held[1]->release();  // logged in
    // An hour on, the address's stale ones beyond its share end, oldest first.
    slots->end_stale(std::chrono::steady_clock::now() + std::chrono::hours(2));
    EXPECT_FALSE(s.ended(1));
    EXPECT_TRUE(s.ended(2));
    EXPECT_FALSE(s.ended(3) || s.ended(4) || s.ended(5));
    EXPECT_EQ(slots->held("10.0.0.1"), 2u);
    EXPECT_EQ(slots->held("10.0.0.3"), 1u);
}

TEST(SourceSlots, EachAddressHoldsItsShare) {
    auto slots = std::make_shared<SourceSlots>(2);
    auto a1 = slots->take("10.0.0.1");
    auto a2 = slots->take("10.0.0.1");
    EXPECT_TRUE(a1 && a2);
    EXPECT_EQ(slots->take("10.0.0.1"), nullptr);  // full
    auto b1 = slots->take("10.0.0.2");              // another address is not
    EXPECT_NE(b1, nullptr);
    a1->release();
    a1->release();  // once only
    EXPECT_EQ(slots->held("10.0.0.1"), 1u);
    EXPECT_NE(slots->take("10.0.0.1"), nullptr);  // taken and given back at once
    a2.reset();
    EXPECT_EQ(slots->held("10.0.0.1"), 0u);
}

}  // namespace
}  // namespace tovu::net
