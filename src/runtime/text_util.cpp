#include "runtime/text_util.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "lang/utf8.h"

namespace tovu::runtime {

std::string format_fixed(double x, unsigned decimals) {
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
    // Largest finite double has 309 integral digits.
    std::string out(decimals + 330, '\0');
    auto r = std::to_chars(out.data(), out.data() + out.size(), x, std::chars_format::fixed,
                           static_cast<int>(decimals));
    out.resize(r.ptr - out.data());
    return out;
}

std::size_t utf8_count(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::size_t utf8_offset(std::string_view s, std::size_t pos) {
    std::size_t i = 0;
    while (pos > 0 && i < s.size()) {
        i += lang::utf8_seq_len(static_cast<unsigned char>(s[i]));
        --pos;
    }
    return i < s.size() ? i : s.size();
}

std::string pad_right(std::string_view s, std::size_t width) {
    std::string out(s);
    std::size_t n = utf8_count(s);
    if (n < width) out.append(width - n, ' ');
    return out;
}

std::string pad_left(std::string_view s, std::size_t width) {
    std::size_t n = utf8_count(s);
    std::string out;
    if (n < width) out.append(width - n, ' ');
    out.append(s);
    return out;
}

}  // namespace tovu::runtime
