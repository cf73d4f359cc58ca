// Pattern keys: a 32-byte key from a small parameter record, purpose
// subkeys, keyed hashes and an output stream under it; and the library's
// general error kinds.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "codec/wipe.h"

namespace tovu::crypto {

struct PatternParams {
    std::uint64_t seed;
    float a, b, c, d;
    std::array<std::uint8_t, 4> tag;
};

struct PatternKey {
    PatternParams params;
    codec::FixedBytes<32> key;
};

PatternKey pattern_key(const PatternParams& params);
codec::FixedBytes<32> purpose_signing_key(const PatternKey& k);
codec::FixedBytes<32> purpose_encryption_key(const PatternKey& k);
codec::FixedBytes<32> purpose_kem_key(const PatternKey& k);
std::array<std::uint8_t, 32> pattern_keyed_hash(const PatternKey& k, std::span<const std::uint8_t> message);
codec::SecureBytes pattern_expand(const PatternKey& k, std::size_t n);

enum class CryptoError { MalformedInput, AuthenticationFailure, InvalidSignature, KeyDerivationFailure };
std::string_view crypto_error_text(CryptoError e);

}  // namespace tovu::crypto
