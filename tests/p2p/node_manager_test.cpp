// The peer manager's ticks, run by hand on a node whose own manager thread
// waits an hour between ticks: dial limits per tick and in all, configured
// peers, net groups, back-off, and the anchors of long-lived connections.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "net/tcp.h"
#include "p2p/node.h"
#include "p2p/node_shared.h"

namespace tovu::p2p {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct MgNode {
    MgNode() = default;
    MgNode(MgNode&&) = default;
    std::string dir;
    std::unique_ptr<NodeHandle> handle;
    ~MgNode() {
        handle.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    NodeShared& n() const { return handle->shared(); }
    void tick() const { node_manager_tick(handle->shared_ref()); }
    std::size_t pending() const {
        std::lock_guard lock(n().pending_mu);
        return n().pending_dials.size();
    }
    std::size_t backoffs() const {
        std::lock_guard lock(n().db_mu);
        return n().db.backoff.size();
    }
    bool backed_off(const std::string& a) const {
        std::lock_guard lock(n().db_mu);
        return n().db.backoff.count(a) > 0;
    }
    void learn(const std::string& text) const {
        std::lock_guard lock(n().db_mu);
        auto a = peer_address_parse(text);
        ASSERT_TRUE(a) << text;
        n().db.peers[peer_address_to_text(*a)] = PeerRecord{*a, 0, 0};
    }
    bool wait_no_pending(std::chrono::milliseconds limit = 8s) const {
        const auto deadline = Clock::now() + limit;
        while (pending() != 0 && Clock::now() < deadline) std::this_thread::sleep_for(10ms);
        return pending() == 0;
    }
};

MgNode mg_start(const std::string& name, bool fast, std::uint64_t max_outbound, std::vector<std::string> peers,
                bool listen = false) {
    MgNode m;
    m.dir = (std::filesystem::temp_directory_path() / ("tovu-p2p-mgr-" + std::to_string(::getpid()) + "-" + name)).string();
    std::filesystem::remove_all(m.dir);
    NodeConfig c;
    c.network = 2;
    c.magic = 0x01020304;
    c.data_dir = m.dir;
    std::array<std::uint8_t, 32> seed{};
    for (std::size_t i = 0; i < name.size(); ++i) seed[i % 32] = static_cast<std::uint8_t>(seed[i % 32] * 31 + name[i]);
    c.identity = crypto::qv_id_keypair(seed);
    c.peers = std::move(peers);
    c.max_outbound = max_outbound;
    c.ephemeral_outbound = false;
    if (listen) c.listen = parse_socket_address("127.0.0.1:0");
    NodeTuning t = node_tuning(fast);
    t.durations[0] = std::chrono::hours(1);  // the manager thread stays out of the way
    NodeStartResult r = node_start(std::move(c), t);
    EXPECT_TRUE(r.handle) << r.error;
    m.handle = std::move(r.handle);
    return m;
}

// Listening sockets that never accept: a dial connects and then waits in
// its handshake until the socket closes.
struct MgSinks {
    std::vector<int> fds;
    std::vector<std::string> addrs;
    explicit MgSinks(int n) {
        for (int i = 0; i < n; ++i) {
            fds.push_back(net::tcp_listen(0, true));
            addrs.push_back("127.0.0.1:" + std::to_string(net::tcp_local_port(fds.back())));
        }
    }
    void close() {
        for (int& fd : fds)
            if (fd >= 0) net::tcp_close(fd), fd = -1;
    }
    ~MgSinks() { close(); }
};

TEST(P2pManager, DialLimitsPerTickAndInAll) {
    MgSinks sinks(13);
    const std::string configured = sinks.addrs[0];
    MgNode m = mg_start("limits", false, 64, {configured});
    for (int i = 1; i < 13; ++i) m.learn(sinks.addrs[static_cast<std::size_t>(i)]);
    // The configured peer, then two outbound dials a tick, up to 8 at once.
    std::vector<std::size_t> seen;
    for (int i = 0; i < 5; ++i) {
        m.tick();
        seen.push_back(m.pending());
    }
    EXPECT_EQ(seen, (std::vector<std::size_t>{3, 5, 7, 8, 8}));
    {
        std::lock_guard lock(m.n().pending_mu);
        ASSERT_TRUE(m.n().pending_dials.count(configured));
        EXPECT_FALSE(m.n().pending_dials.at(configured).takes_outbound_slot);
        EXPECT_EQ(m.n().pending_dials.at(configured).net_group, "local:" + configured);
    }
    // Closing the sinks fails every dial in progress; each is backed off
    // (5 s with the default timers) and not tried again meanwhile.
    sinks.close();
    ASSERT_TRUE(m.wait_no_pending());
    EXPECT_EQ(m.backoffs(), 8u);
    EXPECT_TRUE(m.backed_off(configured));
    m.tick();
    EXPECT_TRUE(m.wait_no_pending());
    EXPECT_EQ(m.backoffs(), 10u);
    m.tick();
    EXPECT_TRUE(m.wait_no_pending());
    m.tick();
    EXPECT_TRUE(m.wait_no_pending());
    EXPECT_EQ(m.backoffs(), 13u);
    m.tick();
    EXPECT_EQ(m.pending(), 0u);  // everybody is backed off
}

TEST(P2pManager, OneDialPerNetGroupAndNoneToBannedOrSelf) {
    MgNode m = mg_start("groups", false, 8, {});
    // Two names of one host share its net group.
    m.learn("localhost:1");
    m.learn("localhost:2");
    m.tick();
    ASSERT_TRUE(m.wait_no_pending());
    EXPECT_EQ(m.backed_off("localhost:1") + m.backed_off("localhost:2"), 1);
    m.tick();
    ASSERT_TRUE(m.wait_no_pending());
    EXPECT_TRUE(m.backed_off("localhost:1") && m.backed_off("localhost:2"));
    // Banned addresses, self addresses and onions without a proxy are
    // never dialled.
    MgNode q = mg_start("skips", false, 8, {});
    q.learn("127.0.0.1:3");
    q.learn("127.0.0.1:4");
    q.learn("abcdefghijklmnop.onion:5");
    {
        std::lock_guard lock(q.n().db_mu);
        peerdb_ban(q.n().db, "addr:127.0.0.1:3", 60);
    }
    {
        std::lock_guard lock(q.n().self_mu);
        q.n().self_addresses.insert("127.0.0.1:4");
    }
    q.tick();
    q.tick();
    EXPECT_EQ(q.pending(), 0u);
    EXPECT_EQ(q.backoffs(), 0u);
}

TEST(P2pManager, LongLivedOutboundConnectionsBecomeAnchors) {
    MgNode a = mg_start("anchor-a", true, 8, {}, true);
    const std::string addr = node_local_addr(*a.handle).value_or("");
    ASSERT_FALSE(addr.empty());
    MgNode b = mg_start("anchor-b", true, 8, {});
    b.learn(addr);
    b.tick();
    const auto deadline = Clock::now() + 5s;
    while (node_peers(*b.handle).empty() && Clock::now() < deadline) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(node_peers(*b.handle).size(), 1u);
    manager_refresh_anchors(b.n());  // younger than 0.2 s: no anchors yet
    {
        std::lock_guard lock(b.n().db_mu);
        EXPECT_TRUE(b.n().db.anchors.empty());
    }
    std::this_thread::sleep_for(300ms);
    manager_refresh_anchors(b.n());
    {
        std::lock_guard lock(b.n().db_mu);
        EXPECT_EQ(b.n().db.anchors, std::vector<std::string>{addr});
        EXPECT_EQ(b.n().db.peers.at(addr).failures, 0u);
        EXPECT_NE(b.n().db.peers.at(addr).last_success, 0u);
    }
    // A connected address is not dialled again.
    b.tick();
    EXPECT_EQ(b.pending(), 0u);
    // The shutdown saves the anchors for the next start.
    const std::string dir = b.dir;
    node_shutdown(*b.handle);
    PeerDb again = peerdb_load(dir);
    EXPECT_EQ(again.anchors, std::vector<std::string>{addr});
}

// A dial stays pending until its connection is registered: were it dropped
// once the handshake is over, a tick before the registration would find the
// address neither pending nor connected and dial it again (the second
// connection is then refused as a duplicate and the good peer backed off).
// Holding the dialler's peer table stops its dial thread just before the
// registration, with the handshake complete on both sides.
TEST(P2pManager, DialIsPendingUntilItsConnectionIsRegistered) {
    MgNode a = mg_start("pend-a", true, 8, {}, true);
    const std::string addr = node_local_addr(*a.handle).value_or("");
    ASSERT_FALSE(addr.empty());
    MgNode b = mg_start("pend-b", true, 8, {});
    b.learn(addr);
    b.tick();
    ASSERT_EQ(b.pending(), 1u);
    {
        std::unique_lock held(b.n().peers_mu);
        const auto deadline = Clock::now() + 5s;
        while (node_peers(*a.handle).empty() && Clock::now() < deadline) std::this_thread::sleep_for(10ms);
        ASSERT_EQ(node_peers(*a.handle).size(), 1u);
        std::this_thread::sleep_for(300ms);  // the dial thread reads the accept frame meanwhile
        EXPECT_EQ(b.pending(), 1u);
        EXPECT_TRUE(b.n().peers.empty());
    }
    const auto deadline = Clock::now() + 5s;
    while (node_peers(*b.handle).empty() && Clock::now() < deadline) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(node_peers(*b.handle).size(), 1u);
    EXPECT_TRUE(b.wait_no_pending());
    EXPECT_FALSE(b.backed_off(addr));
}

}  // namespace
}  // namespace tovu::p2p
