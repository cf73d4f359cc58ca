// The lattice ring: transforms against the direct product, the matrices,
// the samplers' value sets and the encodings' exact bytes and range checks.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "crypto/lattice.h"
#include "crypto/labels.h"

using namespace tovu::crypto::lattice;

namespace {

// Every coefficient is in 0 to kQ - 1, the reduced form that the comparisons below need for exact
// equality.
Poly random_poly(std::mt19937& rng) {
    Poly p;
    for (auto& x : p.c) x = rng() % kQ;
    return p;
}

std::array<std::uint8_t, 32> filled_seed(std::uint8_t v) {
    std::array<std::uint8_t, 32> s{};
    s.fill(v);
    return s;
}

// A 4-polynomial encoding holding `value` as its first coefficient.
std::vector<std::uint8_t> encoding_with_first(std::uint32_t value) {
    std::vector<std::uint8_t> b(kVecBytes, 0);
    // Coefficients take 23 bits each, low bits first. The mask keeps bit 7 of the third byte
    // clear, as it already belongs to the second coefficient, which must stay zero and in range.
    b[0] = static_cast<std::uint8_t>(value);
    b[1] = static_cast<std::uint8_t>(value >> 8);
    b[2] = static_cast<std::uint8_t>((value >> 16) & 0x7F);
    return b;
}

}  // namespace

TEST(Lattice, TransformsAgreeWithTheDirectProduct) {
    std::mt19937 rng(7);
    for (int round = 0; round < 4; ++round) {
        Poly a = random_poly(rng), b = random_poly(rng);
        Poly t = a;
        ntt_forward(t);
        // Without this check, a forward and inverse transform that both did nothing would pass the
        // round trip.
        EXPECT_NE(t.c, a.c);
        ntt_inverse(t);
        EXPECT_EQ(t.c, a.c);
        // The schoolbook product is the slow reference that the transform-based one has to equal,
        // including the sign change on wrapping past X^256.
        EXPECT_EQ(poly_mul_ntt(a, b).c, poly_mul_schoolbook(a, b).c);
    }
    // X^255 * X = X^256 = -1.
    Poly x255, x1;
    // Just one coefficient is set in each polynomial, so this relies on a new Poly starting with
    // all coefficients at zero.
    x255.c[255] = 1;
    x1.c[1] = 1;
    for (const Poly& p : {poly_mul_ntt(x255, x1), poly_mul_schoolbook(x255, x1)}) {
        EXPECT_EQ(p.c[0], kQ - 1);
        for (std::size_t i = 1; i < kN; ++i) ASSERT_EQ(p.c[i], 0u) << i;
    }
    EXPECT_EQ(zeta_table()[0], 1u);
    EXPECT_EQ(zeta_table()[1], 4808194u);  // 1753^128 mod q, the root the transform starts with
}

TEST(Lattice, MatricesAreReducedAndReproducible) {
    const Matrix& a = matrix_a();
    const Matrix& b = matrix_b();
    for (const Poly& p : a) ASSERT_TRUE(poly_is_reduced(p));
    for (const Poly& p : b) ASSERT_TRUE(poly_is_reduced(p));
    // Expanding again from the label must give the same matrix, because matrix_a is fixed by its
    // label alone.
    EXPECT_EQ(expand_matrix(tovu::crypto::labels::kLatticeMatrixA)[17].c, a[17].c);
    EXPECT_NE(a[0].c, b[0].c);
    EXPECT_NE(a[0].c, a[1].c);
}

TEST(Lattice, SamplersGiveTheirValueSets) {
    const auto seed = filled_seed(3);
    PolyVec s = small_secret_from_seed(seed);
    ASSERT_EQ(s.size(), kSecretPolys);
    std::set<std::uint32_t> seen;
    for (const Poly& p : s)
        for (std::uint32_t v : p.c) seen.insert(v);
    // Negative values are stored modulo kQ, so -1 is kQ - 1 and -2 is kQ - 2. Equality of the sets
    // demands that all five values occur and nothing else does.
    EXPECT_EQ(seen, (std::set<std::uint32_t>{0, 1, 2, kQ - 1, kQ - 2}));
    EXPECT_NE(s[0].c, s[1].c);
    EXPECT_EQ(small_secret_from_seed(seed)[14].c, s[14].c);

    const Poly c = sample_in_ball(seed);
    int nonzero = 0;
    for (std::uint32_t v : c.c) {
        if (v == 0) continue;
        ++nonzero;
        EXPECT_TRUE(v == 1 || v == kQ - 1) << v;
    }
    // The count is exact: a position picked twice would lower the number of nonzero coefficients.
    EXPECT_EQ(nonzero, kChallengeWeight);

    tovu::crypto::ShakeKdfStream stream("test", {});
    // One sampler serves all three bounds, so each call goes on where the last one stopped in the
    // stream.
    BoundedSampler sampler(stream);
    for (std::int32_t bound : {kMaskBound, kResponseBound, 50000}) {
        SignedPolyVec y = sampler.sample(bound);
        ASSERT_EQ(y.size(), kSecretPolys);
        std::int32_t lo = 0, hi = 0;
        for (const SignedPoly& p : y)
            for (std::int32_t v : p.c) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        EXPECT_GE(lo, -bound);
        EXPECT_LE(hi, bound);
        // 3,840 uniform draws reach close to both ends.
        EXPECT_GT(hi - lo, bound * 2 * 99 / 100);
    }
    // Successive calls continue the stream: two readers agree call by call,
    // and a second call does not start over. (A draw is kept with odds
    // (2 bound + 1) / 2^20: a bound of 5 would take hundreds of millions.)
    tovu::crypto::ShakeKdfStream s1("x", {}), s2("x", {}), s3("x", {});
    BoundedSampler r1(s1), r2(s2), fresh(s3);
    EXPECT_EQ(r1.sample(50000)[3].c, r2.sample(50000)[3].c);
    const SignedPolyVec second = r1.sample(kMaskBound);
    EXPECT_EQ(second[9].c, r2.sample(kMaskBound)[9].c);
    // The first draw of an untouched stream at the same bound; if the second call of r1 had
    // started over, the two would be equal.
    EXPECT_NE(second[0].c, fresh.sample(kMaskBound)[0].c);
}

TEST(Lattice, VectorEncodingChecksLengthAndRange) {
    // The largest reduced coefficient is accepted and kQ itself is refused, so a value has a
    // single accepted encoding instead of a second one shifted by kQ.
    EXPECT_TRUE(unpack_polyvec(encoding_with_first(kQ - 1), 4).has_value());
    EXPECT_FALSE(unpack_polyvec(encoding_with_first(kQ), 4).has_value());
    EXPECT_FALSE(unpack_polyvec(std::vector<std::uint8_t>(kVecBytes - 1, 0), 4).has_value());
    EXPECT_FALSE(unpack_polyvec(std::vector<std::uint8_t>(kVecBytes + 1, 0), 4).has_value());
    // All bits set makes every coefficient 2^23 - 1, which is out of range as well.
    EXPECT_FALSE(unpack_polyvec(std::vector<std::uint8_t>(kVecBytes, 0xFF), 4).has_value());

    std::mt19937 rng(11);
    PolyVec v;
    for (int i = 0; i < 4; ++i) v.push_back(random_poly(rng));
    auto bytes = encode_polyvec(v);
    ASSERT_EQ(bytes.size(), kVecBytes);
    auto back = unpack_polyvec(bytes, 4);
    ASSERT_TRUE(back);
    for (int i = 0; i < 4; ++i) EXPECT_EQ((*back)[i].c, v[i].c);
}

TEST(Lattice, ResponseEncodingBytesAndBound) {
    const struct {
        // A coefficient z is stored as 524,287 - z in 20 bits, two to every 5 bytes. For z = 0
        // both are 0x7FFFF: FF FF, then F7 with the first one's top 4 bits low and the second
        // one's bottom 4 bits high, then FF 7F.
        std::int32_t z;
        std::array<std::uint8_t, 5> pattern;
    } cases[] = {
        {0, {0xFF, 0xFF, 0xF7, 0xFF, 0x7F}},
        {kResponseBound, {0xF0, 0x00, 0x00, 0x0F, 0x00}},
    };
    for (const auto& c : cases) {
        SignedPolyVec z(kSecretPolys);
        for (auto& p : z) p.c.fill(c.z);
        auto bytes = encode_response(z);
        ASSERT_EQ(bytes.size(), kResponseBytes);
        for (std::size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], c.pattern[i % 5]) << c.z << " at " << i;
        auto back = decode_response(bytes);
        ASSERT_TRUE(back) << c.z;
        for (const auto& p : *back)
            for (std::int32_t v : p.c) ASSERT_EQ(v, c.z);
    }
    // Stored value 239 is z = 524,048: one past the bound.
    SignedPolyVec z(kSecretPolys);
    auto bytes = encode_response(z);
    bytes[0] = 239;
    bytes[1] = 0;
    // The low half of this byte is the top 4 bits of the first coefficient; the high half belongs
    // to the second and is kept, so just one value changes.
    bytes[2] = (bytes[2] & 0xF0);
    EXPECT_FALSE(decode_response(bytes).has_value());
    bytes[0] = 240;  // 524,047
    EXPECT_TRUE(decode_response(bytes).has_value());
    EXPECT_FALSE(decode_response(std::vector<std::uint8_t>(kResponseBytes - 1, 0xFF)).has_value());
}

TEST(LatticeDeath, PackingMismatchStopsTheProcess) {
    std::vector<std::uint32_t> vals(255, 1);
    std::vector<std::uint8_t> out(kPolyBytes23);
    // 255 values of 23 bits fill 5,865 bits, short of the 736 bytes that 256 values take, so the
    // packer ends before the buffer does. EXPECT_DEATH runs the call in a child process, so the
    // test itself goes on.
    EXPECT_DEATH(pack_bits(vals, 23, out), "pack_bits length mismatch");
    vals.resize(257, 1);
    // With 257 values the packer runs past the end of the buffer, and the index check stops it
    // before the final length comparison.
    EXPECT_DEATH(pack_bits(vals, 23, out), "index out of range");
}
