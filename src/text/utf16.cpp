/*
 * Walks the units once, joining surrogate pairs before encoding, because UTF-8 stores a character
 * above U+FFFF as one sequence.
 */
#include "text/utf16.h"

#include "text/utf8.h"

namespace tovu::text {

void utf16_append(std::span<const char16_t> units, std::string& out) {
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
                // Consumes the low half too: 0xD83D, 0xDE00 gives 0x10000 + 0xF400 + 0x200 =
                // U+1F600.
                char32_t lo = units[++i];
                utf8_append(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
            } else {
                utf8_append(out, 0xFFFD);
            }
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            utf8_append(out, 0xFFFD);
        } else {
            utf8_append(out, u);
        }
    }
}

}  // namespace tovu::text
