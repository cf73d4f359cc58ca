// Four inputs at once: lane j of every vector belongs to input j.
#include "crypto/blake3_impl.h"

#if defined(TOVU_BLAKE3_X86_SIMD)
#include <immintrin.h>

namespace tovu::crypto::b3 {
namespace {

using V = __m128i;

inline V add(V a, V b) { return _mm_add_epi32(a, b); }
inline V xor_(V a, V b) { return _mm_xor_si128(a, b); }
// The indices are listed from the highest byte down. Each lane swaps its halves, so 0x11223344
// becomes 0x33441122.
inline V rot16(V x) { return _mm_shuffle_epi8(x, _mm_set_epi8(13, 12, 15, 14, 9, 8, 11, 10, 5, 4, 7, 6, 1, 0, 3, 2)); }
// SSE4.1 has no 32-bit rotate, so two shifts whose counts add up to 32 are joined. Rotations by
// whole bytes use a single shuffle instead.
inline V rot12(V x) { return _mm_or_si128(_mm_srli_epi32(x, 12), _mm_slli_epi32(x, 20)); }
// Each lane's lowest byte moves to the top: 0x11223344 becomes 0x44112233.
inline V rot8(V x) { return _mm_shuffle_epi8(x, _mm_set_epi8(12, 15, 14, 13, 8, 11, 10, 9, 4, 7, 6, 5, 0, 3, 2, 1)); }
inline V rot7(V x) { return _mm_or_si128(_mm_srli_epi32(x, 7), _mm_slli_epi32(x, 25)); }

// Same steps as the scalar g, done on four lanes. The two must stay in step, or the kernels would
// give different digests for the same input.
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
inline void transpose4(V* v) {
    // Pairs of words are interleaved first, so t0 holds v[0] word 0, v[1] word 0, v[0] word 1,
    // v[1] word 1. The 64-bit unpacks then join those pairs into full columns.
    V t0 = _mm_unpacklo_epi32(v[0], v[1]);
    V t1 = _mm_unpackhi_epi32(v[0], v[1]);
    V t2 = _mm_unpacklo_epi32(v[2], v[3]);
    V t3 = _mm_unpackhi_epi32(v[2], v[3]);
    v[0] = _mm_unpacklo_epi64(t0, t2);
    v[1] = _mm_unpackhi_epi64(t0, t2);
    v[2] = _mm_unpacklo_epi64(t1, t3);
    v[3] = _mm_unpackhi_epi64(t1, t3);
}

}  // namespace

// Reads a.inputs[0] to a.inputs[3] and writes 128 bytes to a.out, so the caller must supply four
// inputs of equal length and room for all four results.
void hash4_sse41(const ManyArgs& a) {
    constexpr int N = 4;
    V h[8];
    for (int i = 0; i < 8; ++i) h[i] = _mm_set1_epi32(static_cast<int>(a.key[i]));
    alignas(16) std::uint32_t lo[N], hi[N];
    for (int j = 0; j < N; ++j) {
        // The sum is taken in 64 bits before the split so that a carry reaches the high word.
        // Starting at 0xFFFFFFFE, the lanes get low words 0xFFFFFFFE, 0xFFFFFFFF, 0, 1 and high
        // words 0, 0, 1, 1.
        std::uint64_t c = a.counter + (a.increment_counter ? static_cast<std::uint64_t>(j) : 0);
        lo[j] = static_cast<std::uint32_t>(c);
        hi[j] = static_cast<std::uint32_t>(c >> 32);
    }
    const V ctr_lo = _mm_load_si128(reinterpret_cast<const V*>(lo));
    const V ctr_hi = _mm_load_si128(reinterpret_cast<const V*>(hi));
    for (std::size_t b = 0; b < a.blocks; ++b) {
        V m[16];
        for (int q = 0; q < 4; ++q) {
            for (int j = 0; j < N; ++j)
                m[4 * q + j] = _mm_loadu_si128(reinterpret_cast<const V*>(a.inputs[j] + b * kBlockLen + 16 * q));
            // Before this, m[4 * q + j] holds four consecutive words of input j; afterwards m[4 *
            // q + i] holds message word 4 * q + i of all four inputs, the layout round_fn indexes.
            transpose4(m + 4 * q);
        }
        std::uint8_t f = a.flags;
        if (b == 0) f |= a.flags_start;
        if (b + 1 == a.blocks) f |= a.flags_end;
        V v[16] = {h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7],
                   _mm_set1_epi32(static_cast<int>(kIV[0])), _mm_set1_epi32(static_cast<int>(kIV[1])),
                   _mm_set1_epi32(static_cast<int>(kIV[2])), _mm_set1_epi32(static_cast<int>(kIV[3])),
                   ctr_lo, ctr_hi, _mm_set1_epi32(static_cast<int>(kBlockLen)), _mm_set1_epi32(f)};
        for (int r = 0; r < 7; ++r) round_fn(v, m, r);
        for (int i = 0; i < 8; ++i) h[i] = xor_(v[i], v[i + 8]);
    }
    // h[i] holds word i of every lane. The two transposes turn that round, leaving words 0 to 3 of
    // input j in h[j] and words 4 to 7 in h[4 + j].
    transpose4(h);
    transpose4(h + 4);
    for (int j = 0; j < N; ++j) {
        _mm_storeu_si128(reinterpret_cast<V*>(a.out + j * kOutLen), h[j]);
        _mm_storeu_si128(reinterpret_cast<V*>(a.out + j * kOutLen + 16), h[4 + j]);
    }
}

// All lanes share one block and one chaining value and differ only in the counter, so the message
// words are broadcast and need no transpose on the way in.
void xof4_sse41(const XofArgs& a) {
    constexpr int N = 4;
    alignas(16) std::uint32_t lo[N], hi[N];
    for (int j = 0; j < N; ++j) {
        std::uint64_t c = a.counter + static_cast<std::uint64_t>(j);
        lo[j] = static_cast<std::uint32_t>(c);
        hi[j] = static_cast<std::uint32_t>(c >> 32);
    }
    V m[16];
    for (int i = 0; i < 16; ++i) m[i] = _mm_set1_epi32(static_cast<int>(load32(a.block + 4 * i)));
    V h[8];
    for (int i = 0; i < 8; ++i) h[i] = _mm_set1_epi32(static_cast<int>(a.cv[i]));
    V v[16] = {h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7],
               _mm_set1_epi32(static_cast<int>(kIV[0])), _mm_set1_epi32(static_cast<int>(kIV[1])),
               _mm_set1_epi32(static_cast<int>(kIV[2])), _mm_set1_epi32(static_cast<int>(kIV[3])),
               _mm_load_si128(reinterpret_cast<const V*>(lo)), _mm_load_si128(reinterpret_cast<const V*>(hi)),
               _mm_set1_epi32(a.block_len), _mm_set1_epi32(a.flags)};
    for (int r = 0; r < 7; ++r) round_fn(v, m, r);
    V w[16];
    for (int i = 0; i < 8; ++i) {
        w[i] = xor_(v[i], v[i + 8]);
        // h still holds the input chaining value, because the rounds work on the copy in v.
        w[8 + i] = xor_(v[i + 8], h[i]);
    }
    // Each group of four vectors covers 16 bytes of every output block. After the transpose, w[4 *
    // q + j] is the q-th 16-byte piece of block j, which is why the store below walks j outside
    // and q inside.
    for (int q = 0; q < 4; ++q) transpose4(w + 4 * q);
    for (int j = 0; j < N; ++j)
        for (int q = 0; q < 4; ++q) _mm_storeu_si128(reinterpret_cast<V*>(a.out + 64 * j + 16 * q), w[4 * q + j]);
}

}  // namespace tovu::crypto::b3
#endif
