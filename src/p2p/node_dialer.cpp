// Outbound connections: connect directly or through the SOCKS5 proxy, run
// the initiator handshake, wait for the accept frame, admit or refuse, and
// tell the peer database how the attempt went.
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "net/tcp.h"
#include "p2p/frame.h"
#include "p2p/node_shared.h"
#include "p2p/socks5.h"

namespace tovu::p2p {

namespace {

constexpr std::size_t kDialMaxResolved = 4;

// Returns at most four addresses as text, in the resolver's order. Only a failed lookup sets
// error; entries that do not convert are skipped, so the list can be empty without an error, which
// dial_connect reports as "no address".
std::vector<std::string> dial_resolve(const std::string& host, std::uint16_t port, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const std::string service = std::to_string(port);
    if (int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list); rc != 0) {
        error = ::gai_strerror(rc);
        return {};
    }
    std::vector<std::string> out;
    for (addrinfo* a = list; a && out.size() < kDialMaxResolved; a = a->ai_next) {
        sockaddr_storage ss{};
        std::memcpy(&ss, a->ai_addr, std::min<std::size_t>(a->ai_addrlen, sizeof ss));
        if (auto p = peer_addr_from_sockaddr(ss)) out.push_back(ip_text(*p));
    }
    ::freeaddrinfo(list);
    return out;
}

// Returns an empty descriptor on failure. With a proxy set, every target goes through it and there
// is no fallback to a direct connection.
OwnedFd dial_connect(NodeShared& n, const PeerAddr& target, std::string& error) {
    const auto limit = to_ms(n.tuning.connect_timeout);
    if (n.proxy) {
        Socks5Target t;
        t.port = target.port;
        if (target.kind == PeerAddrKind::Ip) {
            t.kind = target.v6 ? Socks5Target::Kind::Ipv6 : Socks5Target::Kind::Ipv4;
            t.ip = target.ip;
        } else {
            // Names and onion hosts are handed to the proxy as they are, so no DNS lookup is made
            // on this machine.
            t.host = target.host;
        }
        Socks5Connection c = qvp_socks5_connect(ip_text(*n.proxy), n.proxy->port, t, limit);
        error = c.error;
        return OwnedFd(c.fd);
    }
    if (target.kind == PeerAddrKind::Onion) {
        error = "onion requires a proxy";
        return {};
    }
    std::vector<std::string> hosts;
    if (target.kind == PeerAddrKind::Name) {
        hosts = dial_resolve(target.host, target.port, error);
        if (!error.empty()) return {};
    } else {
        hosts.push_back(ip_text(target));
    }
    if (hosts.empty()) {
        error = "no address";
        return {};
    }
    for (const std::string& h : hosts) {
        int fd = net::tcp_connect(h, target.port, limit, &error);
        if (fd >= 0) {
            // An earlier address may have failed and left its text here. node_dial treats any
            // error text left after the accept step as a failure, so without this it would throw
            // away a working connection.
            error.clear();
            return OwnedFd(fd);
        }
    }
    return {};
}

}  // namespace

// Connects, runs the handshake and waits for the accept frame. Every failure leaves the socket
// empty and error set, so callers need to test only the socket; result is usable only when the
// socket is open.
Dialled node_dial(NodeShared& n, const PeerAddr& target, const std::optional<std::vector<std::uint8_t>>& expected) {
    Dialled d;
    d.socket = dial_connect(n, target, d.error);
    if (d.socket.get() < 0) {
        if (d.error.empty()) d.error = "connect failed";
        return d;
    }
    if (!net::tcp_set_nodelay(d.socket.get())) {
        d.error = std::strerror(errno);
        d.socket.reset();
        return d;
    }
    // Declared out here because signer may refer to it until the handshake is over. With
    // ephemeral_outbound set, each dial signs with a new identity instead of the node's own.
    crypto::IdentityKeypair ephemeral;
    if (n.ephemeral_outbound) ephemeral = crypto::identity_keypair_random();
    const crypto::IdentityKeypair& signer = n.ephemeral_outbound ? ephemeral : n.identity;
    const HandshakeContext ctx = node_handshake_context(n);
    net::FdStream stream(d.socket.get());
    d.result = qvp_handshake_initiator(stream, ctx, signer, expected);
    if (!d.result.ok()) {
        d.self_connection = d.result.error.kind == HandshakeError::Kind::SelfConnection;
        d.error = d.result.error.text.empty() ? "handshake" : d.result.error.text;
        d.result = HandshakeResult{};
        d.socket.reset();
        return d;
    }
    // The accept frame shares the handshake's deadline: if 4 of 10 seconds are used, 6 remain. The
    // floor of 1 ms keeps the timeout from being zero or negative once the deadline has passed.
    const auto left = std::max(std::chrono::milliseconds(1),
                               std::chrono::duration_cast<std::chrono::milliseconds>(ctx.deadline - std::chrono::steady_clock::now()));
    FrameBody body = qvp_frame_read(stream, left, left);
    if (!body.error.empty()) {
        d.error = "no accept";
    } else {
        FrameOpened f = qvp_frame_open(*d.result.receive, body.body);
        // The handshake alone does not mean the peer took us in. It must also send an accept frame
        // that opens under the new receive state and carries no payload.
        if (!f.error.empty() || f.frame.kind != kKindAccept || !f.frame.payload.empty()) d.error = "bad accept";
    }
    if (!d.error.empty()) {
        d.result = HandshakeResult{};
        d.socket.reset();
    }
    return d;
}

namespace {

// Decides whether a finished dial may become a connection. Configured peers skip the outbound
// limit and the network group rule, but not the ban and duplicate checks. With max_outbound at 8
// and 8 others connected, an ordinary peer is refused and a configured one admitted.
bool node_admit_outbound(NodeShared& n, const std::vector<std::uint8_t>& identity, const DialRequest& req,
                         const std::string& net_group, const std::optional<PeerAddr>& ip) {
    if (n.stopping.load()) return false;
    std::vector<std::string> keys = {ban_id_key(identity), "addr:" + req.address};
    if (ip && ip_is_routable(*ip)) keys.push_back("ip:" + ip_text(*ip));
    if (node_is_banned(n, keys)) return false;
    std::lock_guard lock(n.peers_mu);
    std::uint64_t outbound = 0;
    for (auto& [pid, c] : n.peers) {
        if (c->inbound) continue;
        // Tested before configured peers are skipped, so a second outbound connection to the same
        // identity is refused for them as well.
        if (c->identity == identity) return false;
        if (c->configured_peer) continue;
        ++outbound;
        if (!req.configured_peer && c->net_group == net_group) return false;
    }
    return req.configured_peer || outbound < n.max_outbound;
}

}  // namespace

void dial_thread(LiveThread live, DialRequest req) {
    const NodeRef node = live.ref();
    NodeShared& n = *node;
    Dialled d = node_dial(n, req.target, req.expected_identity);
    // The pending entry goes only once the outcome is recorded: taken out
    // before registration, a manager tick in between would find the address
    // neither pending nor connected and dial it a second time.
    struct PendingRelease {
        NodeShared& n;
        const std::string& address;
        ~PendingRelease() {
            std::lock_guard lock(n.pending_mu);
            n.pending_dials.erase(address);
        }
    } release{n, req.address};
    auto note_failure = [&] {
        std::lock_guard lock(n.db_mu);
        peerdb_note_dial_failure(n.db, req.address, to_ms(n.tuning.retry_base()), to_ms(n.tuning.retry_max()));
    };
    if (d.socket.get() < 0) {
        // Reaching ourselves is not a dial failure to retry later; the address is remembered in
        // self_addresses instead.
        if (d.self_connection) {
            std::lock_guard lock(n.self_mu);
            n.self_addresses.insert(req.address);
        } else {
            note_failure();
        }
        return;
    }
    std::optional<PeerAddr> ip;
    std::string group;
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    // Through a proxy the socket's remote end is the proxy, so its address says nothing about the
    // peer. ip then stays empty, no address ban is checked, and the group comes from the dialled
    // target.
    if (!n.proxy && ::getpeername(d.socket.get(), reinterpret_cast<sockaddr*>(&ss), &len) == 0) {
        if (auto remote = peer_addr_from_sockaddr(ss)) {
            PeerAddr canon = ip_canonical(*remote);
            group = socket_net_group(canon, remote->port);
            // The port is cleared after the group has been worked out with the real one; from here
            // on ip identifies the host alone.
            canon.port = 0;
            ip = canon;
        }
    }
    if (!ip) group = peer_address_net_group(req.target);
    // A refusal by our own limits or bans is recorded as a dial failure too, so the address waits
    // before its next try. The socket closes when d goes out of scope.
    if (!node_admit_outbound(n, d.result.peer_public_key, req, group, ip)) {
        note_failure();
        return;
    }
    {
        std::lock_guard lock(n.db_mu);
        peerdb_note_dial_success(n.db, req.address);
    }
    PeerConnInfo info;
    // Copied, not moved: release still refers to req.address and needs it intact to erase the
    // pending entry when this function returns.
    info.address = req.address;
    info.dialled = req.address;
    info.net_group = group;
    info.identity_expected = req.expected_identity.has_value();
    info.configured_peer = req.configured_peer;
    info.ip = ip;
    node_register_conn(node, std::move(d.socket), std::move(d.result), std::move(info));
}

}  // namespace tovu::p2p
