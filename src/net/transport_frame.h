// The tovutp-v1 byte layer: length-prefixed frames on the stream and the
// length-prefixed fields inside handshake messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/stream.h"

namespace tovu::net {

inline constexpr std::uint32_t kMaxFrameLength = 67108864;  // 64 MiB
inline constexpr std::string_view kFrameTooLong = "tovutp: frame exceeds max length";

struct FrameRead {
    std::vector<std::uint8_t> body;
    std::string error;  // empty on success
};

// The 4-byte big-endian length; its error is the stream's.
struct FrameLength {
    std::uint32_t length = 0;
    std::string error;
};
FrameLength transport_read_frame_length(ByteStream& s);
// Reads `length` body bytes. The buffer grows as bytes arrive, so a peer
// that announces a large body and sends little costs little memory.
FrameRead transport_read_frame_body(ByteStream& s, std::uint32_t length);

// A length above `max_length` fails with kFrameTooLong before any body
// byte is read. During the handshake the peer is not yet known, and each
// message has a length of its own: its frame may hold no more.
FrameRead transport_read_frame(ByteStream& s, std::uint32_t max_length = kMaxFrameLength);
// The length (low 32 bits) then the body, as two writes.
std::string transport_write_frame(ByteStream& s, std::span<const std::uint8_t> body);

struct FieldRead {
    std::span<const std::uint8_t> bytes;
    std::string error;  // "truncated length prefix" / "truncated field"
};
// Reads a 2-byte big-endian length and that many bytes at `cursor`, and
// moves the cursor past them.
FieldRead transport_read_field(std::size_t& cursor, std::span<const std::uint8_t> message);
// Appends a field (the bytes must be shorter than 65,536).
void transport_put_field(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes);

}  // namespace tovu::net
