// Inflating zlib streams (RFC 1950) with a bound on the output size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/bytes.h"

namespace tovu::codec {

inline constexpr const char* kInflateTooLarge = "inflated data too large";
inline constexpr const char* kInflateTruncated = "unexpected end of stream";

// The bytes of the first zlib stream in `data` (anything after its end is
// ignored). Fails with the decompressor's message, kInflateTruncated for a
// stream that stops early, or kInflateTooLarge once the output would pass
// max_out bytes.
Result<std::vector<std::uint8_t>> zlib_inflate(ByteView data, std::size_t max_out);

// A zlib stream holding `data` (tests and tools) at the given level (-1:
// zlib's default, 9: smallest); empty when the encoder fails.
std::vector<std::uint8_t> zlib_deflate(ByteView data, int level = -1);

}  // namespace tovu::codec
