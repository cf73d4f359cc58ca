/*
 * Checks the SHA-3 hashes, the SHAKE key derivation, HKDF over SHA3 and the replaceable random
 * source. Expected bytes come from vector files read through testvec, and streamed results are
 * compared with the same answers as one-call results. The remaining cases pin edges: part
 * boundaries, the longest output, the empty salt and byte order. The random source test changes a
 * setting shared with other code, so it has to put the old function back.
 */
#include <gtest/gtest.h>

#include "crypto/kdf.h"
#include "crypto/keccak.h"
#include "crypto/random.h"
#include "vector_file.h"

using namespace tovu;
using namespace tovu::crypto;

TEST(Keccak, MatchesPythonHashlib) {
    auto cases = testvec::load("sha3");
    // Without the count, a vector file that loaded empty would let the loop pass without checking
    // anything.
    ASSERT_EQ(cases.size(), 13u);
    for (const auto& c : cases) {
        auto m = c.bytes("msg");
        EXPECT_EQ(testvec::hex(sha3_256(m)), c.text("sha3_256")) << m.size();
        EXPECT_EQ(testvec::hex(sha3_512(m)), c.text("sha3_512")) << m.size();
        EXPECT_EQ(testvec::hex(shake128(m, 200)), c.text("shake128_200")) << m.size();
        EXPECT_EQ(testvec::hex(shake256(m, 300)), c.text("shake256_300")) << m.size();
        // Absorbed in uneven pieces and squeezed in uneven pieces: same bytes.
        Shake256 s;
        // The last piece is shorter when the length is not a multiple of 7: 16 bytes go in as 7, 7
        // and 2. An empty message absorbs nothing.
        for (std::size_t i = 0; i < m.size(); i += 7)
            s.absorb(std::span<const std::uint8_t>(m.data() + i, std::min<std::size_t>(7, m.size() - i)));
        std::vector<std::uint8_t> out(300);
        std::size_t pos = 0;
        // The steps add up to 300. SHAKE256 yields 136 bytes per permutation: 1 + 135 ends exactly
        // on that edge, and after 2 more the next 136 crosses it.
        for (std::size_t step : {1, 135, 2, 136, 26}) {
            s.squeeze(std::span<std::uint8_t>(out.data() + pos, step));
            pos += step;
        }
        EXPECT_EQ(testvec::hex(out), c.text("shake256_300"));
    }
}

TEST(ShakeKdf, MatchesIndependentConstruction) {
    for (const auto& c : testvec::load("shake_kdf")) {
        std::vector<std::vector<std::uint8_t>> parts;
        // A count of 2 reads part0 and part1; a count of 0 leaves the list empty.
        for (int i = 0; i < std::stoi(c.text("count")); ++i) parts.push_back(c.bytes("part" + std::to_string(i)));
        std::vector<Bytes> views(parts.begin(), parts.end());
        auto label = c.bytes("label");
        std::string lab(label.begin(), label.end());
        auto want = c.bytes("out");
        std::vector<std::uint8_t> got(want.size());
        shake_kdf(lab, views, got);
        EXPECT_EQ(got, want) << lab;
        // Streamed in pieces.
        ShakeKdfStream st(lab, views);
        std::vector<std::uint8_t> piecewise(want.size());
        for (std::size_t i = 0; i < want.size(); i += 5)
            st.read(std::span<std::uint8_t>(piecewise.data() + i, std::min<std::size_t>(5, want.size() - i)));
        EXPECT_EQ(piecewise, want);
    }
}

TEST(ShakeKdf, LengthPrefixesSeparateParts) {
    std::uint8_t a[1] = {'a'}, b[1] = {'b'}, ab[2] = {'a', 'b'};
    // No parts and one empty part contribute the same zero bytes, so only the framing can tell
    // them apart.
    auto none = shake_kdf32("L", {});
    auto one_empty = shake_kdf32("L", {Bytes()});
    EXPECT_NE(testvec::hex(none.data, 32), testvec::hex(one_empty.data, 32));
    // Both lists join to "abb"; the digests differ only because the boundaries between parts are
    // included.
    auto x = shake_kdf32("L", {Bytes(ab), Bytes(b)});
    auto y = shake_kdf32("L", {Bytes(a), Bytes(b), Bytes(b)});
    EXPECT_NE(testvec::hex(x.data, 32), testvec::hex(y.data, 32));
    std::uint8_t long_out[64];
    shake_kdf("L", {Bytes(a)}, long_out);
    auto short_out = shake_kdf32("L", {Bytes(a)});
    // The requested length does not enter the derivation, so a shorter output is a prefix of a
    // longer one.
    EXPECT_EQ(testvec::hex(long_out, 32), testvec::hex(short_out.data, 32));
}

TEST(HkdfSha3, MatchesPythonHmac) {
    for (const auto& c : testvec::load("hkdf_sha3")) {
        auto r = hkdf_sha3_expand(c.bytes("ikm"), c.bytes("salt"), c.bytes("info"), std::stoul(c.text("len")));
        ASSERT_TRUE(r.error.empty());
        EXPECT_EQ(testvec::hex(r.bytes), c.text("okm"));
    }
}

TEST(HkdfSha3, LimitsAndEmptySalt) {
    std::uint8_t ikm[5] = {1, 2, 3, 4, 5};
    std::uint8_t zeros[32] = {};
    // HKDF allows at most 255 hash blocks, and 255 * 32 = 8160. One byte more must give an error
    // and no bytes.
    EXPECT_EQ(hkdf_sha3_expand(ikm, {}, {}, 8160).bytes.size(), 8160u);
    auto over = hkdf_sha3_expand(ikm, {}, {}, 8161);
    EXPECT_EQ(over.error, "hkdf expand failed");
    EXPECT_TRUE(over.bytes.empty());
    EXPECT_TRUE(hkdf_sha3_expand(ikm, {}, {}, 0).bytes.empty());
    // HMAC pads a short key with zeros to the block size, so an empty salt and 32 zero bytes act
    // as the same key.
    EXPECT_EQ(hkdf_sha3_expand(ikm, {}, {}, 40).bytes, hkdf_sha3_expand(ikm, zeros, {}, 40).bytes);
}

TEST(RandomSource, InstalledFunctionAndLittleEndianU32) {
    testvec::g_pattern_next = 1;
    FillFn old = install_random_source(testvec::pattern_fill);
    // The pattern source counts up from 1, so bytes 1, 2, 3, 4 read as little-endian give
    // 0x04030201. The next draw is 5, and the 32 bytes after it are 6 to 37.
    EXPECT_EQ(random_u32(), 0x04030201u);
    EXPECT_EQ(random_u8(), 5);
    auto b = random_bytes32();
    EXPECT_EQ(b[0], 6);
    EXPECT_EQ(b[31], 37);
    // Installing returns the function that was active before, and this call also restores the
    // original; otherwise later tests would draw the counting pattern.
    EXPECT_EQ(install_random_source(old), testvec::pattern_fill);
    // Back on the operating system: two draws differ.
    EXPECT_NE(random_bytes32(), random_bytes32());
}
