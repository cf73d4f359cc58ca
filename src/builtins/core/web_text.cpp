/*
 * Decodes URL escapes, picks single values out of query strings and cookie headers, and escapes
 * text for JSON and HTML. url_decode and query_param share one percent decoder and differ in how
 * it treats a plus sign after a percent sign; cookie_get returns its value undecoded. Both lookups
 * scan left to right and stop at the first matching name.
 */
#include "builtins/core/web_text.h"

#include "lang/utf8.h"
#include "builtins/core/text_ops.h"
#include "text/hex_digit.h"

namespace tovu::runtime {

namespace {

// The byte of the two characters after a "%", when they form one. With
// `allow_plus`, a "+" followed by one hex digit is read as that digit's
// value, as a lenient number parser would.
int escape_byte(char a, char b, bool allow_plus) {
    int hi = text::hex_digit(a), lo = text::hex_digit(b);
    if (hi >= 0 && lo >= 0) return hi * 16 + lo;
    // With allow_plus, "%+5" gives the byte 5. Without it the "%" is kept and the "+" then becomes
    // a space, giving "% 5".
    if (allow_plus && a == '+' && lo >= 0) return lo;
    return -1;
}

std::string percent_decode(std::string_view s, bool allow_plus) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && s.size() - i > 2) {
            // The size test above leaves two characters to read here, so an escape cut short at
            // the end stays as typed. "%41" gives 4 * 16 + 1 = 65, the letter A.
            int v = escape_byte(s[i + 1], s[i + 2], allow_plus);
            if (v >= 0) {
                out += static_cast<char>(v);
                i += 2;
            } else {
                out += '%';
            }
        } else {
            out += c;
        }
    }
    // UTF-8 repair waits for the whole text because one character may be spread over several
    // escapes, such as "%C3%A9".
    return lang::utf8_lossy(out);
}

}  // namespace

std::string url_decode(std::string_view text) { return percent_decode(text, true); }

std::string query_param(std::string_view query, std::string_view key, std::string_view def) {
    std::size_t start = 0;
    for (;;) {
        std::size_t end = query.find('&', start);
        std::string_view param = query.substr(start, end == std::string_view::npos ? query.npos : end - start);
        std::size_t eq = param.find('=');
        std::string_view name = param.substr(0, eq);
        // The name is compared as it stands, before decoding. A parameter without "=" counts as
        // present and gives the empty string, not def.
        if (name == key) return eq == std::string_view::npos ? std::string() : percent_decode(param.substr(eq + 1), false);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return std::string(def);
}

std::string cookie_get(std::string_view header, std::string_view name, std::string_view def) {
    std::size_t start = 0;
    for (;;) {
        std::size_t end = header.find(';', start);
        std::string_view piece =
            text_trim(header.substr(start, end == std::string_view::npos ? header.npos : end - start));
        std::size_t eq = piece.find('=');
        // Only the first "=" separates, so "a=x=y" gives "x=y" for a.
        if (piece.substr(0, eq) == name) return eq == std::string_view::npos ? std::string() : std::string(piece.substr(eq + 1));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return std::string(def);
}

std::string json_escape(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        // char may be signed; without the cast, bytes from 0x80 up would be negative and pass the
        // control character test below.
        auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default:
                if (u < 0x20) {
                    out += "\\u00";
                    out += kHex[u >> 4];
                    out += kHex[u & 15];
                } else {
                    out += c;
                }
        }
    }
    return out;
}

std::string html_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        // The source is read in one pass, so the "&" of an inserted entity is not escaped again.
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace tovu::runtime
