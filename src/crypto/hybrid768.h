// The short-term hybrid KEM: X25519 with ML-KEM-768. Public key 1,216 bytes
// (X25519 || ek), ciphertext 1,120 bytes (ephemeral X25519 || ML-KEM ct),
// shared secret 32 bytes from SHA3-256 over both secrets and both X25519
// public values.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "codec/wipe.h"
#include "crypto/mlkem.h"

namespace tovu::crypto {

inline constexpr std::size_t kHybrid768PublicSize = 1216;
inline constexpr std::size_t kHybrid768CiphertextSize = 1120;

struct HybridKemKeys {
    MlKemKeyPair mlkem;  // dk wiped on release
    codec::FixedBytes<32> x25519_secret;
    codec::FixedBytes<32> x25519_public;
};

// Draws 32 bytes (X25519 secret) then 64 (d, z) from secure_fill_bytes.
HybridKemKeys hybrid768_keygen();
std::vector<std::uint8_t> hybrid768_public_bytes(const HybridKemKeys& keys);

struct HybridEncapsulation {
    std::vector<std::uint8_t> ciphertext;
    codec::FixedBytes<32> secret;
    std::string error;  // "hybrid public key wrong length", "invalid encapsulation key"
};
HybridEncapsulation hybrid768_encapsulate(std::span<const std::uint8_t> public_key);

struct HybridDecapsulation {
    codec::FixedBytes<32> secret;
    std::string error;  // "hybrid ciphertext wrong length"
};
HybridDecapsulation hybrid768_decapsulate(const HybridKemKeys& keys, std::span<const std::uint8_t> ciphertext);

codec::FixedBytes<32> hybrid768_combine(std::span<const std::uint8_t, 32> mlkem_secret,
                                        std::span<const std::uint8_t, 32> x25519_secret,
                                        std::span<const std::uint8_t, 32> ephemeral_public,
                                        std::span<const std::uint8_t, 32> recipient_public);

struct MlKem768Encapsulation {
    std::vector<std::uint8_t> ciphertext;
    codec::FixedBytes<32> secret;
    std::string error;  // "encapsulation key wrong length", "invalid encapsulation key"
};
MlKem768Encapsulation mlkem768_encapsulate(std::span<const std::uint8_t> ek);

}  // namespace tovu::crypto
