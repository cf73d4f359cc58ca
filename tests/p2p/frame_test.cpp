// Padded double-sealed frames: bucket sizes, the order of the open checks,
// rekeying in step, and the deadline reader over a socket pair.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "crypto/aead.h"
#include "crypto/random.h"
#include "net/tcp.h"
#include "p2p/frame.h"

namespace tovu::p2p {
namespace {

// The bytes count up from `fill`, so 7 gives 7, 8 and so on to 70. No two are equal, so key
// material cut at a wrong offset would not go unnoticed.
std::array<std::uint8_t, 64> frame_material(std::uint8_t fill) {
    std::array<std::uint8_t, 64> m{};
    for (std::size_t i = 0; i < m.size(); ++i) m[i] = static_cast<std::uint8_t>(fill + i);
    return m;
}

// Both states get the same material and the same direction, because the direction belongs to the
// stream and not to the end that holds it. Both counters start at 0 and must advance together.
struct FramePair {
    QvCipherState send = qvp_cipher_state_new(frame_material(7), kDirectionInitiator);
    QvCipherState receive = qvp_cipher_state_new(frame_material(7), kDirectionInitiator);
};

// Drops the 4-byte length prefix, since qvp_frame_open takes the body alone. The span borrows from
// `wire`: a temporary passed here lives to the end of the full expression, long enough for a
// nested open call but not for a stored span.
std::span<const std::uint8_t> frame_body(const std::vector<std::uint8_t>& wire) {
    return std::span<const std::uint8_t>(wire).subspan(4);
}

TEST(P2pKdf, LengthPrefixesSeparatePartsAndOutputsExtend) {
    const std::uint8_t ab[2] = {'a', 'b'};
    auto joined = qvp_kdf("t", {crypto::Bytes(ab, 2)}, 32);
    // Both calls carry the bytes a and b, and only the length before each part tells them apart:
    // 2,a,b against 1,a,1,b.
    auto split = qvp_kdf("t", {crypto::Bytes(ab, 1), crypto::Bytes(ab + 1, 1)}, 32);
    EXPECT_NE(joined, split);
    // The output length is not absorbed, so 24 bytes are simply the start of the 32-byte output.
    auto short_out = qvp_kdf("t", {crypto::Bytes(ab, 2)}, 24);
    EXPECT_TRUE(std::equal(short_out.begin(), short_out.end(), joined.begin()));
    // The label abc with one part 01 02 absorbs exactly these 13 bytes.
    const std::uint8_t raw[13] = {3, 0, 0, 0, 'a', 'b', 'c', 2, 0, 0, 0, 1, 2};
    // Lengths are 32-bit little-endian: 4 + 3 bytes for the label and 4 + 2 for the part make 13.
    crypto::Shake256 sponge;
    sponge.absorb(crypto::Bytes(raw, 13));
    std::vector<std::uint8_t> direct(32);
    sponge.squeeze(direct);
    const std::uint8_t part[2] = {1, 2};
    EXPECT_EQ(qvp_kdf("abc", {crypto::Bytes(part, 2)}, 32), direct);
}

TEST(P2pCipherState, DirectionsGiveDifferentNonces) {
    // With equal material the direction is the only difference, so it alone must keep the two
    // nonces apart.
    auto a = qvp_cipher_state_new(frame_material(1), kDirectionInitiator);
    auto b = qvp_cipher_state_new(frame_material(1), kDirectionResponder);
    EXPECT_NE(qvp_inner_nonce(a), qvp_inner_nonce(b));
    EXPECT_NE(qvp_dice_nonce(a), qvp_dice_nonce(b));
    auto inner = qvp_inner_nonce(a);
    EXPECT_EQ(inner[0], 1);
    for (std::size_t i = 9; i < 24; ++i) EXPECT_EQ(inner[i], 0);
}

TEST(P2pFrame, BucketsAndWireLengths) {
    struct Case {
        std::size_t payload;
        std::size_t wire;
    };
    // Kind and length take 5 bytes ahead of the payload: 1019 + 5 just fills the 1024 bucket,
    // while 1020 moves up to 4096. The wire adds 76 bytes to the bucket, prefix included, hence
    // 1100 and 4172.
    for (Case c : {Case{0, 1100}, Case{1019, 1100}, Case{1020, 4172}, Case{4091, 4172}, Case{4092, 16460},
                   Case{65531, 65612}, Case{262139, 262220}, Case{1048571, 1048652}, Case{4259835, 4259916}}) {
        FramePair p;
        std::vector<std::uint8_t> payload(c.payload, 0x5a);
        auto wire = qvp_frame_seal(p.send, 3, payload);
        ASSERT_EQ(wire.size(), c.wire) << c.payload;
        // The prefix does not count its own four bytes.
        std::uint32_t len = 0;
        std::memcpy(&len, wire.data(), 4);
        EXPECT_EQ(len, c.wire - 4);
        auto opened = qvp_frame_open(p.receive, frame_body(wire));
        ASSERT_EQ(opened.error, "") << c.payload;
        EXPECT_EQ(opened.frame.kind, 3);
        EXPECT_EQ(opened.frame.payload, payload);
        EXPECT_EQ(p.send.frame_counter, 1u);
        EXPECT_EQ(p.receive.frame_counter, 1u);
    }
    // One byte more than the last case: 4259836 + 5 no longer fits the largest bucket, 4259840.
    EXPECT_FALSE(frame_bucket_for(4259836).has_value());
    EXPECT_FALSE(frame_wire_length_valid(1097));
    EXPECT_FALSE(frame_wire_length_valid(0));
}

TEST(P2pFrame, OpenChecksInOrderAndLeaveStateAlone) {
    FramePair p;
    const std::uint8_t msg[3] = {1, 2, 3};
    auto first = qvp_frame_seal(p.send, 1, msg);
    auto second = qvp_frame_seal(p.send, 1, msg);

    // The second frame was sealed at counter 1 while the receiver still expects 0.
    EXPECT_EQ(qvp_frame_open(p.receive, frame_body(second)).error, "frame order");
    std::vector<std::uint8_t> odd(1097, 0);
    EXPECT_EQ(qvp_frame_open(p.receive, odd).error, "frame length");
    auto bad_nonce = first;
    // Offset 5 of the body lies in the 24-byte nonce at its front, which is compared before the
    // outer seal is checked.
    bad_nonce[4 + 5] ^= 1;
    EXPECT_EQ(qvp_frame_open(p.receive, frame_body(bad_nonce)).error, "frame order");
    // The first byte after the nonce, one in the middle and the last one: the outer seal covers
    // the body to its end.
    for (std::size_t at : {std::size_t{4 + 24}, std::size_t{4 + 500}, first.size() - 1}) {
        auto flipped = first;
        flipped[at] ^= 0x80;
        EXPECT_EQ(qvp_frame_open(p.receive, frame_body(flipped)).error, "outer auth") << at;
    }
    // No refusal moved the counter. If one did, a single damaged frame would put the receiver out
    // of step and the intact `first` could not open below.
    EXPECT_EQ(p.receive.frame_counter, 0u);

    ASSERT_EQ(qvp_frame_open(p.receive, frame_body(first)).error, "");
    EXPECT_EQ(qvp_frame_open(p.receive, frame_body(first)).error, "frame order");  // delivered twice
    ASSERT_EQ(qvp_frame_open(p.receive, frame_body(second)).error, "");
    EXPECT_EQ(p.receive.frame_counter, 2u);
}

// A sender with the right outer layer but its own inner plaintext, to reach
// the checks behind the inner layer.
std::vector<std::uint8_t> frame_forge(QvCipherState& st, std::span<const std::uint8_t> plain,
                                      std::span<const std::uint8_t, 32> aead_key) {
    const auto wire_length = static_cast<std::uint32_t>(plain.size() + kFrameOverhead);
    std::array<std::uint8_t, 23> aad{};
    // Associated data: 10 label bytes without the terminating zero, the direction at 10, the
    // counter little-endian at 11 to 18 and the length at 19 to 22. It must match what
    // qvp_frame_open rebuilds, or each forgery would end at "inner auth".
    std::memcpy(aad.data(), "VED1/frame", 10);
    aad[10] = st.direction;
    for (int i = 0; i < 8; ++i) aad[11 + i] = static_cast<std::uint8_t>(st.frame_counter >> (8 * i));
    std::memcpy(aad.data() + 19, &wire_length, 4);
    auto inner = crypto::xchacha_seal_aad(aead_key, qvp_inner_nonce(st), aad, plain);
    // The result has no length prefix, so it goes to qvp_frame_open without frame_body. The
    // sender's counter is not raised here, so successive forgeries all carry counter 0, which the
    // receiver still expects after a refusal.
    return crypto::zadedi_seal(st.zivari, qvp_dice_nonce(st), inner);
}

TEST(P2pFrame, InnerChecks) {
    FramePair p;
    // Byte 0 is the kind and the payload length starts at byte 1, low byte first. Ten bytes need
    // 15 with the header and would fit the 1024 bucket.
    std::vector<std::uint8_t> plain(4096, 0);
    plain[1] = 10;  // ten bytes padded into the 4096 bucket
    EXPECT_EQ(qvp_frame_open(p.receive, frame_forge(p.send, plain, p.send.aead_key.span())).error,
              "non-minimal bucket");
    std::vector<std::uint8_t> too_long(1024, 0);
    too_long[1] = 0xff;
    too_long[2] = 0x03;  // 1023 > 1019 bytes that follow
    EXPECT_EQ(qvp_frame_open(p.receive, frame_forge(p.send, too_long, p.send.aead_key.span())).error,
              "payload length");
    codec::FixedBytes<32> other;
    other.data[0] = 9;
    std::vector<std::uint8_t> fine(1024, 0);
    EXPECT_EQ(qvp_frame_open(p.receive, frame_forge(p.send, fine, other.span())).error, "inner auth");
    EXPECT_EQ(p.receive.frame_counter, 0u);
    // The same plaintext opens under the right key, so the refusal above came from the key alone.
    EXPECT_EQ(qvp_frame_open(p.receive, frame_forge(p.send, fine, p.send.aead_key.span())).error, "");
}

TEST(P2pFrame, RekeyKeepsBothEndsInStep) {
    FramePair p;
    const std::uint8_t msg[1] = {42};
    ASSERT_EQ(qvp_frame_open(p.receive, frame_body(qvp_frame_seal(p.send, 1, msg))).error, "");
    // The notice is sealed under the old keys, so the sender rekeys only after sealing it and the
    // receiver only after opening it. Either step taken earlier would leave the notice unreadable.
    auto notice = qvp_frame_seal(p.send, kFrameKindRekey, {});
    EXPECT_EQ(notice.size(), 1100u);
    qvp_rekey(p.send);
    auto opened = qvp_frame_open(p.receive, frame_body(notice));
    ASSERT_EQ(opened.error, "");
    EXPECT_EQ(opened.frame.kind, kFrameKindRekey);
    qvp_rekey(p.receive);
    // A rekey resets the count since the last rekey, but the frame counter runs on.
    EXPECT_EQ(p.send.frame_counter, 2u);
    EXPECT_EQ(p.send.frames_since_rekey, 0u);
    auto after = qvp_frame_seal(p.send, 1, msg);
    ASSERT_EQ(qvp_frame_open(p.receive, frame_body(after)).error, "");
    EXPECT_EQ(p.receive.frame_counter, 3u);

    // Old keys with the counter moved to 2, where `after` was sealed, so the refusal cannot be
    // blamed on the count.
    QvCipherState lagging = qvp_cipher_state_new(frame_material(7), kDirectionInitiator);
    lagging.frame_counter = 2;
    EXPECT_NE(qvp_frame_open(lagging, frame_body(after)).error, "");
}

TEST(P2pFrame, RekeyDue) {
    auto st = qvp_cipher_state_new(frame_material(3), kDirectionInitiator);
    // Taking the key's own time as now makes its age zero, so only the frame count decides until
    // the last check.
    auto now = st.key_time;
    EXPECT_FALSE(qvp_rekey_due(st, 1000000, std::chrono::seconds(3600), now));
    st.frames_since_rekey = 999998;
    EXPECT_FALSE(qvp_rekey_due(st, 1000000, std::chrono::seconds(3600), now));
    // Due one frame before the limit: 999999 of 1000000.
    st.frames_since_rekey = 999999;
    EXPECT_TRUE(qvp_rekey_due(st, 1000000, std::chrono::seconds(3600), now));
    st.frames_since_rekey = 1;
    EXPECT_TRUE(qvp_rekey_due(st, 0, std::chrono::seconds(3600), now));
    // Even with a limit of 0 an unused key is not due, otherwise a rekey would at once call for
    // the next.
    st.frames_since_rekey = 0;
    EXPECT_FALSE(qvp_rekey_due(st, 0, std::chrono::seconds(3600), now));
    // The age limit is inclusive: exactly 3600 seconds is due, with no frame sealed.
    EXPECT_TRUE(qvp_rekey_due(st, 1000000, std::chrono::seconds(3600), now + std::chrono::seconds(3600)));
}

// Owns both descriptors. A test that closes one itself must set it to -1, or the destructor closes
// that number again, by then perhaps in use elsewhere.
struct SocketPair {
    int fd[2] = {-1, -1};
    SocketPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fd), 0); }
    ~SocketPair() {
        for (int f : fd)
            if (f >= 0) ::close(f);
    }
};

TEST(P2pFrame, ReadOverSocket) {
    SocketPair sp;
    net::FdStream reader(sp.fd[0]);
    net::FdStream writer(sp.fd[1]);
    FramePair p;
    // 70000 + 5 exceeds 65536, so the frame fills the 262144 bucket. A write that large can block
    // until the other end reads, hence the writer thread.
    std::vector<std::uint8_t> payload(70000, 0x11);  // crosses one read chunk
    auto wire = qvp_frame_seal(p.send, 2, payload);
    std::thread t([&] {
        net::name_this_thread("p2p-test-send");
        EXPECT_EQ(writer.write_all(wire), "");
    });
    auto body = qvp_frame_read(reader, std::chrono::milliseconds(2000), std::chrono::milliseconds(5000));
    // Joined before any ASSERT can return, since destroying a joinable thread terminates the
    // program.
    t.join();
    ASSERT_EQ(body.error, "");
    auto opened = qvp_frame_open(p.receive, body.body);
    ASSERT_EQ(opened.error, "");
    EXPECT_EQ(opened.frame.payload, payload);

    // A length that is no wire length ends the read before any body byte.
    const std::uint8_t bogus[4] = {0x49, 0x04, 0, 0};  // 1097
    // Only the prefix is sent: a reader that went on to the body would report "deadline" instead.
    ASSERT_EQ(writer.write_all(bogus), "");
    EXPECT_EQ(qvp_frame_read(reader, std::chrono::milliseconds(500), std::chrono::milliseconds(500)).error,
              "frame length");

    // Silence past the header limit, then a body that never completes.
    EXPECT_EQ(qvp_frame_read(reader, std::chrono::milliseconds(30), std::chrono::milliseconds(30)).error, "deadline");
    // The prefix and 96 bytes of a 262216-byte body, so the header limit is met and the 50 ms body
    // limit ends the read.
    ASSERT_EQ(writer.write_all(std::span<const std::uint8_t>(wire.data(), 100)), "");
    EXPECT_EQ(qvp_frame_read(reader, std::chrono::milliseconds(500), std::chrono::milliseconds(50)).error, "deadline");

    ::close(sp.fd[1]);
    sp.fd[1] = -1;
    EXPECT_EQ(qvp_frame_read(reader, std::chrono::milliseconds(500), std::chrono::milliseconds(500)).error,
              "end of stream");
}

}  // namespace
}  // namespace tovu::p2p
