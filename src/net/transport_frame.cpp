/*
 * Puts blocks of bytes on a stream behind a 4-byte big-endian length and reads them back, and
 * handles 2-byte-length fields inside a message in memory. A whole-frame read takes the length,
 * checks it against the limit and only then reads the body; the body reader on its own checks no
 * limit. Fields are returned as views, so the message must outlive them.
 */
#include "net/transport_frame.h"

#include <algorithm>

namespace tovu::net {

namespace {
constexpr std::size_t kFrameReadChunk = 65536;
}

FrameLength transport_read_frame_length(ByteStream& s) {
    std::uint8_t head[4];
    FrameLength out;
    out.error = s.read_exact(head);
    if (out.error.empty())
        out.length = (std::uint32_t{head[0]} << 24) | (std::uint32_t{head[1]} << 16) | (std::uint32_t{head[2]} << 8) |
                     std::uint32_t{head[3]};
    return out;
}

FrameRead transport_read_frame_body(ByteStream& s, std::uint32_t length) {
    FrameRead out;
    std::size_t got = 0;
    while (got < length) {
        std::size_t step = std::min<std::size_t>(kFrameReadChunk, length - got);
        // Grows only after the step before has arrived: a body of 100,000 bytes is read as 65,536
        // and then 34,464.
        out.body.resize(got + step);
        out.error = s.read_exact(std::span<std::uint8_t>(out.body.data() + got, step));
        if (!out.error.empty()) {
            out.body.clear();
            out.body.shrink_to_fit();
            return out;
        }
        got += step;
    }
    return out;
}

FrameRead transport_read_frame(ByteStream& s, std::uint32_t max_length) {
    FrameLength len = transport_read_frame_length(s);
    if (!len.error.empty()) return FrameRead{{}, std::move(len.error)};
    // The smaller limit wins, so a caller cannot raise it above kMaxFrameLength; a length equal to
    // the limit passes.
    if (len.length > std::min(max_length, kMaxFrameLength)) return FrameRead{{}, std::string(kFrameTooLong)};
    return transport_read_frame_body(s, len.length);
}

std::string transport_write_frame(ByteStream& s, std::span<const std::uint8_t> body) {
    auto n = static_cast<std::uint32_t>(body.size());
    const std::uint8_t head[4] = {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                                  static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
    if (auto e = s.write_all(head); !e.empty()) return e;
    return s.write_all(body);
}

FieldRead transport_read_field(std::size_t& cursor, std::span<const std::uint8_t> message) {
    // The cursor is checked first so that the unsigned subtraction cannot wrap. On either failure
    // the cursor stays where it was.
    if (cursor > message.size() || message.size() - cursor < 2) return FieldRead{{}, "truncated length prefix"};
    std::size_t n = (std::size_t{message[cursor]} << 8) | message[cursor + 1];
    if (message.size() - cursor - 2 < n) return FieldRead{{}, "truncated field"};
    FieldRead out{message.subspan(cursor + 2, n), {}};
    cursor += 2 + n;
    return out;
}

void transport_put_field(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
    // High byte first: 300 bytes are announced as 0x01, 0x2C.
    out.push_back(static_cast<std::uint8_t>(bytes.size() >> 8));
    out.push_back(static_cast<std::uint8_t>(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
}

}  // namespace tovu::net
