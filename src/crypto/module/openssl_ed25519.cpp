// Ed25519 on libcrypto, inside the OpenSSL module.
#include <openssl/bn.h>
#include <openssl/evp.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "crypto/module/openssl_ops.h"

namespace tovu::crypto {

// Declared outside the unnamed namespace to keep external linkage; the signature must match the
// definition for the table at the end to link.
bool openssl_digest(int bits, const void* data, std::size_t len, std::uint8_t* out);

namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct BnCtxFree {
    void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
struct BnFree {
    void operator()(BIGNUM* b) const { BN_free(b); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using Bn = std::unique_ptr<BIGNUM, BnFree>;

// Ed25519 encodes integers with the least significant byte first.
Bn bn_le(const std::uint8_t* p, int n) { return Bn(BN_lebin2bn(p, n, nullptr)); }

bool public_key(const std::uint8_t* seed, std::uint8_t* out) {
    Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed, 32));
    if (!key) return false;
    // Passes the buffer's capacity in and receives the number of bytes written.
    std::size_t len = 32;
    return EVP_PKEY_get_raw_public_key(key.get(), out, &len) == 1 && len == 32;
}

// Rebuilds the key from the 32-byte seed on each call and writes 64 bytes to sig. No digest is
// named because Ed25519 does its own hashing, and the message goes in whole through the one-shot
// call.
bool sign(const std::uint8_t* seed, const std::uint8_t* message, std::size_t size, std::uint8_t* sig) {
    Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed, 32));
    if (!key) return false;
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    std::size_t len = 64;
    // Gives libcrypto a valid pointer when the message is empty, as the caller's may then be null.
    static const std::uint8_t kEmpty = 0;
    return ctx && EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
           EVP_DigestSign(ctx.get(), sig, &len, size == 0 ? &kEmpty : message, size) == 1 && len == 64;
}

// -1 when libcrypto fails, else whether the bytes encode a point.
int point_decodes(const std::uint8_t* encoded) {
    // y below p, and (y^2 - 1) / (d y^2 + 1) a square; x = 0 with the sign
    // bit set is not an encoding.
    std::uint8_t y_bytes[32];
    std::memcpy(y_bytes, encoded, 32);
    bool x_sign = (y_bytes[31] & 0x80) != 0;
    // The top bit of the last byte is the sign of x, so it is saved and then cleared to leave y
    // alone.
    y_bytes[31] &= 0x7F;
    std::unique_ptr<BN_CTX, BnCtxFree> ctx(BN_CTX_new());
    Bn p(BN_new()), d(BN_new()), y(bn_le(y_bytes, 32)), one(BN_new());
    Bn u(BN_new()), v(BN_new()), y2(BN_new()), t(BN_new()), e(BN_new());
    if (!ctx || !p || !d || !y || !one || !u || !v || !y2 || !t || !e) return -1;
    // Builds p = 2^255 - 19.
    BN_set_bit(p.get(), 255);
    BN_sub_word(p.get(), 19);
    // Without this check p + 1 would pass as a second encoding of y = 1.
    if (BN_cmp(y.get(), p.get()) >= 0) return 0;
    // d = -121665 / 121666 mod p.
    BN_set_word(one.get(), 1);
    BN_set_word(t.get(), 121666);
    BN_mod_inverse(t.get(), t.get(), p.get(), ctx.get());
    BN_set_word(d.get(), 121665);
    BN_mod_mul(d.get(), d.get(), t.get(), p.get(), ctx.get());
    // Subtracting from p negates the quotient computed just above.
    BN_mod_sub(d.get(), p.get(), d.get(), p.get(), ctx.get());
    BN_mod_sqr(y2.get(), y.get(), p.get(), ctx.get());
    BN_mod_sub(u.get(), y2.get(), one.get(), p.get(), ctx.get());
    BN_mod_mul(v.get(), d.get(), y2.get(), p.get(), ctx.get());
    BN_mod_add(v.get(), v.get(), one.get(), p.get(), ctx.get());
    // x^2 = u / v; v is never zero for this curve.
    BN_mod_inverse(t.get(), v.get(), p.get(), ctx.get());
    BN_mod_mul(t.get(), t.get(), u.get(), p.get(), ctx.get());
    // This occurs when y is 1 or p - 1. It must come before the exponentiation, which would give 0
    // and report a valid point as a non-square.
    if (BN_is_zero(t.get())) return x_sign ? 0 : 1;
    // Euler's criterion: t^((p-1)/2) == 1.
    BN_copy(e.get(), p.get());
    BN_sub_word(e.get(), 1);
    BN_rshift1(e.get(), e.get());
    // The result is 1 for a square and p - 1 for a non-square. Only the existence of x matters
    // here, so no root is computed.
    BN_mod_exp(t.get(), t.get(), e.get(), p.get(), ctx.get());
    return BN_is_one(t.get()) ? 1 : 0;
}

// The buffer must hold 64 bytes, since strncpy also pads short text with zeros up to 63; longer
// text is cut and still terminated.
void put(char* why, const char* text) {
    std::strncpy(why, text, 63);
    why[63] = 0;
}

// The outcome is reported through why: an empty string means the signature verified, otherwise it
// holds the reason. The key is decoded first so that a bad public key is told apart from a bad
// signature.
void verify(const std::uint8_t* pub, const std::uint8_t* message, std::size_t size, const std::uint8_t* sig,
            char* why) {
    why[0] = 0;
    const int decodes = point_decodes(pub);
    if (decodes < 0) return put(why, "out of memory");
    if (decodes == 0) return put(why, "invalid pubkey");
    Pkey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, pub, 32));
    if (!key) return put(why, "invalid pubkey");
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx) return put(why, "out of memory");
    static const std::uint8_t kEmpty = 0;
    // OpenSSL refuses a non-canonical S and compares the recomputed R with
    // the signature's R byte for byte.
    if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestVerify(ctx.get(), sig, 64, size == 0 ? &kEmpty : message, size) != 1)
        put(why, "signature invalid");
}

}  // namespace
}  // namespace tovu::crypto

// The one name the module exports.
extern "C" const tovu::crypto::OpensslOps* tovu_openssl_ops() {
    // The initialisers are positional, so their order must follow the members of OpensslOps. Being
    // static, the table outlives the call, and its pointers expose functions that have no external
    // name.
    static const tovu::crypto::OpensslOps ops{tovu::crypto::openssl_digest, tovu::crypto::public_key,
                                              tovu::crypto::sign, tovu::crypto::verify, tovu::crypto::point_decodes};
    return &ops;
}
