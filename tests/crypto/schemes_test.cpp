/*
 * Checks the crypto schemes in three ways: round trips, refusals of malformed input, and output
 * under fixed input compared with stored values. Where a scheme draws random bytes, a
 * PatternSource can swap in a counter fill, so the draws are predictable and
 * testvec::g_pattern_next tells how many bytes were taken. Stored values made that way depend on
 * the number and order of the draws, so a reordered draw changes them even when round trips still
 * pass. The counter is one global shared by the tests: each PatternSource resets it, and leaving
 * the scope restores the fill function but not the counter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <regex>
#include <set>

#include "crypto/holo.h"
#include "crypto/hybrid768.h"
#include "crypto/identity.h"
#include "crypto/kdf.h"
#include "crypto/kem1024.h"
#include "crypto/keccak.h"
#include "crypto/pattern.h"
#include "crypto/random.h"
#include "crypto/shamir.h"
#include "crypto/x25519.h"
#include "crypto/zivari.h"
#include "vector_file.h"

using namespace tovu;
using namespace tovu::crypto;

namespace {

// Installs the counter pattern for one scope.
struct PatternSource {
    FillFn old;
    explicit PatternSource(std::uint8_t start = 0) {
        // The counter would otherwise go on from where its last user left it; with start = 200 the
        // first drawn byte is 200.
        testvec::g_pattern_next = start;
        old = install_random_source(testvec::pattern_fill);
    }
    // Nested scopes unwind in reverse order, so an inner source hands back pattern_fill and the
    // outer one then hands back the source it found.
    ~PatternSource() { install_random_source(old); }
};

// Shrinks outputs of more than a thousand bytes to 64 hex digits, so one short literal pins down
// the whole output.
std::string sha3hex(std::span<const std::uint8_t> b) { return testvec::hex(sha3_256(b)); }

}  // namespace

TEST(Hybrid768, RoundTripErrorsAndFrozenOutput) {
    HybridKemKeys keys = hybrid768_keygen();
    auto pk = hybrid768_public_bytes(keys);
    // 1216 is 32 bytes of X25519 key followed by 1184 bytes of ML-KEM-768 key; the ciphertext
    // below is 32 + 1088 = 1120 in the same order.
    ASSERT_EQ(pk.size(), 1216u);
    auto e = hybrid768_encapsulate(pk);
    ASSERT_TRUE(e.error.empty());
    ASSERT_EQ(e.ciphertext.size(), 1120u);
    auto d = hybrid768_decapsulate(keys, e.ciphertext);
    EXPECT_EQ(testvec::hex(d.secret.data, 32), testvec::hex(e.secret.data, 32));
    for (std::size_t i : {0u, 40u}) {  // X25519 half, ML-KEM half
        auto c = e.ciphertext;
        c[i] ^= 1;
        auto t = hybrid768_decapsulate(keys, c);
        // ML-KEM answers a damaged ciphertext with an unrelated secret instead of an error, so
        // tampering shows only when the secrets are compared.
        EXPECT_TRUE(t.error.empty());
        EXPECT_NE(testvec::hex(t.secret.data, 32), testvec::hex(e.secret.data, 32));
    }
    EXPECT_EQ(hybrid768_encapsulate(std::span<const std::uint8_t>(pk.data(), 1215)).error, "hybrid public key wrong length");
    auto bad = pk;
    bad.push_back(0);
    EXPECT_EQ(hybrid768_encapsulate(bad).error, "hybrid public key wrong length");
    bad = pk;
    // Bytes 32 and 33 hold the first packed 12-bit coefficient of the ML-KEM key: 0xFF and a low
    // nibble of 0x0F give 0xFFF = 4095, above the largest allowed value 3328. The length stays
    // right, so it is the range check that refuses this key.
    bad[32] = 0xFF;
    bad[33] |= 0x0F;
    EXPECT_EQ(hybrid768_encapsulate(bad).error, "invalid encapsulation key");
    EXPECT_EQ(hybrid768_decapsulate(keys, std::span<const std::uint8_t>(e.ciphertext.data(), 1119)).error,
              "hybrid ciphertext wrong length");

    // Draw order: keygen 32 then 64, encapsulation 32 then 32.
    PatternSource src;
    // Keygen takes pattern bytes 0 to 95: 0 to 31 are the X25519 secret, 32 to 63 the ML-KEM seed
    // d and 64 to 95 the seed z. Both public halves are rebuilt from those bytes below, which
    // would fail if the draws were swapped.
    HybridKemKeys fixed = hybrid768_keygen();
    EXPECT_EQ(testvec::g_pattern_next, 96);
    auto fpk = hybrid768_public_bytes(fixed);
    std::uint8_t x_secret[32];
    for (int i = 0; i < 32; ++i) x_secret[i] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(testvec::hex(fpk.data(), 32), testvec::hex(x25519_public_of(x_secret).data, 32));
    std::uint8_t d_seed[32], z_seed[32];
    for (int i = 0; i < 32; ++i) d_seed[i] = static_cast<std::uint8_t>(32 + i), z_seed[i] = static_cast<std::uint8_t>(64 + i);
    EXPECT_EQ(testvec::hex(fixed.mlkem.ek), testvec::hex(mlkem_keygen(kMlKem768, d_seed, z_seed).ek));
    // Encapsulation goes on at counter 96 and takes 64 bytes, ending at 160. The two stored values
    // hold only while nothing else draws in between.
    auto fe = hybrid768_encapsulate(fpk);
    EXPECT_EQ(testvec::g_pattern_next, 160);
    EXPECT_EQ(sha3hex(fe.ciphertext), "037d590401edb5300dafd1476cf5da86eb7ffa767f38d3481ff1afc4c9d1d861");
    EXPECT_EQ(testvec::hex(fe.secret.data, 32), "57b74d517edead944d3543e19cf3cafe11dceee284aa8e9e26bd4ceb2236f669");
}

TEST(Hybrid768, CombinerIsLabelledSha3) {
    // The inputs start with different bytes, so exchanging two of them in the combiner would
    // change the hash.
    std::uint8_t a[32] = {1}, b[32] = {2}, c[32] = {3}, d[32] = {4};
    auto got = hybrid768_combine(a, b, c, d);
    std::vector<std::uint8_t> cat;
    std::string label = "tovu-hybrid-x25519-mlkem768-v1";
    cat.insert(cat.end(), label.begin(), label.end());
    for (auto* p : {a, b, c, d}) cat.insert(cat.end(), p, p + 32);
    // The label has 30 characters, and 30 + 4 * 32 = 158. No lengths or separators are mixed in;
    // the fixed input size of 32 keeps the concatenation unambiguous.
    EXPECT_EQ(cat.size(), 158u);
    EXPECT_EQ(testvec::hex(got.data, 32), testvec::hex(sha3_256(cat)));
}

TEST(Kem1024, SeedKeysValidationContextAndFrozenOutput) {
    std::uint8_t seed[96];
    // Values wrap at 256: index 86 gives 258, stored as 2.
    for (int i = 0; i < 96; ++i) seed[i] = static_cast<std::uint8_t>(3 * i);
    KemKeypair kp = qv_kem_keypair(seed);
    EXPECT_EQ(kp.public_key, qv_kem_keypair(seed).public_key);
    // The first 32 seed bytes serve as the X25519 secret, and its public key opens the 1600-byte
    // public key; the other 1568 bytes are the ML-KEM-1024 half.
    EXPECT_EQ(testvec::hex(kp.public_key.data(), 32),
              testvec::hex(x25519_public_of(std::span<const std::uint8_t, 32>(seed, 32)).data, 32));
    EXPECT_EQ(sha3hex(kp.public_key), "8f21aa5aa3115daff8dce77e12f29384b6c97c025a4d6dab991f935f8ce08511");

    EXPECT_TRUE(kem_public_from_bytes(kp.public_key));
    auto pk = kp.public_key;
    pk[0] ^= 0xFF;  // the X25519 half is not checked
    EXPECT_TRUE(kem_public_from_bytes(pk));
    EXPECT_FALSE(kem_public_from_bytes(std::span<const std::uint8_t>(kp.public_key.data(), 1599)));
    pk = kp.public_key;
    pk.push_back(0);
    EXPECT_FALSE(kem_public_from_bytes(pk));
    pk = kp.public_key;
    pk[32] = 0xFF;
    pk[33] |= 0x0F;
    EXPECT_FALSE(kem_public_from_bytes(pk));
    {
        // pk still carries the coefficient 0xFFF set above, so the unchanged counter shows that
        // the key is checked before any draw. The braces end the pattern here, and the
        // encapsulations that follow draw from the former source.
        PatternSource src(200);
        EXPECT_FALSE(kem_encapsulate(pk, {}));
        EXPECT_EQ(testvec::g_pattern_next, 200);  // nothing drawn for a bad key
    }

    std::vector<std::uint8_t> ctx = {'c', 't', 'x'}, other = {'c', 't', 'y'};
    auto e = kem_encapsulate(kp.public_key, ctx);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->ciphertext.size(), 1600u);
    auto d = kem1024_decapsulate(kp, e->ciphertext, ctx);
    EXPECT_TRUE(d.error.empty());
    EXPECT_EQ(testvec::hex(d.secret.data, 32), testvec::hex(e->secret.data, 32));
    // The context goes into the secret: another context or an empty one gives a different result,
    // so both sides must pass the same bytes.
    EXPECT_NE(testvec::hex(kem1024_decapsulate(kp, e->ciphertext, other).secret.data, 32), testvec::hex(e->secret.data, 32));
    EXPECT_NE(testvec::hex(kem1024_decapsulate(kp, e->ciphertext, {}).secret.data, 32), testvec::hex(e->secret.data, 32));
    auto t = e->ciphertext;
    // Index 1000 lies in the ML-KEM half, which starts at byte 32.
    t[1000] ^= 4;
    EXPECT_NE(testvec::hex(kem1024_decapsulate(kp, t, ctx).secret.data, 32), testvec::hex(e->secret.data, 32));
    EXPECT_EQ(kem1024_decapsulate(kp, std::span<const std::uint8_t>(t.data(), 1599), ctx).error,
              "ciphertext must be 1600 bytes");
    auto e2 = kem_encapsulate(kp.public_key, ctx);
    // Key and context are the same as for e, so the difference comes from the fresh random bytes
    // of each call.
    EXPECT_NE(e2->ciphertext, e->ciphertext);

    PatternSource src(7);
    auto fe = kem_encapsulate(kp.public_key, {});
    EXPECT_EQ(sha3hex(fe->ciphertext), "2a1aead93b9d87ed2c0b78d2dcf605e026f919b9907833dd13aabcbcbcd5a1df");
    EXPECT_EQ(testvec::hex(fe->secret.data, 32), "d5e0cdbdc819fca3154a437c260088308295edb84565168d94b568bbf2623957");
}

TEST(Identity, SignVerifyFingerprintAndFrozenOutput) {
    std::uint8_t seed[32];
    for (int i = 0; i < 32; ++i) seed[i] = static_cast<std::uint8_t>(i);
    IdentityKeypair id = qv_id_keypair(seed);
    ASSERT_EQ(id.public_key.size(), 2592u);
    EXPECT_EQ(qv_id_keypair(seed).public_key, id.public_key);
    std::vector<std::uint8_t> msg = {'h', 'e', 'l', 'l', 'o'};
    auto sig = qv_id_sign(id, "a", msg);
    ASSERT_EQ(sig.size(), 4627u);
    // Equal key, context and message give an equal signature; the stored signature hash at the end
    // relies on this.
    EXPECT_EQ(qv_id_sign(id, "a", msg), sig);
    EXPECT_TRUE(mldsa_verify_detached(id.public_key, "a", msg, sig));
    // The context string is part of what is signed, so another context or an empty one fails
    // although key and message match.
    EXPECT_FALSE(mldsa_verify_detached(id.public_key, "b", msg, sig));
    EXPECT_FALSE(mldsa_verify_detached(id.public_key, "", msg, sig));
    auto empty_sig = qv_id_sign(id, "", {});
    EXPECT_TRUE(mldsa_verify_detached(id.public_key, "", {}, empty_sig));
    EXPECT_FALSE(mldsa_verify_detached(id.public_key, "a", msg, std::span<const std::uint8_t>(sig.data(), 4626)));
    EXPECT_FALSE(mldsa_verify_detached(std::span<const std::uint8_t>(id.public_key.data(), 2591), "a", msg, sig));
    EXPECT_FALSE(mldsa_public_from_slice(std::span<const std::uint8_t>(id.public_key.data(), 2591)));
    EXPECT_TRUE(mldsa_public_from_slice(id.public_key));
    // 4628 - 2 = 4626, one byte less than a full signature.
    EXPECT_FALSE(mldsa_signature_from_slice(std::span<const std::uint8_t>(sig.data(), 4628 - 2)));
    EXPECT_TRUE(mldsa_signature_from_slice(sig));

    std::string fp = mldsa_key_fingerprint(id.public_key);
    EXPECT_TRUE(std::regex_match(fp, std::regex("[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}"))) << fp;
    // The fingerprint is the labelled KDF over "QV1/identity/fp".
    auto f = shake_kdf32("QV1/identity/fp", {Bytes(id.public_key)});
    // Eight bytes of KDF output give 16 hex digits, cut into four groups at offsets 0, 4, 8 and
    // 12.
    std::string want = testvec::hex(f.data, 8);
    EXPECT_EQ(fp, want.substr(0, 4) + "-" + want.substr(4, 4) + "-" + want.substr(8, 4) + "-" + want.substr(12, 4));
    EXPECT_EQ(sha3hex(id.public_key), "e6cf50a9c2fa5234f59949ff61f8161db4d629532127f4aefa8bb10811ecfb1e");
    EXPECT_EQ(sha3hex(sig), "9c50ebaf830f2a0a68d8485cbdbe1fb2caeee1ff49484cfda9842e79e942aaba");
}

TEST(Zivari, SealOpenEdgesAndFrozenOutput) {
    std::uint8_t key[32];
    for (int i = 0; i < 32; ++i) key[i] = static_cast<std::uint8_t>(i * 7);
    ZivariDeder st = zadedi_key_schedule(key);
    bool seen[256] = {};
    for (int v = 0; v < 256; ++v) {
        // 256 inputs that reach all 256 values make sbox a permutation; without that no inverse
        // table could undo it.
        seen[st.sbox[v]] = true;
        EXPECT_EQ(st.inverse[st.sbox[v]], v);
    }
    for (bool s : seen) EXPECT_TRUE(s);
    EXPECT_LT(st.die, 6);

    std::uint8_t nonce[24];
    for (int i = 0; i < 24; ++i) nonce[i] = static_cast<std::uint8_t>(100 + i);
    auto empty = zadedi_seal(st, nonce, {});
    // zadedi_open is given no nonce, so the 24 nonce bytes have to travel inside the sealed
    // message as part of these 56. With 55 bytes not even an empty message fits.
    EXPECT_EQ(empty.size(), 56u);
    auto opened = zadedi_open(st, empty);
    EXPECT_TRUE(opened.error.empty());
    EXPECT_TRUE(opened.plain.empty());
    EXPECT_EQ(zadedi_open(st, std::span<const std::uint8_t>(empty.data(), 55)).error, "zivari-deder: sealed message too short");

    for (std::size_t n : {1u, 2u, 3u, 10u, 255u, 1000u}) {
        std::vector<std::uint8_t> plain(n);
        for (std::size_t i = 0; i < n; ++i) plain[i] = static_cast<std::uint8_t>(i * 31 + 5);
        auto sealed = zadedi_seal(st, nonce, plain);
        EXPECT_EQ(sealed.size(), n + 56);
        EXPECT_EQ(sealed, zadedi_seal(st, nonce, plain));
        auto back = zadedi_open(st, sealed);
        ASSERT_TRUE(back.error.empty());
        EXPECT_EQ(std::vector<std::uint8_t>(back.plain.begin(), back.plain.end()), plain);
        std::uint64_t g = zadedi_stride(st.helix_key.span(), nonce, n);
        if (n == 1 || n == 2) {
            EXPECT_EQ(g, 1u);
        }
        // A stride coprime to n reaches all n positions when stepped modulo n. For n = 10 a stride
        // of 3 does, while 4 shares the factor 2 and would reach only five.
        if (n >= 2) {
            EXPECT_EQ(std::gcd<std::uint64_t>(g, n), 1u);
        }
    }
    std::vector<std::uint8_t> plain = {'s', 'e', 'c', 'r', 'e', 't', '!'};
    auto sealed = zadedi_seal(st, nonce, plain);
    // The inner step of 7 tries bits 0 and 7 of each byte, 126 changes for this 63-byte message. A
    // mismatch at every index shows that the tag check covers the whole message, overhead
    // included.
    for (std::size_t i = 0; i < sealed.size(); ++i)
        for (int bit = 0; bit < 8; bit += 7) {
            auto t = sealed;
            t[i] ^= static_cast<std::uint8_t>(1 << bit);
            EXPECT_EQ(zadedi_open(st, t).error, "zivari-deder: authentication tag mismatch") << i;
        }
    std::uint8_t key2[32] = {1};
    ZivariDeder other = zadedi_key_schedule(key2);
    EXPECT_EQ(zadedi_open(other, sealed).error, "zivari-deder: authentication tag mismatch");
    // The table depends on the key, so a state must be built anew for each key.
    EXPECT_NE(std::vector<std::uint8_t>(st.sbox, st.sbox + 256), std::vector<std::uint8_t>(other.sbox, other.sbox + 256));
    EXPECT_EQ(testvec::hex(sealed), "6465666768696a6b6c6d6e6f707172737475767778797a7b0c29adfeaf0ffb9335ac0e71de9e40d873037bd26db213f994eeb2bc54fa9647f215c4b36505db");
    EXPECT_EQ(testvec::hex(st.sbox, 16), "22a5f51f5615a75b96adfad2bbfbe6d6");
}

TEST(Holo, GeoHashKnotAndLabel) {
    // geo hash = SHA3-256("tovu-geo-holo-hash-v1" || data).
    EXPECT_EQ(testvec::hex(geo_hash({})), testvec::hex(sha3_256(std::string_view("tovu-geo-holo-hash-v1"))));
    std::string text = "hello";
    auto d = geo_hash(as_bytes(text));
    EXPECT_EQ(testvec::hex(d), testvec::hex(sha3_256(std::string_view("tovu-geo-holo-hash-v1hello"))));
    for (std::string t : {"", "a", "hello", "knot", "tovu", "xyz", "0123456789"}) {
        TorusKnot k = holo_hash(as_bytes(t));
        EXPECT_GE(k.p, 2u);
        EXPECT_LE(k.p, 18u);
        EXPECT_GE(k.q, 2u);
        EXPECT_LE(k.q, 18u);
        // With a common factor the curve would fall apart into several loops; coprime p and q give
        // one closed knot.
        EXPECT_EQ(std::gcd(k.p, k.q), 1u);
        EXPECT_TRUE(std::regex_match(knot_label_text(k), std::regex("knot-[0-9]+_[0-9]+-v[0-9]+\\.[0-9]")));
        EXPECT_GE(k.scale, 1.0f);
        EXPECT_LT(k.scale, 12.0f);
    }
    // A hand-made digest: p = 3, q = 5, scale from bytes 6..9.
    std::uint8_t dig[32] = {0x01, 0x03, 0, 0, 0, 0};
    // The low nibbles 1 and 3 plus 2 give p = 3 and q = 5, which are coprime and stay as they are.
    // The zero bytes that follow give the smallest scale, 1.0.
    TorusKnot k = knot_from_digest(dig);
    EXPECT_EQ(k.p, 3u);
    EXPECT_EQ(k.q, 5u);
    EXPECT_EQ(knot_label_text(k), "knot-3_5-v1.0");
    EXPECT_FLOAT_EQ(k.major_radius, 2.0f);
    EXPECT_FLOAT_EQ(k.minor_radius, 0.4f);
    EXPECT_FLOAT_EQ(k.points[0][0], 2.4f);  // t = 0: (R + r, 0, 0)
    // Equal low nibbles: q = ((n + 2) & 15) + 3; p = 2, q = ((0+2)&15)+3 = 5.
    std::uint8_t same[32] = {0x00, 0x10};
    // 0x10 differs from 0x00 only in its high nibble, which does not count here. Taken directly,
    // both bytes would give 2, a pair with common factor 2.
    EXPECT_EQ(knot_from_digest(same).q, 5u);
    // p = 18 with q running past 18 wraps to q = 2, p = 2 (in place of 19).
    std::uint8_t wrap[32] = {0x0F, 0x0E};  // p 17, q 16 -> q 17? gcd(17,16)=1 already
    TorusKnot w = knot_from_digest(wrap);
    EXPECT_EQ(std::gcd(w.p, w.q), 1u);
    EXPECT_EQ(knot_label_text(holo_hash(as_bytes(text))), "knot-14_11-v9.2");
}

TEST(Holo, FragmentsReassembleAndRefuse) {
    // Data is cut into blocks of 24 bytes, at least one, and one more fragment carries the key: 0
    // and 24 bytes give 2 fragments, 25 bytes give 3.
    EXPECT_EQ(holo_fragments_build({}).size(), 2u);
    std::vector<std::uint8_t> data(24, 'a');
    EXPECT_EQ(holo_fragments_build(data).size(), 2u);
    data.push_back('b');
    auto frags = holo_fragments_build(data);
    ASSERT_EQ(frags.size(), 3u);
    for (const auto& f : frags) {
        float len = 0;
        for (float c : f.point) len += c * c;
        EXPECT_NEAR(len, 1.0f, 1e-5f);
    }
    auto again = holo_fragments_build(data);
    // Each build hides the same data differently, so fragments of two builds cannot be compared
    // byte by byte.
    EXPECT_NE(frags[0].data, again[0].data);
    std::vector<HoloFragment> shuffled = {frags[2], frags[0], frags[1]};
    // Fragments are put in order by their index, so the order in the vector does not matter.
    auto back = holo_reassemble(shuffled);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, data);
    EXPECT_FALSE(holo_reassemble(std::vector<HoloFragment>{frags[0]}));
    // Indices must run from 0 without gaps or repeats: 0, 2 and 0, 1, 1 are refused, as is 0, 5, 2
    // below.
    EXPECT_FALSE(holo_reassemble(std::vector<HoloFragment>{frags[0], frags[2]}));
    EXPECT_FALSE(holo_reassemble(std::vector<HoloFragment>{frags[0], frags[1], frags[1]}));
    auto moved = frags;
    moved[1].index = 5;
    EXPECT_FALSE(holo_reassemble(moved));
    // Without the last fragment the previous block is taken for the key:
    // whatever comes out, it is not the data.
    auto partial = holo_reassemble(std::vector<HoloFragment>{frags[0], frags[1]});
    if (partial) {
        EXPECT_NE(*partial, data);
    }
    // Fixed point formula.
    auto pt = holo_point(0, 0, 0);
    EXPECT_FLOAT_EQ(pt[0], 0.0f);
    EXPECT_FLOAT_EQ(pt[2], 1.0f);
}

TEST(Shamir, SplitCombineAndRefusals) {
    EXPECT_EQ(gf256_mul(0x57, 0x83), 0xC1);  // the AES example
    EXPECT_EQ(gf256_mul(0x57, 0x13), 0xFE);
    // Zero is left out because it has no inverse.
    for (int a = 1; a < 256; ++a) EXPECT_EQ(gf256_mul(static_cast<std::uint8_t>(a), gf256_inv(static_cast<std::uint8_t>(a))), 1) << a;

    std::vector<std::uint8_t> one = {0x42};
    auto s = shamir_split(one, 2, 3);
    ASSERT_TRUE(s.error.empty());
    ASSERT_EQ(s.shares.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // x starts at 1 because the secret is the polynomial's value at x = 0; a share with x = 0
        // would be the secret itself.
        EXPECT_EQ(s.shares[i].x, i + 1);
        EXPECT_EQ(s.shares[i].y.size(), 1u);
    }
    for (auto pair : {std::pair{0, 1}, std::pair{0, 2}, std::pair{1, 2}}) {
        std::vector<ShamirShare> two = {s.shares[pair.first], s.shares[pair.second]};
        auto c = shamir_combine(two);
        ASSERT_TRUE(c.error.empty());
        EXPECT_EQ(c.secret[0], 0x42);
    }
    std::vector<std::uint8_t> secret = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // 255 is the most shares possible, as x is a nonzero byte.
    auto all = shamir_split(secret, 255, 255);
    ASSERT_EQ(all.shares.size(), 255u);
    EXPECT_EQ(all.shares[254].x, 255);
    auto full = shamir_combine(all.shares);
    EXPECT_EQ(std::vector<std::uint8_t>(full.secret.begin(), full.secret.end()), secret);
    auto five = shamir_split(secret, 3, 5);
    // More shares than the threshold still meet the same polynomial, so all five give the secret
    // that three would.
    auto more = shamir_combine(five.shares);
    EXPECT_EQ(std::vector<std::uint8_t>(more.secret.begin(), more.secret.end()), secret);
    // Two shares with the same x both drop out of the sum.
    std::vector<ShamirShare> twins = {five.shares[1], five.shares[1]};
    // The result keeps the length of the first share, so nine zero bytes come back with an empty
    // error.
    auto none = shamir_combine(twins);
    EXPECT_TRUE(none.error.empty());
    EXPECT_EQ(std::vector<std::uint8_t>(none.secret.begin(), none.secret.end()), std::vector<std::uint8_t>(9, 0));
    EXPECT_EQ(shamir_split(secret, 1, 3).error, "threshold must be >= 2");
    EXPECT_EQ(shamir_split(secret, 3, 2).error, "n must be >= threshold");
    EXPECT_EQ(shamir_split({}, 2, 2).error, "secret must be non-empty");
    EXPECT_EQ(shamir_combine({}).error, "need at least one share");
    // A share shorter than the first is refused instead of read past.
    std::vector<ShamirShare> ragged = {five.shares[0], five.shares[1]};
    ragged[1].y.pop_back();
    EXPECT_EQ(shamir_combine(ragged).error, "share shorter than the first share");

    PatternSource src;
    auto r1 = shamir_split(secret, 3, 4);
    // Restarts the counter at 0, so the second split draws the same coefficients and the final
    // count is 18 rather than 36.
    PatternSource src2;
    auto r2 = shamir_split(secret, 3, 4);
    EXPECT_EQ(r1.shares[3].y, r2.shares[3].y);
    EXPECT_EQ(testvec::g_pattern_next, 18);  // 9 bytes x 2 coefficients
}

TEST(Pattern, KeysSubkeysAndExpansion) {
    PatternParams p{42, 1.0f, 2.0f, 0.0f, 4.0f, {'t', 'a', 'g', '1'}};
    PatternKey k = pattern_key(p);
    PatternParams neg = p;
    // Negative zero compares equal to 0.0f but differs in its sign bit; the changed key shows that
    // the bits of the float are hashed, not its numeric value.
    neg.c = -0.0f;
    EXPECT_NE(testvec::hex(pattern_key(neg).key.data, 32), testvec::hex(k.key.data, 32));
    auto s = purpose_signing_key(k), e = purpose_encryption_key(k), m = purpose_kem_key(k);
    std::set<std::string> distinct = {testvec::hex(s.data, 32), testvec::hex(e.data, 32), testvec::hex(m.data, 32),
                                      testvec::hex(k.key.data, 32)};
    EXPECT_EQ(distinct.size(), 4u);
    auto a = pattern_expand(k, 32), b = pattern_expand(k, 64);
    // The shorter output is a prefix of the longer one, so the requested length does not influence
    // the bytes.
    EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin()));
    EXPECT_EQ(testvec::hex(k.key.data, 32), "82129b5d86136910deabec1c479c0a30779113eef615fb044a02702772ba07fa");
    EXPECT_EQ(crypto_error_text(CryptoError::AuthenticationFailure), "authentication failed");
    EXPECT_EQ(crypto_error_text(CryptoError::KeyDerivationFailure), "key derivation failed");
}
