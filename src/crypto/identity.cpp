/*
 * Derives ML-DSA-87 identities from 32-byte seeds, then signs, verifies and fingerprints with
 * them. Signing and verification both go through identity_signing_digest, so they agree only when
 * context and message match byte for byte. An identity keeps its seed rather than the expanded
 * secret key, and each signature derives that key again.
 */
#include "crypto/identity.h"

#include <cstring>
#include <string>

#include "crypto/kdf.h"
#include "crypto/labels.h"
#include "crypto/mldsa.h"
#include "crypto/random.h"

namespace tovu::crypto {

IdentityKeypair qv_id_keypair(std::span<const std::uint8_t, 32> seed) {
    MlDsaKeyPair kp = mldsa_keygen(kMlDsa87, seed);
    IdentityKeypair id;
    id.public_key = std::move(kp.pk);
    std::memcpy(id.seed.data, seed.data(), 32);
    return id;  // kp.sk is wiped as it goes
}

IdentityKeypair identity_keypair_random() {
    codec::FixedBytes<32> seed;
    secure_fill_bytes(seed.span());
    return qv_id_keypair(seed.span());
}

// The context joins the label, whose length the KDF absorbs first, so bytes cannot move between
// context and message: context "ab" with message "c" differs from "a" with "bc".
codec::FixedBytes<32> identity_signing_digest(std::string_view context, std::span<const std::uint8_t> message) {
    std::string label(labels::kIdentitySigPrefix);
    label += context;
    return shake_kdf32(label, {message});
}

std::vector<std::uint8_t> qv_id_sign(const IdentityKeypair& id, std::string_view context,
                                     std::span<const std::uint8_t> message) {
    codec::FixedBytes<32> digest = identity_signing_digest(context, message);
    MlDsaKeyPair kp = mldsa_keygen(kMlDsa87, id.seed.span());
    return mldsa_sign_deterministic(kMlDsa87, kp.sk, digest.span());
}

bool mldsa_verify_detached(std::span<const std::uint8_t> pk, std::string_view context,
                           std::span<const std::uint8_t> message, std::span<const std::uint8_t> sig) {
    // Wrong lengths are refused before any hashing and look to the caller like a bad signature.
    if (sig.size() != kIdentitySignatureSize || pk.size() != kIdentityPublicSize) return false;
    codec::FixedBytes<32> digest = identity_signing_digest(context, message);
    // The context is already inside the digest, so the fourth argument stays empty.
    return mldsa_verify(kMlDsa87, pk, digest.span(), {}, sig);
}

std::string mldsa_key_fingerprint(std::span<const std::uint8_t> pk) {
    codec::FixedBytes<32> f = shake_kdf32(labels::kIdentityFingerprint, {pk});
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 8; ++i) {
        // Dashes go before bytes 2, 4 and 6: bytes 0a bf 10 22 start the text 0abf-1022.
        if (i == 2 || i == 4 || i == 6) out += '-';
        out += kHex[f.data[i] >> 4];
        out += kHex[f.data[i] & 15];
    }
    return out;
}

// Checks the length only, not the content; the result is an owned copy.
std::optional<std::vector<std::uint8_t>> mldsa_public_from_slice(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != kIdentityPublicSize) return std::nullopt;
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::optional<std::vector<std::uint8_t>> mldsa_signature_from_slice(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != kIdentitySignatureSize) return std::nullopt;
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace tovu::crypto
