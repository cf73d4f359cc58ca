/*
 * Checks ML-DSA key generation, signing and verification against stored vectors and against
 * damaged input. check_vectors runs each stored case through one chain, from seed to key pair to
 * signature to verification, and then changes the signature, key, message and context in turn,
 * which must fail. The other tests pin the encoded sizes, repeatable signing, and a false result
 * for signatures whose structure is broken.
 */
#include "crypto/mldsa.h"

#include <gtest/gtest.h>

#include "crypto/keccak.h"
#include "vector_file.h"

using namespace tovu;
using namespace tovu::crypto;

namespace {

void check_vectors(const char* file, const MlDsaParams& p) {
    auto cases = testvec::load(file);
    ASSERT_EQ(cases.size(), 3u) << file;
    static const std::uint8_t kZero[32] = {};
    for (const auto& c : cases) {
        auto xi = c.bytes("xi"), msg = c.bytes("msg"), ctx = c.bytes("ctx"), sig = c.bytes("sig");
        MlDsaKeyPair kp = mldsa_keygen(p, std::span<const std::uint8_t, 32>(xi.data(), 32));
        EXPECT_EQ(testvec::hex(sha3_256(kp.pk)), c.text("pk_sha3"));
        EXPECT_EQ(testvec::hex(sha3_256(kp.sk)), c.text("sk_sha3"));
        if (c.has("pk")) {
            EXPECT_EQ(testvec::hex(kp.pk), c.text("pk"));
        }
        // The randomness argument is fixed at kZero, so the signature can be compared byte for
        // byte with the stored one.
        auto mine = mldsa_sign(p, kp.sk, msg, ctx, kZero);
        EXPECT_EQ(testvec::hex(mine), c.text("sig"));
        EXPECT_TRUE(mldsa_verify(p, kp.pk, msg, ctx, sig));
        // One flipped bit anywhere in the message, signature or key.
        auto bad = sig;
        bad[bad.size() / 2] ^= 0x10;
        EXPECT_FALSE(mldsa_verify(p, kp.pk, msg, ctx, bad));
        auto bad_pk = kp.pk;
        bad_pk[40] ^= 1;
        EXPECT_FALSE(mldsa_verify(p, bad_pk, msg, ctx, sig));
        auto bad_msg = msg;
        bad_msg.push_back(0);
        EXPECT_FALSE(mldsa_verify(p, kp.pk, bad_msg, ctx, sig));
        std::vector<std::uint8_t> other_ctx = {'x'};
        EXPECT_FALSE(mldsa_verify(p, kp.pk, msg, other_ctx, sig));
    }
}

}  // namespace

TEST(MlDsa, Sizes) {
    EXPECT_EQ(kMlDsa65.pk_size(), 1952u);
    EXPECT_EQ(kMlDsa65.sk_size(), 4032u);
    EXPECT_EQ(kMlDsa65.sig_size(), 3309u);
    EXPECT_EQ(kMlDsa87.pk_size(), 2592u);
    EXPECT_EQ(kMlDsa87.sk_size(), 4896u);
    EXPECT_EQ(kMlDsa87.sig_size(), 4627u);
}

TEST(MlDsa, Dsa65MatchesIndependentImplementation) { check_vectors("mldsa65", kMlDsa65); }
TEST(MlDsa, Dsa87MatchesIndependentImplementation) { check_vectors("mldsa87", kMlDsa87); }

TEST(MlDsa, MalformedSignaturesAreFalseNotErrors) {
    std::uint8_t xi[32] = {7};
    MlDsaKeyPair kp = mldsa_keygen(kMlDsa65, xi);
    std::vector<std::uint8_t> msg = {1, 2, 3};
    auto sig = mldsa_sign_deterministic(kMlDsa65, kp.sk, msg);
    ASSERT_TRUE(mldsa_verify(kMlDsa65, kp.pk, msg, {}, sig));
    EXPECT_FALSE(mldsa_verify(kMlDsa65, kp.pk, msg, {}, std::span<const std::uint8_t>(sig.data(), sig.size() - 1)));
    // Hint counts out of order, and a hint index past omega.
    const std::size_t hints = 48 + 5 * 640;
    auto bad = sig;
    // A signature is 48 challenge bytes, 5 * 640 response bytes, then 55 hint index slots and 6
    // running counts: 48 + 3200 + 61 = 3309. The first count sits at 3248 + 55 = 3303, and 56 is
    // one more than there are slots.
    bad[hints + 55] = 56;
    EXPECT_FALSE(mldsa_verify(kMlDsa65, kp.pk, msg, {}, bad));
    bad = sig;
    bad[hints + 55 + 5] = 0;  // last count below an earlier one
    // With a fifth count of 0, a last count of 0 is no decrease, so the case applies only when
    // that count is positive.
    if (sig[hints + 55 + 4] > 0) {
        EXPECT_FALSE(mldsa_verify(kMlDsa65, kp.pk, msg, {}, bad));
    }
    // Deterministic: the same key and message sign the same.
    EXPECT_EQ(mldsa_sign_deterministic(kMlDsa65, kp.sk, msg), sig);
}
