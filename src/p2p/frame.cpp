/*
 * Turns payloads into fixed-size sealed frames and back, reads frame bodies from a stream and
 * tells when a key is due for replacement. Sealing and opening each take the nonces and associated
 * data from one direction's state and advance its counters only at the end, so both ends stay in
 * step as long as frames are opened in the order they were sealed. Reading yields the body without
 * its length prefix, which is the form that opening expects.
 */
#include "p2p/frame.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "codec/bytes.h"
#include "crypto/aead.h"
#include "crypto/random.h"

namespace tovu::p2p {

namespace {

constexpr std::size_t kFrameReadChunk = 65536;
constexpr char kFrameAadLabel[] = "VED1/frame";

// The 23 bytes are the label (10, without its terminating zero), the direction (1), the frame
// counter (8) and the wire length (4). Both ends build them from their own state, so a frame moved
// to another position or direction fails the inner check.
std::array<std::uint8_t, 23> frame_aad(const QvCipherState& st, std::uint32_t wire_length) {
    std::array<std::uint8_t, 23> aad{};
    std::memcpy(aad.data(), kFrameAadLabel, 10);
    aad[10] = st.direction;
    for (int i = 0; i < 8; ++i) aad[11 + i] = static_cast<std::uint8_t>(st.frame_counter >> (8 * i));
    for (int i = 0; i < 4; ++i) aad[19 + i] = static_cast<std::uint8_t>(wire_length >> (8 * i));
    return aad;
}

std::uint32_t frame_u32le(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

std::optional<std::uint32_t> frame_bucket_for(std::size_t payload_size) {
    for (std::uint32_t b : kFrameBuckets)
        if (payload_size + 5 <= b) return b;
    return std::nullopt;
}

bool frame_wire_length_valid(std::uint32_t wire_length) {
    // The overhead of 72 is the dice nonce (24), the inner tag (16) and the outer MAC (32), so the
    // smallest valid length is 1096.
    return std::any_of(kFrameBuckets.begin(), kFrameBuckets.end(),
                       [&](std::uint32_t b) { return b + kFrameOverhead == wire_length; });
}

std::vector<std::uint8_t> qvp_frame_seal(QvCipherState& st, std::uint8_t kind, std::span<const std::uint8_t> payload) {
    auto bucket = frame_bucket_for(payload.size());
    if (!bucket) {
        std::fprintf(stderr, "payload size checked by caller\n");
        std::abort();
    }
    const std::uint32_t b = *bucket;
    const std::uint32_t wire_length = b + kFrameOverhead;
    codec::SecureBytes plain(b);
    plain[0] = kind;
    const auto n = static_cast<std::uint32_t>(payload.size());
    for (int i = 0; i < 4; ++i) plain[1 + i] = static_cast<std::uint8_t>(n >> (8 * i));
    if (n) std::memcpy(plain.data() + 5, payload.data(), n);
    // The padding fills the rest of the bucket, so the length on the wire shows the bucket and not
    // the payload size.
    crypto::secure_fill_bytes(std::span<std::uint8_t>(plain.data() + 5 + n, b - 5 - n));

    auto inner_nonce = qvp_inner_nonce(st);
    auto aad = frame_aad(st, wire_length);
    std::vector<std::uint8_t> inner = crypto::xchacha_seal_aad(st.aead_key.span(), inner_nonce, aad, plain);
    if (inner.size() != b + 16u) {
        std::fprintf(stderr, "XChaCha20-Poly1305 encryption cannot fail for in-memory buffers\n");
        std::abort();
    }
    auto dice = qvp_dice_nonce(st);
    std::vector<std::uint8_t> outer = crypto::zadedi_seal(st.zivari, dice, inner);

    std::vector<std::uint8_t> out(4 + outer.size());
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(wire_length >> (8 * i));
    std::memcpy(out.data() + 4, outer.data(), outer.size());
    // Both nonces and the associated data above must be built from the old counter, so it moves
    // only after the two seals.
    ++st.frame_counter;
    ++st.frames_since_rekey;
    return out;
}

FrameOpened qvp_frame_open(QvCipherState& st, std::span<const std::uint8_t> body) {
    FrameOpened r;
    // The size is compared with the 32-bit range before the cast, which would otherwise cut a huge
    // size down to one that might look valid.
    if (body.size() > 0xFFFFFFFFu || !frame_wire_length_valid(static_cast<std::uint32_t>(body.size()))) {
        r.error = "frame length";
        return r;
    }
    const auto wire_length = static_cast<std::uint32_t>(body.size());
    auto dice = qvp_dice_nonce(st);
    // A valid length is at least 1096, so the first 24 bytes exist. A repeated, skipped or
    // reordered frame carries another nonce and stops here, before any decryption.
    if (!codec::constant_time_equal(body.first(24), dice)) {
        r.error = "frame order";
        return r;
    }
    crypto::ZadediOpen outer = crypto::zadedi_open(st.zivari, body);
    if (!outer.error.empty()) {
        r.error = "outer auth";
        return r;
    }
    auto inner_nonce = qvp_inner_nonce(st);
    auto aad = frame_aad(st, wire_length);
    std::optional<codec::SecureBytes> plain = crypto::xchacha_open_aad(st.aead_key.span(), inner_nonce, aad, outer.plain);
    if (!plain) {
        r.error = "inner auth";
        return r;
    }
    if (plain->size() < 5) {
        r.error = "short body";
        return r;
    }
    const std::uint32_t n = frame_u32le(plain->data() + 1);
    // The size is known to be at least 5, so the subtraction cannot wrap.
    if (plain->size() - 5 < n) {
        r.error = "payload length";
        return r;
    }
    auto bucket = frame_bucket_for(n);
    // Each payload size has one accepted bucket: 10 bytes in a 4096 plaintext are refused because
    // they fit in 1024.
    if (n > kFrameMaxPayload || !bucket || *bucket != plain->size()) {
        r.error = "non-minimal bucket";
        return r;
    }
    r.frame.kind = (*plain)[0];
    r.frame.payload.assign(plain->begin() + 5, plain->begin() + 5 + n);
    ++st.frame_counter;
    ++st.frames_since_rekey;
    return r;
}

std::string qvp_read_exact_deadline(net::FdStream& stream, std::span<std::uint8_t> buffer,
                                    std::chrono::steady_clock::time_point deadline) {
    // An empty buffer succeeds even when the deadline has passed.
    if (buffer.empty()) return {};
    if (std::chrono::steady_clock::now() >= deadline) return "deadline";
    stream.set_deadline(deadline);
    std::string e = stream.read_exact(buffer);
    // The limit is lifted again so that it does not carry over to later use of the stream.
    stream.set_deadline(std::nullopt);
    if (e == "timed out") return "deadline";
    return e;
}

FrameBody qvp_frame_read(net::FdStream& stream, std::chrono::milliseconds header_timeout,
                         std::chrono::milliseconds body_timeout) {
    FrameBody r;
    std::array<std::uint8_t, 4> header{};
    r.error = qvp_read_exact_deadline(stream, header, std::chrono::steady_clock::now() + header_timeout);
    if (!r.error.empty()) return r;
    const std::uint32_t wire_length = frame_u32le(header.data());
    // The length comes from the peer, so it is checked before it sizes any read.
    if (!frame_wire_length_valid(wire_length)) {
        r.error = "frame length";
        return r;
    }
    const auto deadline = std::chrono::steady_clock::now() + body_timeout;
    r.body.reserve(std::min<std::size_t>(wire_length, kFrameReadChunk));
    std::vector<std::uint8_t> chunk(kFrameReadChunk);
    while (r.body.size() < wire_length) {
        const std::size_t take = std::min<std::size_t>(wire_length - r.body.size(), kFrameReadChunk);
        // The chunks share one deadline, so a peer that sends slowly gains no time with each
        // chunk. A body of 262216 bytes takes four full chunks and one of 72.
        r.error = qvp_read_exact_deadline(stream, std::span<std::uint8_t>(chunk.data(), take), deadline);
        if (!r.error.empty()) {
            r.body.clear();
            return r;
        }
        r.body.insert(r.body.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(take));
    }
    return r;
}

bool qvp_rekey_due(const QvCipherState& st, std::uint64_t frames_per_key, std::chrono::seconds key_lifetime,
                   std::chrono::steady_clock::time_point now) {
    const std::uint64_t limit = std::max<std::uint64_t>(frames_per_key < 3 ? 2 : frames_per_key, 2);
    // With a limit of 1000 this turns true once 999 frames are counted, which leaves room for the
    // rekey frame as the last one. With the lowest limit, 2, it is true after a single frame.
    if (st.frames_since_rekey + 2 > limit) return true;
    return now - st.key_time >= key_lifetime;
}

}  // namespace tovu::p2p
