// A node that dials through a SOCKS5 proxy: a small relaying proxy on
// loopback hands an onion address's connection to a real node, and the
// connection works like a direct one, without advertising a listen port.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "net/tcp.h"
#include "p2p/node.h"
#include "p2p/node_shared.h"

namespace tovu::p2p {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Accepts one client, answers the CONNECT for whatever it names by
// connecting to `target`, then copies bytes both ways until either side
// closes or the proxy is told to stop.
struct RelayProxy {
    int listener = net::tcp_listen(0, true);
    std::string target;
    std::string asked_host;
    std::atomic<bool> stop{false};
    std::thread worker;

    std::string addr() const { return "127.0.0.1:" + std::to_string(net::tcp_local_port(listener)); }
    void start() { worker = std::thread([this] { serve(); }); }
    ~RelayProxy() {
        stop = true;
        if (worker.joinable()) worker.join();
        net::tcp_close(listener);
    }
    void serve() {
        OwnedFd client;
        while (client.get() < 0 && !stop) {
            client = OwnedFd(::accept(listener, nullptr, nullptr));
            if (client.get() < 0) std::this_thread::sleep_for(5ms);
        }
        if (client.get() < 0) return;
        net::tcp_set_blocking(client.get(), true);
        net::FdStream s(client.get());
        s.set_deadline(Clock::now() + 5s);
        std::vector<std::uint8_t> greeting(2);
        if (!s.read_exact(greeting).empty()) return;
        std::vector<std::uint8_t> methods(greeting[1]);
        if (!s.read_exact(methods).empty()) return;
        const std::uint8_t choice[2] = {5, 0};
        s.write_all(choice);
        std::vector<std::uint8_t> head(5);
        if (!s.read_exact(head).empty() || head[3] != 3) return;
        std::vector<std::uint8_t> rest(head[4] + 2u);
        if (!s.read_exact(rest).empty()) return;
        asked_host.assign(rest.begin(), rest.end() - 2);
        const auto colon = target.rfind(':');
        OwnedFd up(net::tcp_connect(target.substr(0, colon), static_cast<std::uint16_t>(std::stoi(target.substr(colon + 1))), 2s));
        if (up.get() < 0) return;
        const std::uint8_t ok[10] = {5, 0, 0, 1, 127, 0, 0, 1, 0, 80};
        s.write_all(ok);
        s.set_deadline(std::nullopt);
        std::vector<std::uint8_t> buf(65536);
        while (!stop) {
            pollfd p[2] = {{client.get(), POLLIN, 0}, {up.get(), POLLIN, 0}};
            if (::poll(p, 2, 20) <= 0) continue;
            for (int i = 0; i < 2; ++i) {
                if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                const int from = i == 0 ? client.get() : up.get();
                const int to = i == 0 ? up.get() : client.get();
                const ssize_t n = ::recv(from, buf.data(), buf.size(), 0);
                if (n <= 0) return;
                net::FdStream out(to);
                if (!out.write_all(std::span<const std::uint8_t>(buf.data(), static_cast<std::size_t>(n))).empty()) return;
            }
        }
    }
};

std::unique_ptr<NodeHandle> px_start(const std::string& dir, std::uint8_t fill, std::vector<std::string> peers,
                                     std::optional<PeerAddr> proxy) {
    std::filesystem::remove_all(dir);
    NodeConfig c;
    c.network = 5;
    c.magic = 0x05060708;
    c.data_dir = dir;
    std::array<std::uint8_t, 32> seed{};
    seed.fill(fill);
    c.identity = crypto::qv_id_keypair(seed);
    c.peers = std::move(peers);
    c.proxy = std::move(proxy);
    c.listen = parse_socket_address("127.0.0.1:0");
    c.max_outbound = 0;
    c.ephemeral_outbound = false;
    NodeStartResult r = node_start(std::move(c), node_tuning(true));
    EXPECT_TRUE(r.handle) << r.error;
    return std::move(r.handle);
}

TEST(P2pProxy, OnionPeerThroughSocks5) {
    const auto base = std::filesystem::temp_directory_path() / ("tovu-p2p-proxy-" + std::to_string(::getpid()));
    {
        auto a = px_start((base / "a").string(), 0xa1, {}, std::nullopt);
        ASSERT_TRUE(a);
        RelayProxy proxy;
        proxy.target = node_local_addr(*a).value_or("");
        proxy.start();
        const std::string onion = "abcdefghijklmnopqrstuvwxyz234567abcdefghijklmnopqrstuvwx.onion:9735";
        auto b = px_start((base / "b").string(), 0xb2, {onion}, parse_socket_address(proxy.addr()));
        ASSERT_TRUE(b);
        // With a proxy the node listens but advertises no port.
        EXPECT_TRUE(node_local_addr(*b));
        EXPECT_FALSE(b->shared().advertise);
        const auto deadline = Clock::now() + 10s;
        while ((node_peers(*a).empty() || node_peers(*b).empty()) && Clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        ASSERT_EQ(node_peers(*b).size(), 1u);
        const PeerInfo seen = node_peers(*b)[0];
        EXPECT_EQ(seen.address, onion);
        EXPECT_FALSE(seen.inbound);
        EXPECT_EQ(node_netgroup(*b, seen.peer_id), "onion:abcdefghijklmnopqrstuvwxyz234567abcdefghijklmnopqrstuvwx.onion");
        EXPECT_EQ(proxy.asked_host, "abcdefghijklmnopqrstuvwxyz234567abcdefghijklmnopqrstuvwx.onion");
        // Without an IP address the connection can be banned only by its
        // identity and its dialled address.
        EXPECT_FALSE(node_peer_lookup(b->shared(), seen.peer_id)->ip);
        node_send(*b, seen.peer_id, 40, {1, 2, 3});
        std::optional<PeerEvent> got;
        const auto until = Clock::now() + 5s;
        while (Clock::now() < until) {
            got = a->next_event(Clock::now() + 100ms);
            if (got && got->type == PeerEvent::Type::Message) break;
        }
        ASSERT_TRUE(got && got->type == PeerEvent::Type::Message);
        EXPECT_EQ(got->payload, (std::vector<std::uint8_t>{1, 2, 3}));
        node_misbehaving(*b, seen.peer_id, 100);
        EXPECT_TRUE(node_is_banned(b->shared(), {"addr:" + onion}));
        node_shutdown(*b);
        node_shutdown(*a);
    }
    std::error_code ec;
    std::filesystem::remove_all(base, ec);
}

}  // namespace
}  // namespace tovu::p2p
