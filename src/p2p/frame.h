// Padded double-sealed frames: a kind byte and a payload padded to one of
// seven bucket sizes, sealed by XChaCha20-Poly1305 and then by the
// Zivari-deder layer, both keyed and nonced by the direction's state.
//
//   stream: L (u32 LE) | dice nonce (24) | Zivari-deder body (B + 16) | MAC (32)
//   plaintext: kind (1) | n (u32 LE) | payload (n) | random padding
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "net/stream.h"
#include "p2p/cipher_state.h"

namespace tovu::p2p {

inline constexpr std::array<std::uint32_t, 7> kFrameBuckets = {1024,   4096,    16384,  65536,
                                                               262144, 1048576, 4259840};
inline constexpr std::uint32_t kFrameOverhead = 72;
inline constexpr std::uint32_t kFrameMaxPayload = 4259835;
inline constexpr std::uint8_t kFrameKindRekey = 6;

// The smallest bucket that holds n payload bytes; none above the largest.
std::optional<std::uint32_t> frame_bucket_for(std::size_t payload_size);
bool frame_wire_length_valid(std::uint32_t wire_length);

// A payload beyond kFrameMaxPayload is the caller's fault and stops the
// process.
std::vector<std::uint8_t> qvp_frame_seal(QvCipherState& send, std::uint8_t kind, std::span<const std::uint8_t> payload);

struct QvFrame {
    std::uint8_t kind = 0;
    std::vector<std::uint8_t> payload;
};

// `error` is a stream error ("deadline", "end of stream", ...) or one of
// "frame length", "frame order", "outer auth", "inner auth", "short body",
// "payload length", "non-minimal bucket". A failure leaves the state as it was.
struct FrameOpened {
    QvFrame frame;
    std::string error;
};
FrameOpened qvp_frame_open(QvCipherState& receive, std::span<const std::uint8_t> body);

struct FrameBody {
    std::vector<std::uint8_t> body;
    std::string error;
};
// Reads one frame's body (the L bytes after the length): the header under
// its own time limit, the body under one further limit counted from the end
// of the header. Memory grows with the bytes that really arrive.
FrameBody qvp_frame_read(net::FdStream& stream, std::chrono::milliseconds header_timeout,
                         std::chrono::milliseconds body_timeout);

// Fills the buffer before the deadline, else "deadline"; "end of stream"
// when the peer closes first.
std::string qvp_read_exact_deadline(net::FdStream& stream, std::span<std::uint8_t> buffer,
                                    std::chrono::steady_clock::time_point deadline);

// True when the sender must send a kind-6 frame and rekey before its next
// frame: two frames before the per-key limit (a limit below 3 counts as 2)
// or once the key lifetime has passed.
bool qvp_rekey_due(const QvCipherState& send, std::uint64_t frames_per_key, std::chrono::seconds key_lifetime,
                   std::chrono::steady_clock::time_point now);

}  // namespace tovu::p2p
