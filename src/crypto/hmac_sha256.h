// HMAC-SHA-256 (RFC 2104) over the libcrypto SHA-256 digest.
#pragma once

#include <span>
#include <string_view>

#include "crypto/sha2.h"

namespace tovu::crypto {

// Keys longer than the 64-byte block are hashed first, as RFC 2104 says.
Sha256Digest hmac_sha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message);
Sha256Digest hmac_sha256(std::string_view key, std::string_view message);

}  // namespace tovu::crypto
