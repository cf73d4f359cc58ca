/*
 * Converts between UTF-8 bytes and code points with two degrees of checking. Decoding looks only
 * at lead and continuation bits and relies on text validated beforehand, while validation also
 * checks the resulting value. Lossy repair validates first, then copies good sequences and
 * replaces the rest, which makes its output fit for the decoder.
 */
#include "text/utf8.h"

#include <cstdint>
#include <cstring>

namespace tovu::text {

std::size_t utf8_seq_len(unsigned char b) {
    if (b < 0x80) return 1;
    if ((b & 0xE0) == 0xC0) return 2;
    if ((b & 0xF0) == 0xE0) return 3;
    if ((b & 0xF8) == 0xF0) return 4;
    return 1;
}

// The offset must be below s.size(), as the lead byte is read before any check. It advances by at
// least one on every path, so decoding loops end.
char32_t utf8_decode(std::string_view s, std::size_t& i) {
    auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t n = utf8_seq_len(b0);
    if (n == 1 || i + n > s.size()) {
        ++i;
        return b0 < 0x80 ? b0 : 0xFFFD;
    }
    // The shift leaves just the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for two, three
    // or four bytes. E2 82 AC gives 2, then 0x82, then 0x20AC.
    char32_t c = b0 & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            // Skips only the lead byte, so the byte that broke the sequence is decoded in its own
            // right next.
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (b & 0x3F);
    }
    i += n;
    return c;
}

void utf8_append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::size_t utf8_valid_len(std::string_view s, std::size_t i) {
    auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return 1;
    std::size_t n;
    // Smallest value that needs this length; anything lower is an overlong form, such as C0 80 for
    // zero.
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) { n = 2; min = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { n = 3; min = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { n = 4; min = 0x10000; }
    else return 0;
    if (n > s.size() - i) return 0;
    char32_t c = b0 & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        c = (c << 6) | (b & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return n;
}

bool utf8_valid(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        // Eight ASCII bytes at a time: a source file is nearly all ASCII.
        if (i + 8 <= s.size()) {
            std::uint64_t w;
            std::memcpy(&w, s.data() + i, 8);
            // A set top bit in any byte means non-ASCII. The mask is the same for all bytes, so
            // byte order does not matter; the memcpy avoids an unaligned read.
            if ((w & 0x8080808080808080u) == 0) {
                i += 8;
                continue;
            }
        }
        if (static_cast<unsigned char>(s[i]) < 0x80) { ++i; continue; }
        std::size_t n = utf8_valid_len(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

}  // namespace tovu::text

namespace tovu::text {

namespace {

// Bytes of the longest start of a well-formed sequence at offset i (at least
// 1): an ill-formed run is replaced as one unit.
std::size_t maximal_ill_formed_len(std::string_view s, std::size_t i) {
    auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t need;
    // Only the second byte has a narrowed range, which rules out overlong forms (E0, F0),
    // surrogates (ED) and values above U+10FFFF (F4). F0 9F 92 followed by "a" counts as three
    // bytes, whereas ED A0 80 counts as one byte at each of three calls.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) need = 1;
    else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 1;
    }
    std::size_t n = 1;
    for (std::size_t k = 0; k < need && i + n < s.size(); ++k) {
        auto b = static_cast<unsigned char>(s[i + n]);
        if (b < lo || b > hi) break;
        ++n;
        lo = 0x80;
        hi = 0xBF;
    }
    return n;
}

}  // namespace

std::string utf8_lossy(std::string_view s) {
    if (utf8_valid(s)) return std::string(s);
    std::string out;
    out.reserve(s.size() + 8);
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t n = static_cast<unsigned char>(s[i]) < 0x80 ? 1 : utf8_valid_len(s, i);
        if (n > 0) {
            out.append(s.substr(i, n));
            i += n;
        } else {
            out += "\xEF\xBF\xBD";
            // The length is at least 1, so the loop moves on even at a stray byte.
            i += maximal_ill_formed_len(s, i);
        }
    }
    return out;
}

}  // namespace tovu::text
