#include "runtime/text_util.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "lang/utf8.h"

namespace tovu::runtime {

namespace {

// Powers of ten a double holds exactly.
constexpr double kExactTens[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The digits of `x` with `decimals` after the point when x * 10^decimals is
// exactly a double below 2^53 (its integer part and any half then known
// exactly, so the rounding to even is done here without the general
// conversion); false leaves the number to it.
bool fixed_exact(double x, unsigned decimals, std::string& out) {
    if (decimals >= std::size(kExactTens)) return false;
    const double a = std::fabs(x);
    // Below this a product's residual may not be a double.
    if (a != 0.0 && a < 0x1p-900) return false;
    const double p = kExactTens[decimals];
    const double s = a * p;
    if (!(s < 0x1p53) || std::fma(a, p, -s) != 0.0) return false;
    std::uint64_t q = static_cast<std::uint64_t>(s);  // s is not negative: truncation is the floor
    const double frac = s - static_cast<double>(q);    // exact below 2^53
    if (frac > 0.5 || (frac == 0.5 && (q & 1u))) ++q;
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, q);
    std::string_view d(digits, static_cast<std::size_t>(r.ptr - digits));
    if (std::signbit(x)) out += '-';
    if (decimals == 0) {
        out += d;
        return true;
    }
    if (d.size() <= decimals) {
        out += "0.";
        out.append(decimals - d.size(), '0');
        out += d;
        return true;
    }
    out += d.substr(0, d.size() - decimals);
    out += '.';
    out += d.substr(d.size() - decimals);
    return true;
}

}  // namespace

void format_fixed_into(double x, unsigned decimals, std::string& out) {
    if (std::isnan(x)) {
        out += "NaN";
        return;
    }
    if (std::isinf(x)) {
        out += x < 0 ? "-inf" : "inf";
        return;
    }
    if (fixed_exact(x, decimals, out)) return;
    // Largest finite double has 309 integral digits.
    char small[400];
    if (decimals + 330 <= sizeof small) {
        auto r = std::to_chars(small, small + sizeof small, x, std::chars_format::fixed, static_cast<int>(decimals));
        out.append(small, r.ptr);
        return;
    }
    const std::size_t at = out.size();
    out.resize(at + decimals + 330);
    auto r = std::to_chars(out.data() + at, out.data() + out.size(), x, std::chars_format::fixed,
                           static_cast<int>(decimals));
    out.resize(static_cast<std::size_t>(r.ptr - out.data()));
}

std::string format_fixed(double x, unsigned decimals) {
    std::string out;
    format_fixed_into(x, decimals, out);
    return out;
}

std::size_t utf8_count(std::string_view s) {
    // Every byte but a continuation byte (10xxxxxx) starts a character:
    // eight bytes at a time, their continuation bytes counted out.
    std::size_t continuations = 0, i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        const std::uint64_t high = w & 0x8080808080808080ull;
        if (!high) continue;
        continuations += static_cast<std::size_t>(std::popcount(high & ~(w << 1)));
    }
    for (; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++continuations;
    return s.size() - continuations;
}

std::size_t text_find_byte(std::string_view s, std::string_view needle) {
    // One byte (a character of a scan, `str_find(letters, t[i])`) is
    // looked for as a byte.
    return needle.size() == 1 ? s.find(needle[0]) : s.find(needle);
}

std::int64_t text_find(std::string_view s, std::string_view needle) {
    const std::size_t hit = text_find_byte(s, needle);
    if (hit == std::string_view::npos) return -1;
    return static_cast<std::int64_t>(utf8_count(s.substr(0, hit)));
}

std::size_t utf8_offset(std::string_view s, std::size_t pos) {
    std::size_t i = 0;
    while (pos > 0 && i < s.size()) {
        // Eight ASCII bytes are eight characters: stepped over at once.
        if (pos >= 8 && i + 8 <= s.size()) {
            std::uint64_t w;
            std::memcpy(&w, s.data() + i, 8);
            if (!(w & 0x8080808080808080ull)) {
                i += 8;
                pos -= 8;
                continue;
            }
        }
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
