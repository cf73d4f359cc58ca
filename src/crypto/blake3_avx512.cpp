// Sixteen inputs at once: lane j of every vector belongs to input j.
#include "crypto/blake3_impl.h"

#if defined(TOVU_BLAKE3_X86_SIMD)
#include <immintrin.h>

namespace tovu::crypto::b3 {
namespace {

using V = __m512i;

inline V add(V a, V b) { return _mm512_add_epi32(a, b); }
inline V xor_(V a, V b) { return _mm512_xor_si512(a, b); }

// AVX-512 rotates 32-bit lanes in one instruction, so no shuffle or shift pairs are needed here.
inline void g(V* v, int a, int b, int c, int d, V x, V y) {
    v[a] = add(add(v[a], v[b]), x);
    v[d] = _mm512_ror_epi32(xor_(v[d], v[a]), 16);
    v[c] = add(v[c], v[d]);
    v[b] = _mm512_ror_epi32(xor_(v[b], v[c]), 12);
    v[a] = add(add(v[a], v[b]), y);
    v[d] = _mm512_ror_epi32(xor_(v[d], v[a]), 8);
    v[c] = add(v[c], v[d]);
    v[b] = _mm512_ror_epi32(xor_(v[b], v[c]), 7);
}

// Columns first, then diagonals. The diagonal calls read what the column calls wrote, so the two
// groups cannot be swapped.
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

// Rows in, columns out: v[i] word j becomes v[j] word i. First each group
// of four rows is transposed inside every 128-bit lane; then the 128-bit
// lanes are regrouped across the four groups.
inline void transpose16(V* v) {
    // u[grp][i] will hold words i, i+4, i+8 and i+12 of the group's four rows, one word index per
    // 128-bit lane.
    V u[4][4];
    for (int grp = 0; grp < 4; ++grp) {
        V* r = v + 4 * grp;
        V t0 = _mm512_unpacklo_epi32(r[0], r[1]);
        V t1 = _mm512_unpackhi_epi32(r[0], r[1]);
        V t2 = _mm512_unpacklo_epi32(r[2], r[3]);
        V t3 = _mm512_unpackhi_epi32(r[2], r[3]);
        u[grp][0] = _mm512_unpacklo_epi64(t0, t2);
        u[grp][1] = _mm512_unpackhi_epi64(t0, t2);
        u[grp][2] = _mm512_unpacklo_epi64(t1, t3);
        u[grp][3] = _mm512_unpackhi_epi64(t1, t3);
    }
    for (int i = 0; i < 4; ++i) {
        // 0x44 takes lanes 0 and 1 of both sources and 0xEE lanes 2 and 3, so p and r carry words
        // i and i+4, while q and s carry i+8 and i+12.
        V p = _mm512_shuffle_i32x4(u[0][i], u[1][i], 0x44);
        V q = _mm512_shuffle_i32x4(u[0][i], u[1][i], 0xEE);
        V r = _mm512_shuffle_i32x4(u[2][i], u[3][i], 0x44);
        V s = _mm512_shuffle_i32x4(u[2][i], u[3][i], 0xEE);
        // 0x88 picks lanes 0 and 2 of each source, 0xDD lanes 1 and 3. For i = 0, v[0] gets word 0
        // of all sixteen rows and v[4] gets word 4. Writing into v is fine by now, as its rows
        // were fully read into u.
        v[i] = _mm512_shuffle_i32x4(p, r, 0x88);
        v[4 + i] = _mm512_shuffle_i32x4(p, r, 0xDD);
        v[8 + i] = _mm512_shuffle_i32x4(q, s, 0x88);
        v[12 + i] = _mm512_shuffle_i32x4(q, s, 0xDD);
    }
}

}  // namespace

// Handles exactly sixteen inputs of a.blocks blocks each and writes 512 bytes; the caller must
// make sure that many inputs remain.
void hash16_avx512(const ManyArgs& a) {
    constexpr int N = 16;
    V h[8];
    for (int i = 0; i < 8; ++i) h[i] = _mm512_set1_epi32(static_cast<int>(a.key[i]));
    alignas(64) std::uint32_t lo[N], hi[N];
    for (int j = 0; j < N; ++j) {
        // Chunks are numbered upwards from a.counter; parents pass increment_counter as false, so
        // all lanes share one value.
        std::uint64_t c = a.counter + (a.increment_counter ? static_cast<std::uint64_t>(j) : 0);
        lo[j] = static_cast<std::uint32_t>(c);
        hi[j] = static_cast<std::uint32_t>(c >> 32);
    }
    const V ctr_lo = _mm512_load_si512(lo);
    const V ctr_hi = _mm512_load_si512(hi);
    for (std::size_t b = 0; b < a.blocks; ++b) {
        V m[16];
        // One vector holds a whole 64-byte block, so row j is the full block of input j and a
        // single transpose yields all 16 message words.
        for (int j = 0; j < N; ++j) m[j] = _mm512_loadu_si512(a.inputs[j] + b * kBlockLen);
        transpose16(m);
        std::uint8_t f = a.flags;
        if (b == 0) f |= a.flags_start;
        if (b + 1 == a.blocks) f |= a.flags_end;
        V v[16] = {h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7],
                   _mm512_set1_epi32(static_cast<int>(kIV[0])), _mm512_set1_epi32(static_cast<int>(kIV[1])),
                   _mm512_set1_epi32(static_cast<int>(kIV[2])), _mm512_set1_epi32(static_cast<int>(kIV[3])),
                   ctr_lo, ctr_hi, _mm512_set1_epi32(static_cast<int>(kBlockLen)), _mm512_set1_epi32(f)};
        for (int r = 0; r < 7; ++r) round_fn(v, m, r);
        // The folded state replaces h, so the blocks of one input must be processed in order, even
        // though the inputs are independent of each other.
        for (int i = 0; i < 8; ++i) h[i] = xor_(v[i], v[i + 8]);
    }
    // A chaining value has only 8 words but transpose16 needs 16 rows, so the rest are zero.
    // Afterwards the low 256 bits of rows[j] are the result for input j and the high 256 bits are
    // zero, so only the low half is stored.
    V rows[16];
    for (int i = 0; i < 8; ++i) {
        rows[i] = h[i];
        rows[8 + i] = _mm512_setzero_si512();
    }
    transpose16(rows);
    for (int j = 0; j < N; ++j)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(a.out + j * kOutLen), _mm512_castsi512_si256(rows[j]));
}

// Writes sixteen consecutive output blocks, 1024 bytes, starting at block index a.counter. The
// lanes differ only in that index.
void xof16_avx512(const XofArgs& a) {
    constexpr int N = 16;
    alignas(64) std::uint32_t lo[N], hi[N];
    for (int j = 0; j < N; ++j) {
        std::uint64_t c = a.counter + static_cast<std::uint64_t>(j);
        lo[j] = static_cast<std::uint32_t>(c);
        hi[j] = static_cast<std::uint32_t>(c >> 32);
    }
    V m[16];
    // The root block is the same for every lane, so each word is broadcast and no transpose of the
    // message is needed.
    for (int i = 0; i < 16; ++i) m[i] = _mm512_set1_epi32(static_cast<int>(load32(a.block + 4 * i)));
    V h[8];
    for (int i = 0; i < 8; ++i) h[i] = _mm512_set1_epi32(static_cast<int>(a.cv[i]));
    V v[16] = {h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7],
               _mm512_set1_epi32(static_cast<int>(kIV[0])), _mm512_set1_epi32(static_cast<int>(kIV[1])),
               _mm512_set1_epi32(static_cast<int>(kIV[2])), _mm512_set1_epi32(static_cast<int>(kIV[3])),
               _mm512_load_si512(lo), _mm512_load_si512(hi),
               _mm512_set1_epi32(a.block_len), _mm512_set1_epi32(a.flags)};
    for (int r = 0; r < 7; ++r) round_fn(v, m, r);
    V w[16];
    // h still holds the input chaining value, which the second half of the output needs; the first
    // half is the usual fold.
    for (int i = 0; i < 8; ++i) {
        w[i] = xor_(v[i], v[i + 8]);
        w[8 + i] = xor_(v[i + 8], h[i]);
    }
    // All 16 words of an output block fit one vector, so after this single transpose w[j] is block
    // j, ready to store.
    transpose16(w);
    for (int j = 0; j < N; ++j) _mm512_storeu_si512(a.out + 64 * j, w[j]);
}

}  // namespace tovu::crypto::b3
#endif
