// The writer of one connection: the only user of its send keys and the
// only writer of its socket. It seals queued messages, keeps the line
// alive with pings, hides quiet times behind cover frames and rekeys its
// direction when the keys are old or have sealed many frames.
#include <algorithm>

#include "crypto/random.h"
#include "p2p/frame.h"
#include "p2p/node_shared.h"
#include "p2p/random_draw.h"

namespace tovu::p2p {

namespace {

constexpr std::uint32_t kWriterCoverMaxBytes = 3000;  // exclusive

std::string writer_put(NodeShared& n, PeerConn& conn, net::FdStream& stream, const std::vector<std::uint8_t>& frame) {
    stream.set_deadline(std::chrono::steady_clock::now() + n.tuning.send_timeout());
    std::string e = stream.write_all(frame);
    stream.set_deadline(std::nullopt);
    if (e.empty()) conn.bytes_sent.fetch_add(frame.size());
    return e;
}

std::chrono::steady_clock::time_point writer_cover_deadline(const NodeShared& n) {
    return std::chrono::steady_clock::now() + random_duration_between(n.tuning.cover_delay_min(), n.tuning.cover_delay_max());
}

}  // namespace

std::string qvp_write_frame(NodeShared& n, PeerConn& conn, net::FdStream& stream, QvCipherState& send,
                            std::uint8_t kind, std::span<const std::uint8_t> payload) {
    const std::uint64_t limit = std::max<std::uint64_t>(n.tuning.rekey_frames(), 2);
    const bool due = send.frames_since_rekey + 2 > limit ||
                     std::chrono::steady_clock::now() - send.key_time >= n.tuning.rekey_age();
    if (due) {
        if (std::string e = writer_put(n, conn, stream, qvp_frame_seal(send, kKindRekey, {})); !e.empty()) return e;
        qvp_rekey(send);
    }
    return writer_put(n, conn, stream, qvp_frame_seal(send, kind, payload));
}

void qvp_peer_writer(const NodeRef& node, PeerConnRef conn, OwnedFd socket, std::unique_ptr<QvCipherState> send,
                     ChannelReceiver<WriterMessage> queue) {
    NodeShared& n = *node;
    net::FdStream stream(socket.get());
    bool ok = true;
    if (conn->inbound) ok = qvp_write_frame(n, *conn, stream, *send, kKindAccept, {}).empty();
    auto cover_at = writer_cover_deadline(n);
    auto ping_at = std::chrono::steady_clock::now() + n.tuning.ping_interval();
    while (ok && !n.stopping.load()) {
        WriterMessage m;
        const RecvStatus s = queue.recv_until(m, std::min(cover_at, ping_at));
        if (s == RecvStatus::Item) {
            const std::uint64_t len = m.payload ? m.payload->size() : 0;
            conn->queued_bytes.fetch_sub(len);
            static const std::vector<std::uint8_t> kEmpty;
            ok = qvp_write_frame(n, *conn, stream, *send, m.kind, m.payload ? *m.payload : kEmpty).empty();
            m.payload.reset();
            cover_at = writer_cover_deadline(n);
        } else if (s == RecvStatus::Timeout) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= ping_at) {
                std::vector<std::uint8_t> ping(kPingPayloadSize);
                crypto::os_random_bytes(ping);
                ok = qvp_write_frame(n, *conn, stream, *send, kKindPing, ping).empty();
                ping_at = now + n.tuning.ping_interval();
            } else if (now >= cover_at) {
                std::vector<std::uint8_t> cover(random_below(kWriterCoverMaxBytes));
                crypto::os_random_bytes(cover);
                ok = qvp_write_frame(n, *conn, stream, *send, kKindCover, cover).empty();
            }
            cover_at = writer_cover_deadline(n);
        } else {
            break;
        }
    }
    peer_conn_close(*conn);
    queue.release();
    send.reset();  // the key material wipes itself
}

}  // namespace tovu::p2p
