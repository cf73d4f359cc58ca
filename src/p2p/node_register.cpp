// Registration: a peer id, the connection record in the peer table, the
// connected event, and the connection's writer and reader threads.
#include <unistd.h>

#include "p2p/node_shared.h"

namespace tovu::p2p {

namespace {

// Ends a connection whose reader could not be started the way a reader
// ends it: out of the table, closed, reported.
void register_teardown(NodeShared& n, const PeerConnRef& conn) {
    {
        // The entry leaves the table before the socket is closed, so lookups stop finding a
        // connection that is going away. The caller's reference keeps the record alive until the
        // event is built.
        std::lock_guard lock(n.peers_mu);
        n.peers.erase(conn->peer_id);
    }
    peer_conn_close(*conn);
    PeerEvent e;
    e.type = PeerEvent::Type::Disconnected;
    e.peer_id = conn->peer_id;
    node_deliver_event(n, std::move(e));
}

}  // namespace

void node_register_conn(const NodeRef& node, OwnedFd socket, HandshakeResult result, PeerConnInfo info) {
    NodeShared& n = *node;
    // Three descriptors refer to one connection: the reader gets the original, the writer one
    // duplicate and the record the other. Each can be closed without pulling the number from under
    // another thread.
    OwnedFd writer_fd(::dup(socket.get()));
    OwnedFd conn_fd(::dup(socket.get()));
    // Nothing has been published yet, so the owners simply close what was opened.
    if (writer_fd.get() < 0 || conn_fd.get() < 0) return;
    auto channel = make_channel<WriterMessage>(kWriterQueueCapacity, true);
    const std::uint64_t peer_id = n.next_peer_id.fetch_add(1);
    // Read now because info is moved away in the next statement.
    const bool outbound = !info.inbound;
    auto conn = std::make_shared<PeerConn>(std::move(info), std::move(result.peer_public_key), channel.sender,
                                           std::move(channel.close), conn_fd.release(), peer_id);
    channel.sender = ChannelSender<WriterMessage>();
    if (n.stopping.load()) return;
    {
        std::lock_guard lock(n.peers_mu);
        n.peers.emplace(peer_id, conn);
    }
    PeerEvent connected;
    connected.type = PeerEvent::Type::Connected;
    connected.peer_id = peer_id;
    connected.info = peer_conn_info(*conn);
    // Delivered before the reader starts, so the application hears of the peer before anything
    // that the reader reports.
    node_deliver_event(n, std::move(connected));

    struct WriterStart {
        OwnedFd socket;
        std::unique_ptr<QvCipherState> send;
        ChannelReceiver<WriterMessage> queue;
    };
    // The parts can only be moved, so a shared holder carries them into a copyable lambda;
    // dropping this reference afterwards leaves them to the thread, or frees them if it never
    // started.
    auto ws = std::make_shared<WriterStart>(WriterStart{std::move(writer_fd), std::move(result.send), std::move(channel.receiver)});
    const bool writer = node_spawn_counted(node, "qv-net-writer", [node, conn, ws](LiveThread) {
        qvp_peer_writer(node, conn, std::move(ws->socket), std::move(ws->send), std::move(ws->queue));
    });
    ws.reset();
    // Without a writer the connection is closed but stays in the table; the reader is still
    // started and ends it in the usual way.
    if (!writer) peer_conn_close(*conn);

    struct ReaderStart {
        OwnedFd socket;
        std::unique_ptr<QvCipherState> receive;
    };
    auto rs = std::make_shared<ReaderStart>(ReaderStart{std::move(socket), std::move(result.receive)});
    const bool reader = node_spawn_counted(node, "qv-net-reader", [node, conn, rs](LiveThread) {
        qvp_peer_reader(node, conn, std::move(rs->socket), std::move(rs->receive));
    });
    rs.reset();
    if (!reader) register_teardown(n, conn);

    if (outbound) {
        // Set before the request is sent, so that a quick reply cannot reach the reader while the
        // flag is still false.
        conn->addresses_requested.store(true);
        qvp_send(*conn, kKindGetAddresses, std::make_shared<const std::vector<std::uint8_t>>(),
                 n.tuning.send_budget());
        if (n.advertise)
            qvp_send(*conn, kKindListenPort,
                     std::make_shared<const std::vector<std::uint8_t>>(listen_port_encode(n.advertise_port)),
                     n.tuning.send_budget());
    }
}

}  // namespace tovu::p2p
