// The tovutp-v1 key schedule (six 32-byte keys from the handshake's shared
// secret) and the two-layer sealed record every request and reply travels
// in: XChaCha20-Poly1305 inside the Zivari-deder cipher.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "codec/wipe.h"

namespace tovu::net {

// A sealed record is the plaintext plus this many bytes.
inline constexpr std::size_t kRecordOverhead = 96;

struct TransportKeys {
    enum Index : std::size_t {
        kClientFinished = 0,
        kServerFinished = 1,
        kClientAead = 2,
        kServerAead = 3,
        kClientZivari = 4,
        kServerZivari = 5,
    };
    std::array<codec::FixedBytes<32>, 6> keys;
    std::span<const std::uint8_t, 32> operator[](std::size_t i) const { return keys[i].span(); }
};

// HKDF over HMAC-SHA3-256: extract with the salt, expand with the info
// label to 32 bytes.
codec::FixedBytes<32> transport_kdf(std::span<const std::uint8_t> ikm, std::span<const std::uint8_t> salt,
                                    std::span<const std::uint8_t> info);
TransportKeys transport_key_schedule(std::span<const std::uint8_t, 32> shared_secret,
                                     std::span<const std::uint8_t, 32> client_random,
                                     std::span<const std::uint8_t, 32> server_random);

std::vector<std::uint8_t> transport_seal(std::span<const std::uint8_t, 32> aead_key,
                                         std::span<const std::uint8_t, 32> zivari_key,
                                         std::span<const std::uint8_t> plain);
struct RecordOpen {
    codec::SecureBytes plain;
    std::string error;  // the failing layer's error; empty on success
};
RecordOpen transport_open(std::span<const std::uint8_t, 32> aead_key, std::span<const std::uint8_t, 32> zivari_key,
                          std::span<const std::uint8_t> sealed);

}  // namespace tovu::net
