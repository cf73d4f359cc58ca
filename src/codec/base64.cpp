/*
 * Turns bytes into base64 text and back through one encoder and one decoder, which the four public
 * functions call with an alphabet and a padding rule. The encoder works on groups of three bytes,
 * the decoder shifts six bits per character through a small buffer. Decoding is strict: a foreign
 * character, an impossible length, incomplete padding or non-zero leftover bits all end in the
 * fault text the caller passed in.
 */
#include "codec/base64.h"

#include <cstdint>

#include "codec/messages.h"

namespace tovu::codec {

namespace {

constexpr char kStandard[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kUrlSafe[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// The two alphabets differ only at positions 62 and 63, so just those are looked up; "+" is
// therefore refused in URL-safe text and "-" in standard text.
int digit_value(char c, const char* alphabet) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == alphabet[62]) return 62;
    if (c == alphabet[63]) return 63;
    return -1;
}

std::string encode(ByteView bytes, const char* alphabet, bool pad) {
    std::string out;
    // Rounds up to whole groups: 4 bytes reserve 8 characters. Without padding this is an upper
    // bound, as only 6 are written.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        // v holds 24 bits, so the top shift leaves at most 63 and needs no mask.
        out += alphabet[v >> 18];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    std::size_t rest = bytes.size() - i;
    if (rest == 1) {
        std::uint32_t v = std::uint32_t{bytes[i]} << 16;
        out += alphabet[v >> 18];
        out += alphabet[(v >> 12) & 63];
        if (pad) out += "==";
    } else if (rest == 2) {
        std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8);
        out += alphabet[v >> 18];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        if (pad) out += '=';
    }
    return out;
}

// Padding is taken only when complete: the padded text is a whole number of
// four-character groups and the "=" fill exactly the last group.
Result<SecureBytes> decode(std::string_view text, const char* alphabet, bool require_pad, const char* fault) {
    // Counts every trailing "=", so "====" gives pad 4 with an empty body and fails the
    // completeness test below.
    std::size_t pad = 0;
    while (pad < text.size() && text[text.size() - 1 - pad] == '=') ++pad;
    std::string_view body = text.substr(0, text.size() - pad);
    if (pad > 0) {
        bool complete = text.size() % 4 == 0 &&
                        ((pad == 1 && body.size() % 4 == 3) || (pad == 2 && body.size() % 4 == 2));
        if (!complete) return Error{fault};
    } else if (require_pad && body.size() % 4 != 0) {
        return Error{fault};
    }
    // Reached with remainder 1 only by unpadded URL-safe text: one left-over character carries 6
    // bits, too few for a byte.
    if (body.size() % 4 == 1) return Error{fault};
    SecureBytes out;
    out.reserve(body.size() / 4 * 3 + 2);
    std::uint32_t buf = 0;
    unsigned bits = 0;
    for (char c : body) {
        int v = digit_value(c, alphabet);
        if (v < 0) return Error{fault};
        buf = (buf << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            out.push_back(static_cast<std::uint8_t>(buf >> (bits - 8)));
            bits -= 8;
        }
        // Keeps just the bits not yet written, so buf never outgrows its 32 bits and holds the
        // filler once the loop ends.
        buf &= (1u << bits) - 1;
    }
    // Gives each byte string a single spelling of its last digit: "TQ==" leaves four zero bits
    // after the byte 77, while "TR==" leaves 1 and is refused.
    if (buf != 0) return Error{fault};
    return out;
}

}  // namespace

std::string base64_encode(ByteView bytes) { return encode(bytes, kStandard, true); }

Result<SecureBytes> base64_decode(std::string_view text) { return decode(text, kStandard, true, kInvalidBase64); }

std::string base64url_encode(ByteView bytes) { return encode(bytes, kUrlSafe, false); }

Result<SecureBytes> base64url_decode(std::string_view text) {
    return decode(text, kUrlSafe, false, kInvalidBase64url);
}

}  // namespace tovu::codec
