// The labelled SHAKE256 KDF that every derivation of the system's own
// protocols uses, and HKDF over HMAC-SHA3-256.
//
// KDF input: u32le(|label|) label u32le(|p1|) p1 ... u32le(|pk|) pk.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "codec/wipe.h"
#include "crypto/keccak.h"

namespace tovu::crypto {

using Bytes = std::span<const std::uint8_t>;

inline Bytes as_bytes(std::string_view s) {
    return Bytes(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

// The KDF output as a stream read on demand; reading in pieces gives the
// same bytes as one read.
class ShakeKdfStream {
public:
    ShakeKdfStream(std::string_view label, std::initializer_list<Bytes> parts);
    ShakeKdfStream(std::string_view label, std::span<const Bytes> parts);
    void read(std::span<std::uint8_t> out) { sponge_.squeeze(out); }

private:
    void absorb_part(Bytes part);
    Shake256 sponge_;
};

void shake_kdf(std::string_view label, std::initializer_list<Bytes> parts, std::span<std::uint8_t> out);
void shake_kdf(std::string_view label, std::span<const Bytes> parts, std::span<std::uint8_t> out);
codec::FixedBytes<32> shake_kdf32(std::string_view label, std::initializer_list<Bytes> parts);

// HKDF (extract then expand) with HMAC-SHA3-256. An empty salt is the same
// as 32 zero bytes. Lengths above 8,160 fail with "hkdf expand failed".
struct HkdfResult {
    codec::SecureBytes bytes;
    std::string error;  // empty on success
};
HkdfResult hkdf_sha3_expand(Bytes ikm, Bytes salt, Bytes info, std::size_t length);

// HMAC-SHA3-256 (used by the KDF above; exposed for tests and peers).
std::array<std::uint8_t, 32> hmac_sha3_256(Bytes key, Bytes data);

}  // namespace tovu::crypto
