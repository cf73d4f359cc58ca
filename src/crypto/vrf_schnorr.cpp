/*
 * Builds two schemes from hashes and curve operations. The VRF signs a labelled digest of the
 * input with Ed25519 and hashes the signature into the output, so a verifier can recompute that
 * output from the proof. The Schnorr half draws scalars from 64 random bytes, binds key, nonce
 * point and message into a challenge, and checks the signature equation on Ristretto255. Signer
 * and verifier share the digest and challenge helpers, so a change to a label or to the order of
 * fields invalidates existing proofs or signatures.
 */
#include "crypto/vrf_schnorr.h"

#include <sodium.h>

#include <cstring>

#include "crypto/blake3.h"
#include "crypto/kdf.h"
#include "crypto/keccak.h"
#include "crypto/labels.h"
#include "crypto/random.h"
#include "crypto/sodium_init.h"

namespace tovu::crypto {

namespace {

// Hashes the signature under its own label and keeps the first 32 of the 64 bytes squeezed out.
std::array<std::uint8_t, 32> vrf_output(std::span<const std::uint8_t, 64> pi) {
    Sha3_512 h;
    h.absorb(labels::kVrfOutput);
    h.absorb(pi);
    std::array<std::uint8_t, 64> d;
    h.squeeze(d);
    std::array<std::uint8_t, 32> beta;
    std::memcpy(beta.data(), d.data(), 32);
    return beta;
}

bool scalar_canonical(const std::uint8_t s[32]) {
    // Below l = 2^252 + 27742317777372353535851937790883648493: reducing a
    // 64-byte copy leaves it unchanged exactly then.
    std::uint8_t wide[64] = {};
    // The scalar is little-endian, so the zero upper half leaves its value unchanged.
    std::memcpy(wide, s, 32);
    std::uint8_t red[32];
    crypto_core_ristretto255_scalar_reduce(red, wide);
    bool same = sodium_memcmp(red, s, 32) == 0;
    sodium_memzero(wide, sizeof wide);
    sodium_memzero(red, sizeof red);
    return same;
}

}  // namespace

std::array<std::uint8_t, 64> vrf_input_digest(std::span<const std::uint8_t> alpha) {
    Sha3_512 h;
    h.absorb(labels::kVrfInput);
    h.absorb(alpha);
    std::array<std::uint8_t, 64> d;
    h.squeeze(d);
    return d;
}

std::array<std::uint8_t, 96> vrf_prove(const Ed25519Key& key, std::span<const std::uint8_t> alpha) {
    auto digest = vrf_input_digest(alpha);
    auto pi = ed25519_sign_bytes(key, digest);
    auto beta = vrf_output(pi);
    std::array<std::uint8_t, 96> out;
    std::memcpy(out.data(), pi.data(), 64);
    std::memcpy(out.data() + 64, beta.data(), 32);
    return out;
}

bool vrf_verify(std::span<const std::uint8_t, 32> pk, std::span<const std::uint8_t> alpha,
                std::span<const std::uint8_t, 96> proof) {
    auto digest = vrf_input_digest(alpha);
    std::span<const std::uint8_t, 64> pi(proof.data(), 64);
    // An empty result from the verifier means that the signature holds.
    if (!ed25519_verify_bytes(pk, digest, pi).empty()) return false;
    auto beta = vrf_output(pi);
    // The output is derived again from the signature, so a proof whose last 32 bytes were altered
    // fails even when its signature is good.
    return sodium_memcmp(beta.data(), proof.data() + 64, 32) == 0;
}

SchnorrKeypair schnorr_keypair_random() {
    ensure_sodium();
    // Reducing 64 random bytes instead of 32 makes the bias towards small scalars negligible.
    codec::FixedBytes<64> wide;
    secure_fill_bytes(wide.span());
    SchnorrKeypair k;
    crypto_core_ristretto255_scalar_reduce(k.secret.data, wide.data);
    crypto_scalarmult_ristretto255_base(k.public_key.data(), k.secret.data);
    return k;
}

std::optional<std::array<std::uint8_t, 32>> schnorr_public_from_secret(std::span<const std::uint8_t, 32> secret) {
    ensure_sodium();
    if (!scalar_canonical(secret.data())) return std::nullopt;
    std::array<std::uint8_t, 32> p{};
    // libsodium refuses a zero scalar; its point is the identity, encoded
    // as zeros.
    if (crypto_scalarmult_ristretto255_base(p.data(), secret.data()) != 0) p.fill(0);
    return p;
}

std::array<std::uint8_t, 32> schnorr_public_bytes(const SchnorrKeypair& k) { return k.public_key; }

// Both points have a fixed 32-byte length, so their boundaries with the message are unambiguous.
// Signing and verifying pass the public key first and the nonce point second.
std::array<std::uint8_t, 32> schnorr_challenge(std::span<const std::uint8_t, 32> first, std::span<const std::uint8_t, 32> second,
                                               std::span<const std::uint8_t> message) {
    ensure_sodium();
    Blake3 h;
    h.update(labels::kSchnorr);
    h.update(first);
    h.update(second);
    h.update(message);
    auto d = h.finalize();
    // The reduction reads 64 bytes, so the 32-byte hash is extended with zeros.
    std::uint8_t wide[64] = {};
    std::memcpy(wide, d.data(), 32);
    std::array<std::uint8_t, 32> c;
    crypto_core_ristretto255_scalar_reduce(c.data(), wide);
    return c;
}

// Produces R (32) || s (32), with R = k*B and s = k + c*x modulo the group order. The nonce k must
// be new for each signature: two signatures sharing k but not c would reveal x as (s1 - s2) / (c1
// - c2).
std::array<std::uint8_t, 64> schnorr_sign(const SchnorrKeypair& key, std::span<const std::uint8_t> message) {
    ensure_sodium();
    codec::FixedBytes<64> wide;
    secure_fill_bytes(wide.span());
    codec::FixedBytes<32> k;
    crypto_core_ristretto255_scalar_reduce(k.data, wide.data);
    std::array<std::uint8_t, 64> sig{};
    if (crypto_scalarmult_ristretto255_base(sig.data(), k.data) != 0) std::memset(sig.data(), 0, 32);
    auto c = schnorr_challenge(key.public_key, std::span<const std::uint8_t, 32>(sig.data(), 32), message);
    codec::FixedBytes<32> cx;
    crypto_core_ristretto255_scalar_mul(cx.data, c.data(), key.secret.data);
    crypto_core_ristretto255_scalar_add(sig.data() + 32, k.data, cx.data);
    return sig;
}

bool schnorr_verify(std::span<const std::uint8_t, 32> pk, std::span<const std::uint8_t> message,
                    std::span<const std::uint8_t, 64> sig) {
    ensure_sodium();
    if (!crypto_core_ristretto255_is_valid_point(pk.data()) || !crypto_core_ristretto255_is_valid_point(sig.data()))
        return false;
    // Without this check, s plus the group order would be a second encoding of the same signature.
    if (!scalar_canonical(sig.data() + 32)) return false;
    auto c = schnorr_challenge(pk, std::span<const std::uint8_t, 32>(sig.data(), 32), message);
    std::uint8_t sb[32], cp[32], rhs[32];
    if (crypto_scalarmult_ristretto255_base(sb, sig.data() + 32) != 0) return false;
    // libsodium also reports failure when the product is the identity, so the identity as public
    // key ends here although it is a valid encoding.
    if (crypto_scalarmult_ristretto255(cp, c.data(), pk.data()) != 0) return false;
    if (crypto_core_ristretto255_add(rhs, sig.data(), cp) != 0) return false;
    // Since s = k + c*x, s*B must equal R + c*P; both sides are compared as encoded points.
    return sodium_memcmp(sb, rhs, 32) == 0;
}

}  // namespace tovu::crypto
