/*
 * Combines X25519 and ML-KEM-1024 into one key encapsulation. Public keys and ciphertexts put the
 * 32 X25519 bytes first and the ML-KEM bytes after them. Both sides feed the KDF the same five
 * inputs in the same order, so a change to that order on one side makes the secrets disagree.
 */
#include "crypto/kem1024.h"

#include <cstring>

#include "crypto/kdf.h"
#include "crypto/labels.h"
#include "crypto/random.h"
#include "crypto/x25519.h"

namespace tovu::crypto {

KemKeypair qv_kem_keypair(std::span<const std::uint8_t, kKemSeedSize> seed) {
    KemKeypair kp;
    std::memcpy(kp.x25519_secret.data, seed.data(), 32);
    Key32 pub = x25519_public_of(kp.x25519_secret.span());
    // The same 96-byte seed gives the same key pair: bytes 0 to 31 are the X25519 secret, 32 to 63
    // and 64 to 95 the two ML-KEM inputs.
    MlKemKeyPair m = mlkem_keygen(kMlKem1024, std::span<const std::uint8_t, 32>(seed.data() + 32, 32),
                                  std::span<const std::uint8_t, 32>(seed.data() + 64, 32));
    kp.public_key.resize(kKemPublicSize);
    std::memcpy(kp.public_key.data(), pub.data, 32);
    std::memcpy(kp.public_key.data() + 32, m.ek.data(), m.ek.size());
    kp.dk = std::move(m.dk);
    return kp;
}

KemKeypair kem_keypair_random() {
    codec::FixedBytes<kKemSeedSize> seed;
    secure_fill_bytes(seed.span());
    return qv_kem_keypair(seed.span());
}

std::optional<std::vector<std::uint8_t>> kem_public_from_bytes(std::span<const std::uint8_t> bytes) {
    // The length test must come first, as subspan(32) is undefined on a shorter input.
    if (bytes.size() != kKemPublicSize || !mlkem_ek_valid(kMlKem1024, bytes.subspan(32))) return std::nullopt;
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::optional<KemEncapsulation> kem_encapsulate(std::span<const std::uint8_t> pk, std::span<const std::uint8_t> context) {
    if (!kem_public_from_bytes(pk)) return std::nullopt;
    // A fresh one-time X25519 secret for each call; its public half travels as the first 32
    // ciphertext bytes.
    codec::FixedBytes<32> e;
    secure_fill_bytes(e.span());
    Key32 x = x25519_shared(e.span(), std::span<const std::uint8_t, 32>(pk.data(), 32));
    Key32 eph = x25519_public_of(e.span());
    codec::FixedBytes<32> m;
    secure_fill_bytes(m.span());
    MlKemEncapsulation k = mlkem_encaps(kMlKem1024, pk.subspan(32), m.span());
    KemEncapsulation r;
    r.ciphertext.resize(kKemCiphertextSize);
    std::memcpy(r.ciphertext.data(), eph.data, 32);
    std::memcpy(r.ciphertext.data() + 32, k.ct.data(), k.ct.size());
    // The ciphertext must be complete by now because it is hashed too, binding the secret to these
    // exact bytes and to the recipient's key.
    r.secret = shake_kdf32(labels::kKem1024, {context, Bytes(x.data, 32), Bytes(k.key.data, 32), r.ciphertext, pk});
    return r;
}

KemDecapsulation kem1024_decapsulate(const KemKeypair& keys, std::span<const std::uint8_t> c,
                                     std::span<const std::uint8_t> context) {
    KemDecapsulation r;
    // Length is the only error reported. An altered ciphertext of 1,600 bytes still returns a
    // secret, just not the sender's, so a mismatch has to show up when the secret is used.
    if (c.size() != kKemCiphertextSize) {
        r.error = "ciphertext must be 1600 bytes";
        return r;
    }
    Key32 x = x25519_shared(keys.x25519_secret.span(), std::span<const std::uint8_t, 32>(c.data(), 32));
    codec::FixedBytes<32> k = mlkem_decaps(kMlKem1024, keys.dk, c.subspan(32));
    r.secret = shake_kdf32(labels::kKem1024, {context, Bytes(x.data, 32), Bytes(k.data, 32), c, keys.public_key});
    return r;
}

}  // namespace tovu::crypto
