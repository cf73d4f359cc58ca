// Internal pieces of the BLAKE3 hasher shared by the portable code and the
// SIMD kernels. Not part of the public interface: include "crypto/blake3.h".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tovu::crypto::b3 {

inline constexpr std::size_t kBlockLen = 64;
inline constexpr std::size_t kChunkLen = 1024;
inline constexpr std::size_t kOutLen = 32;

inline constexpr std::uint32_t kIV[8] = {
    0x6A09E667u, 0xBB67AE85u, 0x3C6EF372u, 0xA54FF53Au,
    0x510E527Fu, 0x9B05688Cu, 0x1F83D9ABu, 0x5BE0CD19u,
};

enum Flag : std::uint8_t {
    kChunkStart = 1 << 0,
    kChunkEnd = 1 << 1,
    kParent = 1 << 2,
    kRoot = 1 << 3,
    kKeyedHash = 1 << 4,
    kDeriveKeyContext = 1 << 5,
    kDeriveKeyMaterial = 1 << 6,
};

// Word order used by each of the seven rounds: round r reads message word
// kSchedule[r][i] where round 0 reads them in natural order and each later
// round applies the fixed permutation once more.
struct Schedule {
    std::uint8_t s[7][16];
};
inline constexpr Schedule make_schedule() {
    constexpr std::uint8_t perm[16] = {2, 6, 3, 10, 7, 0, 4, 13, 1, 11, 12, 5, 9, 14, 15, 8};
    Schedule out{};
    for (int i = 0; i < 16; ++i) out.s[0][i] = static_cast<std::uint8_t>(i);
    for (int r = 1; r < 7; ++r)
        for (int i = 0; i < 16; ++i) out.s[r][i] = out.s[r - 1][perm[i]];
    return out;
}
inline constexpr Schedule kSchedule = make_schedule();

inline std::uint32_t load32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void store32(std::uint8_t* p, std::uint32_t w) {
    p[0] = static_cast<std::uint8_t>(w);
    p[1] = static_cast<std::uint8_t>(w >> 8);
    p[2] = static_cast<std::uint8_t>(w >> 16);
    p[3] = static_cast<std::uint8_t>(w >> 24);
}
inline void load_key_words(const std::uint8_t key[32], std::uint32_t out[8]) {
    for (int i = 0; i < 8; ++i) out[i] = load32(key + 4 * i);
}
inline void store_cv_bytes(const std::uint32_t cv[8], std::uint8_t out[32]) {
    for (int i = 0; i < 8; ++i) store32(out + 4 * i, cv[i]);
}

// Compression function; the chaining value is replaced by the first half of
// the output.
void compress_in_place(std::uint32_t cv[8], const std::uint8_t block[kBlockLen],
                       std::uint8_t block_len, std::uint64_t counter, std::uint8_t flags);

// Compression function with its full 64-byte output (used for root output).
void compress_xof(const std::uint32_t cv[8], const std::uint8_t block[kBlockLen],
                  std::uint8_t block_len, std::uint64_t counter, std::uint8_t flags,
                  std::uint8_t out[64]);

// Hashes `count` inputs of `blocks` whole blocks each, writing one 32-byte
// chaining value per input to `out`. Input i uses counter + i when
// increment_counter is set (chunks) and counter otherwise (parents). The
// first block also gets flags_start and the last flags_end.
struct ManyArgs {
    const std::uint8_t* const* inputs;
    std::size_t count;
    std::size_t blocks;
    const std::uint32_t* key;
    std::uint64_t counter;
    bool increment_counter;
    std::uint8_t flags;
    std::uint8_t flags_start;
    std::uint8_t flags_end;
    std::uint8_t* out;
};

void hash_many_portable(const ManyArgs& a);
// SIMD kernels: each hashes exactly its lane count of inputs from `a`
// (a.count is ignored); they exist only when the build targets x86-64.
void hash4_sse41(const ManyArgs& a);
void hash8_avx2(const ManyArgs& a);
void hash16_avx512(const ManyArgs& a);

// Hashes all a.count inputs with the fastest kernel selected.
void hash_many(const ManyArgs& a);

// Root output blocks counter, counter + 1, ...: `blocks` times 64 bytes of
// extendable output written to out.
struct XofArgs {
    const std::uint32_t* cv;
    const std::uint8_t* block;
    std::uint8_t block_len;
    std::uint8_t flags;  // the root flag included
    std::uint64_t counter;
    std::size_t blocks;
    std::uint8_t* out;
};
void xof_many_portable(const XofArgs& a);
// SIMD forms: exactly their lane count of blocks.
void xof4_sse41(const XofArgs& a);
void xof8_avx2(const XofArgs& a);
void xof16_avx512(const XofArgs& a);
void xof_many(const XofArgs& a);

}  // namespace tovu::crypto::b3
