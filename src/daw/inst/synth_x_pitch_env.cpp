// exp2f four frames to a register, for the pitch envelope's factors. The C
// library's exp2f on processors with AVX2 and fused multiply-adds takes a
// double-precision path: x = k/32 + r with r in [-1/64, 1/64], 2^(k/32) from
// a table of 32 entries and the exponent's bits, 2^r from a cubic by three
// fused multiply-adds, and one rounding to float. The lanes below take the
// same steps with the same constants, so each lane is that exp2f to the bit:
// every float x with |x| < 128 (2,248,146,944 of them) was compared. Where
// the library takes another path (a processor without those instructions),
// or a value is outside that range (the library's special cases), each value
// takes exp2f itself.
#include "daw/inst/synth_x_pitch_env.h"

#include <immintrin.h>

#include <cmath>
#include <cstdint>

namespace tovu::daw::synth_x_detail {
namespace {

// 2^(i/32) less i << 47 in its bits, so that adding the exponent's bits
// shifted to the same place gives 2^(k/32).
alignas(32) const std::uint64_t kExp2Table[32] = {
    0x3ff0000000000000, 0x3fefd9b0d3158574, 0x3fefb5586cf9890f, 0x3fef9301d0125b51, 0x3fef72b83c7d517b,
    0x3fef54873168b9aa, 0x3fef387a6e756238, 0x3fef1e9df51fdee1, 0x3fef06fe0a31b715, 0x3feef1a7373aa9cb,
    0x3feedea64c123422, 0x3feece086061892d, 0x3feebfdad5362a27, 0x3feeb42b569d4f82, 0x3feeab07dd485429,
    0x3feea47eb03a5585, 0x3feea09e667f3bcd, 0x3fee9f75e8ec5f74, 0x3feea11473eb0187, 0x3feea589994cce13,
    0x3feeace5422aa0db, 0x3feeb737b0cdc5e5, 0x3feec49182a3f090, 0x3feed503b23e255d, 0x3feee89f995ad3ad,
    0x3feeff76f2fb5e47, 0x3fef199bdd85529c, 0x3fef3720dcef9069, 0x3fef5818dcfba487, 0x3fef7c97337b9b5f,
    0x3fefa4afa2a490da, 0x3fefd0765b6e4540,
};

// Four values at x into y; false, with nothing written, where one is not
// below 128 in size (or not a number).
[[gnu::target("avx2,fma")]] bool exp2f4(const float* x, float* y) {
    const __m128 v = _mm_loadu_ps(x);
    const __m128 size = _mm_andnot_ps(_mm_set1_ps(-0.0f), v);
    if (_mm_movemask_ps(_mm_cmpnlt_ps(size, _mm_set1_ps(128.0f))) != 0) return false;
    const __m256d shift = _mm256_set1_pd(0x1.8p+52 / 32.0);
    const __m256d xd = _mm256_cvtps_pd(v);
    __m256d kd = _mm256_add_pd(xd, shift);
    const __m256i ki = _mm256_castpd_si256(kd);
    kd = _mm256_sub_pd(kd, shift);
    const __m256d r = _mm256_sub_pd(xd, kd);
    const __m256i index = _mm256_and_si256(ki, _mm256_set1_epi64x(31));
    __m256i t = _mm256_i64gather_epi64(reinterpret_cast<const long long*>(kExp2Table), index, 8);
    t = _mm256_add_epi64(t, _mm256_slli_epi64(ki, 47));
    const __m256d s = _mm256_castsi256_pd(t);
    const __m256d z = _mm256_fmadd_pd(_mm256_set1_pd(0x1.c6af84b912394p-5), r, _mm256_set1_pd(0x1.ebfce50fac4f3p-3));
    const __m256d r2 = _mm256_mul_pd(r, r);
    __m256d e = _mm256_fmadd_pd(_mm256_set1_pd(0x1.62e42ff0c52d6p-1), r, _mm256_set1_pd(1.0));
    e = _mm256_fmadd_pd(z, r2, e);
    e = _mm256_mul_pd(e, s);
    _mm_storeu_ps(y, _mm256_cvtpd_ps(e));
    return true;
}

}  // namespace

bool exp2f_lanes() {
    static const bool fused =
        (__builtin_cpu_init(), __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"));
    return fused;
}

void exp2f_rows(const float* x, std::size_t n, float* y) {
    std::size_t i = 0;
    if (exp2f_lanes())
        for (; i + 4 <= n; i += 4)
            if (!exp2f4(x + i, y + i))
                for (std::size_t j = i; j < i + 4; ++j) y[j] = std::exp2(x[j]);
    for (; i < n; ++i) y[i] = std::exp2(x[i]);
}

}  // namespace tovu::daw::synth_x_detail
