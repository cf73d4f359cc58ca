/*
 * Works on UTF-8 text for scripts: trimming, replacing, finding, slicing, repeating and changing
 * case. Positions that go in or out count characters, while the searching and cutting run on
 * bytes, with utf8_count and utf8_offset converting between the two. Case changes take a detour
 * through UTF-16, the form ICU's string functions work on.
 */
#include "builtins/text_ops.h"


#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include "lang/utf8.h"
#include "runtime/text_util.h"

namespace tovu::runtime {

namespace {

// Matches Unicode's White_Space property, so the no-break space U+00A0 counts but the zero-width
// space U+200B does not.
bool is_white_space(char32_t c) {
    switch (c) {
        case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
        case 0x85: case 0xA0: case 0x1680:
        case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

// Limit on texts the built-ins build, well below what std::string allows, so
// that absurd repeat counts fail cleanly instead of exhausting memory.
constexpr std::uint64_t kMaxTextBytes = std::uint64_t{1} << 31;

std::string case_map(std::string_view s, bool upper) {
    if (s.empty()) return {};
    // UTF-8 -> UTF-16
    std::u16string src;
    src.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        char32_t c = lang::utf8_decode(s, i);
        if (c >= 0x10000) {
            // Splits a character above U+FFFF into a surrogate pair: U+1F600 leaves 0xF600, whose
            // top bits give 0xD83D and whose low ten bits give 0xDE00.
            c -= 0x10000;
            src.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            src.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            src.push_back(static_cast<char16_t>(c));
        }
    }
    // A case change can lengthen the text, as when ß becomes SS, so the first buffer has room to
    // spare.
    std::u16string dst(src.size() * 3 + 8, u'\0');
    UErrorCode err = U_ZERO_ERROR;
    auto run = [&] {
        // ICU functions return at once when handed a failing code, so the second run needs it
        // cleared.
        err = U_ZERO_ERROR;
        return upper ? u_strToUpper(reinterpret_cast<UChar*>(dst.data()), static_cast<int32_t>(dst.size()),
                                    reinterpret_cast<const UChar*>(src.data()), static_cast<int32_t>(src.size()),
                                    "", &err)
                     : u_strToLower(reinterpret_cast<UChar*>(dst.data()), static_cast<int32_t>(dst.size()),
                                    reinterpret_cast<const UChar*>(src.data()), static_cast<int32_t>(src.size()),
                                    "", &err);
    };
    int32_t n = run();
    if (err == U_BUFFER_OVERFLOW_ERROR) {
        // On overflow ICU still returns the length it needs, so one retry at that size is enough.
        dst.assign(static_cast<std::size_t>(n) + 1, u'\0');
        n = run();
    }
    if (U_FAILURE(err)) return std::string(s);
    std::string out;
    out.reserve(static_cast<std::size_t>(n));
    for (int32_t k = 0; k < n; ++k) {
        char32_t c = dst[k];
        // Joins a pair back into one character; the check on k + 1 keeps a high surrogate at the
        // very end from reading past the result.
        if (c >= 0xD800 && c < 0xDC00 && k + 1 < n) {
            char32_t lo = dst[k + 1];
            if (lo >= 0xDC00 && lo < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
                ++k;
            }
        }
        lang::utf8_append(out, c);
    }
    return out;
}

}  // namespace

// The result is a view into s, so it is valid only as long as the caller's text.
std::string_view text_trim(std::string_view s) {
    std::size_t b = 0;
    while (b < s.size()) {
        std::size_t j = b;
        if (!is_white_space(lang::utf8_decode(s, j))) break;
        b = j;
    }
    std::size_t e = s.size();
    while (e > b) {
        // Steps back over continuation bytes (10xxxxxx) to the start of the last character, since
        // decoding only runs forwards.
        std::size_t st = e - 1;
        while (st > b && (static_cast<unsigned char>(s[st]) & 0xC0) == 0x80) --st;
        std::size_t j = st;
        if (!is_white_space(lang::utf8_decode(s, j))) break;
        e = st;
    }
    return s.substr(b, e - b);
}

std::string text_replace(std::string_view s, std::string_view from, std::string_view to) {
    std::string out;
    // An empty pattern matches before each character and at the end: "ab" with "-" gives "-a-b-".
    if (from.empty()) {
        out.reserve(s.size() + to.size() * (s.size() + 1));
        out.append(to);
        std::size_t i = 0;
        while (i < s.size()) {
            std::size_t j = i;
            lang::utf8_decode(s, j);
            out.append(s.substr(i, j - i));
            out.append(to);
            i = j;
        }
        return out;
    }
    std::size_t pos = 0;
    while (true) {
        std::size_t hit = s.find(from, pos);
        if (hit == std::string_view::npos) break;
        out.append(s.substr(pos, hit - pos));
        out.append(to);
        // The search goes on behind the match in the source, so inserted text is not searched
        // again: replacing "aa" by "b" in "aaa" gives "ba".
        pos = hit + from.size();
    }
    out.append(s.substr(pos));
    return out;
}

std::int64_t text_find(std::string_view s, std::string_view needle) {
    std::size_t hit = s.find(needle);
    if (hit == std::string_view::npos) return -1;
    // Turns the byte offset into a character index: in "éa" the "a" is at byte 2 but the answer is
    // 1.
    return static_cast<std::int64_t>(utf8_count(s.substr(0, hit)));
}

std::string text_substr(std::string_view s, std::uint64_t start, std::optional<std::uint64_t> length) {
    const std::uint64_t n = utf8_count(s);
    std::uint64_t len = length ? *length : (start < n ? n - start : 0);
    // Caps the sum instead of letting it wrap, so a huge length means up to the end. For "héllo"
    // with start 1 and length 3, end is 4 and bytes 1 to 5 give "éll".
    std::uint64_t end = start > UINT64_MAX - len ? UINT64_MAX : start + len;
    if (end > n) end = n;
    if (start > end) return {};
    std::size_t b = utf8_offset(s, static_cast<std::size_t>(start));
    std::size_t e = utf8_offset(s, static_cast<std::size_t>(end));
    return std::string(s.substr(b, e - b));
}

std::optional<std::string> text_repeat(std::string_view s, std::uint64_t count) {
    // Leaving early for an empty text also keeps the division below from dividing by zero.
    if (s.empty() || count == 0) return std::string();
    // Dividing the limit avoids a product that could overflow: a text of 3 bytes may repeat at
    // most 715,827,882 times.
    if (count > kMaxTextBytes / s.size()) return std::nullopt;
    std::string out;
    out.reserve(s.size() * count);
    for (std::uint64_t i = 0; i < count; ++i) out.append(s);
    return out;
}

std::string text_upper(std::string_view s) { return case_map(s, true); }
std::string text_lower(std::string_view s) { return case_map(s, false); }

}  // namespace tovu::runtime
