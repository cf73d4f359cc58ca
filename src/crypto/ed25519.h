// Ed25519 (RFC 8032, pure, no context) through OpenSSL. A key record keeps
// the seed and the public key; both are wiped when the record is dropped.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "codec/wipe.h"

namespace tovu::crypto {

struct Ed25519Key {
    codec::FixedBytes<32> seed;
    codec::FixedBytes<32> public_key;
};

Ed25519Key ed25519_keygen();  // seed from secure_fill_bytes
Ed25519Key ed25519_keygen_from_seed(std::span<const std::uint8_t, 32> seed);
std::array<std::uint8_t, 64> ed25519_sign_bytes(const Ed25519Key& key, std::span<const std::uint8_t> message);
// Empty on success, else "invalid pubkey" (not a curve point) or
// "signature invalid".
std::string ed25519_verify_bytes(std::span<const std::uint8_t, 32> public_key, std::span<const std::uint8_t> message,
                                 std::span<const std::uint8_t, 64> signature);
// Whether 32 bytes decode to a point of the curve.
bool ed25519_point_decodes(std::span<const std::uint8_t, 32> encoded);

}  // namespace tovu::crypto
