#include "runtime/text_util.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <stdlib.h>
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

namespace {

bool iequals(std::string_view a, std::string_view lower) {
    if (a.size() != lower.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<double> parse_decimal_number(std::string_view s) {
    std::size_t i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        neg = s[i] == '-';
        ++i;
    }
    std::string_view body = s.substr(i);
    if (iequals(body, "inf") || iequals(body, "infinity"))
        return neg ? -HUGE_VAL : HUGE_VAL;
    if (iequals(body, "nan")) return neg ? -std::nan("") : std::nan("");
    std::size_t digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && is_digit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t exp_digits = 0;
        while (i < s.size() && is_digit(s[i])) ++i, ++exp_digits;
        if (exp_digits == 0) return std::nullopt;
    }
    if (i != s.size()) return std::nullopt;
    // The text is a plain decimal literal now; strtod rounds it correctly and
    // gives infinities and signed zeros outside the double range. The "C"
    // locale keeps "." the decimal point whatever the process locale is.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    std::string copy(s);
    return strtod_l(copy.c_str(), nullptr, c_locale);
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
