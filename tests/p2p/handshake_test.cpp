// The VED1 handshake between two ends in one process over a socket pair:
// message sizes, paired cipher states, and each way it refuses a peer.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <thread>

#include "crypto/aead.h"
#include "crypto/kem1024.h"
#include "net/tcp.h"
#include "p2p/frame.h"
#include "p2p/handshake.h"

namespace tovu::p2p {
namespace {

using namespace std::chrono_literals;

// The seed is one repeated byte, so the same fill gives the same key pair each time. The
// self-connection test uses this to build a twin.
crypto::IdentityKeypair hs_identity(std::uint8_t fill) {
    std::array<std::uint8_t, 32> seed{};
    seed.fill(fill);
    return crypto::qv_id_keypair(seed);
}

// A node must stay where it was built: ctx.replay points at its own `replay` member, and a copy
// would still point into the first node. Contexts handed out by one node share that set, which is
// how its responder can recognise a random of its own initiator.
struct HsNode {
    crypto::IdentityKeypair id;
    HandshakeReplaySet replay;
    HandshakeContext ctx;
    explicit HsNode(std::uint8_t fill, std::uint32_t magic = 0x51564431, std::uint8_t network = 1)
        : id(hs_identity(fill)) {
        ctx.replay = &replay;
        ctx.own_public_key = id.public_key;
        ctx.magic = magic;
        ctx.network = network;
    }
    HandshakeContext context(std::chrono::milliseconds timeout = 10s) {
        HandshakeContext c = ctx;
        // The deadline is a fixed point in time, counted from this call, so each handshake needs a
        // fresh context. When called inside a peer thread, the time starts there.
        c.deadline = std::chrono::steady_clock::now() + timeout;
        return c;
    }
};

struct HsLink {
    int fd[2] = {-1, -1};
    HsLink() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fd), 0); }
    ~HsLink() { close_both(); }
    // Marks the end as closed, so that a test can close it early, to wake a blocked peer or see
    // the end of the stream, and the destructor then skips it.
    void close_end(int i) {
        if (fd[i] >= 0) ::close(fd[i]);
        fd[i] = -1;
    }
    void close_both() {
        close_end(0);
        close_end(1);
    }
};

// Runs `peer` on a named thread against end 1 while the caller uses end 0.
template <class F>
std::thread hs_peer(const char* name, F peer) {
    // The callable is moved into the thread, but what it captured by reference is not. Callers
    // must join before those locals go out of scope, and `name` must outlive the start of the
    // thread, as a string literal does.
    return std::thread([name, peer = std::move(peer)]() mutable {
        net::name_this_thread(name);
        peer();
    });
}

TEST(P2pHandshake, ConnectsAndPairsStates) {
    HsNode a(1), b(2);
    HsLink link;
    net::FdStream ia(link.fd[0]), rb(link.fd[1]);
    HandshakeResult responder;
    auto t = hs_peer("p2p-hs-resp", [&] { responder = qvp_handshake_responder(rb, b.context(), b.id); });
    HandshakeResult initiator = qvp_handshake_initiator(ia, a.context(), a.id, b.id.public_key);
    // The join makes the responder's result visible to this thread, and it has to come before the
    // ASSERTs, which may return.
    t.join();
    ASSERT_TRUE(initiator.ok()) << initiator.error.text;
    ASSERT_TRUE(responder.ok()) << responder.error.text;
    EXPECT_EQ(initiator.peer_public_key, b.id.public_key);
    EXPECT_EQ(responder.peer_public_key, a.id.public_key);
    // A finished handshake withdraws its random from the set on both sides.
    EXPECT_EQ(a.replay.size(), 0u);
    EXPECT_EQ(b.replay.size(), 0u);
    EXPECT_EQ(initiator.send->direction, kDirectionInitiator);
    EXPECT_EQ(responder.send->direction, kDirectionResponder);

    const std::uint8_t hello[5] = {'h', 'e', 'l', 'l', 'o'};
    auto f1 = qvp_frame_seal(*initiator.send, 1, hello);
    auto o1 = qvp_frame_open(*responder.receive, std::span<const std::uint8_t>(f1).subspan(4));
    ASSERT_EQ(o1.error, "");
    EXPECT_EQ(o1.frame.payload, std::vector<std::uint8_t>(hello, hello + 5));
    auto f2 = qvp_frame_seal(*responder.send, 2, hello);
    EXPECT_EQ(qvp_frame_open(*initiator.receive, std::span<const std::uint8_t>(f2).subspan(4)).error, "");
    // Directions do not mix: a frame opens only with its own direction's state.
    auto f3 = qvp_frame_seal(*responder.send, 2, hello);
    // Both counters stand at 1 here: responder.send has sealed f2 and responder.receive has opened
    // f1. The refusal therefore comes from the direction's own keys and nonces and not from a
    // frame out of order.
    EXPECT_NE(qvp_frame_open(*responder.receive, std::span<const std::uint8_t>(f3).subspan(4)).error, "");
}

// The responder as a bare socket: reads message 1 and answers with `reply`.
HandshakeResult hs_against(HsNode& a, std::function<void(net::FdStream&, std::vector<std::uint8_t>&)> reply,
                           std::optional<std::vector<std::uint8_t>> expected = std::nullopt,
                           std::chrono::milliseconds timeout = 10s) {
    HsLink link;
    net::FdStream ia(link.fd[0]), rb(link.fd[1]);
    auto t = hs_peer("p2p-hs-fake", [&] {
        std::vector<std::uint8_t> m1(kHandshakeMessage1Size);
        // Bounds the fake peer's wait, so that an initiator which fails before sending message 1
        // cannot hang the join.
        rb.set_deadline(std::chrono::steady_clock::now() + 5s);
        // read_exact returns an empty string on success, so the reply runs only on a complete
        // message 1.
        if (rb.read_exact(m1).empty()) reply(rb, m1);
        rb.set_deadline(std::nullopt);
    });
    HandshakeResult r = qvp_handshake_initiator(ia, a.context(timeout), a.id, expected);
    // Closing the initiator's end before the join releases a fake peer that is still blocked on
    // the socket.
    link.close_end(0);
    t.join();
    return r;
}

TEST(P2pHandshake, ResponderRefusals) {
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> mutate;
        std::string error;
    };
    // Each case spoils one field of an otherwise well-formed message 1, so the error can only come
    // from that field. The last one overwrites 384 bytes from offset 73, 32 bytes into the KEM
    // key.
    const std::vector<Case> cases = {
        {"marker", [](auto& m) { m[0] = 'X'; }, "wrong protocol or network"},
        {"magic", [](auto& m) { m[5] ^= 1; }, "wrong protocol or network"},
        {"network", [](auto& m) { m[8] = 9; }, "wrong protocol or network"},
        {"kem", [](auto& m) { std::memset(m.data() + 73, 0xff, 384); }, "kem pk"},
    };
    for (const Case& c : cases) {
        HsNode b(2);
        HsLink link;
        net::FdStream ia(link.fd[0]), rb(link.fd[1]);
        HandshakeResult responder;
        auto t = hs_peer("p2p-hs-resp", [&] { responder = qvp_handshake_responder(rb, b.context(), b.id); });
        // Layout: marker at 0, magic at 4, network at 8, the 32-byte random at 9 and the KEM
        // public key at 41. The random stays zero, as no case here depends on it.
        std::vector<std::uint8_t> m1(kHandshakeMessage1Size, 0);
        std::memcpy(m1.data(), "VED1", 4);
        const std::uint32_t magic = b.ctx.magic;
        std::memcpy(m1.data() + 4, &magic, 4);
        m1[8] = b.ctx.network;
        auto kem = crypto::kem_keypair_random();
        std::memcpy(m1.data() + 41, kem.public_key.data(), kem.public_key.size());
        c.mutate(m1);
        ASSERT_EQ(ia.write_all(m1), "");
        t.join();
        EXPECT_EQ(responder.error.kind, HandshakeError::Kind::Protocol) << c.name;
        EXPECT_EQ(responder.error.text, c.error) << c.name;
        // The refused responder leaves no random behind either.
        EXPECT_EQ(b.replay.size(), 0u);
        // No message 2 was sent.
        link.close_end(1);
        // With the responder's end closed, recv returns 0 at once if nothing was queued. Any byte
        // of a message 2 would make it return 1. Without the close it would block.
        std::uint8_t byte = 0;
        EXPECT_EQ(::recv(link.fd[0], &byte, 1, 0), 0) << c.name;
    }
}

TEST(P2pHandshake, SelfConnectionAndUnexpectedPeer) {
    // A node that dials itself: its responder sees its own initiator random.
    {
        HsNode a(1);
        HsLink link;
        net::FdStream ia(link.fd[0]), rb(link.fd[1]);
        HandshakeResult responder;
        // The shutdown ends the stream as soon as the responder refuses. Otherwise the socket
        // would stay open until the scope ends and the initiator would wait out its 10 seconds.
        auto t = hs_peer("p2p-hs-resp", [&] {
            responder = qvp_handshake_responder(rb, a.context(), a.id);
            ::shutdown(link.fd[1], SHUT_RDWR);
        });
        HandshakeResult initiator = qvp_handshake_initiator(ia, a.context(), a.id, std::nullopt);
        t.join();
        // Only the responder can name the cause, since it finds the random in the shared set. The
        // initiator merely sees the stream end.
        EXPECT_EQ(responder.error.kind, HandshakeError::Kind::SelfConnection);
        EXPECT_EQ(initiator.error.kind, HandshakeError::Kind::Io);
        EXPECT_EQ(a.replay.size(), 0u);
    }
    // Another node's identity when a particular peer was expected; message 3
    // is never sent, so the responder ends at its deadline.
    {
        HsNode a(1), b(2), c(3);
        HsLink link;
        net::FdStream ia(link.fd[0]), rb(link.fd[1]);
        HandshakeResult responder;
        // The short deadline keeps the test quick, because the socket stays open and nothing else
        // would end the wait for message 3. It must still leave time to answer message 1.
        auto t = hs_peer("p2p-hs-resp", [&] { responder = qvp_handshake_responder(rb, b.context(300ms), b.id); });
        HandshakeResult initiator = qvp_handshake_initiator(ia, a.context(), a.id, c.id.public_key);
        t.join();
        EXPECT_EQ(initiator.error.kind, HandshakeError::Kind::UnexpectedPeer);
        EXPECT_EQ(responder.error.kind, HandshakeError::Kind::Io);
        EXPECT_EQ(responder.error.text, "deadline");
    }
    // A responder presenting the dialler's own key is the dialler itself.
    {
        // The twin has the same key but its own replay set, so the randoms give nothing away and
        // the match of public keys has to catch it.
        HsNode a(1), twin(1);
        HsLink link;
        net::FdStream ia(link.fd[0]), rb(link.fd[1]);
        HandshakeResult responder;
        auto t = hs_peer("p2p-hs-resp", [&] { responder = qvp_handshake_responder(rb, twin.context(300ms), twin.id); });
        HandshakeResult initiator = qvp_handshake_initiator(ia, a.context(), a.id, std::nullopt);
        t.join();
        EXPECT_EQ(initiator.error.kind, HandshakeError::Kind::SelfConnection);
    }
}

TEST(P2pHandshake, InitiatorRefusals) {
    HsNode a(1);
    // The responder echoes the initiator's own random.
    auto echoed = hs_against(a, [](net::FdStream& s, std::vector<std::uint8_t>& m1) {
        std::vector<std::uint8_t> m2(kHandshakeMessage2Size, 0);
        // Message 1 holds the initiator's random at 9, message 2 the responder's at 0. The rest is
        // zero and could not decrypt, so getting SelfConnection shows that the random is checked
        // before the identity block.
        std::memcpy(m2.data(), m1.data() + 9, 32);
        s.write_all(m2);
    });
    EXPECT_EQ(echoed.error.kind, HandshakeError::Kind::SelfConnection);
    // A random of another handshake in progress on this node.
    ReplayToken other(a.replay);
    // The token keeps its random registered in a.replay while it lives, standing in for a second
    // handshake in progress.
    const HandshakeRandom busy = other.random();
    auto replayed = hs_against(a, [&](net::FdStream& s, std::vector<std::uint8_t>&) {
        std::vector<std::uint8_t> m2(kHandshakeMessage2Size, 0);
        std::memcpy(m2.data(), busy.data(), 32);
        s.write_all(m2);
    });
    EXPECT_EQ(replayed.error.kind, HandshakeError::Kind::SelfConnection);
    // Garbage where the identity block should be.
    auto garbage = hs_against(a, [](net::FdStream& s, std::vector<std::uint8_t>&) {
        // The repeated 0x33 is not a registered random, so the check on it passes and the identity
        // block is reached.
        std::vector<std::uint8_t> m2(kHandshakeMessage2Size, 0x33);
        s.write_all(m2);
    });
    EXPECT_EQ(garbage.error.text, "identity decrypt");
    // Silence after message 1, then a short message 2 and a close.
    auto silent = hs_against(a, [](net::FdStream&, std::vector<std::uint8_t>&) {}, std::nullopt, 200ms);
    EXPECT_TRUE(silent.error.text == "deadline" || silent.error.text == "end of stream") << silent.error.text;
    // Four handshakes failed above, and each withdrew its own random on the way out.
    EXPECT_EQ(a.replay.size(), 1u);  // only `other` is still registered
}

// The write limit set before message 1 bounds message 3 too, counted from
// that write's own start: a responder that answered just in time and takes
// the initiator's identity after the deadline still gets it whole.
TEST(P2pHandshake, MessageThreeHasTheFirstWriteLimit) {
    using Clock = std::chrono::steady_clock;
    HsNode a(1), b(2);
    HsLink near, far;  // initiator to relay, relay to responder
    // A small send buffer and no blocking: message 3 waits on the relay.
    int small = 1;
    // The kernel raises the 1 to its own minimum, which is still meant to be too small to take
    // message 3 in one go.
    ASSERT_EQ(::setsockopt(near.fd[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
    net::tcp_set_blocking(near.fd[0], false);
    net::FdStream ia(near.fd[0]), relay_in(near.fd[1]), relay_out(far.fd[0]), rb(far.fd[1]);
    const auto start = Clock::now();
    // Taken right after `start`, so the handshake deadline falls at about 2000 ms on the relay's
    // clock.
    const HandshakeContext ictx = a.context(2s);
    HandshakeResult responder;
    auto resp = hs_peer("p2p-hs-resp", [&] { responder = qvp_handshake_responder(rb, b.context(), b.id); });
    auto relay = hs_peer("p2p-hs-relay", [&] {
        // Message 3 starts at about 1500 ms, when message 2 arrives, and with a 2 s limit of its
        // own may last until about 3500. Taken at 2800 it is past the handshake deadline of 2000
        // but within that limit; a limit counted from message 1 would have cut it off.
        std::vector<std::uint8_t> m1(kHandshakeMessage1Size), m2(kHandshakeMessage2Size), m3(kIdentityBlockSize);
        if (!relay_in.read_exact(m1).empty() || !relay_out.write_all(m1).empty()) return;
        if (!relay_out.read_exact(m2).empty()) return;
        std::this_thread::sleep_until(start + 1500ms);  // message 2 arrives with half a second left
        if (!relay_in.write_all(m2).empty()) return;
        std::this_thread::sleep_until(start + 2800ms);  // message 3 is taken after the deadline
        if (!relay_in.read_exact(m3).empty()) return;
        relay_out.write_all(m3);
    });
    HandshakeResult initiator = qvp_handshake_initiator(ia, ictx, a.id, b.id.public_key);
    // Bytes already written stay readable after the close. If the initiator failed, the close ends
    // the relay's wait for message 3.
    near.close_end(0);
    relay.join();
    // Closed only after the relay has finished, since the relay writes message 3 through this end.
    // The close then frees a responder that never got it.
    far.close_end(0);
    resp.join();
    EXPECT_TRUE(initiator.ok()) << initiator.error.text;
    EXPECT_TRUE(responder.ok()) << responder.error.text;
    EXPECT_GT(Clock::now() - start, 2800ms);
}

TEST(P2pHandshake, IdentityBlocks) {
    auto id = hs_identity(4);
    codec::FixedBytes<32> key, th, other_th;
    key.data[0] = 1;
    th.data[0] = 2;
    other_th.data[0] = 3;
    IdentityBlock sealed = qvp_identity_block_seal(key.span(), th.span(), id, "p2p-hs-i");
    ASSERT_EQ(sealed.block.size(), kIdentityBlockSize);
    EXPECT_EQ(sealed.signature.size(), crypto::kIdentitySignatureSize);
    IdentityBlock opened = qvp_identity_block_open(key.span(), th.span(), sealed.block, "p2p-hs-i");
    EXPECT_EQ(opened.error, "");
    EXPECT_EQ(opened.public_key, id.public_key);
    EXPECT_EQ(qvp_identity_block_open(key.span(), other_th.span(), sealed.block, "p2p-hs-i").error, "identity decrypt");
    // The wrong label still decrypts and fails only at the signature: the label is bound by the
    // signature, the transcript value `th` already by the seal.
    EXPECT_EQ(qvp_identity_block_open(key.span(), th.span(), sealed.block, "p2p-hs-r").error, "bad signature");
    std::vector<std::uint8_t> short_plain(kIdentityBlockPlainSize - 1, 0);
    // Sealed with the right key, nonce and associated data, so it decrypts and only the size check
    // can refuse it.
    auto short_block = crypto::xchacha_seal_aad(key.span(), std::array<std::uint8_t, 24>{}, th.span(), short_plain);
    EXPECT_EQ(qvp_identity_block_open(key.span(), th.span(), short_block, "p2p-hs-i").error, "identity size");
}

TEST(P2pHandshake, KeySplits) {
    codec::FixedBytes<32> secret, th;
    secret.data[0] = 5;
    th.data[0] = 6;
    auto hs = qvp_handshake_keys(secret.span(), th.span());
    auto hs_full = qvp_kdf("QV1/p2p/hs-keys", {secret.span(), th.span()}, 64);
    // The responder's block key comes first in the output and the initiator's second. Both ends
    // must cut it the same way, or neither could open the other's block.
    EXPECT_TRUE(std::equal(hs_full.begin(), hs_full.begin() + 32, hs.responder_block.data));
    EXPECT_TRUE(std::equal(hs_full.begin() + 32, hs_full.end(), hs.initiator_block.data));
    auto ck = qvp_connection_keys(secret.span(), th.span());
    auto full = qvp_kdf("QV1/p2p/keys", {secret.span(), th.span()}, 128);
    // The 128 bytes are dealt out alternately: direction 1 takes 0 to 31 and 64 to 95, direction 2
    // takes 32 to 63 and 96 to 127. Each gets the 64 bytes a cipher state is made from. Cutting
    // the output into two plain halves would give other keys.
    EXPECT_TRUE(std::equal(full.begin(), full.begin() + 32, ck.direction1.data));
    EXPECT_TRUE(std::equal(full.begin() + 64, full.begin() + 96, ck.direction1.data + 32));
    EXPECT_TRUE(std::equal(full.begin() + 32, full.begin() + 64, ck.direction2.data));
    EXPECT_TRUE(std::equal(full.begin() + 96, full.end(), ck.direction2.data + 32));
}

}  // namespace
}  // namespace tovu::p2p
