/*
 * Turns text, values and tables into fresh lists, in input order. The text scanners either walk
 * whole UTF-8 characters, sharing one test for white space, or cut at a separator and go on just
 * past it. Where items are parsed, one that does not parse is skipped without a report, so a
 * result can be shorter than its input and positions need not match. By contrast, split_collect
 * keeps empty pieces and gives one more item than there are separators.
 */
#include "runtime/collect.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "lang/utf8.h"
#include "platform/page_fill.h"
#include "runtime/interpreter.h"
#include "text/hex_digit.h"

namespace tovu::runtime {

namespace {

bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// The result is a view into `s`, empty when `s` holds white space alone, and is valid only as long
// as the text behind it.
std::string_view trim(std::string_view s) {
    std::size_t a = 0, b = s.size();
    // trim by whole characters so multi-byte spaces go too
    while (a < b) {
        std::size_t i = a;
        char32_t c = lang::utf8_decode(s, i);
        if (!is_unicode_space(c)) break;
        a = i;
    }
    while (b > a) {
        // Steps back over UTF-8 continuation bytes (10xxxxxx) to the byte that begins the last
        // character, never before `a`; U+3000, for one, ends in two of them.
        std::size_t start = b - 1;
        while (start > a && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        std::size_t i = start;
        char32_t c = lang::utf8_decode(s, i);
        if (!is_unicode_space(c)) break;
        b = start;
    }
    return s.substr(a, b - a);
}

}  // namespace

std::vector<char32_t> collect_chars(std::string_view text) {
    std::vector<char32_t> out;
    // No character is shorter than one byte, so the byte count is room enough.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) out.push_back(lang::utf8_decode(text, i));
    return out;
}

std::vector<Value> collect_char_values(std::string_view text) {
    std::vector<Value> out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t start = i;
        // Decoded only to move `i` on; the item takes the source bytes themselves, so nothing is
        // encoded again.
        lang::utf8_decode(text, i);
        out.push_back(Value::str(std::string(text.substr(start, i - start))));
    }
    return out;
}

std::vector<Value> split_collect(std::string_view text, std::string_view sep) {
    // The pieces are counted first, so that the list is made at its size,
    // and each text is then made at its place in the list (none moved).
    const char* p = text.data();
    const char* const end = p + text.size();
    // One more piece than separators: "a,,b" cut at "," has two and gives "a", "" and "b". An
    // empty separator leaves the count at 1, for the whole text.
    std::size_t count = 1;
    if (sep.size() == 1) {
        count += static_cast<std::size_t>(std::count(p, end, sep[0]));
    } else if (!sep.empty()) {
        // The search resumes past each match, so "aaa" cut at "aa" counts one separator and gives
        // "" and "a". The loop that makes the pieces must step the same way.
        for (std::size_t at = text.find(sep); at != std::string_view::npos; at = text.find(sep, at + sep.size()))
            ++count;
    }
    // Written end to end: the fresh storage's pages are asked for at once.
    std::vector<Value> out;
    out.reserve(count);
    platform::fill_pages(out.data(), count * sizeof(Value));
    out.resize(count);
    // Makes all pieces but the last, which has no separator after it. The count came from the same
    // search, so a separator is found in each round and `at` needs no test.
    for (std::size_t i = 0; i + 1 < count; ++i) {
        const char* at = sep.size() == 1
                             ? static_cast<const char*>(std::memchr(p, sep[0], static_cast<std::size_t>(end - p)))
                             : text.data() + text.find(sep, static_cast<std::size_t>(p - text.data()));
        out[i].plain_to_text(std::string_view(p, static_cast<std::size_t>(at - p)));
        p = at + sep.size();
    }
    out[count - 1].plain_to_text(std::string_view(p, static_cast<std::size_t>(end - p)));
    return out;
}

std::vector<std::string> mnemonic_collect_words(std::string_view text) {
    std::vector<std::string> out;
    std::string cur;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t start = i;
        char32_t c = lang::utf8_decode(text, i);
        if (is_unicode_space(c)) {
            // A moved-from string has no promised content, so it is cleared before the next word
            // is gathered.
            if (!cur.empty()) out.push_back(std::move(cur)), cur.clear();
        } else {
            cur.append(text.substr(start, i - start));
        }
    }
    if (!cur.empty()) out.push_back(std::move(cur));
    return out;
}

std::vector<std::string> stt_collect_items(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // Equality lets an empty text, or one that ends in a newline, enter the loop once more; its
    // empty line then stops it.
    while (start <= text.size()) {
        std::size_t nl = text.find('\n', start);
        std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = trim(line);
        // Tested after trimming, so a line of spaces alone ends the list too, and whatever follows
        // it is not read.
        if (line.empty()) break;
        out.emplace_back(line);
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return out;
}

std::vector<std::uint8_t> hex_pairs_collect(std::string_view text) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 2);
    for (std::size_t k = 0; k < text.size() / 2; ++k) {
        std::size_t i = 2 * k;
        char a = text[i], b = text[i + 1];
        int hi = text::hex_digit(a), lo = text::hex_digit(b);
        // A plus sign in the first place leaves the second digit's value alone: "+f" gives 15,
        // "1f" gives 31 and "g1" nothing.
        if (a == '+' && lo >= 0) {
            out.push_back(static_cast<std::uint8_t>(lo));
        } else if (hi >= 0 && lo >= 0) {
            out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
        }
    }
    return out;
}

std::vector<std::uint8_t> upnp_collect_items(std::string_view text) {
    std::vector<std::uint8_t> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t dot = text.find('.', start);
        std::string_view piece = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // One leading plus is dropped; a second sign rejects the piece, so "+7" gives 7 and "++7"
        // nothing.
        if (!piece.empty() && piece[0] == '+') piece.remove_prefix(1);
        unsigned v = 0;
        if (!piece.empty() && piece[0] != '+' && piece[0] != '-') {
            auto r = std::from_chars(piece.data(), piece.data() + piece.size(), v);
            // The whole piece must be read as a number and fit a byte: "1.300.4x.5" gives 1 and 5.
            if (r.ec == std::errc() && r.ptr == piece.data() + piece.size() && v <= 255)
                out.push_back(static_cast<std::uint8_t>(v));
        }
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return out;
}

std::vector<float> convert_svg_collect_points(std::string_view text) {
    std::vector<float> out;
    std::string piece;
    auto flush = [&] {
        std::string_view p = trim(piece);
        if (!p.empty()) {
            // strtod needs a terminated string, which a view does not promise.
            std::string s(p);
            char* end = nullptr;
            double d = std::strtod(s.c_str(), &end);
            // Text left after the number drops the whole piece: "10,5px,7" gives 10 and 7.
            if (end == s.c_str() + s.size()) out.push_back(static_cast<float>(d));
        }
        piece.clear();
    };
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t start = i;
        char32_t c = lang::utf8_decode(text, i);
        if (c == ',' || is_unicode_space(c)) flush();
        else piece.append(text.substr(start, i - start));
    }
    // The last number may have no separator after it.
    flush();
    return out;
}

std::vector<float> collect_f32_args(const std::vector<Value>& values) {
    std::vector<float> out;
    out.reserve(values.size());
    for (const Value& v : values)
        if (v.is_number()) out.push_back(static_cast<float>(v.as_number()));
    return out;
}

std::vector<std::uint8_t> concat_byte_lists(const std::vector<std::vector<std::uint8_t>>& parts) {
    std::size_t total = 0;
    for (const auto& p : parts) total += p.size();
    std::vector<std::uint8_t> out;
    out.reserve(total);
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Only the kind of the bound expression itself is tested, so a `do` block nested deeper does not
// leave its binding out.
std::vector<std::pair<std::string, lang::Expr>> collect_pending_globals(const BindingTable& table) {
    std::vector<std::pair<std::string, lang::Expr>> out;
    for (const auto& [name, e] : table.entries())
        if (e.kind() != lang::Expr::Do) out.emplace_back(name, e);
    return out;
}

}  // namespace tovu::runtime
