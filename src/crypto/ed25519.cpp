#include "crypto/ed25519.h"

#include <openssl/bn.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <memory>

#include "crypto/random.h"

namespace tovu::crypto {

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

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "Ed25519: %s\n", what);
    std::abort();
}

Bn bn_le(const std::uint8_t* p, int n) { return Bn(BN_lebin2bn(p, n, nullptr)); }

}  // namespace

Ed25519Key ed25519_keygen_from_seed(std::span<const std::uint8_t, 32> seed) {
    Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), 32));
    if (!key) fail("key creation failed");
    Ed25519Key rec;
    std::memcpy(rec.seed.data, seed.data(), 32);
    std::size_t len = 32;
    if (EVP_PKEY_get_raw_public_key(key.get(), rec.public_key.data, &len) != 1 || len != 32) fail("public key failed");
    return rec;
}

Ed25519Key ed25519_keygen() {
    codec::FixedBytes<32> seed;
    secure_fill_bytes(seed.span());
    return ed25519_keygen_from_seed(seed.span());
}

std::array<std::uint8_t, 64> ed25519_sign_bytes(const Ed25519Key& rec, std::span<const std::uint8_t> message) {
    Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, rec.seed.data, 32));
    if (!key) fail("key creation failed");
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    std::array<std::uint8_t, 64> sig{};
    std::size_t len = sig.size();
    static const std::uint8_t kEmpty = 0;
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), sig.data(), &len, message.empty() ? &kEmpty : message.data(), message.size()) != 1 ||
        len != 64)
        fail("signing failed");
    return sig;
}

bool ed25519_point_decodes(std::span<const std::uint8_t, 32> encoded) {
    // y below p, and (y^2 - 1) / (d y^2 + 1) a square; x = 0 with the sign
    // bit set is not an encoding.
    std::uint8_t y_bytes[32];
    std::memcpy(y_bytes, encoded.data(), 32);
    bool x_sign = (y_bytes[31] & 0x80) != 0;
    y_bytes[31] &= 0x7F;
    std::unique_ptr<BN_CTX, BnCtxFree> ctx(BN_CTX_new());
    Bn p(BN_new()), d(BN_new()), y(bn_le(y_bytes, 32)), one(BN_new());
    Bn u(BN_new()), v(BN_new()), y2(BN_new()), t(BN_new()), e(BN_new());
    if (!ctx || !p || !d || !y || !one || !u || !v || !y2 || !t || !e) fail("out of memory");
    BN_set_bit(p.get(), 255);
    BN_sub_word(p.get(), 19);
    if (BN_cmp(y.get(), p.get()) >= 0) return false;
    // d = -121665 / 121666 mod p.
    BN_set_word(one.get(), 1);
    BN_set_word(t.get(), 121666);
    BN_mod_inverse(t.get(), t.get(), p.get(), ctx.get());
    BN_set_word(d.get(), 121665);
    BN_mod_mul(d.get(), d.get(), t.get(), p.get(), ctx.get());
    BN_mod_sub(d.get(), p.get(), d.get(), p.get(), ctx.get());
    BN_mod_sqr(y2.get(), y.get(), p.get(), ctx.get());
    BN_mod_sub(u.get(), y2.get(), one.get(), p.get(), ctx.get());
    BN_mod_mul(v.get(), d.get(), y2.get(), p.get(), ctx.get());
    BN_mod_add(v.get(), v.get(), one.get(), p.get(), ctx.get());
    // x^2 = u / v; v is never zero for this curve.
    BN_mod_inverse(t.get(), v.get(), p.get(), ctx.get());
    BN_mod_mul(t.get(), t.get(), u.get(), p.get(), ctx.get());
    if (BN_is_zero(t.get())) return !x_sign;
    // Euler's criterion: t^((p-1)/2) == 1.
    BN_copy(e.get(), p.get());
    BN_sub_word(e.get(), 1);
    BN_rshift1(e.get(), e.get());
    BN_mod_exp(t.get(), t.get(), e.get(), p.get(), ctx.get());
    return BN_is_one(t.get());
}

std::string ed25519_verify_bytes(std::span<const std::uint8_t, 32> public_key, std::span<const std::uint8_t> message,
                                 std::span<const std::uint8_t, 64> signature) {
    if (!ed25519_point_decodes(public_key)) return "invalid pubkey";
    Pkey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, public_key.data(), 32));
    if (!key) return "invalid pubkey";
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx) fail("out of memory");
    static const std::uint8_t kEmpty = 0;
    // OpenSSL refuses a non-canonical S and compares the recomputed R with
    // the signature's R byte for byte.
    if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestVerify(ctx.get(), signature.data(), 64, message.empty() ? &kEmpty : message.data(), message.size()) != 1)
        return "signature invalid";
    return {};
}

}  // namespace tovu::crypto
