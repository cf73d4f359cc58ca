// What the OpenSSL module (tovu_openssl.so) offers the executable: SHA-2
// digests and Ed25519 on libcrypto, as plain functions, so that processes
// which never hash or sign do not load libcrypto at start-up.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tovu::crypto {

struct OpensslOps {
    // Writes the SHA-256 (bits 256) or SHA-512 (bits 512) digest; false
    // when libcrypto fails.
    bool (*digest)(int bits, const void* data, std::size_t len, std::uint8_t* out);
    // The public key of a seed; false when libcrypto fails.
    bool (*ed25519_public_key)(const std::uint8_t* seed, std::uint8_t* public_key);
    // The signature of the message; false when libcrypto fails.
    bool (*ed25519_sign)(const std::uint8_t* seed, const std::uint8_t* message, std::size_t len,
                         std::uint8_t* signature);
    // Empty text when the signature is valid, else why not (into `why`,
    // at most 63 characters and a terminating zero).
    void (*ed25519_verify)(const std::uint8_t* public_key, const std::uint8_t* message, std::size_t len,
                           const std::uint8_t* signature, char* why);
    // 1 when the 32 bytes encode a point of the curve, 0 when not, -1 when
    // libcrypto fails.
    int (*ed25519_point_decodes)(const std::uint8_t* encoded);
};

}  // namespace tovu::crypto
