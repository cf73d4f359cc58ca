// Unsigned 256-bit integers for the decimal-text arithmetic built-ins.
// No operation wraps around: results that do not fit are refused.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "codec/result.h"

namespace tovu::codec {

struct U256 {
    std::uint64_t limb[4] = {0, 0, 0, 0};  // least significant first

    static U256 from_u64(std::uint64_t v) { return U256{{v, 0, 0, 0}}; }
    bool is_zero() const { return (limb[0] | limb[1] | limb[2] | limb[3]) == 0; }
    friend bool operator==(const U256&, const U256&) = default;
};

// -1, 0 or 1, comparing from the most significant limb down.
int u256_cmp(const U256& a, const U256& b);

// One or more ASCII digits with a value below 2^256; nothing otherwise.
std::optional<U256> parse_u256_decimal(std::string_view text);
std::string u256_to_decimal(const U256& v);

std::optional<U256> u256_checked_add(const U256& a, const U256& b);
std::optional<U256> u256_checked_sub(const U256& a, const U256& b);
std::optional<U256> u256_checked_mul(const U256& a, const U256& b);
// Quotient rounded down; nothing for a zero divisor.
std::optional<U256> u256_div(const U256& a, const U256& b);

// Argument reading for argument position n: a text argument must be 1 to 100
// digits below 2^256; a number argument an integer in 0..=2^53-1.
Result<U256> u256_from_text_argument(std::string_view text, std::size_t n);
Result<U256> u256_from_number_argument(double v, std::size_t n);

// The arithmetic built-ins' operations with their failure texts.
Result<U256> big_add(const U256& a, const U256& b);
Result<U256> big_sub(const U256& a, const U256& b);
Result<U256> big_mul(const U256& a, const U256& b);
Result<U256> big_div(const U256& a, const U256& b);

}  // namespace tovu::codec
