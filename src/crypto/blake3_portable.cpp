// Portable compression function and the one-input-at-a-time kernel.
#include "crypto/blake3_impl.h"

namespace tovu::crypto::b3 {
namespace {

// The count c must lie between 1 and 31, since at 0 the left shift would be by 32, which is
// undefined. g passes only 16, 12, 8 and 7.
inline std::uint32_t rotr(std::uint32_t w, unsigned c) { return (w >> c) | (w << (32 - c)); }

// Each statement reads the word the one before it has just written, so none may be reordered.
inline void g(std::uint32_t* s, int a, int b, int c, int d, std::uint32_t x, std::uint32_t y) {
    s[a] = s[a] + s[b] + x;
    s[d] = rotr(s[d] ^ s[a], 16);
    s[c] = s[c] + s[d];
    s[b] = rotr(s[b] ^ s[c], 12);
    s[a] = s[a] + s[b] + y;
    s[d] = rotr(s[d] ^ s[a], 8);
    s[c] = s[c] + s[d];
    s[b] = rotr(s[b] ^ s[c], 7);
}

// The first four calls mix the columns of the 4x4 state and the last four its diagonals. Calls
// within a group share no state word, so only the order of the two groups matters.
inline void round_fn(std::uint32_t* s, const std::uint32_t* m, int r) {
    const std::uint8_t* k = kSchedule.s[r];
    g(s, 0, 4, 8, 12, m[k[0]], m[k[1]]);
    g(s, 1, 5, 9, 13, m[k[2]], m[k[3]]);
    g(s, 2, 6, 10, 14, m[k[4]], m[k[5]]);
    g(s, 3, 7, 11, 15, m[k[6]], m[k[7]]);
    g(s, 0, 5, 10, 15, m[k[8]], m[k[9]]);
    g(s, 1, 6, 11, 12, m[k[10]], m[k[11]]);
    g(s, 2, 7, 8, 13, m[k[12]], m[k[13]]);
    g(s, 3, 4, 9, 14, m[k[14]], m[k[15]]);
}

inline void compress_core(const std::uint32_t cv[8], const std::uint8_t block[64],
                          std::uint8_t block_len, std::uint64_t counter, std::uint8_t flags,
                          std::uint32_t s[16]) {
    std::uint32_t m[16];
    for (int i = 0; i < 16; ++i) m[i] = load32(block + 4 * i);
    for (int i = 0; i < 8; ++i) s[i] = cv[i];
    s[8] = kIV[0];
    s[9] = kIV[1];
    s[10] = kIV[2];
    s[11] = kIV[3];
    // The low half goes first: counter 0x100000002 gives s[12] = 2 and s[13] = 1.
    s[12] = static_cast<std::uint32_t>(counter);
    s[13] = static_cast<std::uint32_t>(counter >> 32);
    s[14] = block_len;
    s[15] = flags;
#pragma GCC unroll 7
    for (int r = 0; r < 7; ++r) round_fn(s, m, r);
}

}  // namespace

void compress_in_place(std::uint32_t cv[8], const std::uint8_t block[kBlockLen],
                       std::uint8_t block_len, std::uint64_t counter, std::uint8_t flags) {
    std::uint32_t s[16];
    compress_core(cv, block, block_len, counter, flags, s);
    // Overwriting cv is possible here because compress_core has already copied it into s.
    for (int i = 0; i < 8; ++i) cv[i] = s[i] ^ s[i + 8];
}

void compress_xof(const std::uint32_t cv[8], const std::uint8_t block[kBlockLen],
                  std::uint8_t block_len, std::uint64_t counter, std::uint8_t flags,
                  std::uint8_t out[64]) {
    std::uint32_t s[16];
    compress_core(cv, block, block_len, counter, flags, s);
    for (int i = 0; i < 8; ++i) {
        store32(out + 4 * i, s[i] ^ s[i + 8]);
        // The second half folds the input chaining value back in, so cv has to stay unchanged
        // through the loop. The first half equals what compress_in_place would leave in cv.
        store32(out + 32 + 4 * i, s[i + 8] ^ cv[i]);
    }
}

void hash_many_portable(const ManyArgs& a) {
    std::uint64_t counter = a.counter;
    for (std::size_t i = 0; i < a.count; ++i) {
        std::uint32_t cv[8];
        for (int w = 0; w < 8; ++w) cv[w] = a.key[w];
        const std::uint8_t* in = a.inputs[i];
        for (std::size_t b = 0; b < a.blocks; ++b) {
            std::uint8_t f = a.flags;
            // An input of one block passes both tests and so carries the start and end flags
            // together.
            if (b == 0) f |= a.flags_start;
            if (b + 1 == a.blocks) f |= a.flags_end;
            compress_in_place(cv, in + b * kBlockLen, kBlockLen, counter, f);
        }
        store_cv_bytes(cv, a.out + i * kOutLen);
        // The counter moves between inputs, not between blocks: every block of one input is
        // compressed with the same value.
        if (a.increment_counter) ++counter;
    }
}

void xof_many_portable(const XofArgs& a) {
    for (std::size_t i = 0; i < a.blocks; ++i)
        compress_xof(a.cv, a.block, a.block_len, a.counter + i, a.flags, a.out + 64 * i);
}

}  // namespace tovu::crypto::b3
