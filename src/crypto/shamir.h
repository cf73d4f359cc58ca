// Shamir secret sharing byte by byte over GF(2^8) with the AES polynomial.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "codec/wipe.h"

namespace tovu::crypto {

struct ShamirShare {
    std::uint8_t x;
    codec::SecureBytes y;
};

// Branchless carry-less product modulo x^8 + x^4 + x^3 + x + 1.
std::uint8_t gf256_mul(std::uint8_t a, std::uint8_t b) noexcept;
std::uint8_t gf256_inv(std::uint8_t a) noexcept;  // a^254; 0 for 0

struct ShamirSplit {
    std::vector<ShamirShare> shares;
    std::string error;  // "threshold must be >= 2", "n must be >= threshold", "secret must be non-empty"
};
// Coefficients drawn one byte at a time from secure_fill_bytes.
ShamirSplit shamir_split(std::span<const std::uint8_t> secret, std::uint8_t threshold, std::uint8_t n);

struct ShamirCombine {
    codec::SecureBytes secret;
    std::string error;  // "need at least one share", "share shorter than the first share"
};
ShamirCombine shamir_combine(std::span<const ShamirShare> shares);

}  // namespace tovu::crypto
