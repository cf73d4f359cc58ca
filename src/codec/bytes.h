// Byte-string operations behind the byte-encoding built-ins: fixed-width
// little-endian integers, varints, slices, constant-time comparison, UTF-8,
// base32 and base64url. Failures carry the exact message texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "codec/result.h"
#include "codec/wipe.h"

namespace tovu::codec {

using ByteView = std::span<const std::uint8_t>;

// `value` as `width` bytes (1, 4 or 8), least significant first, in hex.
std::string uint_le_hex(std::uint64_t value, unsigned width);

// Reads `width` bytes (1, 4 or 8) at offset, little-endian. Eight-byte values
// of 2^53 or more are refused since a Number cannot hold them exactly.
Result<std::uint64_t> read_uint_le(ByteView bytes, std::uint64_t offset, unsigned width);

// Four bytes at the cursor, little-endian, as a u32 or an f32 (the bits as
// stored); the cursor moves past them. Fewer than four bytes left fail with
// "truncated" and leave the cursor where it was.
Result<std::uint32_t> read_u32_at(ByteView bytes, std::size_t& cursor);
Result<float> read_f32_at(ByteView bytes, std::size_t& cursor);

// Unsigned LEB128.
std::vector<std::uint8_t> varint_encode(std::uint64_t value);

struct VarintRead {
    std::uint64_t value;
    std::uint64_t next;  // position just after the varint
};
// Accepts at most 8 bytes, values below 2^53 and only the shortest form.
Result<VarintRead> varint_decode(ByteView bytes, std::uint64_t pos);

// Bytes start .. start + count - 1.
Result<SecureBytes> slice_bytes(ByteView bytes, std::uint64_t start, std::uint64_t count);

// Equal length and content; the time taken does not depend on where the
// contents differ.
bool constant_time_equal(ByteView a, ByteView b);

// The bytes as text when they are well-formed UTF-8.
Result<std::string> utf8_text(ByteView bytes);

// Lower-case RFC 4648 base32 without padding; decoding takes either case.
std::string base32_encode(ByteView bytes);
Result<SecureBytes> base32_decode(std::string_view text);

// RFC 4648 URL-safe base64; the encoder writes no padding, the decoder takes
// text without padding or with complete padding.
std::string base64url_encode(ByteView bytes);
Result<SecureBytes> base64url_decode(std::string_view text);

inline ByteView as_bytes(std::string_view s) {
    return ByteView(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

}  // namespace tovu::codec
