// X25519 (RFC 7748) through libsodium.
#pragma once

#include <cstdint>
#include <span>

#include "codec/wipe.h"

namespace tovu::crypto {

using Key32 = codec::FixedBytes<32>;

// X25519(secret, 9).
Key32 x25519_public_of(std::span<const std::uint8_t, 32> secret);
// X25519(secret, peer). An all-zero result (a low-order peer point) is
// returned as it is, not refused.
Key32 x25519_shared(std::span<const std::uint8_t, 32> secret, std::span<const std::uint8_t, 32> peer);

}  // namespace tovu::crypto
