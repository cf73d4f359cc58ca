/*
 * Checks ML-KEM key generation, encapsulation and decapsulation against stored vectors, and the
 * validity check on encapsulation keys. check_vectors takes each case through the whole exchange:
 * two seeds make the key pair, the stored message makes ciphertext and secret, and decapsulation
 * has to reach the same secret. A damaged ciphertext then has to yield the stored rejection
 * secret.
 */
#include "crypto/mlkem.h"

#include <gtest/gtest.h>

#include "crypto/keccak.h"
#include "vector_file.h"

using namespace tovu;
using namespace tovu::crypto;

namespace {

void check_vectors(const char* file, const MlKemParams& p) {
    auto cases = testvec::load(file);
    ASSERT_EQ(cases.size(), 4u) << file;
    for (const auto& c : cases) {
        auto d = c.bytes("d"), z = c.bytes("z"), m = c.bytes("m");
        MlKemKeyPair kp = mlkem_keygen(p, std::span<const std::uint8_t, 32>(d.data(), 32),
                                       std::span<const std::uint8_t, 32>(z.data(), 32));
        EXPECT_EQ(testvec::hex(sha3_256(kp.ek)), c.text("ek_sha3"));
        EXPECT_EQ(testvec::hex(sha3_256(kp.dk)), c.text("dk_sha3"));
        ASSERT_TRUE(mlkem_ek_valid(p, kp.ek));
        MlKemEncapsulation e = mlkem_encaps(p, kp.ek, std::span<const std::uint8_t, 32>(m.data(), 32));
        EXPECT_EQ(testvec::hex(sha3_256(e.ct)), c.text("ct_sha3"));
        EXPECT_EQ(testvec::hex(e.key.data, 32), c.text("ss"));
        if (c.has("ct")) {
            EXPECT_EQ(testvec::hex(e.ct), c.text("ct"));
        }
        auto k = mlkem_decaps(p, kp.dk, e.ct);
        EXPECT_EQ(testvec::hex(k.data, 32), c.text("ss"));
        // Implicit rejection: the independent implementation's answer for
        // the same tampered ciphertext.
        std::size_t i = &c - cases.data();
        auto bad = e.ct;
        // Case i has bit 0 of byte i flipped, so the stored ss_flipped values hold only while the
        // cases keep their order in the file.
        bad[i % bad.size()] ^= 1;
        auto r = mlkem_decaps(p, kp.dk, bad);
        EXPECT_EQ(testvec::hex(r.data, 32), c.text("ss_flipped"));
    }
}

}  // namespace

TEST(MlKem, Sizes) {
    EXPECT_EQ(kMlKem768.ek_size(), 1184u);
    EXPECT_EQ(kMlKem768.dk_size(), 2400u);
    EXPECT_EQ(kMlKem768.ct_size(), 1088u);
    EXPECT_EQ(kMlKem1024.ek_size(), 1568u);
    EXPECT_EQ(kMlKem1024.dk_size(), 3168u);
    EXPECT_EQ(kMlKem1024.ct_size(), 1568u);
}

TEST(MlKem, Kem768MatchesIndependentImplementation) { check_vectors("mlkem768", kMlKem768); }
TEST(MlKem, Kem1024MatchesIndependentImplementation) { check_vectors("mlkem1024", kMlKem1024); }

TEST(MlKem, EncapsulationKeyCheckRefusesCoefficientsOfQOrMore) {
    std::uint8_t d[32] = {1}, z[32] = {2};
    for (const MlKemParams* p : {&kMlKem768, &kMlKem1024}) {
        MlKemKeyPair kp = mlkem_keygen(*p, d, z);
        auto ek = kp.ek;
        // Coefficient 0 := 3329 (0xD01): low byte 0x01, high nibble of byte 1 kept.
        ek[0] = 0x01;
        // Two 12-bit coefficients share three bytes, with the low nibble of byte 1 as the top of
        // the first: 0xD * 256 + 0x01 = 3329. The high nibble belongs to the second coefficient
        // and stays as it was.
        ek[1] = static_cast<std::uint8_t>((ek[1] & 0xF0) | 0x0D);
        EXPECT_FALSE(mlkem_ek_valid(*p, ek));
        ek[0] = 0x00;  // 3328
        ek[1] = static_cast<std::uint8_t>((ek[1] & 0xF0) | 0x0D);
        EXPECT_TRUE(mlkem_ek_valid(*p, ek));
        // The last coefficient of the last polynomial (before rho).
        ek = kp.ek;
        std::size_t last = 384 * p->k - 1;
        // This byte holds the top eight bits of the last coefficient, so 0xFF makes it at least
        // 0xFF0 = 4080, above 3328.
        ek[last] = 0xFF;
        EXPECT_FALSE(mlkem_ek_valid(*p, ek));
        EXPECT_FALSE(mlkem_ek_valid(*p, std::span<const std::uint8_t>(kp.ek.data(), kp.ek.size() - 1)));
    }
}
