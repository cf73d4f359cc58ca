// The long-term hybrid KEM: X25519 with ML-KEM-1024, public keys and
// ciphertexts of 1,600 bytes, the secret from the labelled KDF over the
// caller's context, both component secrets, the ciphertext and the public
// key.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "codec/wipe.h"
#include "crypto/mlkem.h"

namespace tovu::crypto {

inline constexpr std::size_t kKemPublicSize = 1600;
inline constexpr std::size_t kKemCiphertextSize = 1600;
inline constexpr std::size_t kKemSeedSize = 96;

struct KemKeypair {
    std::vector<std::uint8_t> public_key;  // KemPublic
    codec::SecureBytes dk;                 // ML-KEM-1024 decapsulation key
    codec::FixedBytes<32> x25519_secret;
};

// Seed: X25519 secret (32) || d (32) || z (32).
KemKeypair qv_kem_keypair(std::span<const std::uint8_t, kKemSeedSize> seed);
KemKeypair kem_keypair_random();
// A copy when 1,600 bytes whose ML-KEM half passes the key check.
std::optional<std::vector<std::uint8_t>> kem_public_from_bytes(std::span<const std::uint8_t> bytes);

struct KemEncapsulation {
    std::vector<std::uint8_t> ciphertext;
    codec::FixedBytes<32> secret;
};
std::optional<KemEncapsulation> kem_encapsulate(std::span<const std::uint8_t> public_key,
                                                std::span<const std::uint8_t> context);

struct KemDecapsulation {
    codec::FixedBytes<32> secret;
    std::string error;  // "ciphertext must be 1600 bytes"
};
KemDecapsulation kem1024_decapsulate(const KemKeypair& keys, std::span<const std::uint8_t> ciphertext,
                                     std::span<const std::uint8_t> context);

}  // namespace tovu::crypto
