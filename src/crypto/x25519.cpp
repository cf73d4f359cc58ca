/*
 * Wraps libsodium's Curve25519 multiplication for public keys and key agreement, initialising the
 * library first.
 */
#include "crypto/x25519.h"

#include <sodium.h>

#include <cstring>

#include "crypto/sodium_init.h"

namespace tovu::crypto {

Key32 x25519_public_of(std::span<const std::uint8_t, 32> secret) {
    ensure_sodium();
    Key32 out;
    crypto_scalarmult_curve25519_base(out.data, secret.data());
    return out;
}

// There is no error result, so a caller that must refuse a zero shared key has to test the output
// itself.
Key32 x25519_shared(std::span<const std::uint8_t, 32> secret, std::span<const std::uint8_t, 32> peer) {
    ensure_sodium();
    Key32 s;
    std::memcpy(s.data, secret.data(), 32);
    Key32 out;
    // libsodium refuses an all-zero result; the zero output is kept.
    if (crypto_scalarmult_curve25519(out.data, s.data, peer.data()) != 0) codec::wipe_bytes(out.data, 32);
    return out;
}

}  // namespace tovu::crypto
