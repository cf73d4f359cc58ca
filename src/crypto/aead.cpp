/*
 * Encrypts and authenticates with libsodium's XChaCha20-Poly1305 in two pairs of functions. The
 * prefixed pair draws a random nonce and stores nonce, ciphertext and tag as one block, so opening
 * needs only that block and the key. The aad pair leaves nonce and associated data to the caller,
 * who must supply the same ones to open. Each function calls ensure_sodium before it uses the
 * library.
 */
#include "crypto/aead.h"

#include <sodium.h>

#include <cstring>

#include "crypto/random.h"
#include "crypto/sodium_init.h"

namespace tovu::crypto {

namespace {
constexpr std::size_t kNonce = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTag = crypto_aead_xchacha20poly1305_ietf_ABYTES;
static_assert(kNonce == 24 && kTag == 16);
}  // namespace

SealResult xchacha_seal_prefixed(std::span<const std::uint8_t, 32> key, std::span<const std::uint8_t> plain) {
    ensure_sodium();
    SealResult r;
    // libsodium treats a longer message as misuse and ends the process, so the length is turned
    // into an ordinary error first.
    if (plain.size() > crypto_aead_xchacha20poly1305_ietf_MESSAGEBYTES_MAX) {
        r.error = "encryption failed";
        return r;
    }
    codec::FixedBytes<32> k;
    std::memcpy(k.data, key.data(), 32);
    // Laid out as nonce, ciphertext, tag: 5 plain bytes give 24 + 5 + 16 = 45. The nonce is filled
    // in before the call, which reads it from the front while writing behind it.
    r.bytes.resize(kNonce + plain.size() + kTag);
    secure_fill_bytes(std::span<std::uint8_t>(r.bytes.data(), kNonce));
    unsigned long long clen = 0;
    if (crypto_aead_xchacha20poly1305_ietf_encrypt(r.bytes.data() + kNonce, &clen, plain.data(), plain.size(), nullptr,
                                                   0, nullptr, r.bytes.data(), k.data) != 0) {
        r.bytes.clear();
        r.error = "encryption failed";
    }
    return r;
}

OpenResult xchacha_open_prefixed(std::span<const std::uint8_t, 32> key, std::span<const std::uint8_t> sealed) {
    ensure_sodium();
    OpenResult r;
    if (sealed.size() < kNonce) {
        r.error = "too short";
        return r;
    }
    codec::FixedBytes<32> k;
    std::memcpy(k.data, key.data(), 32);
    std::size_t body = sealed.size() - kNonce;
    // Keeps body - kTag from wrapping below zero: 30 sealed bytes leave a body of 6. At exactly 40
    // the message is empty, so callers must tell success by error, not by bytes.
    if (body < kTag) {
        r.error = "decryption/auth failed";
        return r;
    }
    r.bytes.resize(body - kTag);
    unsigned long long mlen = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(r.bytes.data(), &mlen, nullptr, sealed.data() + kNonce, body, nullptr,
                                                   0, sealed.data(), k.data) != 0) {
        r.bytes.clear();
        r.error = "decryption/auth failed";
    }
    return r;
}

// The same nonce must not be used twice with one key. An empty result means the message was too
// long, as even an empty message gives the 16 tag bytes.
std::vector<std::uint8_t> xchacha_seal_aad(std::span<const std::uint8_t, 32> key, std::span<const std::uint8_t, 24> nonce,
                                           std::span<const std::uint8_t> aad, std::span<const std::uint8_t> plain) {
    ensure_sodium();
    if (plain.size() > crypto_aead_xchacha20poly1305_ietf_MESSAGEBYTES_MAX) return {};
    codec::FixedBytes<32> k;
    std::memcpy(k.data, key.data(), 32);
    std::vector<std::uint8_t> out(plain.size() + kTag);
    unsigned long long clen = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(out.data(), &clen, plain.data(), plain.size(), aad.data(), aad.size(),
                                               nullptr, nonce.data(), k.data);
    return out;
}

std::optional<codec::SecureBytes> xchacha_open_aad(std::span<const std::uint8_t, 32> key,
                                                   std::span<const std::uint8_t, 24> nonce,
                                                   std::span<const std::uint8_t> aad,
                                                   std::span<const std::uint8_t> sealed) {
    ensure_sodium();
    // The shortest input that can open is the tag alone, which gives an empty buffer; nullopt
    // covers both short input and a failed check.
    if (sealed.size() < kTag) return std::nullopt;
    codec::FixedBytes<32> k;
    std::memcpy(k.data, key.data(), 32);
    codec::SecureBytes out(sealed.size() - kTag);
    unsigned long long mlen = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(out.data(), &mlen, nullptr, sealed.data(), sealed.size(), aad.data(),
                                                   aad.size(), nonce.data(), k.data) != 0)
        return std::nullopt;
    return out;
}

}  // namespace tovu::crypto
