// SHA-2 digests (SHA-256, SHA-512) computed by OpenSSL's libcrypto.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace tovu::crypto {

using Sha256Digest = std::array<std::uint8_t, 32>;
using Sha512Digest = std::array<std::uint8_t, 64>;

Sha256Digest sha256(std::span<const std::uint8_t> data);
Sha256Digest sha256(std::string_view data);
Sha512Digest sha512(std::span<const std::uint8_t> data);
Sha512Digest sha512(std::string_view data);

}  // namespace tovu::crypto
