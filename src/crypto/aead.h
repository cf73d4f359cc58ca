// XChaCha20-Poly1305 in two forms: nonce-prefixed (a fresh nonce in front,
// no associated data) and explicit (the caller's nonce and associated data).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "codec/wipe.h"

namespace tovu::crypto {

struct SealResult {
    std::vector<std::uint8_t> bytes;
    std::string error;  // empty on success
};
struct OpenResult {
    codec::SecureBytes bytes;
    std::string error;
};

// nonce (24, from secure_fill_bytes) || ciphertext || tag (16).
SealResult xchacha_seal_prefixed(std::span<const std::uint8_t, 32> key, std::span<const std::uint8_t> plain);
// "too short" below 24 bytes; "decryption/auth failed" for anything that
// does not authenticate.
OpenResult xchacha_open_prefixed(std::span<const std::uint8_t, 32> key, std::span<const std::uint8_t> sealed);

// ciphertext || tag. Plaintexts beyond the cipher's limit are refused with
// an empty result instead of stopping the process.
std::vector<std::uint8_t> xchacha_seal_aad(std::span<const std::uint8_t, 32> key, std::span<const std::uint8_t, 24> nonce,
                                           std::span<const std::uint8_t> aad, std::span<const std::uint8_t> plain);
std::optional<codec::SecureBytes> xchacha_open_aad(std::span<const std::uint8_t, 32> key,
                                                   std::span<const std::uint8_t, 24> nonce,
                                                   std::span<const std::uint8_t> aad,
                                                   std::span<const std::uint8_t> sealed);

}  // namespace tovu::crypto
