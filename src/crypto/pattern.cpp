/*
 * Hashes a parameter record into a 32-byte BLAKE3 key, then derives everything else by keyed
 * hashing under it: purpose subkeys from fixed labels, message hashes, and output of a chosen
 * length. The byte layout in pattern_key decides the key, so changing it changes every derived
 * value.
 */
#include "crypto/pattern.h"

#include <cstring>

#include "crypto/blake3.h"
#include "crypto/kdf.h"
#include "crypto/labels.h"

namespace tovu::crypto {

namespace {

// Writes the bit pattern, lowest byte first, and advances p. 1.0f is 0x3F800000 and becomes 00 00
// 80 3F; 0.0f and -0.0f differ here although they compare equal.
void put_float(std::uint8_t*& p, float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    for (int i = 0; i < 4; ++i) *p++ = static_cast<std::uint8_t>(bits >> (8 * i));
}

codec::FixedBytes<32> keyed(const PatternKey& k, std::span<const std::uint8_t> data) {
    auto h = blake3_keyed_hash(k.key.span(), data);
    codec::FixedBytes<32> out;
    std::memcpy(out.data, h.data(), 32);
    codec::wipe_bytes(h.data(), 32);
    return out;
}

}  // namespace

PatternKey pattern_key(const PatternParams& params) {
    // 15 label bytes, 4 tag bytes, four floats of 4 and a seed of 8 make 43; a new field must
    // enlarge the array.
    std::uint8_t input[43];
    std::uint8_t* p = input;
    std::memcpy(p, labels::kPattern.data(), 15);
    p += 15;
    std::memcpy(p, params.tag.data(), 4);
    p += 4;
    put_float(p, params.a);
    put_float(p, params.b);
    put_float(p, params.c);
    put_float(p, params.d);
    for (int i = 0; i < 8; ++i) *p++ = static_cast<std::uint8_t>(params.seed >> (8 * i));
    PatternKey k{params, {}};
    auto h = blake3_hash(std::span<const std::uint8_t>(input, sizeof input));
    std::memcpy(k.key.data, h.data(), 32);
    codec::wipe_bytes(h.data(), 32);
    codec::wipe_bytes(input, sizeof input);
    return k;
}

codec::FixedBytes<32> purpose_signing_key(const PatternKey& k) { return keyed(k, as_bytes(labels::kPurposeSigning)); }
codec::FixedBytes<32> purpose_encryption_key(const PatternKey& k) { return keyed(k, as_bytes(labels::kPurposeEncryption)); }
codec::FixedBytes<32> purpose_kem_key(const PatternKey& k) { return keyed(k, as_bytes(labels::kPurposeKem)); }

std::array<std::uint8_t, 32> pattern_keyed_hash(const PatternKey& k, std::span<const std::uint8_t> message) {
    return blake3_keyed_hash(k.key.span(), message);
}

// BLAKE3 output is extendable, so a shorter result is a prefix of a longer one under the same key.
codec::SecureBytes pattern_expand(const PatternKey& k, std::size_t n) {
    Blake3 h = Blake3::keyed(k.key.span());
    h.update(labels::kPatternExpand);
    codec::SecureBytes out(n);
    h.finalize(out, 0);
    return out;
}

std::string_view crypto_error_text(CryptoError e) {
    switch (e) {
        case CryptoError::MalformedInput: return "malformed input";
        case CryptoError::AuthenticationFailure: return "authentication failed";
        case CryptoError::InvalidSignature: return "invalid signature";
        case CryptoError::KeyDerivationFailure: return "key derivation failed";
    }
    // Reached only for a value outside the enumerators.
    return "malformed input";
}

}  // namespace tovu::crypto
