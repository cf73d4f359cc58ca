#include "json/lenient_string.h"

namespace tovu::json {

namespace {

// Surrogates and values above U+10FFFF have no UTF-8 form, so they are replaced before the length
// is chosen. U+00B0 takes the two-byte branch and gives C2 B0.
void append_utf8(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) c = 0xFFFD;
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

template <class Ch>
bool hex4(std::basic_string_view<Ch> s, std::size_t at, std::uint32_t& v) {
    if (at + 4 > s.size()) return false;
    v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        // A negative char turns into a huge unsigned value here and so matches no digit range.
        const auto c = static_cast<std::uint32_t>(s[at + k]);
        std::uint32_t d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        v = v * 16 + d;
    }
    return true;
}

template <class Ch>
void append_plain(std::string& out, Ch c) {
    // Byte input is copied unchecked, so multi-byte sequences pass through one byte at a time.
    if constexpr (sizeof(Ch) == 1) out += static_cast<char>(c);
    else append_utf8(out, static_cast<char32_t>(c));
}

template <class Ch>
std::string read_string(std::basic_string_view<Ch> s, std::size_t& i, bool* closed) {
    std::string out;
    if (closed) *closed = false;
    // The opening quote is skipped without a look; the caller must stand on it.
    ++i;
    while (i < s.size()) {
        const Ch c = s[i];
        if (c == Ch('"')) {
            ++i;
            if (closed) *closed = true;
            return out;
        }
        if (c != Ch('\\')) {
            append_plain(out, c);
            ++i;
            continue;
        }
        if (i + 1 >= s.size()) {
            // A backslash with nothing after it escapes nothing: it is text.
            append_plain(out, c);
            i = s.size();
            break;
        }
        const Ch e = s[i + 1];
        i += 2;
        switch (static_cast<std::uint32_t>(e)) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'u': {
                std::uint32_t v = 0;
                if (!hex4(s, i, v)) {
                    out += 'u';
                    break;
                }
                i += 4;
                // Without a valid low half the index stays put: the high half becomes U+FFFD and
                // the next escape is read by itself. D83D with DE00 gives U+1F600.
                if (v >= 0xD800 && v < 0xDC00 && i + 6 <= s.size() && s[i] == Ch('\\') && s[i + 1] == Ch('u')) {
                    std::uint32_t lo = 0;
                    if (hex4(s, i + 2, lo) && lo >= 0xDC00 && lo < 0xE000) {
                        v = 0x10000 + ((v - 0xD800) << 10) + (lo - 0xDC00);
                        i += 6;
                    }
                }
                append_utf8(out, static_cast<char32_t>(v));
                break;
            }
            default: append_plain(out, e); break;
        }
    }
    i = s.size();
    return out;
}

}  // namespace

std::string read_lenient_string(std::string_view text, std::size_t& pos, bool* closed) {
    return read_string(text, pos, closed);
}

std::string read_lenient_string(std::u32string_view text, std::size_t& pos, bool* closed) {
    return read_string(text, pos, closed);
}

}  // namespace tovu::json
