/*
 * Case mapping widens UTF-8 to UTF-16, hands it to ICU and narrows the result again, since the ICU
 * calls used here work on UTF-16. Trimming needs no such copy: it decodes in place from both ends
 * and returns a view into the caller's text, which must outlive it.
 */
#include "text/text_case.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include <cstdint>

#include "text/utf8.h"

namespace tovu::text {

namespace {

std::string case_map(std::string_view s, bool upper) {
    if (s.empty()) return {};
    // UTF-8 -> UTF-16
    std::u16string src;
    // UTF-16 never needs more units than UTF-8 has bytes: one to three bytes give one unit, four
    // bytes give two.
    src.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        char32_t c = utf8_decode(s, i);
        if (c >= 0x10000) {
            // For U+10428 the offset is 0x428, which splits into 0xD801 and 0xDC28.
            c -= 0x10000;
            src.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            src.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            src.push_back(static_cast<char16_t>(c));
        }
    }
    // Mapping can lengthen a text, as German sharp s becomes "SS" in upper case, so the first
    // buffer is generous.
    std::u16string dst(src.size() * 3 + 8, u'\0');
    UErrorCode err = U_ZERO_ERROR;
    auto run = [&] {
        // ICU functions return at once when the error code already holds a failure, so the second
        // run needs it cleared.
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
        // On overflow ICU still returns the full length needed; the extra unit holds its
        // terminating zero.
        dst.assign(static_cast<std::size_t>(n) + 1, u'\0');
        n = run();
    }
    if (U_FAILURE(err)) return std::string(s);
    std::string out;
    out.reserve(static_cast<std::size_t>(n));
    for (int32_t k = 0; k < n; ++k) {
        char32_t c = dst[k];
        if (c >= 0xD800 && c < 0xDC00 && k + 1 < n) {
            char32_t lo = dst[k + 1];
            if (lo >= 0xDC00 && lo < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
                ++k;
            }
        }
        utf8_append(out, c);
    }
    return out;
}

}  // namespace

std::string utf8_to_lower(std::string_view s) { return case_map(s, false); }
std::string utf8_to_upper(std::string_view s) { return case_map(s, true); }

bool is_unicode_space(char32_t c) {
    switch (c) {
        case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
        case 0x85: case 0xA0: case 0x1680:
        case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

bool is_unicode_alphabetic(char32_t c) { return u_isUAlphabetic(static_cast<UChar32>(c)) != 0; }

bool is_unicode_numeric(char32_t c) {
    const std::int8_t t = u_charType(static_cast<UChar32>(c));
    return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

std::string_view utf8_trim(std::string_view s) {
    std::size_t b = 0;
    while (b < s.size()) {
        std::size_t i = b;
        if (!is_unicode_space(utf8_decode(s, i))) break;
        b = i;
    }
    std::size_t e = s.size();
    // Stopping at b leaves an empty view when the first loop has already consumed a text made only
    // of white space.
    while (e > b) {
        // Step back to the lead byte of the last sequence.
        std::size_t k = e - 1;
        while (k > b && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80 && e - k < 4) --k;
        std::size_t i = k;
        char32_t c = utf8_decode(s, i);
        // The decoded character must end exactly at e. In "a" + space + stray 0x80, the step back
        // lands on the space, whose decoding stops one byte short, so the stray byte and the space
        // before it both stay.
        if (i != e || !is_unicode_space(c)) break;
        e = k;
    }
    return s.substr(b, e - b);
}

}  // namespace tovu::text
