/*
 * Turns floating-point values into decimal text and decimal text into doubles. For writing,
 * shortest splits a value into digits and a power of ten, and one of two layout functions places
 * the point; append_number chooses by the exponent, while plain_decimal keeps to the positional
 * form. For reading, parse_decimal checks and normalises free text before decimal_to_double, which
 * trusts its input to be well-formed.
 */
#include "json/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace tovu::json {

namespace {

// Shortest round-trip digits (no point) and the power of ten of the first.
struct Digits {
    // No terminator is stored; len alone bounds the digits. 120 is held as "12" with exp10 2.
    char buf[32];
    int len = 0;
    int exp10 = 0;
    bool negative = false;
};

// The type decides how many digits are needed: 0.1f gives "1", but widened to double first it
// would give 0.10000000149011612.
template <class F>
Digits shortest(F v) {
    Digits d;
    char tmp[64];
    auto res = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::scientific);
    const char* p = tmp;
    const char* end = res.ptr;
    if (*p == '-') {
        d.negative = true;
        ++p;
    }
    for (; p < end && *p != 'e'; ++p) {
        if (*p != '.') d.buf[d.len++] = *p;
    }
    if (p < end) {
        int e = 0;
        // from_chars takes a minus but no plus, so the plus is stepped over.
        std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, e);
        d.exp10 = e;
    }
    return d;
}

void number_text_append_plain(std::string& out, const Digits& d) {
    if (d.negative) out.push_back('-');
    if (d.exp10 < 0) {
        out += "0.";
        // With "25" and exp10 -3 two zeros go in, giving 0.0025.
        out.append(static_cast<std::size_t>(-d.exp10 - 1), '0');
        out.append(d.buf, d.len);
        return;
    }
    // The number of digits before the point. "12" with exp10 2 needs three and is padded to 120.0;
    // "125" with exp10 1 is split into 12.5.
    int whole = d.exp10 + 1;
    if (d.len <= whole) {
        out.append(d.buf, d.len);
        out.append(static_cast<std::size_t>(whole - d.len), '0');
        out += ".0";
    } else {
        out.append(d.buf, whole);
        out.push_back('.');
        out.append(d.buf + whole, d.len - whole);
    }
}

void append_scientific(std::string& out, const Digits& d) {
    if (d.negative) out.push_back('-');
    out.push_back(d.buf[0]);
    if (d.len > 1) {
        out.push_back('.');
        out.append(d.buf + 1, d.len - 1);
    }
    out.push_back('e');
    out.push_back(d.exp10 < 0 ? '-' : '+');
    out += std::to_string(d.exp10 < 0 ? -d.exp10 : d.exp10);
}

template <class F>
void append_number(std::string& out, F v, int lo, int hi) {
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    // Minus zero compares equal to zero, so the sign has to come from signbit.
    if (v == 0) {
        out += std::signbit(v) ? "-0.0" : "0.0";
        return;
    }
    Digits d = shortest(v);
    // Both bounds are inclusive: for a double, 1e15 is written 1000000000000000.0 and 1e16 is
    // written 1e+16.
    if (d.exp10 >= lo && d.exp10 <= hi) number_text_append_plain(out, d);
    else append_scientific(out, d);
}

}  // namespace

void append_double(std::string& out, double v) { append_number(out, v, -5, 15); }
void append_float(std::string& out, float v) { append_number(out, v, -6, 12); }

std::string format_double(double v) {
    std::string s;
    append_double(s, v);
    return s;
}

std::string format_float(float v) {
    std::string s;
    append_float(s, v);
    return s;
}

std::string plain_decimal(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    if (v == 0) return std::signbit(v) ? "-0.0" : "0.0";
    std::string s;
    number_text_append_plain(s, shortest(v));
    return s;
}

std::optional<double> decimal_to_double(std::string_view number) {
    const char* b = number.data();
    const char* e = b + number.size();
    bool negative = b < e && *b == '-';
    double v = 0;
    auto res = std::from_chars(b, e, v, std::chars_format::general);
    if (res.ec == std::errc()) return v;
    if (res.ec != std::errc::result_out_of_range) return std::nullopt;
    // Out of range either way: find the power of ten of the leading
    // significant digit to tell an overflow from an underflow.
    const char* p = negative ? b + 1 : b;
    long lead = 0;
    bool seen = false, after_point = false;
    long int_digits = 0, zeros_after_point = 0;
    for (; p < e && *p != 'e' && *p != 'E'; ++p) {
        if (*p == '.') {
            after_point = true;
            continue;
        }
        if (!seen) {
            // Zeros ahead of the first significant digit count only after the point, where they
            // push the leading digit down.
            if (*p != '0') seen = true;
            else if (after_point) ++zeros_after_point;
        }
        if (!after_point && seen) ++int_digits;
    }
    long exponent = 0;
    if (p < e) {
        ++p;
        bool eneg = false;
        if (*p == '+' || *p == '-') eneg = *p++ == '-';
        for (; p < e; ++p) {
            // The exponent stops growing at nine digits, so a long run of them cannot overflow it.
            if (exponent < 100000000) exponent = exponent * 10 + (*p - '0');
        }
        if (eneg) exponent = -exponent;
    }
    if (!seen) return negative ? -0.0 : 0.0;
    // "250" leads with 10^2; "0.0025" has two zeros after the point and leads with 10^-3.
    lead = int_digits > 0 ? int_digits - 1 : -(zeros_after_point + 1);
    // The value is known to be out of range here, so the sign of the sum is enough: 1e400 answers
    // nothing, 1e-400 a zero.
    if (lead + exponent > 0) return std::nullopt;
    return negative ? -0.0 : 0.0;
}

std::optional<double> parse_decimal(std::string_view text) {
    std::size_t i = 0, n = text.size();
    // False past the end, so the loops and the look at k + 1 need no bounds test of their own.
    auto digit = [&](std::size_t k) { return k < n && text[k] >= '0' && text[k] <= '9'; };
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::size_t mant_start = i;
    std::size_t int_digits = 0, frac_digits = 0;
    while (digit(i)) { ++i; ++int_digits; }
    if (i < n && text[i] == '.') {
        ++i;
        while (digit(i)) { ++i; ++frac_digits; }
    }
    if (int_digits + frac_digits == 0) return std::nullopt;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        if (!digit(i)) return std::nullopt;
        while (digit(i)) ++i;
    }
    if (i != n) return std::nullopt;
    // Normalise to the JSON number grammar: "0" before a bare point and no
    // point without fraction digits.
    std::string norm;
    norm.reserve(n + 2);
    if (int_digits == 0) norm.push_back('0');
    // The sign is left out, since from_chars refuses a plus, and is put back at the end. ".5"
    // becomes "0.5" and "5.e3" becomes "5e3".
    for (std::size_t k = mant_start; k < n; ++k) {
        if (text[k] == '.' && !digit(k + 1)) continue;
        norm.push_back(text[k]);
    }
    std::optional<double> z = decimal_to_double(norm);
    if (!z || !std::isfinite(*z)) return std::nullopt;
    double v = *z;
    return negative ? -v : v;
}

}  // namespace tovu::json
