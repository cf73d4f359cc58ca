// The many-input kernels against the one-at-a-time portable code, including
// chunk counters that cross 2^32 (unreachable through whole-input tests).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "crypto/blake3.h"
#include "crypto/blake3_impl.h"

namespace {

using namespace tovu::crypto;

// Both tests compute the expected bytes with the portable code, then repeat the same call through
// the dispatching function with one vector backend selected. The argument struct is reused with
// just its output pointer changed, so the two calls cannot differ in their input. Backends that
// cannot be selected are skipped, and the one active at the start is set again at the end because
// the choice is shared by the process. KernelCase holds one row of the hashing test.
struct KernelCase {
    std::size_t count;
    std::size_t blocks;
    std::uint64_t counter;
    bool increment;
    std::uint8_t flags, start, end;
};

TEST(Blake3Kernels, MatchPortableOnEveryLaneAndCounter) {
    std::mt19937 rng(42);
    // The largest case reads 33 inputs of 16 blocks of 64 bytes, 33792 in all, which fits in these
    // 40960. The fixed seed makes a failure repeatable.
    std::vector<std::uint8_t> data(40 * 1024);
    for (auto& b : data) b = static_cast<std::uint8_t>(rng());
    std::uint32_t key[8];
    for (auto& k : key) k = rng();

    // Counts such as 33, 17 and 31 leave a remainder after full groups of 4, 8 or 16. From 2^32 -
    // 5 the sixth input has a low word of 0 and must carry into the high word. The parent row
    // keeps one counter for each input.
    const KernelCase cases[] = {
        {33, 16, 0, true, 0, b3::kChunkStart, b3::kChunkEnd},
        {33, 16, (1ull << 32) - 5, true, b3::kKeyedHash, b3::kChunkStart, b3::kChunkEnd},
        {17, 16, (1ull << 40) + 123, true, b3::kDeriveKeyMaterial, b3::kChunkStart, b3::kChunkEnd},
        {31, 1, 0, false, b3::kParent, 0, 0},
        {5, 3, ~0ull - 2, true, 0, b3::kChunkStart, 0},  // counter wraps in the high word
    };
    const auto saved = blake3_backend();
    for (auto backend : {Blake3Backend::Sse41, Blake3Backend::Avx2, Blake3Backend::Avx512}) {
        if (!blake3_set_backend(backend)) continue;
        for (const auto& c : cases) {
            std::vector<const std::uint8_t*> inputs;
            // Inputs lie back to back, each c.blocks * 64 bytes after the one before.
            for (std::size_t i = 0; i < c.count; ++i) inputs.push_back(data.data() + i * c.blocks * 64);
            std::vector<std::uint8_t> want(c.count * 32), got(c.count * 32);
            b3::ManyArgs a{inputs.data(), c.count, c.blocks, key, c.counter, c.increment,
                           c.flags, c.start, c.end, want.data()};
            b3::hash_many_portable(a);
            a.out = got.data();
            b3::hash_many(a);
            EXPECT_EQ(got, want) << blake3_backend_name(backend) << " count " << c.count << " counter "
                                 << c.counter;
        }
    }
    blake3_set_backend(saved);
}

TEST(Blake3Kernels, OutputBlocksMatchPortable) {
    std::uint32_t cv[8];
    std::uint8_t block[64];
    for (int i = 0; i < 8; ++i) cv[i] = 0x01020304u * static_cast<std::uint32_t>(i + 1);
    for (int i = 0; i < 64; ++i) block[i] = static_cast<std::uint8_t>(i * 5);
    const auto saved = blake3_backend();
    for (auto backend : {Blake3Backend::Sse41, Blake3Backend::Avx2, Blake3Backend::Avx512}) {
        if (!blake3_set_backend(backend)) continue;
        // From 2^32 - 7 the carry into the high word falls at block 7, inside a group of 8 or 16.
        // The last start is 2^64 - 41, so even 37 blocks end at 2^64 - 5 without wrapping.
        for (std::uint64_t counter : {0ull, (1ull << 32) - 7, ~0ull - 40}) {
            // The counts cover a single block, full groups of 4, 8 and 16, and 37 = 2 * 16 + 4 +
            // 1, which needs the handling of leftovers.
            for (std::size_t blocks : {1u, 4u, 8u, 16u, 37u}) {
                std::vector<std::uint8_t> want(64 * blocks), got(64 * blocks);
                b3::XofArgs a{cv, block, 33, b3::kRoot | b3::kKeyedHash, counter, blocks, want.data()};
                b3::xof_many_portable(a);
                a.out = got.data();
                b3::xof_many(a);
                EXPECT_EQ(got, want) << blake3_backend_name(backend) << " counter " << counter << " blocks "
                                     << blocks;
            }
        }
    }
    blake3_set_backend(saved);
}

}  // namespace
