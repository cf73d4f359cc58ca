// The reader of one connection: the only user of its receive keys and the
// only place a connection leaves the peer table. It acts on every message
// kind, scores faults and tears the connection down when it ends.
#include <limits>

#include "p2p/frame.h"
#include "p2p/node_shared.h"

namespace tovu::p2p {

namespace {

// Points handed to qvp_misbehaving: an unasked address list costs least and a malformed one most.
constexpr std::uint32_t kReaderPointsPing = 10;
constexpr std::uint32_t kReaderPointsReserved = 10;
constexpr std::uint32_t kReaderPointsUnasked = 5;
constexpr std::uint32_t kReaderPointsBadList = 20;

SharedBytes reader_shared(std::vector<std::uint8_t> bytes) {
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

void reader_addresses_request(NodeShared& n, PeerConn& c, const QvFrame& f) {
    // Answered once per connection, and only on inbound ones. The exchange comes last, so a
    // request with a payload is ignored without using up the one answer.
    if (!c.inbound || !f.payload.empty() || c.addresses_served.exchange(true)) return;
    std::vector<std::string> texts;
    {
        // db_mu covers the sampling only; encoding and sending run without it.
        std::lock_guard lock(n.db_mu);
        texts = peerdb_sample_addresses(n.db, kAddressListMax, n.tuning.fast);
    }
    qvp_send(c, kKindAddresses, reader_shared(address_list_encode(texts)), n.tuning.send_budget());
}

void reader_addresses(NodeShared& n, PeerConn& c, const QvFrame& f) {
    // Clearing the flag lets one request admit one list; a second list is scored as unasked.
    if (!c.addresses_requested.exchange(false)) {
        qvp_misbehaving(n, c.peer_id, kReaderPointsUnasked);
        return;
    }
    auto list = address_list_parse(f.payload);
    if (!list) {
        qvp_misbehaving(n, c.peer_id, kReaderPointsBadList);
        return;
    }
    std::lock_guard lock(n.db_mu);
    // Names and onion addresses are passed over without a fault, as are unroutable ones unless
    // tuning.fast is set.
    for (PeerAddr& a : *list)
        if (a.kind == PeerAddrKind::Ip && (n.tuning.fast || ip_is_routable(a))) peerdb_add_learned(n.db, std::move(a));
}

void reader_stem(NodeShared& n, PeerConn& c, QvFrame& f) {
    bool admitted = false;
    {
        std::lock_guard lock(c.stem_mu);
        admitted = c.stem.take(std::chrono::steady_clock::now());
    }
    // Messages over the rate and empty ones are dropped without points; an empty one has still
    // taken a token.
    if (!admitted || f.payload.empty()) return;
    PeerEvent e;
    e.type = PeerEvent::Type::Stem;
    e.peer_id = c.peer_id;
    e.payload = std::move(f.payload);
    node_deliver_event(n, std::move(e));
}

void reader_listen_port(NodeShared& n, PeerConn& c, const QvFrame& f) {
    if (!c.inbound) return;
    auto port = listen_port_parse(f.payload);
    // The first well-formed message is the one that counts, even if its port is 0. A malformed one
    // does not set the flag.
    if (!port || c.listen_port_heard.exchange(true)) return;
    if (*port == 0 || !c.ip) return;
    if (!n.tuning.fast && !ip_is_routable(*c.ip)) return;
    // The connection's own IP is joined with the announced port, so a peer can choose the port but
    // not the address.
    PeerAddr a = *c.ip;
    a.port = *port;
    std::lock_guard lock(n.db_mu);
    peerdb_add_learned(n.db, a);
}

// False when the connection must end.
bool reader_act(NodeShared& n, PeerConn& c, QvFrame& f) {
    // Faults are scored but still return true; kKindAccept is the one kind that ends the
    // connection here. Branches that pass the payload on move it out of f, so f must not be used
    // afterwards.
    switch (f.kind) {
        case kKindCover:
        case kKindPong:
            return true;
        case kKindPing:
            if (f.payload.size() == kPingPayloadSize)
                qvp_send(c, kKindPong, reader_shared(std::move(f.payload)), n.tuning.send_budget());
            else
                qvp_misbehaving(n, c.peer_id, kReaderPointsPing);
            return true;
        case kKindGetAddresses:
            reader_addresses_request(n, c, f);
            return true;
        case kKindAddresses:
            reader_addresses(n, c, f);
            return true;
        case kKindStem:
            reader_stem(n, c, f);
            return true;
        case kKindAccept:
            return false;
        case kKindListenPort:
            reader_listen_port(n, c, f);
            return true;
        default:
            break;
    }
    // Kinds below 16 without a case above, such as 9, are reserved and scored; from 16 up they go
    // to the application as events.
    if (f.kind < kKindFirstApplication) {
        qvp_misbehaving(n, c.peer_id, kReaderPointsReserved);
        return true;
    }
    PeerEvent e;
    e.type = PeerEvent::Type::Message;
    e.peer_id = c.peer_id;
    e.kind = f.kind;
    e.payload = std::move(f.payload);
    node_deliver_event(n, std::move(e));
    return true;
}

}  // namespace

// Runs until a stop, a read or open error, a bad rekey, an overused key or a refused message. Each
// of these leaves by the loop's end, so the cleanup below is shared.
void qvp_peer_reader(const NodeRef& node, PeerConnRef conn, OwnedFd socket, std::unique_ptr<QvCipherState> receive) {
    NodeShared& n = *node;
    PeerConn& c = *conn;
    // The key may live for two rekey ages plus one header timeout: ages of 10 minutes and a
    // timeout of 30 s would give 20 minutes 30 s. Both steps saturate, since a very large setting
    // would overflow the nanosecond count.
    const auto two_ages = n.tuning.rekey_age() > std::chrono::nanoseconds::max() / 3 ? std::chrono::nanoseconds::max()
                                                                                     : 2 * n.tuning.rekey_age();
    const auto key_age_limit = two_ages > std::chrono::nanoseconds::max() - n.tuning.header_timeout()
                                   ? std::chrono::nanoseconds::max()
                                   : two_ages + n.tuning.header_timeout();
    const std::uint64_t frame_limit = std::max<std::uint64_t>(n.tuning.rekey_frames(), 2);
    net::FdStream stream(socket.get());
    while (!n.stopping.load()) {
        FrameBody body = qvp_frame_read(stream, to_ms(n.tuning.header_timeout()), to_ms(n.tuning.body_timeout()));
        if (!body.error.empty()) break;
        FrameOpened opened = qvp_frame_open(*receive, body.body);
        if (!opened.error.empty()) break;
        c.bytes_received.fetch_add(4 + body.body.size());
        // The sealed bytes are released before the frame is acted on, so both copies are not held
        // during handling.
        body.body.clear();
        body.body.shrink_to_fit();
        QvFrame& f = opened.frame;
        // Handled ahead of the limits below, so a rekey is still accepted when any other frame
        // would end the connection.
        if (f.kind == kKindRekey) {
            if (!f.payload.empty()) break;
            qvp_rekey(*receive);
            continue;
        }
        if (receive->frames_since_rekey >= frame_limit ||
            std::chrono::steady_clock::now() - receive->key_time > key_age_limit)
            break;
        if (!reader_act(n, c, f)) break;
    }
    {
        // The peer leaves the table before the close and the event, so whoever handles
        // Disconnected no longer finds this entry. The lock is released first, so neither call
        // runs under peers_mu.
        std::lock_guard lock(n.peers_mu);
        n.peers.erase(c.peer_id);
    }
    peer_conn_close(c);
    PeerEvent e;
    e.type = PeerEvent::Type::Disconnected;
    e.peer_id = c.peer_id;
    node_deliver_event(n, std::move(e));
    receive.reset();
}

}  // namespace tovu::p2p
