// Accepting connections: limits per node, per pending handshake and per
// remote address, bans, and the responder handshake on a thread of its own.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "net/tcp.h"
#include "p2p/node_shared.h"

namespace tovu::p2p {

namespace {

// The accept loop polls, sleeping 25 ms when no connection waits and 100 ms after another failure,
// so an error that lasts, such as running out of descriptors, does not spin the thread.
constexpr auto kListenIdle = std::chrono::milliseconds(25);
constexpr auto kListenError = std::chrono::milliseconds(100);

// What the accept loop hands to a handshake thread. Bans and limits go by remote_ip, while remote
// keeps the port for the address text.
struct InboundStart {
    OwnedFd socket;
    PeerAddr remote;     // as accepted, with its port
    PeerAddr remote_ip;  // canonical, port 0
};

bool listen_is_loopback(const PeerAddr& ip) {
    if (!ip.v6) return ip.ip[0] == 127;
    static const std::array<std::uint8_t, 16> one = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    return ip.ip == one;
}

// Gives back one count taken in node_listen_loop, so it must run once per counted connection.
// Entries that reach zero are erased, which keeps the map from growing with each address seen.
void listen_release_pending(NodeShared& n, const std::string& key) {
    std::lock_guard lock(n.inbound_mu);
    auto it = n.pending_inbound.find(key);
    if (it == n.pending_inbound.end()) return;
    if (--it->second == 0) n.pending_inbound.erase(it);
}

// The responder handshake; the socket is closed on refusal.
std::optional<HandshakeResult> node_inbound_handshake(NodeShared& n, OwnedFd& socket) {
    const HandshakeContext ctx = node_handshake_context(n);
    net::FdStream stream(socket.get());
    HandshakeResult r = qvp_handshake_responder(stream, ctx, n.identity);
    // The ban on an identity can be tested only now, because the handshake is what reveals the
    // peer's key.
    bool keep = r.ok() && !n.stopping.load() && !node_is_banned(n, {ban_id_key(r.peer_public_key)});
    if (keep) {
        std::lock_guard lock(n.peers_mu);
        // Other handshakes may have filled the table since the accept, so the registered inbound
        // connections are counted again.
        std::uint64_t inbound = 0;
        for (auto& [pid, c] : n.peers) inbound += c->inbound ? 1 : 0;
        keep = inbound < n.max_inbound;
    }
    if (!keep) {
        socket.reset();
        return std::nullopt;
    }
    return r;
}

// Runs the handshake, then releases the pending slot before looking at the outcome, so that a
// refused peer gives its slot back too.
void inbound_hs_thread(const NodeRef& node, InboundStart start) {
    NodeShared& n = *node;
    const std::string key = ip_text(start.remote_ip);
    std::optional<HandshakeResult> r = node_inbound_handshake(n, start.socket);
    listen_release_pending(n, key);
    if (!r) return;
    PeerConnInfo info;
    info.address = peer_address_to_text(start.remote);
    info.net_group = socket_net_group(start.remote_ip, start.remote.port);
    info.inbound = true;
    info.ip = start.remote_ip;
    node_register_conn(node, std::move(start.socket), std::move(*r), std::move(info));
}

}  // namespace

// The address bytes stay in network order and only the port is converted. An IPv4 peer on a
// dual-stack socket comes out here as mapped IPv6, which the accept loop then makes canonical.
std::optional<PeerAddr> peer_addr_from_sockaddr(const sockaddr_storage& ss) {
    PeerAddr a;
    a.kind = PeerAddrKind::Ip;
    if (ss.ss_family == AF_INET) {
        const auto* s = reinterpret_cast<const sockaddr_in*>(&ss);
        std::memcpy(a.ip.data(), &s->sin_addr, 4);
        a.port = ntohs(s->sin_port);
        return a;
    }
    if (ss.ss_family == AF_INET6) {
        const auto* s = reinterpret_cast<const sockaddr_in6*>(&ss);
        a.v6 = true;
        std::memcpy(a.ip.data(), &s->sin6_addr, 16);
        a.port = ntohs(s->sin6_port);
        return a;
    }
    return std::nullopt;
}

void node_listen_loop(NodeRef node, OwnedFd listener) {
    NodeShared& n = *node;
    while (!n.stopping.load()) {
        sockaddr_storage ss{};
        socklen_t len = sizeof ss;
        OwnedFd sock(::accept4(listener.get(), reinterpret_cast<sockaddr*>(&ss), &len, SOCK_CLOEXEC));
        if (sock.get() < 0) {
            const bool idle = errno == EAGAIN || errno == EWOULDBLOCK;
            std::this_thread::sleep_for(idle ? kListenIdle : kListenError);
            continue;
        }
        auto remote = peer_addr_from_sockaddr(ss);
        // From here on, leaving the iteration early closes the connection, since sock still owns
        // the descriptor.
        if (!remote) continue;
        PeerAddr remote_ip = ip_canonical(*remote);
        remote_ip.port = 0;
        net::tcp_set_blocking(sock.get(), true);
        net::tcp_set_nodelay(sock.get());
        const std::string key = ip_text(remote_ip);
        // Address bans are consulted only for routable addresses; a peer on a local network can
        // still be refused by its identity after the handshake.
        if (ip_is_routable(remote_ip) && node_is_banned(n, {"ip:" + key})) continue;
        {
            // Both locks are held from the counting to the increment, so the limits are judged on
            // one consistent state. Code that needs both must take them in this order, or two
            // threads could deadlock.
            std::lock_guard peers_lock(n.peers_mu);
            std::lock_guard pending_lock(n.inbound_mu);
            std::uint64_t pending = 0;
            for (auto& [k, count] : n.pending_inbound) pending += count;
            std::uint64_t inbound = 0;
            std::uint64_t same_ip = 0;
            for (auto& [pid, c] : n.peers) {
                if (!c->inbound) continue;
                ++inbound;
                if (c->ip && c->ip->ip == remote_ip.ip && c->ip->v6 == remote_ip.v6) ++same_ip;
            }
            // Unfinished handshakes count as inbound connections: with a limit of 32, 30
            // registered and 2 pending refuse the next one.
            if (inbound + pending >= n.max_inbound || pending >= n.tuning.max_pending_inbound()) continue;
            // Loopback peers skip the limit per address but still count towards the totals.
            if (!listen_is_loopback(remote_ip)) {
                auto it = n.pending_inbound.find(key);
                same_ip += it == n.pending_inbound.end() ? 0 : it->second;
                if (same_ip >= n.tuning.max_per_ip()) continue;
            }
            // One release is now owed for this key, by the handshake thread or, if that never
            // starts, by the end of this iteration.
            ++n.pending_inbound[key];
        }
        InboundStart start{std::move(sock), *remote, remote_ip};
        // The socket can only be moved, so it travels in a shared holder, which keeps the lambda
        // copyable.
        auto holder = std::make_shared<InboundStart>(std::move(start));
        const bool started = node_spawn_counted(node, "qv-net-inbound-hs", [holder, node](LiveThread) {
            inbound_hs_thread(node, std::move(*holder));
        });
        if (!started) listen_release_pending(n, key);
    }
}

}  // namespace tovu::p2p
