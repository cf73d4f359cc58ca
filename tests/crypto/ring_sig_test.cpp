// Linkable ring signatures and one-time keys: signing and verifying across
// ring sizes, what a signature binds, linking by key image, refusals, the
// signature byte form and the one-time key derivation on both sides.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "crypto/keccak.h"
#include "crypto/random.h"
#include "crypto/ring_sig.h"
#include "vector_file.h"

using namespace tovu;
using namespace tovu::crypto;
using lattice::PolyVec;

namespace {

using Seed = std::array<std::uint8_t, 32>;

// Distinct but repeatable seeds: byte i is v + i modulo 256, so seed_of(250) runs from 250 to 255
// and then on from 0. Two different v values give seeds that differ in every byte.
Seed seed_of(std::uint8_t v) {
    Seed s{};
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::uint8_t>(v + i);
    return s;
}

// one_time fills pub from the one-time secret held here, not from the spend key that the secret
// was derived from.
struct Signer {
    PolyVec secret;
    std::vector<std::uint8_t> pub;
};

// A one-time key of the spend key made from `v`.
Signer one_time(std::uint8_t v, std::uint32_t index = 0) {
    PolyVec spend = qv_spend_keypair(seed_of(v));
    PolyVec s = qv_onetime_secret(spend, seed_of(100), index);
    // Taken before the return statement moves s away.
    auto pub = qv_spend_public(s);
    return {std::move(s), std::move(pub)};
}

std::vector<RingBytes> views(const std::vector<std::vector<std::uint8_t>>& ring) {
    return std::vector<RingBytes>(ring.begin(), ring.end());
}

// A ring of n public keys with `me` at position `at`; the others are decoys.
std::vector<std::vector<std::uint8_t>> ring_with(const Signer& me, std::size_t n, std::size_t at) {
    std::vector<std::vector<std::uint8_t>> ring;
    // Decoy seeds start at 200 and wrap: in a ring of 64, k = 58 gives 258 - 256 = 2. That is also
    // the spend seed behind one_time(2), but the signer's own entry is a one-time key, so the two
    // public keys still differ.
    for (std::size_t k = 0; k < n; ++k)
        ring.push_back(k == at ? me.pub : qv_spend_public(qv_spend_keypair(seed_of(static_cast<std::uint8_t>(200 + k)))));
    return ring;
}

const Seed kMsg = seed_of(42);

}  // namespace

TEST(RingSignature, SignsAndVerifiesAcrossRingSizes) {
    const Signer me = one_time(1);
    const auto image = qv_onetime_key_image(me.secret);
    // For n = 1 both positions are 0, so the smallest ring runs twice; otherwise the signer is
    // first and then last.
    for (std::size_t n : {std::size_t{1}, std::size_t{3}, std::size_t{16}}) {
        for (std::size_t at : {std::size_t{0}, n - 1}) {
            const auto ring = ring_with(me, n, at);
            auto sig = lrs_sign_with_ring(me.secret, kMsg, views(ring), at);
            ASSERT_TRUE(sig) << n << "/" << at;
            const auto bytes = lrs_signature_bytes(*sig);
            // 32 fixed bytes plus 9600 for each member, so a ring of 16 takes 32 + 153600 = 153632
            // bytes.
            EXPECT_EQ(bytes.size(), 32 + 9600 * n);
            auto parsed = lrs_signature_from_bytes(bytes, n);
            ASSERT_TRUE(parsed);
            EXPECT_TRUE(lrs_verify(kMsg, views(ring), image, *parsed)) << n << "/" << at;
        }
    }
}

TEST(RingSignature, LargestRingAndSizeRefusals) {
    const Signer me = one_time(2);
    const auto ring = ring_with(me, kRingMaxMembers, 37);
    auto sig = lrs_sign_with_ring(me.secret, kMsg, views(ring), 37);
    ASSERT_TRUE(sig);
    // 32 + 9600 * 64 = 614432, so the largest ring has 64 members.
    EXPECT_EQ(lrs_signature_bytes(*sig).size(), 614432u);
    EXPECT_TRUE(lrs_verify(kMsg, views(ring), qv_onetime_key_image(me.secret), *sig));

    auto too_many = ring;
    too_many.push_back(me.pub);
    EXPECT_FALSE(lrs_sign_with_ring(me.secret, kMsg, views(too_many), 0));
    EXPECT_FALSE(lrs_sign_with_ring(me.secret, kMsg, {}, 0));
    EXPECT_FALSE(lrs_verify(kMsg, views(too_many), qv_onetime_key_image(me.secret), *sig));
}

TEST(RingSignature, BindsMessageRingOrderAndKeyImage) {
    const Signer me = one_time(3), other = one_time(4);
    const auto ring = ring_with(me, 3, 1);
    const auto image = qv_onetime_key_image(me.secret);
    auto sig = lrs_sign_with_ring(me.secret, kMsg, views(ring), 1);
    ASSERT_TRUE(sig);
    EXPECT_TRUE(lrs_verify(kMsg, views(ring), image, *sig));

    Seed msg2 = kMsg;
    msg2[31] ^= 1;
    EXPECT_FALSE(lrs_verify(msg2, views(ring), image, *sig));
    auto swapped = ring;
    // Only decoys trade places and the signer stays at 1, so the order alone breaks the signature.
    std::swap(swapped[0], swapped[2]);
    EXPECT_FALSE(lrs_verify(kMsg, views(swapped), image, *sig));
    EXPECT_FALSE(lrs_verify(kMsg, views(ring), qv_onetime_key_image(other.secret), *sig));
    auto tampered = *sig;
    tampered.c0[0] ^= 0x80;
    EXPECT_FALSE(lrs_verify(kMsg, views(ring), image, tampered));
    // 2944 bytes are 4 * 256 values of 23 bits. The length is right, but 0xFF throughout makes
    // each value 8388607, above the largest reduced value 8380416.
    EXPECT_FALSE(lrs_verify(kMsg, views(ring), std::vector<std::uint8_t>(2944, 0xFF), *sig));
}

// A key image is computed from the secret alone, without message, ring or position. Two signatures
// made with one key therefore verify under the same image, and that repetition is what links them.
TEST(RingSignature, KeyImagesLinkSignaturesOfOneKey) {
    const Signer me = one_time(5), other = one_time(6);
    const auto image = qv_onetime_key_image(me.secret);
    EXPECT_EQ(image, qv_onetime_key_image(me.secret));
    EXPECT_NE(image, qv_onetime_key_image(other.secret));
    EXPECT_EQ(image.size(), 2944u);
    // Two signatures over different messages and rings verify under the same image.
    const auto ring1 = ring_with(me, 2, 0);
    const auto ring2 = ring_with(me, 4, 3);
    Seed msg2 = seed_of(9);
    auto s1 = lrs_sign_with_ring(me.secret, kMsg, views(ring1), 0);
    auto s2 = lrs_sign_with_ring(me.secret, msg2, views(ring2), 3);
    ASSERT_TRUE(s1 && s2);
    EXPECT_TRUE(lrs_verify(kMsg, views(ring1), image, *s1));
    EXPECT_TRUE(lrs_verify(msg2, views(ring2), image, *s2));
    EXPECT_EQ(testvec::hex(key_image_id(image).data, 32), testvec::hex(key_image_id(image).data, 32));
    EXPECT_NE(testvec::hex(key_image_id(image).data, 32),
              testvec::hex(key_image_id(qv_onetime_key_image(other.secret)).data, 32));
}

TEST(RingSignature, RefusesWrongSignerAndMalformedMembers) {
    const Signer me = one_time(7);
    auto ring = ring_with(me, 4, 2);
    // The signer's key is in the ring, but not at the index given.
    EXPECT_FALSE(lrs_sign_with_ring(me.secret, kMsg, views(ring), 1));
    EXPECT_FALSE(lrs_sign_with_ring(me.secret, kMsg, views(ring), 4));
    auto short_member = ring;
    // Member 0 is a decoy and the index 2 is right, so the refusal comes from the length of
    // another member: entries other than the signer's are checked too.
    short_member[0].pop_back();
    EXPECT_FALSE(lrs_sign_with_ring(me.secret, kMsg, views(short_member), 2));
    auto out_of_range = ring;
    // The three bytes in little-endian order give 0x7FE001, whose low 23 bits are the first value.
    // It equals q, the smallest value out of range; the one bit that belongs to the second value
    // is cleared, which cannot push that one over.
    out_of_range[3][0] = 0x01;
    out_of_range[3][1] = 0xE0;
    out_of_range[3][2] = 0x7F;  // first value 8,380,417 = q
    EXPECT_FALSE(lrs_sign_with_ring(me.secret, kMsg, views(out_of_range), 2));
}

TEST(RingSignature, ByteFormLengthsAndDeterminism) {
    const Signer me = one_time(8);
    const auto ring = ring_with(me, 2, 0);
    // The previous source is kept so that it can be put back. Resetting g_pattern_next before each
    // signing replays the same bytes, which makes the two signatures equal.
    FillFn old = install_random_source(testvec::pattern_fill);
    testvec::g_pattern_next = 0;
    auto a = lrs_sign_with_ring(me.secret, kMsg, views(ring), 0);
    testvec::g_pattern_next = 0;
    auto b = lrs_sign_with_ring(me.secret, kMsg, views(ring), 0);
    // Restored ahead of ASSERT_TRUE, which returns from the test on failure and would otherwise
    // leave the pattern source in place.
    install_random_source(old);
    ASSERT_TRUE(a && b);
    const auto bytes = lrs_signature_bytes(*a);
    EXPECT_EQ(bytes, lrs_signature_bytes(*b));
    EXPECT_NE(bytes, lrs_signature_bytes(*lrs_sign_with_ring(me.secret, kMsg, views(ring), 0)));

    ASSERT_EQ(bytes.size(), 19232u);
    EXPECT_TRUE(lrs_signature_from_bytes(bytes, 2));
    EXPECT_FALSE(lrs_signature_from_bytes(std::span(bytes).first(19231), 2));
    auto longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(lrs_signature_from_bytes(longer, 2));
    EXPECT_FALSE(lrs_signature_from_bytes(bytes, 0));
    EXPECT_FALSE(lrs_signature_from_bytes(bytes, 65));
    auto out_of_range = bytes;
    // Offset 32 + 9600 is the start of the second member's part, so the range check has to reach
    // past the first member.
    std::memset(out_of_range.data() + 32 + 9600, 0xFF, 3);  // stored 2^20 - 1: z far below the bound
    EXPECT_FALSE(lrs_signature_from_bytes(out_of_range, 2));
}

TEST(RingSignature, PublicKeyCheck) {
    const Signer me = one_time(9);
    EXPECT_TRUE(spend_public_check(me.pub));
    EXPECT_TRUE(spend_public_check(qv_onetime_key_image(me.secret)));
    EXPECT_TRUE(spend_public_check(std::vector<std::uint8_t>(2944, 0)));
    EXPECT_FALSE(spend_public_check(std::vector<std::uint8_t>(2944, 0xFF)));
    EXPECT_FALSE(spend_public_check(std::vector<std::uint8_t>(2943, 0)));
}

TEST(OneTimeKeys, BothSidesAgreeAndInputsSeparate) {
    const PolyVec spend = qv_spend_keypair(seed_of(10));
    const auto spend_pub = qv_spend_public(spend);
    Seed r = seed_of(50);
    std::set<std::vector<std::uint8_t>> seen;
    for (std::uint32_t index : {0u, 1u, 4294967295u}) {
        const PolyVec s = qv_onetime_secret(spend, r, index);
        const auto pub = qv_spend_public(s);
        // The sender's way to the key uses only the public spend key, r and the index, while the
        // owner goes through the secret. Both must reach the same bytes, or the owner could not
        // sign for the key.
        auto derived = onetime_public_from_spend(spend_pub, r, index);
        ASSERT_TRUE(derived);
        EXPECT_EQ(pub, *derived) << index;
        seen.insert(pub);
        // Coefficients are stored modulo q, so -4 to -1 appear as q - 4 to q - 1. The derived
        // secret has to stay within 4 of zero.
        for (const auto& p : s)
            for (std::uint32_t v : p.c) ASSERT_TRUE(v <= 4 || v >= lattice::kQ - 4) << v;
    }
    Seed r2 = r;
    r2[17] ^= 1;
    seen.insert(*onetime_public_from_spend(spend_pub, r2, 0));
    // Three indexes plus one changed r; the set drops duplicates, so 4 means that all the keys
    // differ.
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_FALSE(onetime_public_from_spend(std::span(spend_pub).first(2943), r, 0));
    EXPECT_NE(qv_onetime_key_image(qv_onetime_secret(spend, r, 0)), qv_onetime_key_image(spend));
}

// Freezes the labels, samplers and encodings: a change here breaks every
// stored key and every peer. The values come from an independent Python
// construction (tests/crypto/vectors/lattice_py.py).
TEST(OneTimeKeys, FrozenPublicKeysAndImages) {
    const PolyVec spend = qv_spend_keypair(Seed{});
    const PolyVec s = qv_onetime_secret(spend, Seed{}, 7);
    // The digests follow the derivation: spend key, one-time key, image. A mismatch in the first
    // points to the spend key or the packing of public keys; one in the last alone points to the
    // image.
    EXPECT_EQ(testvec::hex(sha3_256(qv_spend_public(spend))), "5f8ffdefa0789502bd6a2ae365f05c000a7377ca64efa8d8ab7b86d18cfab9bb");
    EXPECT_EQ(testvec::hex(sha3_256(qv_spend_public(s))), "b7716bb8829bccbcc2523d52ef44c1db4d56221a5aea656433d79ede0d819078");
    EXPECT_EQ(testvec::hex(sha3_256(qv_onetime_key_image(s))), "5169fa530d50aab0ee46546891fc93b6403b7477b0cf1b0b1f338b25c7120d74");
}
