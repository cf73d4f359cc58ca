// A verifiable random function on Ed25519 and SHA3-512, and Schnorr
// signatures over Ristretto255 with a BLAKE3 challenge.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "codec/wipe.h"
#include "crypto/ed25519.h"

namespace tovu::crypto {

std::array<std::uint8_t, 64> vrf_input_digest(std::span<const std::uint8_t> alpha);
// pi (64) || beta (32).
std::array<std::uint8_t, 96> vrf_prove(const Ed25519Key& key, std::span<const std::uint8_t> alpha);
bool vrf_verify(std::span<const std::uint8_t, 32> public_key, std::span<const std::uint8_t> alpha,
                std::span<const std::uint8_t, 96> proof);

struct SchnorrKeypair {
    codec::FixedBytes<32> secret;  // scalar below the group order
    std::array<std::uint8_t, 32> public_key;
};

SchnorrKeypair schnorr_keypair_random();
// None when the bytes are not a canonical scalar.
std::optional<std::array<std::uint8_t, 32>> schnorr_public_from_secret(std::span<const std::uint8_t, 32> secret);
std::array<std::uint8_t, 32> schnorr_public_bytes(const SchnorrKeypair& k);
std::array<std::uint8_t, 32> schnorr_challenge(std::span<const std::uint8_t, 32> first, std::span<const std::uint8_t, 32> second,
                                               std::span<const std::uint8_t> message);
std::array<std::uint8_t, 64> schnorr_sign(const SchnorrKeypair& k, std::span<const std::uint8_t> message);
bool schnorr_verify(std::span<const std::uint8_t, 32> public_key, std::span<const std::uint8_t> message,
                    std::span<const std::uint8_t, 64> signature);

}  // namespace tovu::crypto
