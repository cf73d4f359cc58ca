/*
 * Checks BLAKE3 against fixed digests, against the b3sum program when it can be run, and against
 * itself when input or output is taken in pieces. A mode, an input length and an output length
 * describe a case; digest_hex turns them into hex using the fixed pattern, key and context. The
 * BackendTest cases run once per kernel the machine supports, with the fixture switching the
 * kernel before the body and restoring it after. The plain TEST cases use whatever kernel is
 * current. Oracle and its test both rebuild the case list and match answers by index, so that list
 * must come out identical on every call.
 */
#include "crypto/blake3.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "codec/hex.h"

namespace tovu::crypto {
// Readable kernel names in test listings.
inline void PrintTo(Blake3Backend b, std::ostream* os) { *os << blake3_backend_name(b); }
}  // namespace tovu::crypto

namespace {

using tovu::codec::hex_encode_lower;
using tovu::crypto::Blake3;
using tovu::crypto::Blake3Backend;

// Input i is the bytes 0, 1, ..., 250, 0, 1, ... (the usual BLAKE3 test
// pattern), so that neighbouring lengths share prefixes.
std::vector<std::uint8_t> pattern(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    // The period 251 shares no factor with the 64-byte block or the 1024-byte chunk, so
    // neighbouring chunks differ: byte 0 is 0, but byte 1024 is 1024 % 251 = 20. Chunks taken in
    // the wrong order would therefore change the digest.
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i % 251);
    return v;
}

// Gives 3, 10, 17 and so on up to 31 * 7 + 3 = 220, so the modulo never wraps. The keyed rows of
// kKnown depend on these exact bytes.
std::array<std::uint8_t, 32> test_key() {
    std::array<std::uint8_t, 32> k;
    for (int i = 0; i < 32; ++i) k[i] = static_cast<std::uint8_t>((i * 7 + 3) % 256);
    return k;
}

// The Derive rows of kKnown depend on this exact text. It is also placed between single quotes in
// a shell command, so it must not contain a single quote.
const char* kContext = "tovu 2026-01-01 codec test context";

// Failure messages print the mode as a number: Hash is 0, Keyed 1 and Derive 2.
enum class Mode { Hash, Keyed, Derive };

Blake3 make_hasher(Mode m) {
    switch (m) {
        case Mode::Hash: return Blake3();
        case Mode::Keyed: return Blake3::keyed(test_key());
        case Mode::Derive: return Blake3::derive_key(kContext);
    }
    // Reached only for a value outside the enumerators; it gives every path a return value.
    return Blake3();
}

// The size of the output vector is what asks for more or fewer bytes, so one helper serves both
// 32-byte digests and extended output.
std::string digest_hex(Mode m, std::size_t len, std::size_t out_len = 32) {
    auto data = pattern(len);
    std::vector<std::uint8_t> out(out_len);
    // The chain runs on a temporary hasher, which lives until the end of the full expression, so
    // finalize still works on a live object.
    make_hasher(m).update(data).finalize(out);
    return hex_encode_lower(out);
}

// Feeds the parameter list of BackendTest. A kernel this machine cannot run gets no test instance
// at all, rather than one that fails in SetUp.
std::vector<Blake3Backend> supported_backends() {
    std::vector<Blake3Backend> v;
    for (auto b : {Blake3Backend::Portable, Blake3Backend::Sse41, Blake3Backend::Avx2, Blake3Backend::Avx512})
        if (tovu::crypto::blake3_backend_supported(b)) v.push_back(b);
    return v;
}

// Pins a kernel for the test's duration and puts the automatic one back.
class BackendTest : public ::testing::TestWithParam<Blake3Backend> {
protected:
    void SetUp() override {
        // Saved before the switch, because googletest calls TearDown even when SetUp fails; the
        // other order would restore the wrong kernel.
        saved_ = tovu::crypto::blake3_backend();
        ASSERT_TRUE(tovu::crypto::blake3_set_backend(GetParam()));
    }
    void TearDown() override { tovu::crypto::blake3_set_backend(saved_); }
    Blake3Backend saved_{};
};

// Googletest allows only letters, digits and underscores in a parameter name, so a dot has to go:
// "a.b" becomes "a_b". The results must also stay distinct between kernels.
std::string backend_name(const ::testing::TestParamInfo<Blake3Backend>& info) {
    std::string s(tovu::crypto::blake3_backend_name(info.param));
    for (auto& c : s) {
        if (c == '.') c = '_';
    }
    return s;
}

// ---------------------------------------------------------------- fixed

struct Known {
    // The lengths of the rows sit around the 1024-byte chunk: 1024 still fits one chunk, 1025 is
    // the shortest input that needs a parent node, 3072 makes an uneven tree of three chunks, and
    // 102400 is 100 chunks.
    Mode mode;
    std::size_t len;
    const char* hex;
};

// Digests of the pattern input, checked against b3sum when they were taken.
const Known kKnown[] = {
    {Mode::Hash, 0, "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262"},
    {Mode::Hash, 1, "2d3adedff11b61f14c886e35afa036736dcd87a74d27b5c1510225d0f592e213"},
    {Mode::Hash, 1023, "10108970eeda3eb932baac1428c7a2163b0e924c9a9e25b35bba72b28f70bd11"},
    {Mode::Hash, 1024, "42214739f095a406f3fc83deb889744ac00df831c10daa55189b5d121c855af7"},
    {Mode::Hash, 1025, "d00278ae47eb27b34faecf67b4fe263f82d5412916c1ffd97c8cb7fb814b8444"},
    {Mode::Hash, 2048, "e776b6028c7cd22a4d0ba182a8bf62205d2ef576467e838ed6f2529b85fba24a"},
    {Mode::Hash, 3072, "b98cb0ff3623be03326b373de6b9095218513e64f1ee2edd2525c7ad1e5cffd2"},
    {Mode::Hash, 102400, "bc3e3d41a1146b069abffad3c0d44860cf664390afce4d9661f7902e7943e085"},
    {Mode::Keyed, 0, "638a2cb6fa37bc325457ec45c8a4204c92b6b3071b02742da2b710a2169a1b7a"},
    {Mode::Keyed, 1, "b3d77f3bd4013e0b7e69ad0c9fa6739c981e142c510b472534475c15e0d3bd48"},
    {Mode::Keyed, 1025, "19f659503dc609526cfe1153f03ac01e5c5c7cff5a8784e66a94cc2ad66ea834"},
    {Mode::Keyed, 3072, "0f2ca16024cb413a29c4a07acd078ac30f76329fbba8d6487eeb886e9786fe3d"},
    {Mode::Keyed, 102400, "645f66cc0d2bcd4a9b675cf3c66e1ff72ad5a9f1506473f87096028bd2584274"},
    {Mode::Derive, 0, "27619b570989fc0cc502865b73085a74d93d51fcf9b2ba84ab58855398fb8926"},
    {Mode::Derive, 1, "f05065f65eebc605d161cda57e8c4799e2a253c4f1b14cdbf73908bca2a5b815"},
    {Mode::Derive, 1025, "d09b078d000d5e7a46de5343e701e8d8c7c65d1a4267200c1db139598b8fa026"},
    {Mode::Derive, 3072, "d1a921bf92e426e6681cc2eb0e0328af7d5a838891f0ff8647aa556fc5798a5a"},
    {Mode::Derive, 102400, "2c3a78e4abee3bf700f3b526172a178131fda6effda6ea901a9a10940c96329f"},
};

// Hash mode only. 131 bytes are two 64-byte output blocks and 3 bytes of a third, so the output
// counter has to advance and the last block is cut. The first 64 hex digits equal the kKnown row
// of the same length, since longer output extends shorter output.
struct KnownXof {
    std::size_t len;
    const char* hex;  // 131 output bytes
};

const KnownXof kKnownXof[] = {
    {0, "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262e00f03e7b69af26b7faaf09fcd33305033"
        "8ddfe085b8cc869ca98b206c08243a26f5487789e8f660afe6c99ef9e0c52b92e7393024a80459cf91f476f9ffdbda7001"
        "c22e159b402631f277ca96f2defdf1078282314e763699a31c5363165421cce14d"},
    {1025, "d00278ae47eb27b34faecf67b4fe263f82d5412916c1ffd97c8cb7fb814b8444f4c4a22b4b399155358a994e52bf255de6"
           "0035742ec71bd08ac275a1b51cc6bfe332b0ef84b409108cda080e6269ed4b3e2c3f7d722aa4cdc98d16deb554e5627be8"
           "f955c98e1d5f9565a9194cad0c4285f93700062d9595adb992ae68ff12800ab67a"},
    {102400, "bc3e3d41a1146b069abffad3c0d44860cf664390afce4d9661f7902e7943e085e01c59dab908c04c3342b816941a26d6"
             "9c2605ebee5ec5291cc55e15b76146e6745f0601156c3596cb75065a9c57f35585a52e1ac70f69131c23d611ce11ee4a"
             "b1ec2c009012d236648e77be9295dd0426f29b764d65de58eb7d01dd42248204f45f8e"},
};

TEST_P(BackendTest, KnownAnswers) {
    for (const auto& k : kKnown) {
        EXPECT_EQ(digest_hex(k.mode, k.len), k.hex) << "mode " << int(k.mode) << " length " << k.len;
    }
    for (const auto& k : kKnownXof) {
        EXPECT_EQ(digest_hex(Mode::Hash, k.len, 131), k.hex) << "length " << k.len;
    }
}

// 5000 bytes are four full chunks and 904 bytes of a fifth, so every mode goes through the tree
// and a partial last chunk.
TEST(Blake3, OneCallFormsMatchTheHasher) {
    auto data = pattern(5000);
    auto key = test_key();
    EXPECT_EQ(hex_encode_lower(tovu::crypto::blake3_hash(data)), digest_hex(Mode::Hash, 5000));
    EXPECT_EQ(hex_encode_lower(tovu::crypto::blake3_keyed_hash(key, data)), digest_hex(Mode::Keyed, 5000));
    EXPECT_EQ(hex_encode_lower(tovu::crypto::blake3_derive_key(kContext, data)), digest_hex(Mode::Derive, 5000));
    EXPECT_EQ(hex_encode_lower(tovu::crypto::blake3_xof(data, 300)), digest_hex(Mode::Hash, 5000, 300));
    // The text overload must hash exactly the three characters, without a terminating zero byte.
    EXPECT_EQ(hex_encode_lower(tovu::crypto::blake3_hash(std::string_view("abc"))),
              hex_encode_lower(tovu::crypto::blake3_hash(std::vector<std::uint8_t>{'a', 'b', 'c'})));
}

// ---------------------------------------------------------------- b3sum

struct OracleCase {
    // The position of a case in the list is its identity: Oracle::expected(i) answers
    // oracle_cases()[i].
    Mode mode;
    std::size_t len;
    std::size_t out_len;
};

std::vector<OracleCase> oracle_cases() {
    // Lengths on both sides of block, chunk and subtree edges: 31744 is 31 chunks, 65537 is 64
    // chunks and one byte, and the last is 1027 chunks and 17 bytes.
    const std::size_t lens[] = {0,    1,    63,   64,   65,    1023,  1024,  1025,   2047,   2048,
                                2049, 3072, 3073, 4096, 5121,  8192,  31744, 65536,  65537,  66560,
                                131072 + 1, 200000, 1048576 + 1024 * 3 + 17};
    std::vector<OracleCase> v;
    for (auto m : {Mode::Hash, Mode::Keyed, Mode::Derive})
        for (auto n : lens) v.push_back({m, n, 32});
    // Output lengths around the default 32 and around multiples of the 64-byte output block; 4097
    // is 64 blocks and one byte.
    for (std::size_t out : {1, 31, 33, 64, 65, 127, 128, 129, 1000, 4097})
        for (std::size_t n : {0, 1025, 70000}) v.push_back({Mode::Hash, n, out});
    for (std::size_t out : {65, 300}) {
        v.push_back({Mode::Keyed, 3000, out});
        v.push_back({Mode::Derive, 3000, out});
    }
    return v;
}

// Expected digests from b3sum, computed once per test run; empty when b3sum
// is not installed.
class Oracle {
public:
    // The static is built on the first call, and all kernels share it. If the constructor returns
    // early, the oracle stays unavailable for the whole run.
    static Oracle& get() {
        static Oracle o;
        return o;
    }
    bool available() const { return available_; }
    // Meaningful only when available() is true; before that the list is empty and at() throws.
    const std::string& expected(std::size_t i) const { return expected_.at(i); }

private:
    Oracle() {
        if (std::system("b3sum --version >/dev/null 2>&1") != 0) return;
        // mkdtemp writes the chosen name over the six X characters, so this must be a writable
        // array and not a pointer to a literal.
        char tmpl[] = "/tmp/tovu-b3sum-XXXXXX";
        if (!mkdtemp(tmpl)) return;
        std::filesystem::path dir = tmpl;
        auto key = test_key();
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before b3sum opens it. The input files below rely on the same thing.
        std::ofstream(dir / "key", std::ios::binary).write(reinterpret_cast<const char*>(key.data()), 32);
        // One b3sum run per mode and output length, over all its inputs.
        auto cases = oracle_cases();
        std::vector<std::string> answers(cases.size());
        std::vector<bool> done(cases.size(), false);
        // The first case not yet done opens a group and the inner loop collects all later cases
        // with the same mode and output length. The 103 cases thus need 17 runs of b3sum.
        for (std::size_t first = 0; first < cases.size(); ++first) {
            if (done[first]) continue;
            // Without names each output line is just the hex digest, which can be compared as it
            // stands. The -l option counts bytes, not hex digits.
            std::string cmd = "b3sum --no-names -l " + std::to_string(cases[first].out_len);
            if (cases[first].mode == Mode::Keyed) cmd += " --keyed";
            if (cases[first].mode == Mode::Derive) cmd += std::string(" --derive-key '") + kContext + "'";
            std::vector<std::size_t> group;
            for (std::size_t i = first; i < cases.size(); ++i) {
                if (cases[i].mode != cases[first].mode || cases[i].out_len != cases[first].out_len) continue;
                auto data = pattern(cases[i].len);
                // The case index in the name keeps the files of all groups apart, since they share
                // one directory.
                auto file = dir / ("input" + std::to_string(i));
                std::ofstream(file, std::ios::binary)
                    .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
                cmd += " '" + file.string() + "'";
                // Recorded in the same order as the file arguments, because the output lines are
                // assigned to cases by position.
                group.push_back(i);
                done[i] = true;
            }
            // b3sum --keyed reads its 32-byte key from standard input. The other modes get the
            // same redirection, but their inputs are the named files.
            cmd += " < '" + (dir / "key").string() + "'";
            std::string out = run(cmd);
            std::size_t pos = 0;
            for (std::size_t i : group) {
                std::size_t nl = out.find('\n', pos);
                // For "aa\nbb" the first case takes "aa" and moves pos to 3; the second finds no
                // newline and takes the rest. When lines run out, pos equals the size and substr
                // gives an empty string instead of throwing.
                answers[i] = out.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
                pos = nl == std::string::npos ? out.size() : nl + 1;
            }
        }
        std::filesystem::remove_all(dir);
        // A b3sum that runs but answers nothing makes the comparison fail
        // rather than skip.
        expected_ = std::move(answers);
        available_ = true;
    }
    // Returns what the command wrote to standard output, without trailing newlines and spaces. A
    // popen that fails gives an empty string, which later turns into empty answers.
    static std::string run(const std::string& cmd) {
        std::string out;
        if (FILE* f = popen(cmd.c_str(), "r")) {
            char buf[4096];
            std::size_t n;
            while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
            pclose(f);
        }
        while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
        return out;
    }
    bool available_ = false;
    std::vector<std::string> expected_;
};

// The expected digests do not depend on the pinned kernel, so a kernel that goes wrong shows up
// under its own test name with the mode and lengths that failed.
TEST_P(BackendTest, AgreesWithB3sum) {
    if (!Oracle::get().available()) GTEST_SKIP() << "b3sum is not installed (Debian package b3sum): oracle comparison skipped";
    auto cases = oracle_cases();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(digest_hex(c.mode, c.len, c.out_len), Oracle::get().expected(i))
            << "mode " << int(c.mode) << " length " << c.len << " output " << c.out_len;
    }
}

// ---------------------------------------------------------------- streaming

TEST_P(BackendTest, SplitUpdatesMatchOneUpdate) {
    // The fixed seed, set anew for each kernel, gives every kernel the same sequence of random
    // piece sizes.
    std::mt19937 rng(7);
    for (std::size_t len : {1025u, 4096u, 65537u, 300000u}) {
        auto data = pattern(len);
        for (auto m : {Mode::Hash, Mode::Keyed, Mode::Derive}) {
            const std::string whole = digest_hex(m, len);
            for (std::size_t piece : {1u, 63u, 64u, 65u, 1000u, 1024u, 1025u, 8192u, 0u}) {
                Blake3 h = make_hasher(m);
                std::size_t pos = 0;
                while (pos < len) {
                    // Adding 1 keeps a random piece from being empty, which would leave pos where
                    // it is for a round; sizes run from 1 to 20000.
                    std::size_t n = piece ? piece : 1 + rng() % 20000;  // 0: random sizes
                    // Cuts the last piece to what is left: 1025 bytes in pieces of 1000 give 1000
                    // and then 25.
                    n = std::min(n, len - pos);
                    h.update(std::span(data).subspan(pos, n));
                    h.update(std::span<const std::uint8_t>());  // empty updates change nothing
                    pos += n;
                }
                EXPECT_EQ(hex_encode_lower(h.finalize()), whole) << "length " << len << " piece " << piece;
            }
        }
    }
}

TEST_P(BackendTest, SeekAndReaderMatchOneLongOutput) {
    auto data = pattern(3000);
    Blake3 h;
    h.update(data);
    std::vector<std::uint8_t> all(1000);
    h.finalize(all);
    for (std::size_t offset : {0u, 1u, 63u, 64u, 65u, 500u, 999u}) {
        std::vector<std::uint8_t> part(1000 - offset);
        // The second argument is a byte offset into the output, not a block number. Offset 65
        // starts one byte into the second block, and offset 999 leaves a single byte.
        h.finalize(part, offset);
        EXPECT_TRUE(std::equal(part.begin(), part.end(), all.begin() + static_cast<std::ptrdiff_t>(offset)))
            << "offset " << offset;
    }
    auto reader = h.reader();
    std::vector<std::uint8_t> pieces;
    // The sizes add up to 1000. 1 + 7 + 56 ends exactly on a 64-byte block, 64 takes a whole
    // block, 100 stops inside one, and the empty read must not move the position.
    for (std::size_t n : {1u, 7u, 56u, 64u, 100u, 0u, 772u}) {
        std::vector<std::uint8_t> buf(n);
        reader.read(buf);
        pieces.insert(pieces.end(), buf.begin(), buf.end());
    }
    EXPECT_EQ(pieces, all);
    EXPECT_EQ(reader.position(), 1000u);
    // Moves backwards from 1000 to two bytes into the third block, so a seek must drop whatever
    // the reader had buffered.
    reader.seek(130);
    std::uint8_t b[3];
    reader.read(b);
    EXPECT_TRUE(std::equal(b, b + 3, all.begin() + 130));
}

TEST(Blake3, FarOutputOffsetsAreReachable) {
    // Reading at offset 2^40 costs one block, and equals reading through.
    Blake3 h;
    std::uint8_t a[16], b[80];
    // 2^40 is the start of output block 2^34, a counter that needs more than 32 bits. This read
    // takes the last 16 bytes of that block, while the next takes the whole block and 16 bytes of
    // the following one.
    h.finalize(a, (1ull << 40) + 48);
    h.finalize(b, (1ull << 40));
    EXPECT_TRUE(std::equal(a, a + 16, b + 48));
}

TEST(Blake3, FinalizeLeavesTheHasherUsable) {
    auto data = pattern(5000);
    Blake3 h;
    // 2500 bytes leave 452 bytes in an unfinished chunk, so finalize and the copy below both have
    // to deal with buffered input.
    h.update(std::span(data).first(2500));
    auto early = h.finalize();
    EXPECT_EQ(hex_encode_lower(early), digest_hex(Mode::Hash, 2500));
    Blake3 fork = h;  // copies carry the state
    h.update(std::span(data).subspan(2500));
    EXPECT_EQ(hex_encode_lower(h.finalize()), digest_hex(Mode::Hash, 5000));
    // The fork still gives the digest of 2500 bytes, although h has since taken in the rest.
    EXPECT_EQ(hex_encode_lower(fork.finalize()), digest_hex(Mode::Hash, 2500));
    h.reset();
    h.update(std::span(data).first(1));
    EXPECT_EQ(hex_encode_lower(h.finalize()), digest_hex(Mode::Hash, 1));
    Blake3 k = Blake3::keyed(test_key());
    k.update(data);
    k.reset();  // keeps the key
    EXPECT_EQ(hex_encode_lower(k.finalize()), digest_hex(Mode::Keyed, 0));
}

TEST(Blake3, ModesAndKeysSeparate) {
    auto key = test_key();
    auto other = key;
    // A single bit in the last key byte is changed, so a key that was read short would give equal
    // digests.
    other[31] ^= 1;
    std::vector<std::uint8_t> data = {1, 2, 3};
    auto plain = tovu::crypto::blake3_hash(data);
    EXPECT_NE(tovu::crypto::blake3_keyed_hash(key, data), plain);
    EXPECT_NE(tovu::crypto::blake3_keyed_hash(key, data), tovu::crypto::blake3_keyed_hash(other, data));
    EXPECT_NE(tovu::crypto::blake3_derive_key("a", data), tovu::crypto::blake3_derive_key("b", data));
}

// Each TEST_P above runs once for every listed kernel, with the cleaned kernel name at the end of
// the test name.
INSTANTIATE_TEST_SUITE_P(Kernels, BackendTest, ::testing::ValuesIn(supported_backends()), backend_name);

TEST(Blake3Backends, SelectionReportsSupport) {
    EXPECT_TRUE(tovu::crypto::blake3_backend_supported(Blake3Backend::Portable));
    auto current = tovu::crypto::blake3_backend();
    EXPECT_TRUE(tovu::crypto::blake3_backend_supported(current));
    for (auto b : {Blake3Backend::Sse41, Blake3Backend::Avx2, Blake3Backend::Avx512}) {
        if (!tovu::crypto::blake3_backend_supported(b)) {
            // A refused switch must return false and leave the selection alone, which the last
            // check confirms. Supported kernels are not switched to here, so nothing has to be
            // restored.
            EXPECT_FALSE(tovu::crypto::blake3_set_backend(b));
        }
    }
    EXPECT_EQ(tovu::crypto::blake3_backend(), current);
}

}  // namespace
