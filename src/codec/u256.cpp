/*
 * Works on four 64-bit limbs with 128-bit intermediates. Decimal parsing and printing go through
 * the small multiply and divide helpers, while full division is built from one-bit shifts,
 * compares and subtractions. The parse, checked and divide functions report failure as an empty
 * optional, and the big_ and argument functions turn that into an Error with its message.
 */
#include "codec/u256.h"

#include <algorithm>
#include <vector>

#include "codec/hex.h"
#include "codec/messages.h"

namespace tovu::codec {
namespace {

using u128 = unsigned __int128;

// v = v * m + add; false when the result does not fit.
bool mul_small_add(U256& v, std::uint64_t m, std::uint64_t add) {
    // The largest l * m + carry is still below 2^128, so t cannot overflow. When the last carry is
    // non-zero, v already holds the truncated value and must be discarded.
    u128 carry = add;
    for (auto& l : v.limb) {
        u128 t = static_cast<u128>(l) * m + carry;
        l = static_cast<std::uint64_t>(t);
        carry = t >> 64;
    }
    return carry == 0;
}

// v = v / d, returning the remainder.
std::uint64_t div_small(U256& v, std::uint64_t d) {
    // d must not be zero. rem stays below d, so each cur / d fits in 64 bits.
    u128 rem = 0;
    for (int i = 3; i >= 0; --i) {
        u128 cur = (rem << 64) | v.limb[i];
        v.limb[i] = static_cast<std::uint64_t>(cur / d);
        rem = cur % d;
    }
    return static_cast<std::uint64_t>(rem);
}

// Runs from the top limb down so that each limb takes its lower neighbour's high bit before that
// neighbour is shifted. Bit 255 drops out, so a caller that needs it must read it first.
void shl1(U256& v, unsigned in_bit) {
    for (int i = 3; i > 0; --i) v.limb[i] = (v.limb[i] << 1) | (v.limb[i - 1] >> 63);
    v.limb[0] = (v.limb[0] << 1) | in_bit;
}

// Wraps modulo 2^256 when b is larger. u256_checked_sub rules that out with a compare, while
// u256_div relies on it when a bit has left the top of the remainder.
void sub_in_place(U256& a, const U256& b) {
    std::uint64_t borrow = 0;
    for (int i = 0; i < 4; ++i) {
        std::uint64_t bi = b.limb[i];
        std::uint64_t d = a.limb[i] - bi - borrow;
        borrow = (a.limb[i] < bi || (a.limb[i] == bi && borrow)) ? 1 : 0;
        a.limb[i] = d;
    }
}

}  // namespace

int u256_cmp(const U256& a, const U256& b) {
    for (int i = 3; i >= 0; --i) {
        if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i] ? -1 : 1;
    }
    return 0;
}

std::optional<U256> parse_u256_decimal(std::string_view text) {
    if (text.empty()) return std::nullopt;
    U256 v;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // "12" takes v through 0, 1 and 12. Leading zeros are harmless because they leave v at 0.
        if (!mul_small_add(v, 10, static_cast<std::uint64_t>(c - '0'))) return std::nullopt;
    }
    return v;
}

std::string u256_to_decimal(const U256& value) {
    if (value.is_zero()) return "0";
    // The largest power of ten that fits in 64 bits, so each division peels off 19 digits at once.
    constexpr std::uint64_t kChunk = 10000000000000000000ull;  // 10^19
    std::vector<std::uint64_t> chunks;
    U256 v = value;
    while (!v.is_zero()) chunks.push_back(div_small(v, kChunk));
    std::string out = std::to_string(chunks.back());
    // Chunks were pushed lowest first, and only the top one prints without padding. 10^19 + 5
    // gives chunks 5 and 1, printed as "1" followed by eighteen zeros and "5".
    for (auto it = chunks.rbegin() + 1; it != chunks.rend(); ++it) {
        std::string part = std::to_string(*it);
        out.append(19 - part.size(), '0').append(part);
    }
    return out;
}

std::optional<U256> u256_checked_add(const U256& a, const U256& b) {
    U256 r;
    std::uint64_t carry = 0;
    for (int i = 0; i < 4; ++i) {
        u128 t = static_cast<u128>(a.limb[i]) + b.limb[i] + carry;
        r.limb[i] = static_cast<std::uint64_t>(t);
        carry = static_cast<std::uint64_t>(t >> 64);
    }
    if (carry) return std::nullopt;
    return r;
}

std::optional<U256> u256_checked_sub(const U256& a, const U256& b) {
    if (u256_cmp(a, b) < 0) return std::nullopt;
    U256 r = a;
    sub_in_place(r, b);
    return r;
}

std::optional<U256> u256_checked_mul(const U256& a, const U256& b) {
    // Schoolbook product into eight limbs; it fits when the top four are 0.
    std::uint64_t w[8] = {};
    for (int i = 0; i < 4; ++i) {
        u128 carry = 0;
        for (int j = 0; j < 4; ++j) {
            // A limb product plus two further limbs is at most 2^128 - 1, so t cannot overflow.
            u128 t = static_cast<u128>(a.limb[i]) * b.limb[j] + w[i + j] + carry;
            w[i + j] = static_cast<std::uint64_t>(t);
            carry = t >> 64;
        }
        w[i + 4] = static_cast<std::uint64_t>(carry);
    }
    if (w[4] | w[5] | w[6] | w[7]) return std::nullopt;
    return U256{{w[0], w[1], w[2], w[3]}};
}

std::optional<U256> u256_div(const U256& a, const U256& b) {
    if (b.is_zero()) return std::nullopt;
    U256 q, rem;
    // Binary long division from the top bit. For 7 / 2 the last three steps make rem 1, then 3
    // (subtract, leaving 1), then 3 again, which sets quotient bits 1 and 0 and gives 3.
    for (int bit = 255; bit >= 0; --bit) {
        // The remainder stays below b, so the shift never loses a bit that
        // matters unless b has its top bit set; compare with that carry.
        unsigned top = static_cast<unsigned>(rem.limb[3] >> 63);
        shl1(rem, static_cast<unsigned>((a.limb[bit / 64] >> (bit % 64)) & 1));
        if (top || u256_cmp(rem, b) >= 0) {
            sub_in_place(rem, b);
            q.limb[bit / 64] |= 1ull << (bit % 64);
        }
    }
    return q;
}

Result<U256> u256_from_text_argument(std::string_view text, std::size_t n) {
    // The limit counts leading zeros too; 2^256 itself has only 78 digits.
    if (text.empty() || text.size() > 100) return Error{argument_not_u256_decimal(n)};
    auto v = parse_u256_decimal(text);
    if (!v) return Error{argument_not_u256_decimal(n)};
    return *v;
}

Result<U256> u256_from_number_argument(double v, std::size_t n) {
    auto i = check_int_in_range(v, kMaxExactInteger, n);
    if (!i) return Error{i.error()};
    return U256::from_u64(i.value());
}

Result<U256> big_add(const U256& a, const U256& b) {
    auto r = u256_checked_add(a, b);
    if (!r) return Error{kOverflow};
    return *r;
}

Result<U256> big_sub(const U256& a, const U256& b) {
    auto r = u256_checked_sub(a, b);
    if (!r) return Error{kUnderflow};
    return *r;
}

Result<U256> big_mul(const U256& a, const U256& b) {
    auto r = u256_checked_mul(a, b);
    if (!r) return Error{kOverflow};
    return *r;
}

Result<U256> big_div(const U256& a, const U256& b) {
    auto r = u256_div(a, b);
    if (!r) return Error{kDivisionByZero};
    return *r;
}

}  // namespace tovu::codec
