// Eight inputs at once: lane j of every vector belongs to input j.
#include "crypto/blake3_impl.h"

#if defined(TOVU_BLAKE3_X86_SIMD)
#include <immintrin.h>

namespace tovu::crypto::b3 {
namespace {

using V = __m256i;

inline V add(V a, V b) { return _mm256_add_epi32(a, b); }
inline V xor_(V a, V b) { return _mm256_xor_si256(a, b); }
// Swaps the 16-bit halves of each word. A rotation by whole bytes needs one shuffle instead of two
// shifts and an OR. The indices run from the highest byte down and appear twice because the
// shuffle works within each 128-bit half.
inline V rot16(V x) {
    return _mm256_shuffle_epi8(x, _mm256_set_epi8(13, 12, 15, 14, 9, 8, 11, 10, 5, 4, 7, 6, 1, 0, 3, 2, 13, 12, 15,
                                                  14, 9, 8, 11, 10, 5, 4, 7, 6, 1, 0, 3, 2));
}
// AVX2 has no 32-bit rotate instruction, so the bits shifted out on the right are brought back on
// the left; the two counts must add up to 32.
inline V rot12(V x) { return _mm256_or_si256(_mm256_srli_epi32(x, 12), _mm256_slli_epi32(x, 20)); }
// Each result byte comes from the next higher one, and the lowest wraps to the top: 0x11223344
// becomes 0x44112233.
inline V rot8(V x) {
    return _mm256_shuffle_epi8(x, _mm256_set_epi8(12, 15, 14, 13, 8, 11, 10, 9, 4, 7, 6, 5, 0, 3, 2, 1, 12, 15, 14,
                                                  13, 8, 11, 10, 9, 4, 7, 6, 5, 0, 3, 2, 1));
}
inline V rot7(V x) { return _mm256_or_si256(_mm256_srli_epi32(x, 7), _mm256_slli_epi32(x, 25)); }

// The quarter-round on eight states at once. Each line uses the result of the line before, so the
// order is fixed.
inline void g(V* v, int a, int b, int c, int d, V x, V y) {
    v[a] = add(add(v[a], v[b]), x);
    v[d] = rot16(xor_(v[d], v[a]));
    v[c] = add(v[c], v[d]);
    v[b] = rot12(xor_(v[b], v[c]));
    v[a] = add(add(v[a], v[b]), y);
    v[d] = rot8(xor_(v[d], v[a]));
    v[c] = add(v[c], v[d]);
    v[b] = rot7(xor_(v[b], v[c]));
}

// The first four calls mix the columns of the 4x4 state, the last four its diagonals. The schedule
// row picks the message words for this round, so m itself is never permuted.
inline void round_fn(V* v, const V* m, int r) {
    const std::uint8_t* k = kSchedule.s[r];
    g(v, 0, 4, 8, 12, m[k[0]], m[k[1]]);
    g(v, 1, 5, 9, 13, m[k[2]], m[k[3]]);
    g(v, 2, 6, 10, 14, m[k[4]], m[k[5]]);
    g(v, 3, 7, 11, 15, m[k[6]], m[k[7]]);
    g(v, 0, 5, 10, 15, m[k[8]], m[k[9]]);
    g(v, 1, 6, 11, 12, m[k[10]], m[k[11]]);
    g(v, 2, 7, 8, 13, m[k[12]], m[k[13]]);
    g(v, 3, 4, 9, 14, m[k[14]], m[k[15]]);
}

// Rows in, columns out: v[i] word j becomes v[j] word i.
inline void transpose8(V* v) {
    V t0 = _mm256_unpacklo_epi32(v[0], v[1]);
    V t1 = _mm256_unpackhi_epi32(v[0], v[1]);
    V t2 = _mm256_unpacklo_epi32(v[2], v[3]);
    V t3 = _mm256_unpackhi_epi32(v[2], v[3]);
    V t4 = _mm256_unpacklo_epi32(v[4], v[5]);
    V t5 = _mm256_unpackhi_epi32(v[4], v[5]);
    V t6 = _mm256_unpacklo_epi32(v[6], v[7]);
    V t7 = _mm256_unpackhi_epi32(v[6], v[7]);
    // After the 64-bit unpacks, u0 holds word 0 of rows 0-3 in its low half and word 4 of the same
    // rows in its high half; u4 holds the same for rows 4-7.
    V u0 = _mm256_unpacklo_epi64(t0, t2);
    V u1 = _mm256_unpackhi_epi64(t0, t2);
    V u2 = _mm256_unpacklo_epi64(t1, t3);
    V u3 = _mm256_unpackhi_epi64(t1, t3);
    V u4 = _mm256_unpacklo_epi64(t4, t6);
    V u5 = _mm256_unpackhi_epi64(t4, t6);
    V u6 = _mm256_unpacklo_epi64(t5, t7);
    V u7 = _mm256_unpackhi_epi64(t5, t7);
    // 0x20 joins the two low halves, giving words 0-3, and 0x31 joins the two high halves, giving
    // words 4-7.
    v[0] = _mm256_permute2x128_si256(u0, u4, 0x20);
    v[1] = _mm256_permute2x128_si256(u1, u5, 0x20);
    v[2] = _mm256_permute2x128_si256(u2, u6, 0x20);
    v[3] = _mm256_permute2x128_si256(u3, u7, 0x20);
    v[4] = _mm256_permute2x128_si256(u0, u4, 0x31);
    v[5] = _mm256_permute2x128_si256(u1, u5, 0x31);
    v[6] = _mm256_permute2x128_si256(u2, u6, 0x31);
    v[7] = _mm256_permute2x128_si256(u3, u7, 0x31);
}

}  // namespace

// Reads exactly eight input pointers and writes 256 bytes without looking at a.count, so the
// caller must have at least eight inputs left.
void hash8_avx2(const ManyArgs& a) {
    constexpr int N = 8;
    V h[8];
    for (int i = 0; i < 8; ++i) h[i] = _mm256_set1_epi32(static_cast<int>(a.key[i]));
    alignas(32) std::uint32_t lo[N], hi[N];
    for (int j = 0; j < N; ++j) {
        // The sum is made in 64 bits before it is split, so a carry reaches the high word: from
        // counter 0xFFFFFFFE, lanes 0 and 1 get high word 0 and lanes 2 to 7 get 1.
        std::uint64_t c = a.counter + (a.increment_counter ? static_cast<std::uint64_t>(j) : 0);
        lo[j] = static_cast<std::uint32_t>(c);
        hi[j] = static_cast<std::uint32_t>(c >> 32);
    }
    const V ctr_lo = _mm256_load_si256(reinterpret_cast<const V*>(lo));
    const V ctr_hi = _mm256_load_si256(reinterpret_cast<const V*>(hi));
    for (std::size_t b = 0; b < a.blocks; ++b) {
        V m[16];
        // A 64-byte block fills two vectors per input. Each half is transposed by itself, giving
        // message words 0-7 and then 8-15, with one input per lane.
        for (int half = 0; half < 2; ++half) {
            for (int j = 0; j < N; ++j)
                m[8 * half + j] =
                    _mm256_loadu_si256(reinterpret_cast<const V*>(a.inputs[j] + b * kBlockLen + 32 * half));
            transpose8(m + 8 * half);
        }
        std::uint8_t f = a.flags;
        // An input of a single block gets both the start and the end flags.
        if (b == 0) f |= a.flags_start;
        if (b + 1 == a.blocks) f |= a.flags_end;
        V v[16] = {h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7],
                   _mm256_set1_epi32(static_cast<int>(kIV[0])), _mm256_set1_epi32(static_cast<int>(kIV[1])),
                   _mm256_set1_epi32(static_cast<int>(kIV[2])), _mm256_set1_epi32(static_cast<int>(kIV[3])),
                   ctr_lo, ctr_hi, _mm256_set1_epi32(static_cast<int>(kBlockLen)), _mm256_set1_epi32(f)};
        for (int r = 0; r < 7; ++r) round_fn(v, m, r);
        // Folding the two state halves gives the chaining value that enters the next block.
        for (int i = 0; i < 8; ++i) h[i] = xor_(v[i], v[i + 8]);
    }
    // Until here h[i] holds word i of all eight inputs; the transpose makes h[j] the complete
    // 32-byte value of input j.
    transpose8(h);
    for (int j = 0; j < N; ++j) _mm256_storeu_si256(reinterpret_cast<V*>(a.out + j * kOutLen), h[j]);
}

// Produces eight consecutive output blocks, 512 bytes, from one root node. Key words, message and
// flags are the same in each lane; only the counter differs.
void xof8_avx2(const XofArgs& a) {
    constexpr int N = 8;
    alignas(32) std::uint32_t lo[N], hi[N];
    for (int j = 0; j < N; ++j) {
        std::uint64_t c = a.counter + static_cast<std::uint64_t>(j);
        lo[j] = static_cast<std::uint32_t>(c);
        hi[j] = static_cast<std::uint32_t>(c >> 32);
    }
    V m[16];
    for (int i = 0; i < 16; ++i) m[i] = _mm256_set1_epi32(static_cast<int>(load32(a.block + 4 * i)));
    V h[8];
    for (int i = 0; i < 8; ++i) h[i] = _mm256_set1_epi32(static_cast<int>(a.cv[i]));
    V v[16] = {h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7],
               _mm256_set1_epi32(static_cast<int>(kIV[0])), _mm256_set1_epi32(static_cast<int>(kIV[1])),
               _mm256_set1_epi32(static_cast<int>(kIV[2])), _mm256_set1_epi32(static_cast<int>(kIV[3])),
               _mm256_load_si256(reinterpret_cast<const V*>(lo)), _mm256_load_si256(reinterpret_cast<const V*>(hi)),
               _mm256_set1_epi32(a.block_len), _mm256_set1_epi32(a.flags)};
    for (int r = 0; r < 7; ++r) round_fn(v, m, r);
    V w[16];
    // Extended output keeps all 16 state words: the first eight are folded as in hashing, and the
    // last eight are XORed with the input chaining value, which is why h must stay unchanged.
    for (int i = 0; i < 8; ++i) {
        w[i] = xor_(v[i], v[i + 8]);
        w[8 + i] = xor_(v[i + 8], h[i]);
    }
    // w[0..7] and w[8..15] are transposed separately, so block j ends up as w[j] followed by w[8 +
    // j].
    transpose8(w);
    transpose8(w + 8);
    for (int j = 0; j < N; ++j) {
        _mm256_storeu_si256(reinterpret_cast<V*>(a.out + 64 * j), w[j]);
        _mm256_storeu_si256(reinterpret_cast<V*>(a.out + 64 * j + 32), w[8 + j]);
    }
}

}  // namespace tovu::crypto::b3
#endif
