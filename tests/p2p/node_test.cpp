// Running nodes on loopback with the fast timers: three nodes that connect,
// exchange direct, broadcast and Dandelion-relayed messages; a raw peer
// that breaks the rules and is banned; and shutdowns that leave no thread.
#include <gtest/gtest.h>

#include <dirent.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <atomic>
#include <map>
#include <set>
#include <thread>

#include "codec/hex.h"
#include "net/tcp.h"
#include "p2p/frame.h"
#include "p2p/node.h"
#include "p2p/node_shared.h"
#include "net/net_test_probes.h"

namespace tovu::p2p {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

crypto::IdentityKeypair node_test_identity(std::uint8_t fill) {
    std::array<std::uint8_t, 32> seed{};
    seed.fill(fill);
    return crypto::qv_id_keypair(seed);
}

std::string node_test_dir(const std::string& name) {
    auto d = std::filesystem::temp_directory_path() /
             ("tovu-p2p-node-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(d);
    return d.string();
}

int node_test_threads() {
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/task")) {
        while (dirent* e = ::readdir(d))
            if (e->d_name[0] != '.') ++n;
        ::closedir(d);
    }
    return n;
}

// How many threads carry `name` (Linux keeps the first 15 bytes of one).
int node_test_threads_named(const std::string& name) {
    int n = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string got;
        std::getline(comm, got);
        if (got == name.substr(0, 15)) ++n;
    }
    return n;
}

struct TestNode {
    TestNode() = default;
    TestNode(TestNode&&) = default;
    TestNode& operator=(TestNode&&) = default;
    ~TestNode() {
        handle.reset();
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
    std::string name;
    std::string dir;
    std::unique_ptr<NodeHandle> handle;
    std::string addr;
    std::string fingerprint;
    std::vector<PeerEvent> log;
};

TestNode node_test_start(const std::string& name, std::uint8_t fill, std::vector<std::string> peers,
                         double stem_probability = 0.9, const std::function<void(NodeConfig&, NodeTuning&)>& adjust = {}) {
    NodeConfig c;
    c.network = 7;
    c.magic = 0x31444556;
    c.data_dir = node_test_dir(name);
    c.identity = node_test_identity(fill);
    c.peers = std::move(peers);
    c.listen = parse_socket_address("127.0.0.1:0");
    c.max_outbound = 0;  // only the configured peers, so the links are known
    c.ephemeral_outbound = false;
    NodeTuning t = node_tuning(true);
    t.ratio_20 = stem_probability;
    if (adjust) adjust(c, t);
    TestNode n;
    n.name = name;
    n.dir = c.data_dir;
    n.fingerprint = crypto::mldsa_key_fingerprint(c.identity.public_key);
    NodeStartResult r = node_start(std::move(c), t);
    EXPECT_TRUE(r.error.empty()) << r.error;
    n.handle = std::move(r.handle);
    if (n.handle) n.addr = node_local_addr(*n.handle).value_or("");
    return n;
}

// Reads the node's events into its log until `done` holds or time runs out.
bool node_test_pump(std::vector<TestNode*> nodes, const std::function<bool()>& done,
                    const std::function<void(TestNode&, const PeerEvent&)>& on_event = {},
                    std::chrono::milliseconds limit = 20s) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        if (done()) return true;
        for (TestNode* n : nodes) {
            while (auto e = n->handle->next_event(Clock::now() + 5ms)) {
                n->log.push_back(*e);
                if (on_event) on_event(*n, n->log.back());
            }
        }
    }
    return done();
}

std::optional<std::uint64_t> node_test_peer_by_fp(TestNode& n, const std::string& fp) {
    for (const PeerInfo& p : node_peers(*n.handle))
        if (p.fingerprint == fp) return p.peer_id;
    return std::nullopt;
}

std::vector<const PeerEvent*> node_test_messages(const TestNode& n, std::uint8_t kind) {
    std::vector<const PeerEvent*> out;
    for (const PeerEvent& e : n.log)
        if (e.type == PeerEvent::Type::Message && e.kind == kind) out.push_back(&e);
    return out;
}

std::vector<std::uint8_t> node_test_bytes(const std::string& s) { return {s.begin(), s.end()}; }

MessageId node_test_id(const std::vector<std::uint8_t>& payload) {
    MessageId id{};
    for (std::size_t i = 0; i < payload.size(); ++i) id[i % 32] ^= payload[i];
    return id;
}

TEST(P2pNode, ThreeNodesConnectAndExchangeMessages) {
    const int threads_before = node_test_threads();
    {
        TestNode a = node_test_start("a", 0x11, {});
        TestNode b = node_test_start("b", 0x22, {a.addr}, 1.0);
        TestNode c = node_test_start("c", 0x33, {a.addr, b.addr});
        ASSERT_TRUE(a.handle && b.handle && c.handle);
        std::vector<TestNode*> all = {&a, &b, &c};
        auto connected = [&] {
            return node_peers(*a.handle).size() == 2 && node_peers(*b.handle).size() == 2 &&
                   node_peers(*c.handle).size() == 2;
        };
        ASSERT_TRUE(node_test_pump(all, connected));
        // The link directions are the configured ones, and identities are the
        // node's own since outbound handshakes are not ephemeral here.
        for (const PeerInfo& p : node_peers(*c.handle)) EXPECT_FALSE(p.inbound);
        for (const PeerInfo& p : node_peers(*a.handle)) EXPECT_TRUE(p.inbound);
        ASSERT_TRUE(node_test_peer_by_fp(c, a.fingerprint));
        ASSERT_TRUE(node_test_peer_by_fp(a, c.fingerprint));
        for (const PeerInfo& p : node_peers(*c.handle)) {
            EXPECT_EQ(p.fingerprint.size(), 19u);
            EXPECT_EQ(node_netgroup(*c.handle, p.peer_id), "local:" + p.address);
        }
        const std::uint64_t c_to_a = *node_test_peer_by_fp(c, a.fingerprint);

        // Direct: from C to A only.
        node_send(*c.handle, c_to_a, 20, node_test_bytes("direct"));
        ASSERT_TRUE(node_test_pump(all, [&] { return !node_test_messages(a, 20).empty(); }));
        EXPECT_EQ(node_test_messages(a, 20)[0]->payload, node_test_bytes("direct"));
        EXPECT_EQ(node_test_messages(a, 20)[0]->peer_id, *node_test_peer_by_fp(a, c.fingerprint));

        // Broadcast from A reaches B and C; an empty payload travels too.
        node_broadcast(*a.handle, 21, {}, std::nullopt);
        ASSERT_TRUE(node_test_pump(all, [&] {
            return node_test_messages(b, 21).size() == 1 && node_test_messages(c, 21).size() == 1;
        }));
        EXPECT_TRUE(node_test_messages(c, 21)[0]->payload.empty());
        // Kinds below 16 and unknown peers are dropped without a word.
        node_send(*c.handle, c_to_a, 15, node_test_bytes("x"));
        node_send(*c.handle, 999, 20, node_test_bytes("x"));

        // Dandelion: C starts a message on the stem; whoever gets the stem
        // relays it on, and every application marks what it saw fluffed.
        const std::vector<std::uint8_t> story = node_test_bytes("a story told along the stem");
        std::map<std::string, int> stems;
        auto app = [&](TestNode& n, const PeerEvent& e) {
            if (e.type == PeerEvent::Type::Stem) {
                ++stems[n.name];
                node_relay(*n.handle, node_test_id(e.payload), e.payload, 22, e.peer_id);
            } else if (e.type == PeerEvent::Type::Message && e.kind == 22) {
                node_mark_fluffed(*n.handle, node_test_id(e.payload));
            }
        };
        node_relay(*c.handle, node_test_id(story), story, 22, std::nullopt);
        ASSERT_TRUE(node_test_pump(
            all, [&] { return !node_test_messages(a, 22).empty() || !node_test_messages(b, 22).empty(); }, app));
        // The stem left C for exactly one of its outbound peers first.
        EXPECT_EQ(stems["c"], 0);
        EXPECT_GE(stems["a"] + stems["b"], 1);
        // Wait past every embargo: each node fluffs at most once per id, and
        // a relay of the same id again is a duplicate.
        node_test_pump(all, [] { return false; }, app, 3s);
        for (TestNode* n : all) EXPECT_LE(node_test_messages(*n, 22).size(), 2u) << n->name;
        EXPECT_FALSE(node_test_messages(a, 22).empty() && node_test_messages(b, 22).empty());

        // Events come in order: a peer's connected event before any of its
        // messages, and the log of C holds two connections.
        for (TestNode* n : all) {
            std::set<std::uint64_t> seen;
            for (const PeerEvent& e : n->log) {
                if (e.type == PeerEvent::Type::Connected) seen.insert(e.peer_id);
                if (e.type == PeerEvent::Type::Message || e.type == PeerEvent::Type::Stem) {
                    EXPECT_TRUE(seen.count(e.peer_id)) << n->name;
                }
            }
            EXPECT_EQ(seen.size(), 2u) << n->name;
        }

        // Shutdown of one node disconnects it from the others.
        node_shutdown(*c.handle);
        EXPECT_EQ(c.handle->shared().live_threads.load(), 0u);
        ASSERT_TRUE(node_test_pump({&a, &b}, [&] {
            return node_peers(*a.handle).size() == 1 && node_peers(*b.handle).size() == 1;
        }));
        node_shutdown(*c.handle);  // a second call changes nothing
        node_shutdown(*a.handle);
        node_shutdown(*b.handle);
        EXPECT_EQ(a.handle->shared().live_threads.load(), 0u);
        EXPECT_EQ(b.handle->shared().live_threads.load(), 0u);
        // After the queued events the channel reports the end.
        while (a.handle->next_event(Clock::now() + 50ms)) {
        }
        EXPECT_FALSE(a.handle->next_event(Clock::now() + 50ms));
    }
    // Counted threads have given their count back; let them finish leaving.
    const auto deadline = Clock::now() + 2s;
    while (node_test_threads() > threads_before && Clock::now() < deadline) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(node_test_threads(), threads_before);
}

// A hand-driven peer: handshake as the initiator, then frames of our own.
struct RawPeer {
    OwnedFd fd;
    crypto::IdentityKeypair id = node_test_identity(0x77);
    HandshakeReplaySet replay;
    HandshakeResult hs;

    bool connect(const std::string& addr, std::uint32_t magic = 0x31444556, std::uint8_t network = 7) {
        const auto colon = addr.rfind(':');
        fd = OwnedFd(net::tcp_connect(addr.substr(0, colon), static_cast<std::uint16_t>(std::stoi(addr.substr(colon + 1))), 2s));
        if (fd.get() < 0) return false;
        HandshakeContext ctx;
        ctx.deadline = Clock::now() + 5s;
        ctx.replay = &replay;
        ctx.own_public_key = id.public_key;
        ctx.magic = magic;
        ctx.network = network;
        net::FdStream s(fd.get());
        hs = qvp_handshake_initiator(s, ctx, id, std::nullopt);
        return hs.ok();
    }
    std::optional<QvFrame> read(std::chrono::milliseconds limit = 3s) {
        net::FdStream s(fd.get());
        FrameBody b = qvp_frame_read(s, limit, limit);
        if (!b.error.empty()) return std::nullopt;
        FrameOpened f = qvp_frame_open(*hs.receive, b.body);
        if (!f.error.empty()) return std::nullopt;
        if (f.frame.kind == kKindRekey) qvp_rekey(*hs.receive);
        return f.frame;
    }
    // The next frame that is not cover traffic.
    std::optional<QvFrame> read_useful(std::chrono::milliseconds limit = 3s) {
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline) {
            auto f = read(limit);
            if (!f) return f;
            if (f->kind != kKindCover && f->kind != kKindPing && f->kind != kKindRekey) return f;
        }
        return std::nullopt;
    }
    bool send(std::uint8_t kind, const std::vector<std::uint8_t>& payload) {
        net::FdStream s(fd.get());
        return s.write_all(qvp_frame_seal(*hs.send, kind, payload)).empty();
    }
    // True when the node closes the connection within the limit.
    bool closed_by_peer(std::chrono::milliseconds limit = 5s) {
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline)
            if (!read(limit)) return true;
        return false;
    }
};

TEST(P2pNode, InboundConnectionAnswersAndServesOnce) {
    TestNode a = node_test_start("raw-ok", 0x41, {});
    ASSERT_TRUE(a.handle);
    RawPeer raw;
    ASSERT_TRUE(raw.connect(a.addr));
    auto accept = raw.read();
    ASSERT_TRUE(accept);
    EXPECT_EQ(accept->kind, kKindAccept);
    EXPECT_TRUE(accept->payload.empty());
    const std::vector<std::uint8_t> ping = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(raw.send(kKindPing, ping));
    auto pong = raw.read_useful();
    ASSERT_TRUE(pong);
    EXPECT_EQ(pong->kind, kKindPong);
    EXPECT_EQ(pong->payload, ping);
    // An empty database answers with a zero count, once per connection; a
    // request with a payload does not use the answer up.
    ASSERT_TRUE(raw.send(kKindGetAddresses, {9}));
    ASSERT_TRUE(raw.send(kKindGetAddresses, {}));
    ASSERT_TRUE(raw.send(kKindGetAddresses, {}));
    ASSERT_TRUE(raw.send(kKindPing, ping));
    auto list = raw.read_useful();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->kind, kKindAddresses);
    EXPECT_EQ(list->payload, (std::vector<std::uint8_t>{0, 0}));
    auto after = raw.read_useful();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->kind, kKindPong);  // no second address answer
    // A rekey keeps the connection; the next frame opens under new keys.
    ASSERT_TRUE(raw.send(kKindRekey, {}));
    qvp_rekey(*raw.hs.send);
    ASSERT_TRUE(raw.send(30, node_test_bytes("after rekey")));
    ASSERT_TRUE(node_test_pump({&a}, [&] { return !node_test_messages(a, 30).empty(); }));
    ASSERT_EQ(a.log.front().type, PeerEvent::Type::Connected);
    EXPECT_FALSE(a.log.front().info.inbound == false);
    EXPECT_EQ(a.log.front().info.fingerprint, crypto::mldsa_key_fingerprint(raw.id.public_key));
    // A second accept frame ends the connection without a ban.
    ASSERT_TRUE(raw.send(kKindAccept, {}));
    EXPECT_TRUE(raw.closed_by_peer());
    ASSERT_TRUE(node_test_pump({&a}, [&] { return a.log.back().type == PeerEvent::Type::Disconnected; }));
    EXPECT_TRUE(node_peers(*a.handle).empty());
    EXPECT_FALSE(node_is_banned(a.handle->shared(), {ban_id_key(raw.id.public_key)}));
}

struct MisbehaviourCase {
    const char* name;
    std::uint8_t kind;
    std::vector<std::uint8_t> payload;
    int frames;  // enough to reach 100 points
};

TEST(P2pNode, MisbehavingPeerIsScoredAndBanned) {
    const MisbehaviourCase cases[] = {
        {"reserved kind", 9, {1, 2}, 10},
        {"short ping", kKindPing, {1, 2, 3, 4, 5, 6, 7}, 10},
        {"unasked addresses", kKindAddresses, {0, 0}, 20},
    };
    for (const MisbehaviourCase& mc : cases) {
        SCOPED_TRACE(mc.name);
        TestNode a = node_test_start(std::string("ban-") + mc.name, 0x51, {});
        ASSERT_TRUE(a.handle);
        RawPeer raw;
        ASSERT_TRUE(raw.connect(a.addr));
        ASSERT_TRUE(raw.read());  // accept
        // One short of the limit keeps the connection.
        for (int i = 0; i + 1 < mc.frames; ++i) ASSERT_TRUE(raw.send(mc.kind, mc.payload));
        ASSERT_TRUE(raw.send(kKindPing, {1, 2, 3, 4, 5, 6, 7, 8}));
        auto pong = raw.read_useful();
        ASSERT_TRUE(pong);
        EXPECT_EQ(pong->kind, kKindPong);
        ASSERT_TRUE(raw.send(mc.kind, mc.payload));
        EXPECT_TRUE(raw.closed_by_peer());
        ASSERT_TRUE(node_test_pump({&a}, [&] { return !a.log.empty() && a.log.back().type == PeerEvent::Type::Disconnected; }));
        const std::string key = ban_id_key(raw.id.public_key);
        EXPECT_TRUE(node_is_banned(a.handle->shared(), {key}));
        // Loopback is not routable: no "ip:" ban; the ban is on disk at once.
        std::ifstream bans(std::filesystem::path(a.handle->shared().db.data_dir) / "bans.dat");
        std::string line;
        std::getline(bans, line);
        EXPECT_EQ(line.substr(0, key.size()), key);
        // The banned identity is refused at its next handshake.
        RawPeer again;
        if (again.connect(a.addr)) {
            EXPECT_FALSE(again.read(1s));
        }
        node_shutdown(*a.handle);
        EXPECT_EQ(a.handle->shared().live_threads.load(), 0u);
    }
}

TEST(P2pNode, DamagedFrameEndsTheConnectionWithoutPoints) {
    TestNode a = node_test_start("damaged", 0x61, {});
    ASSERT_TRUE(a.handle);
    RawPeer raw;
    ASSERT_TRUE(raw.connect(a.addr));
    ASSERT_TRUE(raw.read());
    std::vector<std::uint8_t> frame = qvp_frame_seal(*raw.hs.send, 40, node_test_bytes("x"));
    frame[frame.size() / 2] ^= 0x40;
    net::FdStream s(raw.fd.get());
    ASSERT_TRUE(s.write_all(frame).empty());
    EXPECT_TRUE(raw.closed_by_peer());
    EXPECT_FALSE(node_is_banned(a.handle->shared(), {ban_id_key(raw.id.public_key)}));
}

TEST(P2pNode, StartAndStopEdges) {
    // Without a listen address there is no local address; a busy port fails
    // with the bind error and starts nothing.
    NodeConfig quiet;
    const std::string quiet_dir = node_test_dir("quiet");
    quiet.data_dir = quiet_dir;
    quiet.identity = node_test_identity(0x71);
    NodeStartResult q = node_start(std::move(quiet), node_tuning(true));
    ASSERT_TRUE(q.handle);
    EXPECT_FALSE(node_local_addr(*q.handle));
    EXPECT_TRUE(node_peers(*q.handle).empty());

    TestNode a = node_test_start("busy", 0x72, {});
    ASSERT_TRUE(a.handle);
    NodeConfig busy;
    busy.data_dir = node_test_dir("busy2");
    busy.identity = node_test_identity(0x73);
    busy.listen = parse_socket_address(a.addr);
    NodeStartResult b = node_start(std::move(busy), node_tuning(true));
    EXPECT_FALSE(b.handle);
    EXPECT_FALSE(b.error.empty());
    EXPECT_TRUE(a.handle->shared().advertise);
    EXPECT_EQ(a.addr, "127.0.0.1:" + std::to_string(a.handle->shared().advertise_port));
    q.handle.reset();
    std::error_code ec;
    std::filesystem::remove_all(quiet_dir, ec);
    std::filesystem::remove_all(node_test_dir("busy2"), ec);
}


TEST(P2pNode, RefusedDialIsBackedOff) {
    // A configured peer that refuses connections is backed off.
    const RefusingPort refusing;
    ASSERT_GT(refusing.port, 0);
    const int port = refusing.port;
    const std::string dead = "127.0.0.1:" + std::to_string(port);
    TestNode a = node_test_start("dialer", 0x81, {dead});
    ASSERT_TRUE(a.handle);
    NodeShared& n = a.handle->shared();
    const auto deadline = Clock::now() + 5s;
    bool backed_off = false;
    while (!backed_off && Clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
        std::lock_guard lock(n.db_mu);
        backed_off = n.db.backoff.count(dead) > 0;
    }
    EXPECT_TRUE(backed_off);
}

TEST(P2pNode, DialErrorsSayWhyTheConnectFailed) {
    const RefusingPort refusing;
    ASSERT_GT(refusing.port, 0);
    const int port = refusing.port;
    const std::string dead = "127.0.0.1:" + std::to_string(port);
    TestNode direct = node_test_start("dial-errors", 0x83, {});
    TestNode proxied = node_test_start("dial-errors-proxy", 0x84, {}, 0.9, [&](NodeConfig& c, NodeTuning&) {
        c.proxy = parse_socket_address(dead);
    });
    ASSERT_TRUE(direct.handle && proxied.handle);
    const struct {
        const char* what;
        TestNode& node;
        std::string target;
        std::string error;
    } cases[] = {
        {"a refused connect", direct, dead, std::strerror(ECONNREFUSED)},
        {"an onion without a proxy", direct, "abc.onion:9", "onion requires a proxy"},
        {"a proxy that refuses", proxied, "abc.onion:9", std::strerror(ECONNREFUSED)},
    };
    for (const auto& c : cases) {
        auto target = peer_address_parse(c.target);
        ASSERT_TRUE(target) << c.what;
        Dialled d = node_dial(c.node.handle->shared(), *target, std::nullopt);
        EXPECT_LT(d.socket.get(), 0) << c.what;
        EXPECT_EQ(d.error, c.error) << c.what;
        EXPECT_FALSE(d.self_connection) << c.what;
    }
}

TEST(P2pNode, DialWithoutAProperAcceptIsBackedOff) {
    // A responder that completes the handshake but answers with another
    // kind than the accept frame is refused, and the address backs off.
    OwnedFd listener(net::tcp_listen(0, true));
    ASSERT_GE(listener.get(), 0);
    const std::string addr = "127.0.0.1:" + std::to_string(net::tcp_local_port(listener.get()));
    std::atomic<bool> answered{false};
    std::thread responder([&] {
        const auto deadline = Clock::now() + 5s;
        OwnedFd conn;
        while (conn.get() < 0 && Clock::now() < deadline) {
            conn = OwnedFd(::accept(listener.get(), nullptr, nullptr));
            if (conn.get() < 0) std::this_thread::sleep_for(10ms);
        }
        listener.reset();  // later dials are refused at once
        if (conn.get() < 0) return;
        net::tcp_set_blocking(conn.get(), true);
        crypto::IdentityKeypair id = node_test_identity(0x91);
        HandshakeReplaySet replay;
        HandshakeContext ctx;
        ctx.deadline = Clock::now() + 5s;
        ctx.replay = &replay;
        ctx.own_public_key = id.public_key;
        ctx.magic = 0x31444556;
        ctx.network = 7;
        net::FdStream s(conn.get());
        HandshakeResult hs = qvp_handshake_responder(s, ctx, id);
        if (!hs.ok()) return;
        answered = s.write_all(qvp_frame_seal(*hs.send, 20, {})).empty();
        std::this_thread::sleep_for(300ms);
    });
    TestNode a = node_test_start("bad-accept", 0x92, {addr});
    ASSERT_TRUE(a.handle);
    NodeShared& n = a.handle->shared();
    bool backed_off = false;
    const auto deadline = Clock::now() + 8s;
    while (!backed_off && Clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
        std::lock_guard lock(n.db_mu);
        backed_off = n.db.backoff.count(addr) > 0;
    }
    responder.join();
    EXPECT_TRUE(answered.load());
    EXPECT_TRUE(backed_off);
    EXPECT_TRUE(node_peers(*a.handle).empty());
    while (auto e = a.handle->next_event(Clock::now() + 20ms)) EXPECT_NE(e->type, PeerEvent::Type::Connected);
}

TEST(P2pNode, StemRateAndListenPortOnInboundConnections) {
    TestNode a = node_test_start("stems", 0xa3, {});
    ASSERT_TRUE(a.handle);
    RawPeer raw;
    ASSERT_TRUE(raw.connect(a.addr));
    ASSERT_TRUE(raw.read());
    // A full bucket passes 50 stems; the rest of the burst is dropped, and
    // an empty stem uses a token without an event.
    const auto burst = Clock::now();
    ASSERT_TRUE(raw.send(kKindStem, {}));
    for (int i = 0; i < 60; ++i) ASSERT_TRUE(raw.send(kKindStem, {static_cast<std::uint8_t>(i)}));
    // Listen ports: a 1-byte one does not count, port 0 uses up the only
    // announcement, so the later good one is not learned.
    ASSERT_TRUE(raw.send(kKindListenPort, {1}));
    ASSERT_TRUE(raw.send(kKindListenPort, {0, 0}));
    ASSERT_TRUE(raw.send(kKindListenPort, {0x10, 0x27}));
    ASSERT_TRUE(raw.send(kKindPing, {1, 2, 3, 4, 5, 6, 7, 8}));
    ASSERT_TRUE(raw.read_useful());
    // The bucket refills at 10 a second while the burst is read.
    const auto refill = static_cast<std::size_t>(std::chrono::duration<double>(Clock::now() - burst).count() * 10) + 1;
    auto stems = [&] {
        std::size_t n = 0;
        for (const PeerEvent& e : a.log) n += e.type == PeerEvent::Type::Stem;
        return n;
    };
    node_test_pump({&a}, [&] { return stems() >= 49; }, {}, 3s);
    node_test_pump({&a}, [] { return false; }, {}, 200ms);
    EXPECT_GE(stems(), 49u);
    EXPECT_LE(stems(), 49u + refill);
    {
        std::lock_guard lock(a.handle->shared().db_mu);
        EXPECT_TRUE(a.handle->shared().db.peers.empty());
    }
    // A second connection announces a good port first: with fast timers
    // the loopback address is learned.
    RawPeer second;
    second.id = node_test_identity(0x78);
    ASSERT_TRUE(second.connect(a.addr));
    ASSERT_TRUE(second.read());
    ASSERT_TRUE(second.send(kKindListenPort, {0x10, 0x27}));
    ASSERT_TRUE(second.send(kKindPing, {1, 2, 3, 4, 5, 6, 7, 8}));
    ASSERT_TRUE(second.read_useful());
    std::lock_guard lock(a.handle->shared().db_mu);
    EXPECT_EQ(a.handle->shared().db.peers.size(), 1u);
    EXPECT_TRUE(a.handle->shared().db.peers.count("127.0.0.1:10000"));
}

TEST(P2pNode, NoEventIsLostWhileTheApplicationDoesNotPoll) {
    TestNode a = node_test_start("pressure", 0xa4, {});
    ASSERT_TRUE(a.handle);
    RawPeer raw;
    ASSERT_TRUE(raw.connect(a.addr));
    ASSERT_TRUE(raw.read());
    for (int i = 0; i < 400; ++i) ASSERT_TRUE(raw.send(50, {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)}));
    std::this_thread::sleep_for(300ms);  // the channel fills up and holds the reader
    ASSERT_TRUE(node_test_pump({&a}, [&] { return node_test_messages(a, 50).size() == 400; }));
    const auto got = node_test_messages(a, 50);
    for (int i = 0; i < 400; ++i)
        EXPECT_EQ(got[static_cast<std::size_t>(i)]->payload[0], static_cast<std::uint8_t>(i)) << i;
}

TEST(P2pNode, InboundLimitAndRekeyWithPayload) {
    // With no inbound slot every connection is dropped.
    NodeConfig c;
    c.network = 7;
    c.magic = 0x31444556;
    c.data_dir = node_test_dir("closed");
    c.identity = node_test_identity(0xa5);
    c.listen = parse_socket_address("127.0.0.1:0");
    c.max_inbound = 0;
    NodeStartResult closed = node_start(std::move(c), node_tuning(true));
    ASSERT_TRUE(closed.handle);
    RawPeer refused;
    EXPECT_FALSE(refused.connect(*node_local_addr(*closed.handle)));
    node_shutdown(*closed.handle);
    std::filesystem::remove_all(closed.handle->shared().db.data_dir);

    // A rekey frame that carries a payload ends the connection.
    TestNode a = node_test_start("rekey", 0xa6, {});
    ASSERT_TRUE(a.handle);
    RawPeer raw;
    ASSERT_TRUE(raw.connect(a.addr));
    ASSERT_TRUE(raw.read());
    ASSERT_TRUE(raw.send(kKindRekey, {1}));
    EXPECT_TRUE(raw.closed_by_peer());
    EXPECT_FALSE(node_is_banned(a.handle->shared(), {ban_id_key(raw.id.public_key)}));
}

// The node dials a hand-driven responder, which completes the handshake
// and sends the accept frame.
struct DialledRaw {
    TestNode node;
    std::unique_ptr<RawPeer> raw = std::make_unique<RawPeer>();
    std::string addr;
};

void node_test_dialled(DialledRaw& d, const std::string& name, std::uint8_t fill) {
    OwnedFd listener(net::tcp_listen(0, true));
    d.addr = "127.0.0.1:" + std::to_string(net::tcp_local_port(listener.get()));
    d.node = node_test_start(name, fill, {d.addr});
    ASSERT_TRUE(d.node.handle);
    OwnedFd conn;
    const auto deadline = Clock::now() + 5s;
    while (conn.get() < 0 && Clock::now() < deadline) {
        conn = OwnedFd(::accept(listener.get(), nullptr, nullptr));
        if (conn.get() < 0) std::this_thread::sleep_for(10ms);
    }
    ASSERT_GE(conn.get(), 0);
    net::tcp_set_blocking(conn.get(), true);
    RawPeer& raw = *d.raw;
    HandshakeContext ctx;
    ctx.deadline = Clock::now() + 5s;
    ctx.replay = &raw.replay;
    ctx.own_public_key = raw.id.public_key;
    ctx.magic = 0x31444556;
    ctx.network = 7;
    net::FdStream s(conn.get());
    raw.hs = qvp_handshake_responder(s, ctx, raw.id);
    ASSERT_TRUE(raw.hs.ok());
    raw.fd = std::move(conn);
    ASSERT_TRUE(raw.send(kKindAccept, {}));
}

std::uint32_t node_test_score(TestNode& n) {
    auto peers = node_peers(*n.handle);
    if (peers.size() != 1) return 0;
    PeerConnRef c = node_peer_lookup(n.handle->shared(), peers[0].peer_id);
    return c ? c->score.load() : 0;
}

TEST(P2pNode, OutboundConnectionAsksForAddressesAndAnnouncesItsPort) {
    DialledRaw d;
    node_test_dialled(d, "asks", 0xa7);
    RawPeer& raw = *d.raw;
    // The node's first frames: the address request and its listen port.
    auto first = raw.read_useful();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->kind, kKindGetAddresses);
    EXPECT_TRUE(first->payload.empty());
    auto second = raw.read_useful();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->kind, kKindListenPort);
    EXPECT_EQ(second->payload, listen_port_encode(d.node.handle->shared().advertise_port));
    // The answer: a loopback address (learned with fast timers) and an
    // onion one (never learned). A second answer is unasked: 5 points.
    ASSERT_TRUE(raw.send(kKindAddresses, address_list_encode({"127.0.0.1:4000", "abc.onion:5"})));
    ASSERT_TRUE(raw.send(kKindAddresses, address_list_encode({"127.0.0.1:4001"})));
    ASSERT_TRUE(raw.send(kKindPing, {1, 2, 3, 4, 5, 6, 7, 8}));
    ASSERT_TRUE(raw.read_useful());
    NodeShared& n = d.node.handle->shared();
    {
        std::lock_guard lock(n.db_mu);
        EXPECT_EQ(n.db.peers.size(), 1u);
        EXPECT_TRUE(n.db.peers.count("127.0.0.1:4000"));
    }
    EXPECT_EQ(node_test_score(d.node), 5u);
    EXPECT_EQ(node_peers(*d.node.handle)[0].address, d.addr);
}

TEST(P2pNode, MalformedAddressAnswerIsScoredAndRepeatedOnesBan) {
    DialledRaw d;
    node_test_dialled(d, "malformed", 0xa8);
    RawPeer& raw = *d.raw;
    // Answer only once asked, as a peer would.
    auto asked = raw.read_useful();
    ASSERT_TRUE(asked);
    ASSERT_EQ(asked->kind, kKindGetAddresses);
    // A count above 64: 20 points and nothing learned.
    ASSERT_TRUE(raw.send(kKindAddresses, {0x41, 0}));
    ASSERT_TRUE(raw.send(kKindPing, {1, 2, 3, 4, 5, 6, 7, 8}));
    std::optional<QvFrame> f;
    do f = raw.read_useful();
    while (f && f->kind != kKindPong);
    ASSERT_TRUE(f);
    NodeShared& n = d.node.handle->shared();
    EXPECT_EQ(node_test_score(d.node), 20u);
    {
        std::lock_guard lock(n.db_mu);
        EXPECT_TRUE(n.db.peers.empty());
    }
    // Sixteen unasked answers add 80 more: banned, with the dialled address.
    for (int i = 0; i < 16; ++i) ASSERT_TRUE(raw.send(kKindAddresses, {0, 0}));
    EXPECT_TRUE(raw.closed_by_peer());
    EXPECT_TRUE(node_is_banned(n, {ban_id_key(raw.id.public_key)}));
    EXPECT_TRUE(node_is_banned(n, {"addr:" + d.addr}));
}

TEST(P2pNode, WriterKeepsTheLineAliveAndRekeys) {
    // Short timers: a ping every 200 ms, cover frames after 30 to 60 ms of
    // quiet, and keys good for four frames in each direction.
    TestNode a = node_test_start("alive", 0xb1, {}, 0.9, [](NodeConfig&, NodeTuning& t) {
        t.durations[2] = std::chrono::milliseconds(200);
        t.durations[3] = std::chrono::milliseconds(30);
        t.durations[4] = std::chrono::milliseconds(60);
        t.count_19 = 4;
    });
    ASSERT_TRUE(a.handle);
    RawPeer raw;
    ASSERT_TRUE(raw.connect(a.addr));
    std::map<int, int> kinds;
    std::size_t biggest_cover = 0;
    int frames_since_rekey = 0;
    int most_between_rekeys = 0;
    const auto until = Clock::now() + 1100ms;
    while (Clock::now() < until) {
        auto f = raw.read(1s);
        ASSERT_TRUE(f);
        ++kinds[f->kind];
        if (f->kind == kKindRekey) {
            frames_since_rekey = 0;
            continue;
        }
        most_between_rekeys = std::max(most_between_rekeys, ++frames_since_rekey);
        if (f->kind == kKindCover) biggest_cover = std::max(biggest_cover, f->payload.size());
        if (f->kind == kKindPing) {
            EXPECT_EQ(f->payload.size(), 8u);
        }
    }
    EXPECT_EQ(kinds[kKindAccept], 1);
    EXPECT_GE(kinds[kKindPing], 4);
    EXPECT_LE(kinds[kKindPing], 6);
    EXPECT_GE(kinds[kKindCover], 5);
    EXPECT_LT(biggest_cover, 3000u);
    EXPECT_GE(kinds[kKindRekey], 5);
    // With four frames a key, a rekey frame is the fourth: at most three
    // other frames between two of them.
    EXPECT_LE(most_between_rekeys, 3);
    // A peer that never rekeys is cut off at its fourth frame.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(raw.send(60, {static_cast<std::uint8_t>(i)}));
    EXPECT_TRUE(raw.closed_by_peer());
    ASSERT_TRUE(node_test_pump({&a}, [&] { return !a.log.empty() && a.log.back().type == PeerEvent::Type::Disconnected; }));
    EXPECT_EQ(node_test_messages(a, 60).size(), 3u);
}

TEST(P2pNode, SeedsAreDialledWithTheirExpectedIdentity) {
    TestNode a = node_test_start("seed-a", 0xc1, {});
    ASSERT_TRUE(a.handle);
    const std::vector<std::uint8_t> a_key = node_test_identity(0xc1).public_key;
    // A seed whose key is right connects with its identity expected.
    TestNode b = node_test_start("seed-b", 0xc2, {}, 0.9, [&](NodeConfig& c, NodeTuning&) {
        c.max_outbound = 8;
        c.seeds = {SeedEntry{a.addr, a_key}};
    });
    ASSERT_TRUE(b.handle);
    ASSERT_TRUE(node_test_pump({&b}, [&] { return node_peers(*b.handle).size() == 1; }));
    EXPECT_TRUE(node_peers(*b.handle)[0].identity_expected);
    EXPECT_FALSE(node_peers(*b.handle)[0].inbound);
    // One whose key is another node's never connects and is backed off.
    TestNode c = node_test_start("seed-c", 0xc3, {}, 0.9, [&](NodeConfig& cfg, NodeTuning&) {
        cfg.max_outbound = 8;
        cfg.seeds = {SeedEntry{a.addr, node_test_identity(0xc9).public_key}};
    });
    ASSERT_TRUE(c.handle);
    NodeShared& n = c.handle->shared();
    ASSERT_TRUE(node_test_pump({&c}, [&] {
        std::lock_guard lock(n.db_mu);
        return n.db.backoff.count(a.addr) > 0;
    }));
    EXPECT_TRUE(node_peers(*c.handle).empty());
}

TEST(P2pNode, PendingHandshakesAreLimitedAndTimedOut) {
    TestNode a = node_test_start("pending", 0xd1, {}, 0.9, [](NodeConfig&, NodeTuning& t) {
        t.handshake_timeout = std::chrono::milliseconds(1500);
    });
    ASSERT_TRUE(a.handle);
    NodeShared& n = a.handle->shared();
    const auto colon = a.addr.rfind(':');
    const std::string host = a.addr.substr(0, colon);
    const auto port = static_cast<std::uint16_t>(std::stoi(a.addr.substr(colon + 1)));
    // Sixteen connections that say nothing fill the pending handshakes.
    std::vector<OwnedFd> silent;
    for (int i = 0; i < 16; ++i) silent.emplace_back(net::tcp_connect(host, port, 2s));
    const auto filled = Clock::now() + 2s;
    auto pending = [&] {
        std::lock_guard lock(n.inbound_mu);
        auto it = n.pending_inbound.find("127.0.0.1");
        return it == n.pending_inbound.end() ? std::uint64_t{0} : it->second;
    };
    while (pending() < 16 && Clock::now() < filled) std::this_thread::sleep_for(5ms);
    ASSERT_EQ(pending(), 16u);
    // Each waits on a handshake thread of its own, named once it runs.
    const auto named = Clock::now() + 2s;
    while (node_test_threads_named("qv-net-inbound-hs") < 16 && Clock::now() < named) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(node_test_threads_named("qv-net-inbound-hs"), 16);
    // The seventeenth is closed at once although inbound slots are free.
    RawPeer late;
    EXPECT_FALSE(late.connect(a.addr));
    // The silent ones are dropped at the handshake deadline and their
    // pending counts are given back.
    const auto deadline = Clock::now() + 4s;
    while (pending() != 0 && Clock::now() < deadline) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(pending(), 0u);
    RawPeer later;
    EXPECT_TRUE(later.connect(a.addr));
}

TEST(P2pNode, Ipv6LoopbackListenAndDial) {
    {
        OwnedFd probe(::socket(AF_INET6, SOCK_STREAM, 0));
        sockaddr_in6 any{};
        any.sin6_family = AF_INET6;
        any.sin6_addr = in6addr_loopback;
        if (probe.get() < 0 || ::bind(probe.get(), reinterpret_cast<sockaddr*>(&any), sizeof any) != 0)
            GTEST_SKIP() << "no IPv6 loopback here";
    }
    TestNode a = node_test_start("v6-a", 0xe1, {}, 0.9, [](NodeConfig& c, NodeTuning&) {
        c.listen = parse_socket_address("[::1]:0");
    });
    ASSERT_TRUE(a.handle);
    ASSERT_EQ(a.addr.rfind("[::1]:", 0), 0u) << a.addr;
    TestNode b = node_test_start("v6-b", 0xe2, {a.addr});
    ASSERT_TRUE(b.handle);
    ASSERT_TRUE(node_test_pump({&a, &b}, [&] { return node_peers(*a.handle).size() == 1 && node_peers(*b.handle).size() == 1; }));
    EXPECT_EQ(node_peers(*b.handle)[0].address, a.addr);
    EXPECT_EQ(node_peers(*a.handle)[0].address.rfind("[::1]:", 0), 0u);
    EXPECT_EQ(*node_netgroup(*b.handle, node_peers(*b.handle)[0].peer_id), "local:" + a.addr);
}

}  // namespace
}  // namespace tovu::p2p
