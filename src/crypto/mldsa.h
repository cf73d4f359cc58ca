// ML-DSA (FIPS 204) for the 65 and 87 parameter sets: key generation from a
// 32-byte seed, signing of the pure form with a context string (hedged or
// deterministic through the caller's rnd), and verification.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "codec/wipe.h"

namespace tovu::crypto {

struct MlDsaParams {
    unsigned k, l, eta, tau, lambda, omega;
    std::uint32_t gamma1, gamma2;
    std::size_t pk_size() const { return 32 + 320 * k; }
    std::size_t sk_size() const { return 128 + 32 * ((k + l) * (eta == 2 ? 3 : 4) + 13 * k); }
    std::size_t sig_size() const { return lambda / 4 + l * 32 * 20 + omega + k; }
};

inline constexpr MlDsaParams kMlDsa65{6, 5, 4, 49, 192, 55, 1u << 19, (8380417 - 1) / 32};
inline constexpr MlDsaParams kMlDsa87{8, 7, 2, 60, 256, 75, 1u << 19, (8380417 - 1) / 32};

struct MlDsaKeyPair {
    std::vector<std::uint8_t> pk;
    codec::SecureBytes sk;
};

// ML-DSA.KeyGen_internal(xi).
MlDsaKeyPair mldsa_keygen(const MlDsaParams& p, std::span<const std::uint8_t, 32> xi);

// ML-DSA.Sign_internal over M' = 0 || |ctx| || ctx || message, with the
// 32-byte rnd (all zeros: the deterministic variant). The context is at
// most 255 bytes.
std::vector<std::uint8_t> mldsa_sign(const MlDsaParams& p, std::span<const std::uint8_t> sk,
                                     std::span<const std::uint8_t> message, std::span<const std::uint8_t> ctx,
                                     std::span<const std::uint8_t, 32> rnd);
// Deterministic signing with an empty context.
std::vector<std::uint8_t> mldsa_sign_deterministic(const MlDsaParams& p, std::span<const std::uint8_t> sk,
                                                   std::span<const std::uint8_t> message);

// False for wrong lengths and every failed check; never raises.
bool mldsa_verify(const MlDsaParams& p, std::span<const std::uint8_t> pk, std::span<const std::uint8_t> message,
                  std::span<const std::uint8_t> ctx, std::span<const std::uint8_t> sig);

}  // namespace tovu::crypto
