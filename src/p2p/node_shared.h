// The node's shared state and the connection record, reached by every one
// of its threads, and the operations those threads share. Internal to the
// node: programs use node.h.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "crypto/identity.h"
#include "p2p/channel.h"
#include "p2p/dandelion.h"
#include "net/stream.h"
#include "p2p/handshake.h"
#include "p2p/keyed_hash.h"
#include "p2p/node.h"
#include "p2p/node_config.h"
#include "p2p/peer_address.h"
#include "p2p/peer_db.h"
#include "p2p/peer_messages.h"

struct sockaddr_storage;

namespace tovu::p2p {

// One socket descriptor, closed when the owner goes.
class OwnedFd {
public:
    OwnedFd() = default;
    explicit OwnedFd(int fd) : fd_(fd) {}
    OwnedFd(OwnedFd&& o) noexcept : fd_(o.release()) {}
    OwnedFd& operator=(OwnedFd&& o) noexcept {
        if (this != &o) reset(o.release());
        return *this;
    }
    OwnedFd(const OwnedFd&) = delete;
    ~OwnedFd() { reset(); }
    int get() const { return fd_; }
    int release() {
        int f = fd_;
        fd_ = -1;
        return f;
    }
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

struct WriterMessage {
    std::uint8_t kind = 0;
    SharedBytes payload;
};

struct SeedRecord {
    std::string text;  // canonical
    PeerAddr addr;
    std::vector<std::uint8_t> identity;
};

struct PendingDial {
    std::string net_group;
    bool takes_outbound_slot = true;
};

struct PeerConnInfo {
    std::string address;
    std::string net_group;
    std::optional<std::string> dialled;
    bool inbound = false;
    bool identity_expected = false;
    bool configured_peer = false;
    std::optional<PeerAddr> ip;  // canonical, port 0
};

struct PeerConn {
    PeerConn(PeerConnInfo info, std::vector<std::uint8_t> identity, ChannelSender<WriterMessage> queue,
             std::unique_ptr<CloseToken<WriterMessage>> close, int socket, std::uint64_t peer_id);
    ~PeerConn();
    PeerConn(const PeerConn&) = delete;
    PeerConn& operator=(const PeerConn&) = delete;

    ChannelSender<WriterMessage> queue;
    std::string address;
    std::string net_group;
    std::vector<std::uint8_t> identity;
    std::string ban_key;
    std::optional<std::string> dialled;
    std::chrono::steady_clock::time_point connected_at;
    int socket;  // a duplicate, only for shutting the connection down
    std::uint64_t peer_id;
    std::atomic<std::uint64_t> bytes_received{0};
    std::atomic<std::uint64_t> bytes_sent{0};
    std::atomic<std::uint64_t> queued_bytes{0};
    std::mutex close_mu;
    std::unique_ptr<CloseToken<WriterMessage>> close_signal;
    std::mutex stem_mu;
    StemBucket stem;
    std::atomic<std::uint32_t> score{0};
    bool inbound;
    bool identity_expected;
    bool configured_peer;
    std::optional<PeerAddr> ip;
    std::atomic<bool> addresses_served{false};
    std::atomic<bool> addresses_requested{false};
    std::atomic<bool> listen_port_heard{false};
};

using PeerConnRef = std::shared_ptr<PeerConn>;

struct NodeShared {
    std::vector<SeedRecord> seeds;
    crypto::IdentityKeypair identity;
    std::vector<std::uint8_t> identity_public;
    std::vector<std::pair<std::string, PeerAddr>> configured;
    NodeTuning tuning{};
    std::optional<PeerAddr> proxy;
    std::optional<PeerAddr> local_addr;
    std::uint64_t max_outbound = 8;
    std::uint64_t max_inbound = 32;

    std::mutex event_mu;
    std::optional<ChannelSender<PeerEvent>> events;

    std::mutex peers_mu;
    std::unordered_map<std::uint64_t, PeerConnRef> peers;
    std::atomic<std::uint64_t> next_peer_id{1};

    std::mutex pending_mu;
    std::unordered_map<std::string, PendingDial, KeyedHash> pending_dials;
    std::mutex inbound_mu;
    std::unordered_map<std::string, std::uint64_t, KeyedHash> pending_inbound;  // canonical IP text
    HandshakeReplaySet replay;
    std::mutex self_mu;
    std::unordered_set<std::string, KeyedHash> self_addresses;
    std::mutex db_mu;
    PeerDb db;
    std::mutex dandelion_mu;
    DandelionState dandelion;

    std::atomic<std::uint64_t> live_threads{0};
    std::mutex threads_mu;
    std::vector<std::thread> threads;

    bool advertise = false;
    std::uint16_t advertise_port = 0;
    std::uint32_t magic = 0;
    bool ephemeral_outbound = true;
    std::uint8_t network = 0;
    std::atomic<bool> stopping{false};
};

using NodeRef = std::shared_ptr<NodeShared>;

// Gives back one counted thread when it goes, on every way out.
class LiveThread {
public:
    explicit LiveThread(NodeRef node) : node_(std::move(node)) {}
    LiveThread(LiveThread&& o) noexcept : node_(std::move(o.node_)) {}
    LiveThread(const LiveThread&) = delete;
    ~LiveThread() {
        if (node_) node_->live_threads.fetch_sub(1);
    }
    NodeShared& node() const { return *node_; }
    const NodeRef& ref() const { return node_; }

private:
    NodeRef node_;
};

// Adds one counted thread and starts `body` detached under `name`; false
// (and the count given back) when the thread cannot be made.
template <class F>
bool node_spawn_counted(const NodeRef& node, const char* name, F body);

PeerConnRef node_peer_lookup(NodeShared& node, std::uint64_t peer_id);
bool qvp_send(PeerConn& conn, std::uint8_t kind, SharedBytes payload, std::uint64_t send_budget);
void peer_conn_close(PeerConn& conn);
void qvp_misbehaving(NodeShared& node, std::uint64_t peer_id, std::uint32_t points);
void node_broadcast_shared(NodeShared& node, std::uint8_t kind, const SharedBytes& payload,
                           std::optional<std::uint64_t> excluded);
void node_deliver_event(NodeShared& node, PeerEvent event);
bool node_is_banned(NodeShared& node, const std::vector<std::string>& keys);
// Both directions' handshakes: this node's keys, network and replay set,
// due one handshake time-out from now.
HandshakeContext node_handshake_context(NodeShared& node);
PeerInfo peer_conn_info(const PeerConn& conn);
std::string ip_text(const PeerAddr& ip);  // no port, IPv6 without brackets
std::string socket_net_group(const PeerAddr& ip, std::uint16_t port);
std::optional<PeerAddr> peer_addr_from_sockaddr(const sockaddr_storage& ss);

void node_listen_loop(NodeRef node, OwnedFd listener);
void node_manager_loop(NodeRef node);
// One tick of the manager and its anchor refresh, also run by tests.
void node_manager_tick(const NodeRef& node);
void manager_refresh_anchors(NodeShared& node);
struct DialRequest {
    std::string address;
    PeerAddr target;
    std::optional<std::vector<std::uint8_t>> expected_identity;
    bool configured_peer = false;
};
void dial_thread(LiveThread live, DialRequest request);
// One outbound attempt: connect (directly or through the proxy), run the
// initiator handshake and take the accept frame. On failure the socket is
// closed, the keys are wiped and `error` holds why: the system's text of the
// last connect or resolve failure, the proxy's, the handshake's, or "onion
// requires a proxy", "no address", "no accept", "bad accept".
struct Dialled {
    OwnedFd socket;
    HandshakeResult result;
    std::string error;
    bool self_connection = false;
};
Dialled node_dial(NodeShared& n, const PeerAddr& target, const std::optional<std::vector<std::uint8_t>>& expected);
void node_register_conn(const NodeRef& node, OwnedFd socket, HandshakeResult result, PeerConnInfo info);
void qvp_peer_reader(const NodeRef& node, PeerConnRef conn, OwnedFd socket, std::unique_ptr<QvCipherState> receive);
std::string qvp_write_frame(NodeShared& node, PeerConn& conn, net::FdStream& stream, QvCipherState& send,
                            std::uint8_t kind, std::span<const std::uint8_t> payload);
void qvp_peer_writer(const NodeRef& node, PeerConnRef conn, OwnedFd socket, std::unique_ptr<QvCipherState> send,
                     ChannelReceiver<WriterMessage> queue);

std::chrono::milliseconds to_ms(std::chrono::nanoseconds d);

}  // namespace tovu::p2p

#include "p2p/node_spawn.inc"
