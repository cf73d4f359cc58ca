/*
 * Checks the curve, cipher, signature and VRF functions against published vectors, stored vector
 * files and altered input. The known-answer tests feed in fixed keys and messages and compare the
 * results as hex. Several refusal tests start from a valid signature, proof or sealed message,
 * change one thing and expect failure, so that the change is the cause. The Schnorr and VRF tests
 * use random keys and so check relations between calls, not fixed bytes.
 */
#include <gtest/gtest.h>

#include <sodium.h>

#include "crypto/aead.h"
#include "crypto/ed25519.h"
#include "crypto/random.h"
#include "crypto/vrf_schnorr.h"
#include "crypto/x25519.h"
#include "vector_file.h"

using namespace tovu;
using namespace tovu::crypto;

namespace {
// Borrows the hex decoding of testvec::Case by setting one field and reading it back, so literals
// here are decoded in the same way as vector files.
std::vector<std::uint8_t> unhex(const std::string& h) {
    testvec::Case c;
    c.fields["v"] = h;
    return c.bytes("v");
}
}  // namespace

TEST(X25519, Rfc7748AndPythonVectors) {
    // RFC 7748 section 6.1.
    auto a = unhex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
    auto b = unhex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
    auto pa = x25519_public_of(std::span<const std::uint8_t, 32>(a.data(), 32));
    auto pb = x25519_public_of(std::span<const std::uint8_t, 32>(b.data(), 32));
    EXPECT_EQ(testvec::hex(pa.data, 32), "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
    EXPECT_EQ(testvec::hex(pb.data, 32), "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
    auto s = x25519_shared(std::span<const std::uint8_t, 32>(a.data(), 32), pb.span());
    EXPECT_EQ(testvec::hex(s.data, 32), "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742");
    for (const auto& c : testvec::load("x25519")) {
        auto sec = c.bytes("secret"), peer = c.bytes("peer");
        EXPECT_EQ(testvec::hex(x25519_public_of(std::span<const std::uint8_t, 32>(sec.data(), 32)).data, 32), c.text("public"));
        EXPECT_EQ(testvec::hex(x25519_shared(std::span<const std::uint8_t, 32>(sec.data(), 32),
                                             std::span<const std::uint8_t, 32>(peer.data(), 32)).data, 32),
                  c.text("shared"));
    }
    // A low-order peer point gives zeros, not a refusal.
    std::uint8_t zero_point[32] = {};
    // Zero as the peer coordinate is a point of small order, and a clamped scalar is a multiple of
    // 8, so the output is zero whatever the secret. A caller that wants to turn such a peer away
    // has to look for the zeros itself.
    EXPECT_EQ(testvec::hex(x25519_shared(std::span<const std::uint8_t, 32>(a.data(), 32), zero_point).data, 32),
              std::string(64, '0'));
}

TEST(XChaCha, ExplicitFormMatchesIndependentConstruction) {
    for (const auto& c : testvec::load("xchacha20poly1305")) {
        auto key = c.bytes("key"), nonce = c.bytes("nonce"), aad = c.bytes("aad"), plain = c.bytes("plain");
        std::span<const std::uint8_t, 32> k(key.data(), 32);
        std::span<const std::uint8_t, 24> n(nonce.data(), 24);
        auto sealed = xchacha_seal_aad(k, n, aad, plain);
        EXPECT_EQ(testvec::hex(sealed), c.text("sealed"));
        auto opened = xchacha_open_aad(k, n, aad, sealed);
        ASSERT_TRUE(opened);
        EXPECT_EQ(testvec::hex(*opened), c.text("plain"));
        std::vector<std::uint8_t> other_aad = aad;
        other_aad.push_back(1);
        EXPECT_FALSE(xchacha_open_aad(k, n, other_aad, sealed));
    }
}

TEST(XChaCha, PrefixedFormLengthsAndErrors) {
    std::uint8_t key[32] = {9};
    auto empty = xchacha_seal_prefixed(key, {});
    ASSERT_TRUE(empty.error.empty());
    // 24 nonce bytes, no ciphertext and a 16-byte tag: 24 + 0 + 16 = 40.
    EXPECT_EQ(empty.bytes.size(), 40u);
    auto back = xchacha_open_prefixed(key, empty.bytes);
    EXPECT_TRUE(back.error.empty());
    EXPECT_TRUE(back.bytes.empty());
    std::vector<std::uint8_t> buf(39, 0);
    // 23 bytes cannot hold the nonce and are reported as too short. With 24 or 39 bytes the nonce
    // is whole but the tag is not, and the answer is the one for failed authentication.
    EXPECT_EQ(xchacha_open_prefixed(key, std::span<const std::uint8_t>(buf.data(), 23)).error, "too short");
    EXPECT_EQ(xchacha_open_prefixed(key, std::span<const std::uint8_t>(buf.data(), 24)).error, "decryption/auth failed");
    EXPECT_EQ(xchacha_open_prefixed(key, buf).error, "decryption/auth failed");
    std::vector<std::uint8_t> msg = {'h', 'i'};
    auto a = xchacha_seal_prefixed(key, msg), b = xchacha_seal_prefixed(key, msg);
    EXPECT_NE(a.bytes, b.bytes);
    // 24 + 2 + 16 = 42 bytes: the loop damages the nonce, the ciphertext and the tag in turn, and
    // the same error has to come back for each position.
    for (std::size_t i = 0; i < a.bytes.size(); ++i) {
        auto t = a.bytes;
        t[i] ^= 0x80;
        EXPECT_EQ(xchacha_open_prefixed(key, t).error, "decryption/auth failed") << i;
    }
    std::uint8_t other[32] = {8};
    EXPECT_EQ(xchacha_open_prefixed(other, a.bytes).error, "decryption/auth failed");
}

TEST(Ed25519, Rfc8032AndPythonVectors) {
    struct Rfc {
        const char *seed, *pub, *msg, *sig;
    };
    const Rfc rfc[] = {
        {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
         "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
         "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
        {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
         "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
         "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
        {"c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
         "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
         "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a"},
    };
    // Ed25519 signatures are deterministic, so the signature can be compared with the vector. The
    // flipped bit is in the first half, which encodes the point R, and it must lead to the text
    // for a bad signature, not the one for a bad key.
    auto check = [](const std::vector<std::uint8_t>& seed, const std::string& pub, const std::vector<std::uint8_t>& msg,
                    const std::string& sig) {
        Ed25519Key k = ed25519_keygen_from_seed(std::span<const std::uint8_t, 32>(seed.data(), 32));
        EXPECT_EQ(testvec::hex(k.public_key.data, 32), pub);
        auto s = ed25519_sign_bytes(k, msg);
        EXPECT_EQ(testvec::hex(s), sig);
        EXPECT_EQ(ed25519_verify_bytes(k.public_key.span(), msg, s), "");
        auto bad = s;
        bad[0] ^= 1;
        EXPECT_EQ(ed25519_verify_bytes(k.public_key.span(), msg, bad), "signature invalid");
    };
    for (const Rfc& r : rfc) check(unhex(r.seed), r.pub, unhex(r.msg), r.sig);
    for (const auto& c : testvec::load("ed25519")) check(c.bytes("seed"), c.text("public"), c.bytes("msg"), c.text("sig"));
}

TEST(Ed25519, VerifyRefusals) {
    auto seed = unhex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
    Ed25519Key k = ed25519_keygen_from_seed(std::span<const std::uint8_t, 32>(seed.data(), 32));
    std::vector<std::uint8_t> msg = {1};
    auto sig = ed25519_sign_bytes(k, msg);
    // y = 2 has no x on the curve; y = p is not canonical.
    std::uint8_t not_point[32] = {2};
    EXPECT_FALSE(ed25519_point_decodes(not_point));
    EXPECT_EQ(ed25519_verify_bytes(not_point, msg, sig), "invalid pubkey");
    // Read as little-endian this is 2^255 - 19, the field prime itself, a second spelling of y = 0
    // that must not decode.
    auto p = unhex("edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f");
    EXPECT_FALSE(ed25519_point_decodes(std::span<const std::uint8_t, 32>(p.data(), 32)));
    EXPECT_TRUE(ed25519_point_decodes(k.public_key.span()));
    // S + l is not canonical.
    auto big = sig;
    static const std::uint8_t l[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                       0xa2, 0xde, 0xf9, 0xde, 0x14, 0,    0,    0,    0,    0,    0,
                                       0,    0,    0,    0,    0,    0,    0,    0,    0,    0x10};
    // Adds l to S, the little-endian second half of the signature, byte by byte: 0x20 + 0xed =
    // 0x10d would store 0x0d and carry 1. As l times the base point is the identity, the
    // verification equation would still hold for the sum; the rule S < l is what refuses it. S and
    // l are both below 2^253, so the sum stays within 32 bytes.
    unsigned carry = 0;
    for (int i = 0; i < 32; ++i) {
        unsigned v = big[32 + i] + l[i] + carry;
        big[32 + i] = static_cast<std::uint8_t>(v);
        carry = v >> 8;
    }
    EXPECT_EQ(ed25519_verify_bytes(k.public_key.span(), msg, big), "signature invalid");
}

TEST(Ristretto255, BaseMultiplesMatchRfc9496Table) {
    auto cases = testvec::load("ristretto255");
    ASSERT_EQ(cases.size(), 15u);
    for (const auto& c : cases) {
        // Little-endian scalar with k in its lowest byte, so k has to stay below 256.
        std::uint8_t scalar[32] = {static_cast<std::uint8_t>(std::stoi(c.text("k")))};
        auto p = schnorr_public_from_secret(scalar);
        ASSERT_TRUE(p);
        EXPECT_EQ(testvec::hex(*p), c.text("point"));
    }
    // RFC 9496 A.1, the first row past the identity.
    EXPECT_EQ(cases[0].text("point"), "e2f2ae0a6abc4e71a884a961c500515f58e30b6aa582dd8db6a65945e08d2d76");
}

TEST(Schnorr, SignVerifyAndNonCanonicalScalar) {
    SchnorrKeypair k = schnorr_keypair_random();
    std::vector<std::uint8_t> msg = {'m'};
    auto sig = schnorr_sign(k, msg);
    EXPECT_TRUE(schnorr_verify(k.public_key, msg, sig));
    std::vector<std::uint8_t> other = {'n'};
    EXPECT_FALSE(schnorr_verify(k.public_key, other, sig));
    SchnorrKeypair k2 = schnorr_keypair_random();
    EXPECT_FALSE(schnorr_verify(k2.public_key, msg, sig));
    // s + l: same value modulo l, refused as non-canonical.
    static const std::uint8_t l[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                       0xa2, 0xde, 0xf9, 0xde, 0x14, 0,    0,    0,    0,    0,    0,
                                       0,    0,    0,    0,    0,    0,    0,    0,    0,    0x10};
    auto big = sig;
    unsigned carry = 0;
    for (int i = 0; i < 32; ++i) {
        unsigned v = big[32 + i] + l[i] + carry;
        big[32 + i] = static_cast<std::uint8_t>(v);
        carry = v >> 8;
    }
    // A carry out of the top byte would mean that the 32 bytes no longer hold s + l, so the check
    // runs only without one.
    if (carry == 0) {
        EXPECT_FALSE(schnorr_verify(k.public_key, msg, big));
    }
    // l itself is the smallest scalar out of range, equal to 0 modulo l, and must be refused
    // instead of reduced.
    EXPECT_FALSE(schnorr_public_from_secret(std::span<const std::uint8_t, 32>(l, 32)));
}

TEST(Vrf, ProveVerifyDeterministic) {
    Ed25519Key k = ed25519_keygen();
    std::vector<std::uint8_t> alpha = {1, 2, 3};
    auto proof = vrf_prove(k, alpha);
    // Proving has to be repeatable: the same key and input give the same proof, byte for byte.
    EXPECT_EQ(proof, vrf_prove(k, alpha));
    EXPECT_TRUE(vrf_verify(k.public_key.span(), alpha, proof));
    std::vector<std::uint8_t> other = {1, 2, 4};
    EXPECT_FALSE(vrf_verify(k.public_key.span(), other, proof));
    Ed25519Key k2 = ed25519_keygen();
    EXPECT_FALSE(vrf_verify(k2.public_key.span(), alpha, proof));
    // The offsets are the two ends of bytes 0 to 63 and of bytes 64 to 95, so damage is tried on
    // both sides of the 64-byte mark. The proof must be at least 96 bytes long for the last one.
    for (std::size_t i : {0u, 63u, 64u, 95u}) {
        auto bad = proof;
        bad[i] ^= 1;
        EXPECT_FALSE(vrf_verify(k.public_key.span(), alpha, bad)) << i;
    }
}
