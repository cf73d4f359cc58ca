/*
 * Puts fixed-size spans and key records in front of the function table returned by openssl_ops.
 * Key generation draws a seed and derives the public key from it, and signing needs only the seed.
 * Failures a caller cannot act on end the process through fail, while a rejected signature or key
 * encoding is an ordinary result and is returned.
 */
#include "crypto/ed25519.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "crypto/openssl_module.h"
#include "crypto/random.h"

namespace tovu::crypto {

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "Ed25519: %s\n", what);
    std::abort();
}

}  // namespace

Ed25519Key ed25519_keygen_from_seed(std::span<const std::uint8_t, 32> seed) {
    Ed25519Key rec;
    std::memcpy(rec.seed.data, seed.data(), 32);
    if (!openssl_ops().ed25519_public_key(seed.data(), rec.public_key.data)) fail("public key failed");
    return rec;
}

Ed25519Key ed25519_keygen() {
    codec::FixedBytes<32> seed;
    secure_fill_bytes(seed.span());
    return ed25519_keygen_from_seed(seed.span());
}

std::array<std::uint8_t, 64> ed25519_sign_bytes(const Ed25519Key& rec, std::span<const std::uint8_t> message) {
    std::array<std::uint8_t, 64> sig{};
    if (!openssl_ops().ed25519_sign(rec.seed.data, message.data(), message.size(), sig.data())) fail("signing failed");
    return sig;
}

bool ed25519_point_decodes(std::span<const std::uint8_t, 32> encoded) {
    const int r = openssl_ops().ed25519_point_decodes(encoded.data());
    // The result has three states: negative is an internal failure and must not be read as "not a
    // point".
    if (r < 0) fail("out of memory");
    return r == 1;
}

std::string ed25519_verify_bytes(std::span<const std::uint8_t, 32> public_key, std::span<const std::uint8_t> message,
                                 std::span<const std::uint8_t, 64> signature) {
    char why[64];
    openssl_ops().ed25519_verify(public_key.data(), message.data(), message.size(), signature.data(), why);
    // Running out of memory says nothing about the signature, so it aborts rather than being
    // returned as a verification verdict.
    if (std::string_view(why) == "out of memory") fail("out of memory");
    return why;
}

}  // namespace tovu::crypto
