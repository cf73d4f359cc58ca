/*
 * Combines X25519 and ML-KEM-768 so that one 32-byte secret depends on both exchanges.
 * Encapsulation makes an ephemeral X25519 key, encapsulates to the ML-KEM part of the recipient's
 * key, and feeds both secrets and both X25519 public values to hybrid768_combine. Decapsulation
 * recovers the same four values and calls the same function, so the two sides agree only if
 * argument order and byte layout match. Length and key errors come back in the result's error
 * string, which callers must check before using the secret.
 */
#include "crypto/hybrid768.h"

#include <cstring>

#include "crypto/keccak.h"
#include "crypto/labels.h"
#include "crypto/random.h"
#include "crypto/x25519.h"

namespace tovu::crypto {

HybridKemKeys hybrid768_keygen() {
    HybridKemKeys k;
    secure_fill_bytes(k.x25519_secret.span());
    k.x25519_public = x25519_public_of(k.x25519_secret.span());
    codec::FixedBytes<64> seeds;
    // One 64-byte draw supplies both ML-KEM seeds, the first half and the second half. Changing
    // the order or size of the draws would change the keys obtained from a given random stream.
    secure_fill_bytes(seeds.span());
    k.mlkem = mlkem_keygen(kMlKem768, std::span<const std::uint8_t, 32>(seeds.data, 32),
                           std::span<const std::uint8_t, 32>(seeds.data + 32, 32));
    return k;
}

std::vector<std::uint8_t> hybrid768_public_bytes(const HybridKemKeys& keys) {
    std::vector<std::uint8_t> pk(kHybrid768PublicSize);
    std::memcpy(pk.data(), keys.x25519_public.data, 32);
    // The ek must be 1,184 bytes, the public size less the 32 of X25519; the copy relies on that
    // and does not check it.
    std::memcpy(pk.data() + 32, keys.mlkem.ek.data(), keys.mlkem.ek.size());
    return pk;
}

codec::FixedBytes<32> hybrid768_combine(std::span<const std::uint8_t, 32> mlkem_secret,
                                        std::span<const std::uint8_t, 32> x25519_secret,
                                        std::span<const std::uint8_t, 32> ephemeral_public,
                                        std::span<const std::uint8_t, 32> recipient_public) {
    // The label and the order of the inputs are part of the key agreement: changing either gives a
    // different secret from a peer that still uses the old form. All four inputs have fixed sizes,
    // so they need no length prefixes.
    Sha3_256 h;
    h.absorb(labels::kHybrid768);
    h.absorb(mlkem_secret);
    h.absorb(x25519_secret);
    h.absorb(ephemeral_public);
    h.absorb(recipient_public);
    codec::FixedBytes<32> out;
    h.squeeze(out.span());
    return out;
}

MlKem768Encapsulation mlkem768_encapsulate(std::span<const std::uint8_t> ek) {
    MlKem768Encapsulation r;
    if (ek.size() != kMlKem768.ek_size()) {
        r.error = "encapsulation key wrong length";
        return r;
    }
    // Validation comes after the length check and before any randomness is drawn, so a refused key
    // uses none.
    if (!mlkem_ek_valid(kMlKem768, ek)) {
        r.error = "invalid encapsulation key";
        return r;
    }
    codec::FixedBytes<32> m;
    secure_fill_bytes(m.span());
    MlKemEncapsulation e = mlkem_encaps(kMlKem768, ek, m.span());
    r.ciphertext = std::move(e.ct);
    r.secret = e.key;
    return r;
}

HybridEncapsulation hybrid768_encapsulate(std::span<const std::uint8_t> pk) {
    HybridEncapsulation r;
    if (pk.size() != kHybrid768PublicSize) {
        r.error = "hybrid public key wrong length";
        return r;
    }
    codec::FixedBytes<32> e;
    secure_fill_bytes(e.span());
    Key32 eph = x25519_public_of(e.span());
    std::span<const std::uint8_t, 32> recipient(pk.data(), 32);
    Key32 x = x25519_shared(e.span(), recipient);
    // The bytes after the X25519 key are the ek. Its content is checked only in this call, so by
    // then a bad ek has already cost one 32-byte draw.
    MlKem768Encapsulation k = mlkem768_encapsulate(pk.subspan(32));
    if (!k.error.empty()) {
        r.error = k.error;
        return r;
    }
    // Both parts are finished by now, so r is filled only on success and an error leaves its
    // ciphertext empty.
    r.secret = hybrid768_combine(k.secret.span(), x.span(), eph.span(), recipient);
    r.ciphertext.resize(kHybrid768CiphertextSize);
    std::memcpy(r.ciphertext.data(), eph.data, 32);
    std::memcpy(r.ciphertext.data() + 32, k.ciphertext.data(), k.ciphertext.size());
    return r;
}

HybridDecapsulation hybrid768_decapsulate(const HybridKemKeys& keys, std::span<const std::uint8_t> c) {
    HybridDecapsulation r;
    if (c.size() != kHybrid768CiphertextSize) {
        r.error = "hybrid ciphertext wrong length";
        return r;
    }
    std::span<const std::uint8_t, 32> eph(c.data(), 32);
    Key32 x = x25519_shared(keys.x25519_secret.span(), eph);
    // Length is the only error reported here. An altered ciphertext of the right length still
    // yields a secret, just not the sender's, so a mismatch shows up only when the secret is used.
    codec::FixedBytes<32> k = mlkem_decaps(kMlKem768, keys.mlkem.dk, c.subspan(32));
    // Uses the stored public key instead of deriving it again, so x25519_public must belong to
    // x25519_secret or the result will differ from the sender's.
    r.secret = hybrid768_combine(k.span(), x.span(), eph, keys.x25519_public.span());
    return r;
}

}  // namespace tovu::crypto
