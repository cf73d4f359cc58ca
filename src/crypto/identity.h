// ML-DSA-87 identities: a 32-byte seed and its public key; signatures cover
// the labelled digest of a context text and the message, made with the
// deterministic variant so the same input always signs the same.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "codec/wipe.h"

namespace tovu::crypto {

inline constexpr std::size_t kIdentityPublicSize = 2592;
inline constexpr std::size_t kIdentitySignatureSize = 4627;

struct IdentityKeypair {
    std::vector<std::uint8_t> public_key;
    codec::FixedBytes<32> seed;
};

IdentityKeypair qv_id_keypair(std::span<const std::uint8_t, 32> seed);
IdentityKeypair identity_keypair_random();
codec::FixedBytes<32> identity_signing_digest(std::string_view context, std::span<const std::uint8_t> message);
std::vector<std::uint8_t> qv_id_sign(const IdentityKeypair& id, std::string_view context,
                                     std::span<const std::uint8_t> message);
bool mldsa_verify_detached(std::span<const std::uint8_t> public_key, std::string_view context,
                           std::span<const std::uint8_t> message, std::span<const std::uint8_t> signature);
// "xxxx-xxxx-xxxx-xxxx" from the first 8 bytes of the labelled digest.
std::string mldsa_key_fingerprint(std::span<const std::uint8_t> public_key);
std::optional<std::vector<std::uint8_t>> mldsa_public_from_slice(std::span<const std::uint8_t> bytes);
std::optional<std::vector<std::uint8_t>> mldsa_signature_from_slice(std::span<const std::uint8_t> bytes);

}  // namespace tovu::crypto
