/*
 * Converts between raw bytes and the integers, floats, varints, text and base32 that programs
 * handle. The readers check bounds before touching a byte and report trouble as an Error rather
 * than reading on. Integers that end up as a Number are held below one shared limit, in both the
 * fixed-width and the varint reader. The cursor readers build on each other and advance only on
 * success, so calls can be chained over one buffer.
 */
#include "codec/bytes.h"

#include <bit>

#include "codec/hex.h"
#include "codec/messages.h"
#include "text/utf8.h"

namespace tovu::codec {

namespace {
// An exclusive limit: a double holds 2^53 itself, but 2^53 + 1 rounds to the same value, so the
// two could not be told apart.
constexpr std::uint64_t kTwoPow53 = 1ull << 53;
}  // namespace

// The width must not exceed 8, the size of the local buffer. Higher bytes are dropped: 258 gives
// "02010000" at width 4 but "02" at width 1.
std::string uint_le_hex(std::uint64_t value, unsigned width) {
    std::uint8_t b[8];
    for (unsigned i = 0; i < width; ++i) b[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return hex_encode_lower(ByteView(b, width));
}

Result<std::uint64_t> read_uint_le(ByteView bytes, std::uint64_t offset, unsigned width) {
    // The offset is compared first so that the subtraction cannot wrap; adding offset and width
    // instead could overflow.
    if (offset > bytes.size() || bytes.size() - offset < width) return Error{kReadPastEnd};
    std::uint64_t v = 0;
    for (unsigned i = 0; i < width; ++i) v |= static_cast<std::uint64_t>(bytes[offset + i]) << (8 * i);
    if (width == 8 && v >= kTwoPow53) return Error{kU64NotExact};
    return v;
}

Result<std::uint32_t> read_u32_at(ByteView bytes, std::size_t& cursor) {
    if (cursor > bytes.size() || bytes.size() - cursor < 4) return Error{"truncated"};
    std::uint32_t v = 0;
    for (unsigned i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(bytes[cursor + i]) << (8 * i);
    cursor += 4;
    return v;
}

Result<float> read_f32_at(ByteView bytes, std::size_t& cursor) {
    auto bits = read_u32_at(bytes, cursor);
    if (!bits) return Error{bits.error()};
    return std::bit_cast<float>(bits.value());
}

// Seven bits per byte, lowest first, with the top bit set on all but the last: 300 becomes AC 02.
// A full 64-bit value takes 10 bytes, more than varint_decode accepts.
std::vector<std::uint8_t> varint_encode(std::uint64_t value) {
    std::vector<std::uint8_t> out;
    out.reserve(10);
    while (value >= 0x80) {
        out.push_back(static_cast<std::uint8_t>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(value));
    return out;
}

Result<VarintRead> varint_decode(ByteView bytes, std::uint64_t pos) {
    const std::uint64_t len = bytes.size();
    if (pos >= len) return Error{kVarintTruncated};
    std::uint8_t b = bytes[pos];
    // The one-byte case returns early, which also lets a lone 00 stand for zero; the non-minimal
    // test further down would refuse it.
    if ((b & 0x80) == 0) return VarintRead{b, pos + 1};
    std::uint64_t value = b & 0x7F;
    std::uint64_t p = pos + 1;
    for (unsigned k = 1;; ++k) {
        if (p >= len) return Error{kVarintTruncated};
        b = bytes[p++];
        // k = 7 is the eighth byte. Stopping here keeps the shift at 49 or less, so no bits are
        // lost before the final limit check.
        if (k == 7 && (b & 0x80)) return Error{kVarintTooLarge};
        value |= static_cast<std::uint64_t>(b & 0x7F) << (7 * k);
        if ((b & 0x80) == 0) break;
    }
    // A last byte of zero adds nothing, so a shorter form exists: 80 00 is zero written in two
    // bytes.
    if (b == 0) return Error{kVarintNonMinimal};
    if (value >= kTwoPow53) return Error{kVarintTooLarge};
    return VarintRead{value, p};
}

Result<SecureBytes> slice_bytes(ByteView bytes, std::uint64_t start, std::uint64_t count) {
    // Both come from integer arguments below 2^53, but stay safe for any.
    std::uint64_t end = start + count;
    // end < start reveals a wrapped sum. A count of 0 at start equal to the size passes and gives
    // an empty result.
    if (end < start || end > bytes.size()) {
        return Error{fmt_saturating_sum(start, count, bytes.size())};
    }
    return SecureBytes(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                       bytes.begin() + static_cast<std::ptrdiff_t>(end));
}

bool constant_time_equal(ByteView a, ByteView b) {
    // Unequal lengths return at once, so the length itself is not hidden by the timing.
    if (a.size() != b.size()) return false;
    std::uint8_t diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        std::uint8_t d = static_cast<std::uint8_t>(a[i] ^ b[i]);
        // Keeps the compiler from turning the loop into an early exit.
        __asm__ __volatile__("" : "+r"(d));
        // Gathers every differing bit and never branches on the contents; one mismatch keeps diff
        // non-zero to the end.
        diff = static_cast<std::uint8_t>(diff | d);
    }
    return diff == 0;
}

Result<std::string> utf8_text(ByteView bytes) {
    std::string_view s(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!text::utf8_valid(s)) return Error{kInvalidUtf8};
    return std::string(s);
}

namespace {

constexpr char kBase32[] = "abcdefghijklmnopqrstuvwxyz234567";

int base32_value(char c) {
    if (c >= 'a' && c <= 'z') return c - 'a';
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= '2' && c <= '7') return c - '2' + 26;
    return -1;
}

}  // namespace

std::string base32_encode(ByteView bytes) {
    std::string out;
    out.reserve((bytes.size() + 4) / 5 * 8);
    std::uint32_t buf = 0;
    unsigned bits = 0;
    for (std::uint8_t b : bytes) {
        buf = (buf << 8) | b;
        bits += 8;
        // Up to 4 bits wait from the previous byte, so 12 may be present and one byte can yield
        // two digits.
        while (bits >= 5) {
            out += kBase32[(buf >> (bits - 5)) & 31];
            bits -= 5;
        }
        buf &= (1u << bits) - 1;
    }
    // Fills the last digit with zero bits on the right: FF gives 31, then 111 widened to 11100,
    // which is 28, so the text is "74".
    if (bits > 0) out += kBase32[(buf << (5 - bits)) & 31];
    return out;
}

Result<SecureBytes> base32_decode(std::string_view text) {
    switch (text.size() % 8) {
        // One to four trailing bytes encode to 2, 4, 5 or 7 digits, so remainders 1, 3 and 6
        // cannot come from whole bytes.
        case 1: case 3: case 6: return Error{kInvalidBase32};
        default: break;
    }
    SecureBytes out;
    out.reserve(text.size() * 5 / 8);
    std::uint32_t buf = 0;
    unsigned bits = 0;
    for (char c : text) {
        int v = base32_value(c);
        if (v < 0) return Error{kInvalidBase32};
        buf = (buf << 5) | static_cast<std::uint32_t>(v);
        bits += 5;
        // A single test is enough: at most 7 bits wait before the 5 new ones, so no more than one
        // byte is ready.
        if (bits >= 8) {
            out.push_back(static_cast<std::uint8_t>(buf >> (bits - 8)));
            bits -= 8;
        }
        buf &= (1u << bits) - 1;
    }
    // Left-over bits must be zero: "74" decodes to FF, but "75" leaves a 1 and is refused.
    if (buf != 0) return Error{kInvalidBase32};
    return out;
}

}  // namespace tovu::codec
