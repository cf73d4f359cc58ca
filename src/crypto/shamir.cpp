/*
 * Splits a secret into shares and rebuilds it, treating each secret byte as the constant term of
 * its own random polynomial over GF(2^8). Splitting evaluates those polynomials at the share's x;
 * combining interpolates them at 0. Both rest on the field multiply, where adding and subtracting
 * are XOR. Shares do not record the threshold, so the caller must bring at least that many: fewer
 * produce other bytes without an error.
 */
#include "crypto/shamir.h"

#include "crypto/random.h"

namespace tovu::crypto {

std::uint8_t gf256_mul(std::uint8_t a, std::uint8_t b) noexcept {
    unsigned x = a, y = b, r = 0;
    for (int i = 0; i < 8; ++i) {
        r ^= x & (0u - (y & 1u));
        unsigned carry = 0u - ((x >> 7) & 1u);
        // Doubling drops bit 8 and folds it back as 0x1B: 0x80 becomes 0x1B. Masks replace
        // branches so that timing does not follow the operands.
        x = ((x << 1) & 0xFFu) ^ (0x1Bu & carry);
        y >>= 1;
    }
    return static_cast<std::uint8_t>(r);
}

std::uint8_t gf256_inv(std::uint8_t a) noexcept {
    // a^254 by square and multiply over the fixed exponent.
    std::uint8_t result = 1, base = a;
    unsigned e = 254;
    for (int i = 0; i < 8; ++i) {
        std::uint8_t m = gf256_mul(result, base);
        std::uint8_t take = static_cast<std::uint8_t>(0u - (e & 1u));
        // The product is computed on every round and kept only where the exponent bit is set, so
        // the work is the same for every input.
        result = static_cast<std::uint8_t>((m & take) | (result & ~take));
        base = gf256_mul(base, base);
        e >>= 1;
    }
    return result;
}

ShamirSplit shamir_split(std::span<const std::uint8_t> secret, std::uint8_t threshold, std::uint8_t n) {
    ShamirSplit r;
    if (threshold < 2) {
        r.error = "threshold must be >= 2";
        return r;
    }
    if (n < threshold) {
        r.error = "n must be >= threshold";
        return r;
    }
    if (secret.empty()) {
        r.error = "secret must be non-empty";
        return r;
    }
    r.shares.resize(n);
    for (unsigned i = 0; i < n; ++i) {
        // Numbering starts at 1 because the polynomial's value at x = 0 is the secret byte itself.
        r.shares[i].x = static_cast<std::uint8_t>(i + 1);
        r.shares[i].y.reserve(secret.size());
    }
    codec::SecureBytes coeff(threshold);
    for (std::uint8_t s : secret) {
        coeff[0] = s;
        for (unsigned i = 1; i < threshold; ++i) coeff[i] = random_u8();
        for (auto& share : r.shares) {
            std::uint8_t h = 0;
            // Horner's rule from the highest coefficient down; the last step adds the secret byte.
            for (int i = threshold - 1; i >= 0; --i) h = static_cast<std::uint8_t>(gf256_mul(h, share.x) ^ coeff[i]);
            share.y.push_back(h);
        }
    }
    return r;
}

ShamirCombine shamir_combine(std::span<const ShamirShare> shares) {
    ShamirCombine r;
    if (shares.empty()) {
        r.error = "need at least one share";
        return r;
    }
    const std::size_t len = shares[0].y.size();
    for (const auto& s : shares)
        if (s.y.size() < len) {
            r.error = "share shorter than the first share";
            return r;
        }
    // Lagrange basis at 0 for each share; a duplicated x has a zero
    // denominator and its term is left out, as is the one it duplicates.
    std::vector<std::uint8_t> basis(shares.size());
    std::vector<bool> used(shares.size(), true);
    for (std::size_t j = 0; j < shares.size(); ++j) {
        std::uint8_t num = 1, den = 1;
        for (std::size_t m = 0; m < shares.size(); ++m) {
            if (m == j) continue;
            num = gf256_mul(num, shares[m].x);
            // For x values 1 and 2 the weights are 2/3 and 1/3, which XOR to 3/3 = 1.
            den = gf256_mul(den, shares[j].x ^ shares[m].x);
        }
        if (den == 0) used[j] = false;
        basis[j] = gf256_mul(num, gf256_inv(den));
    }
    r.secret.assign(len, 0);
    for (std::size_t j = 0; j < shares.size(); ++j) {
        if (!used[j]) continue;
        for (std::size_t i = 0; i < len; ++i) r.secret[i] ^= gf256_mul(shares[j].y[i], basis[j]);
    }
    return r;
}

}  // namespace tovu::crypto
