// Starting and stopping a node, and the operations the application and the
// node's threads call on it.
#include "p2p/node.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "codec/hex.h"
#include "p2p/cipher_state.h"
#include "p2p/frame.h"
#include "p2p/node_shared.h"
#include "p2p/random_draw.h"

namespace tovu::p2p {

namespace {

// How long one blocked delivery waits for room in the event queue before it looks at the stopping
// flag again.
constexpr auto kNodeDeliverStep = std::chrono::milliseconds(200);
constexpr auto kNodeShutdownPoll = std::chrono::milliseconds(20);

struct NodeBound {
    OwnedFd fd;
    std::optional<PeerAddr> local;
    std::string error;
};

// Opens a non-blocking listening socket. On failure error is set and fd stays empty; the local
// descriptor closes itself on the early returns. The result takes the descriptor only at the end,
// when every required step has worked.
NodeBound node_bind(const PeerAddr& at) {
    NodeBound r;
    sockaddr_storage ss{};
    socklen_t len = 0;
    if (at.v6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&ss);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(at.port);
        std::memcpy(&a->sin6_addr, at.ip.data(), 16);
        len = sizeof(sockaddr_in6);
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&ss);
        a->sin_family = AF_INET;
        a->sin_port = htons(at.port);
        std::memcpy(&a->sin_addr, at.ip.data(), 4);
        len = sizeof(sockaddr_in);
    }
    OwnedFd fd(::socket(ss.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) {
        r.error = std::strerror(errno);
        return r;
    }
    int one = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&ss), len) != 0 || ::listen(fd.get(), 64) != 0) {
        r.error = std::strerror(errno);
        return r;
    }
    const int flags = ::fcntl(fd.get(), F_GETFL, 0);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK) != 0) {
        r.error = std::strerror(errno);
        return r;
    }
    // With port 0 the system picks the port, so the real one is read back here and put into a copy
    // of the requested address. If that fails the socket is still usable, but local stays empty
    // and node_start has no port to advertise.
    sockaddr_storage got{};
    socklen_t got_len = sizeof got;
    if (::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&got), &got_len) == 0) {
        PeerAddr local = at;
        if (got.ss_family == AF_INET6)
            local.port = ntohs(reinterpret_cast<sockaddr_in6*>(&got)->sin6_port);
        else
            local.port = ntohs(reinterpret_cast<sockaddr_in*>(&got)->sin_port);
        r.local = local;
    }
    r.fd = std::move(fd);
    return r;
}

// Addresses that do not parse are dropped, and onion ones without a proxy.
std::optional<PeerAddr> node_usable_addr(const std::string& text, bool have_proxy) {
    auto a = peer_address_parse(text);
    if (!a || (a->kind == PeerAddrKind::Onion && !have_proxy)) return std::nullopt;
    return a;
}

// Copies the connection references under peers_mu, so callers can send to or close peers without
// holding the lock. A peer added after the copy is missed, which is why node_shutdown takes a new
// snapshot on each pass of its waiting loop.
std::vector<PeerConnRef> node_snapshot(NodeShared& node) {
    std::vector<PeerConnRef> out;
    std::lock_guard lock(node.peers_mu);
    out.reserve(node.peers.size());
    for (auto& [id, conn] : node.peers) out.push_back(conn);
    return out;
}

// Keeps the application from sending kinds below kKindFirstApplication, such as the frames the
// node itself uses, and from exceeding the frame size. A payload of exactly kFrameMaxPayload
// passes.
bool node_payload_ok(std::uint8_t kind, std::size_t size) {
    return kind >= kKindFirstApplication && size <= kFrameMaxPayload;
}

}  // namespace

void OwnedFd::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

std::chrono::milliseconds to_ms(std::chrono::nanoseconds d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d);
}

// The ban key is computed from the identity member, because the id parameter has already been
// moved from by then, and stem likewise reads connected_at. Members are initialised in the order
// they are declared, so identity must stay declared before ban_key and connected_at before stem.
PeerConn::PeerConn(PeerConnInfo info, std::vector<std::uint8_t> id, ChannelSender<WriterMessage> q,
                   std::unique_ptr<CloseToken<WriterMessage>> close, int sock, std::uint64_t pid)
    : queue(std::move(q)),
      address(std::move(info.address)),
      net_group(std::move(info.net_group)),
      identity(std::move(id)),
      ban_key(ban_id_key(identity)),
      dialled(std::move(info.dialled)),
      connected_at(std::chrono::steady_clock::now()),
      socket(sock),
      peer_id(pid),
      close_signal(std::move(close)),
      stem(connected_at),
      inbound(info.inbound),
      identity_expected(info.identity_expected),
      configured_peer(info.configured_peer),
      ip(std::move(info.ip)) {}

// The only place that closes a peer's descriptor. peer_conn_close just shuts the socket down, so
// the number cannot be reused for another file while something still holds this connection.
PeerConn::~PeerConn() {
    if (socket >= 0) ::close(socket);
}

// Keeps the first 16 of the 32 derived bytes. Banning in qvp_misbehaving and the check before
// admitting an outbound peer both build the key here, so a change to the format would leave stored
// bans unmatched.
std::string ban_id_key(const std::vector<std::uint8_t>& identity_public) {
    codec::FixedBytes<32> d = qvp_kdf32("QV1/p2p/ban-id", {crypto::Bytes(identity_public)});
    return "id:" + codec::hex_encode_lower(std::span<const std::uint8_t>(d.data, 16));
}

// Formats the address with port 1, so the suffix to cut is two characters long whatever the real
// port, then strips the brackets of IPv6. "[::1]:1" becomes "[::1]" and then "::1".
std::string ip_text(const PeerAddr& ip) {
    std::string t = peer_address_to_text(PeerAddr{PeerAddrKind::Ip, ip.v6, ip.ip, {}, 1});
    t.resize(t.size() - 2);  // ":1"
    if (!t.empty() && t.front() == '[') t = t.substr(1, t.size() - 2);
    return t;
}

std::string socket_net_group(const PeerAddr& ip, std::uint16_t port) {
    PeerAddr a = ip_canonical(ip);
    a.kind = PeerAddrKind::Ip;
    a.port = port;
    return peer_address_net_group(a);
}

// ---- handle ---------------------------------------------------------------

NodeHandle::NodeHandle(std::shared_ptr<NodeShared> node, std::unique_ptr<ChannelReceiver<PeerEvent>> events)
    : node_(std::move(node)), events_(std::move(events)) {}
NodeHandle::NodeHandle(NodeHandle&&) noexcept = default;
NodeHandle& NodeHandle::operator=(NodeHandle&&) noexcept = default;

// A handle that has been moved from has no node, so only its new holder shuts the node down.
NodeHandle::~NodeHandle() {
    if (node_) node_shutdown(*this);
}

// Without a usable receiver this returns at once instead of waiting for the deadline, so a polling
// caller should check events_open to avoid spinning.
std::optional<PeerEvent> NodeHandle::next_event(std::chrono::steady_clock::time_point deadline) {
    if (!events_ || !*events_) return std::nullopt;
    PeerEvent e;
    if (events_->recv_until(e, deadline) == RecvStatus::Item) return e;
    return std::nullopt;
}

bool NodeHandle::events_open() const { return events_ && *events_; }

void NodeHandle::drop_events() {
    if (events_) events_->release();
}

// ---- start and stop --------------------------------------------------------

NodeStartResult node_start(NodeConfig config, const NodeTuning& tuning) {
    NodeStartResult out;
    auto node = std::make_shared<NodeShared>();
    NodeShared& n = *node;
    OwnedFd listener;
    if (config.listen) {
        NodeBound b = node_bind(*config.listen);
        if (!b.error.empty()) {
            // The identity has not been moved into the node yet, so the seed is wiped in config
            // before the early return.
            codec::wipe_bytes(config.identity.seed.data, 32);
            out.error = b.error;
            return out;
        }
        listener = std::move(b.fd);
        n.local_addr = b.local;
        // Behind a proxy the listener still runs, but its port is not marked for advertising.
        if (b.local && !config.proxy) {
            n.advertise = true;
            n.advertise_port = b.local->port;
        }
    }
    const bool have_proxy = config.proxy.has_value();
    // Entries are stored under the text that the parsed address formats to, not the text given in
    // the configuration. The same holds for the configured peers below.
    for (SeedEntry& s : config.seeds)
        if (auto a = node_usable_addr(s.address, have_proxy))
            n.seeds.push_back(SeedRecord{peer_address_to_text(*a), *a, std::move(s.identity)});
    for (const std::string& p : config.peers)
        if (auto a = node_usable_addr(p, have_proxy)) n.configured.emplace_back(peer_address_to_text(*a), *a);
    auto channel = make_channel<PeerEvent>(kEventChannelCapacity);
    n.db = peerdb_load(config.data_dir);
    n.dandelion = dandelion_new();
    n.identity = std::move(config.identity);
    n.identity_public = n.identity.public_key;
    n.tuning = tuning;
    n.proxy = config.proxy;
    n.max_outbound = config.max_outbound;
    n.max_inbound = config.max_inbound;
    n.magic = config.magic;
    n.network = config.network;
    n.ephemeral_outbound = config.ephemeral_outbound;
    n.events = std::move(channel.sender);
    // Threads start after every field above is set, because they begin reading the node at once.
    // Each lambda holds its own reference to the node, which keeps it alive for as long as the
    // thread runs.
    try {
        std::lock_guard lock(n.threads_mu);
        if (listener.get() >= 0) {
            n.threads.emplace_back([node, fd = std::move(listener)]() mutable {
                net::name_this_thread("qv-net-listen");
                node_listen_loop(node, std::move(fd));
            });
        }
        n.threads.emplace_back([node] {
            net::name_this_thread("qv-net-manager");
            node_manager_loop(node);
        });
    } catch (const std::system_error& e) {
        // If the manager thread cannot be created, the listener may already be running. It is told
        // to stop and joined, since destroying a joinable std::thread ends the process. The lock
        // from the try block has been released by now, so threads_mu can be taken again.
        n.stopping = true;
        std::vector<std::thread> started;
        {
            std::lock_guard lock(n.threads_mu);
            started.swap(n.threads);
        }
        for (std::thread& t : started) t.join();
        out.error = e.what();
        return out;
    }
    out.handle = std::make_unique<NodeHandle>(
        node, std::make_unique<ChannelReceiver<PeerEvent>>(std::move(channel.receiver)));
    return out;
}

// Runs in a fixed order: set the stopping flag, close the peers, join the listed threads, wait for
// the counted ones, then drop the event sender. The exchange makes a second call return at once,
// as happens when the application shuts down explicitly and the handle is destroyed later.
void node_shutdown(NodeHandle& handle) {
    NodeShared& n = handle.shared();
    if (n.stopping.exchange(true)) return;
    for (const PeerConnRef& c : node_snapshot(n)) peer_conn_close(*c);
    std::vector<std::thread> threads;
    {
        // The list is swapped out so that joining happens without threads_mu; a thread that needed
        // the lock in order to finish would otherwise never end.
        std::lock_guard lock(n.threads_mu);
        threads.swap(n.threads);
    }
    for (std::thread& t : threads)
        if (t.joinable()) t.join();
    // Threads counted in live_threads are not joined but polled for, up to the handshake timeout
    // plus one second, 11 seconds with either tuning set. Peers are closed again on each pass,
    // because a dial or handshake already under way may still register a connection after the
    // first sweep.
    const auto deadline = std::chrono::steady_clock::now() + n.tuning.handshake_timeout + std::chrono::seconds(1);
    while (n.live_threads.load() != 0 && std::chrono::steady_clock::now() < deadline) {
        for (const PeerConnRef& c : node_snapshot(n)) peer_conn_close(*c);
        std::this_thread::sleep_for(kNodeShutdownPoll);
    }
    // Dropping the node's sender comes last, so threads that are finishing can still report
    // events. It is declared outside the block and therefore destroyed after event_mu is released.
    std::optional<ChannelSender<PeerEvent>> sender;
    {
        std::lock_guard lock(n.event_mu);
        sender.swap(n.events);
    }
}

// ---- shared operations -----------------------------------------------------

PeerConnRef node_peer_lookup(NodeShared& node, std::uint64_t peer_id) {
    std::lock_guard lock(node.peers_mu);
    auto it = node.peers.find(peer_id);
    return it == node.peers.end() ? nullptr : it->second;
}

// Queues a message without waiting for the network. A peer that is over its byte budget or whose
// queue refuses the message is disconnected, not skipped, so false means the connection is being
// closed.
bool qvp_send(PeerConn& conn, std::uint8_t kind, SharedBytes payload, std::uint64_t send_budget) {
    const std::uint64_t len = payload ? payload->size() : 0;
    // Bytes are reserved before the check, so concurrent senders see each other's share; fetch_add
    // returns the old value, hence the second len. With a budget of 33554432 and 33554000 bytes
    // queued, a 500-byte payload makes 33554500, so the 500 are given back and the peer is closed.
    const std::uint64_t total = conn.queued_bytes.fetch_add(len) + len;
    WriterMessage m{kind, std::move(payload)};
    if (total > send_budget || conn.queue.try_send(m) != SendStatus::Sent) {
        conn.queued_bytes.fetch_sub(len);
        peer_conn_close(conn);
        return false;
    }
    return true;
}

// May be called repeatedly and from several threads. The swap under close_mu hands the token to
// one caller, and it is released outside the lock. The shutdown then wakes threads blocked on the
// socket while leaving the descriptor open for the destructor.
void peer_conn_close(PeerConn& conn) {
    std::unique_ptr<CloseToken<WriterMessage>> token;
    {
        std::lock_guard lock(conn.close_mu);
        token.swap(conn.close_signal);
    }
    token.reset();
    if (conn.socket >= 0) ::shutdown(conn.socket, SHUT_RDWR);
}

// Adds penalty points to a connected peer and bans it once the score reaches 100: reports of 60
// and then 40 trigger it. An unknown peer id is ignored.
void qvp_misbehaving(NodeShared& node, std::uint64_t peer_id, std::uint32_t points) {
    PeerConnRef conn = node_peer_lookup(node, peer_id);
    if (!conn) return;
    std::uint32_t old = conn->score.load();
    std::uint32_t now_score = 0;
    // The sum stops at UINT32_MAX instead of wrapping to a small score. When another thread
    // changes the score first, compare_exchange_weak reloads old and the sum is worked out again,
    // so no points are lost.
    do {
        now_score = old > UINT32_MAX - points ? UINT32_MAX : old + points;
    } while (!conn->score.compare_exchange_weak(old, now_score));
    if (now_score < 100) return;
    const auto seconds = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(node.tuning.ban_duration()).count());
    {
        // The ban is entered under the identity, the address if routable, and the dialled text, so
        // a new identity alone does not lift it. Saving under the same lock writes the bans out
        // before another thread can change the database.
        std::lock_guard lock(node.db_mu);
        peerdb_ban(node.db, conn->ban_key, seconds);
        if (conn->ip && ip_is_routable(*conn->ip)) peerdb_ban(node.db, "ip:" + ip_text(*conn->ip), seconds);
        if (conn->dialled) peerdb_ban(node.db, "addr:" + *conn->dialled, seconds);
        peerdb_save(node.db);
    }
    peer_conn_close(*conn);
}

// All queues share one payload buffer. A failed send closes that peer and the loop carries on with
// the rest.
void node_broadcast_shared(NodeShared& node, std::uint8_t kind, const SharedBytes& payload,
                           std::optional<std::uint64_t> excluded) {
    for (const PeerConnRef& c : node_snapshot(node))
        if (!excluded || c->peer_id != *excluded) qvp_send(*c, kind, payload, node.tuning.send_budget());
}

void node_deliver_event(NodeShared& node, PeerEvent event) {
    // The sender is copied so that event_mu is not held during the wait below; otherwise
    // node_shutdown could not take the lock to drop the node's own sender.
    std::optional<ChannelSender<PeerEvent>> sender;
    {
        std::lock_guard lock(node.event_mu);
        if (node.events) sender = *node.events;
    }
    if (!sender) return;
    // A full queue holds the calling thread back until there is room, the channel reports
    // something other than Full, or the node stops. The event in hand is given up if the node is
    // stopping.
    for (;;) {
        const SendStatus s = sender->send_for(event, kNodeDeliverStep);
        if (s != SendStatus::Full || node.stopping.load()) return;
    }
}

// The deadline counts from this call, so build the context just before the handshake. It points
// into the node's replay record, so the node must outlive it.
HandshakeContext node_handshake_context(NodeShared& node) {
    HandshakeContext ctx;
    ctx.deadline = std::chrono::steady_clock::now() + node.tuning.handshake_timeout;
    ctx.replay = &node.replay;
    ctx.own_public_key = node.identity_public;
    ctx.magic = node.magic;
    ctx.network = node.network;
    return ctx;
}

// One lock covers the whole list, so all keys are checked against the same state of the database.
bool node_is_banned(NodeShared& node, const std::vector<std::string>& keys) {
    std::lock_guard lock(node.db_mu);
    for (const std::string& k : keys)
        if (peerdb_is_banned(node.db, k)) return true;
    return false;
}

// The byte counters are loaded one after the other, so they may not belong to exactly the same
// moment. The connection time is cut to whole seconds: 1.9 seconds gives 1.
PeerInfo peer_conn_info(const PeerConn& c) {
    PeerInfo p;
    p.address = c.address;
    p.fingerprint = crypto::mldsa_key_fingerprint(c.identity);
    p.peer_id = c.peer_id;
    p.connected_for = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - c.connected_at).count());
    p.bytes_received = c.bytes_received.load();
    p.bytes_sent = c.bytes_sent.load();
    p.inbound = c.inbound;
    p.identity_expected = c.identity_expected;
    return p;
}

// ---- application operations -------------------------------------------------

void node_send(NodeHandle& h, std::uint64_t peer_id, std::uint8_t kind, std::vector<std::uint8_t> payload) {
    // A refused payload and an unknown peer are both dropped silently; the caller gets no sign of
    // either.
    if (!node_payload_ok(kind, payload.size())) return;
    NodeShared& n = h.shared();
    PeerConnRef conn = node_peer_lookup(n, peer_id);
    if (!conn) return;
    qvp_send(*conn, kind, std::make_shared<const std::vector<std::uint8_t>>(std::move(payload)), n.tuning.send_budget());
}

void node_broadcast(NodeHandle& h, std::uint8_t kind, std::vector<std::uint8_t> payload,
                    std::optional<std::uint64_t> excluded) {
    if (!node_payload_ok(kind, payload.size())) return;
    node_broadcast_shared(h.shared(), kind, std::make_shared<const std::vector<std::uint8_t>>(std::move(payload)),
                          excluded);
}

// Passes a message on by one of two routes: to a single outbound peer as a stem message, or to
// everyone but its source. Unlike node_send and node_broadcast it also refuses an empty payload.
void node_relay(NodeHandle& h, const MessageId& id, std::vector<std::uint8_t> payload, std::uint8_t kind,
                std::optional<std::uint64_t> source) {
    if (!node_payload_ok(kind, payload.size()) || payload.empty()) return;
    NodeShared& n = h.shared();
    SharedBytes shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(payload));
    std::vector<std::uint64_t> outbound;
    {
        // The outbound ids, the candidates for the stem, are gathered first and peers_mu released
        // before dandelion_mu is taken, so the two locks are not held together here.
        std::lock_guard lock(n.peers_mu);
        for (auto& [pid, c] : n.peers)
            if (!c->inbound) outbound.push_back(pid);
    }
    RelayDecision d;
    {
        std::lock_guard lock(n.dandelion_mu);
        d = dandelion_relay(n.dandelion, id, source, outbound, n.tuning.dandelion_epoch(), n.tuning.stem_probability(),
                            std::chrono::steady_clock::now());
    }
    if (d.kind == RelayDecision::Kind::Duplicate) return;
    if (d.kind == RelayDecision::Kind::Fluff) {
        node_broadcast_shared(n, kind, shared, source);
        return;
    }
    // The chosen peer may have gone since the ids were gathered, or may refuse the message; queued
    // then stays false and the message is broadcast below.
    bool queued = false;
    if (PeerConnRef stem = node_peer_lookup(n, d.peer)) queued = qvp_send(*stem, kKindStem, shared, n.tuning.send_budget());
    // A random delay, between 30 and 60 seconds in the normal set and 1.5 and 2.5 in the fast one,
    // kept with the message in the embargo entry.
    const auto deadline =
        std::chrono::steady_clock::now() + random_duration_between(n.tuning.embargo_min(), n.tuning.embargo_max());
    bool held = false;
    if (queued) {
        std::lock_guard lock(n.dandelion_mu);
        held = dandelion_embargo_insert(n.dandelion, id, EmbargoEntry{deadline, shared, kind});
    }
    // Reached with held false when the stem send failed or the embargo entry was not taken.
    // Broadcasting now keeps the message from depending on a single peer with no entry to fall
    // back on.
    if (!held) node_broadcast_shared(n, kind, shared, source);
}

std::vector<PeerInfo> node_peers(NodeHandle& h) {
    std::vector<PeerInfo> out;
    NodeShared& n = h.shared();
    {
        std::lock_guard lock(n.peers_mu);
        for (auto& [pid, c] : n.peers) out.push_back(peer_conn_info(*c));
    }
    // Sorting by id gives callers a stable order that does not depend on how the node stores its
    // peers.
    std::sort(out.begin(), out.end(), [](const PeerInfo& a, const PeerInfo& b) { return a.peer_id < b.peer_id; });
    return out;
}

std::optional<std::string> node_netgroup(NodeHandle& h, std::uint64_t peer_id) {
    PeerConnRef c = node_peer_lookup(h.shared(), peer_id);
    if (!c) return std::nullopt;
    return c->net_group;
}

void node_misbehaving(NodeHandle& h, std::uint64_t peer_id, std::uint32_t points) {
    qvp_misbehaving(h.shared(), peer_id, points);
}

// Takes the same lock as node_relay, so the mark cannot land in the middle of a relay decision.
void node_mark_fluffed(NodeHandle& h, const MessageId& id) {
    NodeShared& n = h.shared();
    std::lock_guard lock(n.dandelion_mu);
    dandelion_mark_fluffed(n.dandelion, id);
}

// None when the node does not listen or its bound port could not be read back. The address is set
// before the threads start, so it is read without a lock.
std::optional<std::string> node_local_addr(NodeHandle& h) {
    NodeShared& n = h.shared();
    if (!n.local_addr) return std::nullopt;
    return peer_address_to_text(*n.local_addr);
}

}  // namespace tovu::p2p
