// Base-2 logarithm and power of 32-bit floats by polynomials, with no branch
// and no library call, so that loops over blocks of them vectorise. Both are
// within a few units in the last place of the library's log2f and exp2f
// over the ranges they take (see each), which is far below what a listener
// or a 24-bit file can tell apart.
#pragma once

#include <bit>
#include <cstdint>

#include "daw/dsp/floats4.h"

namespace tovu::daw {

namespace log_exp_detail {

template <class F, class U>
inline F as_float(U u) {
    if constexpr (sizeof(F) == 4) return std::bit_cast<F>(u);
    else return reinterpret_cast<F>(u);
}
template <class U, class F>
inline U as_bits(F f) {
    if constexpr (sizeof(F) == 4) return std::bit_cast<U>(f);
    else return reinterpret_cast<U>(f);
}

// x = 2^e * m with m in [sqrt(1/2), sqrt(2)), as e and s = (m - 1) / (m + 1),
// the reduction both log2 bodies take.
template <class F>
struct Log2Split {
    F e, s;
};
template <class F, class U, class I>
inline Log2Split<F> log2_split(F x) {
    const U bits = as_bits<U>(x);
    // Moving m's split point from 1 to sqrt(1/2): mantissas at or above
    // sqrt(2)'s (0x3504F3) borrow one from the exponent.
    const U shifted = bits + (0x3F800000u - 0x3F3504F3u);
    const I e = as_bits<I>(shifted >> 23) - 127;
    const F m = as_float<F>((shifted & 0x007FFFFFu) + 0x3F3504F3u);
    F ef;
    if constexpr (sizeof(F) == 4) ef = static_cast<float>(e);
    else ef = __builtin_convertvector(e, F);
    return {ef, (m - 1.0f) / (m + 1.0f)};
}

// y = n + f with n the nearest whole number, |f| <= 1/2, as f and the bits
// of 2^n, the reduction both exp2 bodies take.
template <class F, class U>
struct Exp2Split {
    F f;
    U scale;
};
template <class F, class U>
inline Exp2Split<F, U> exp2_split(F y) {
    // Adding 1.5 * 2^23 rounds y to a whole number in the low mantissa bits.
    constexpr float kRound = 12582912.0f;
    const F t = y + kRound;
    const F n = t - kRound;
    const U k = as_bits<U>(t) - 0x4B400000u;
    return {y - n, (k + 127u) << 23};
}

// One body for a float and for four: the same operations in the same
// order, so a lane gives the bits the single value does.
template <class F, class U, class I>
inline F log2_body(F x) {
    const auto [ef, s] = log2_split<F, U, I>(x);
    const F s2 = s * s;
    const F series = 1.0f + s2 * (1.0f / 3 + s2 * (1.0f / 5 + s2 * (1.0f / 7 + s2 * (1.0f / 9))));
    constexpr float kTwoOverLn2 = 2.8853900817779268f;  // 2 / ln 2
    return ef + s * series * kTwoOverLn2;
}

template <class F, class U, class I>
inline F exp2_body(F y) {
    const auto [f, scale] = exp2_split<F, U>(y);
    constexpr float c1 = 0.69314718055994531f, c2 = 0.24022650695910071f, c3 = 0.055504108664821580f,
                    c4 = 0.0096181291076284772f, c5 = 0.0013333558146428443f, c6 = 0.00015403530393381609f,
                    c7 = 1.5252733804059841e-05f;
    const F p = 1.0f + f * (c1 + f * (c2 + f * (c3 + f * (c4 + f * (c5 + f * (c6 + f * c7))))));
    return p * as_float<F>(scale);
}

// The compressor's shorter forms (log2_lean, exp2_lean): the same
// reductions as above, each polynomial replaced by the one of least
// largest error over its range (found by the exchange method, in double)
// at a degree lower, which is as accurate as the series a degree higher.
// log2: the series of 2 atanh(s) / (s ln 2) in s^2 to s^6 (largest error
// 7e-10 of it), the constant 2 / ln 2 taken into the coefficients; three
// steps and one product fewer.
template <class F, class U, class I>
inline F log2_lean_body(F x) {
    const auto [ef, s] = log2_split<F, U, I>(x);
    const F s2 = s * s;
    constexpr float k0 = 2.885390079778988f, k1 = 0.9617988537172593f, k2 = 0.5767138336589481f,
                    k3 = 0.4317483410823697f;
    const F series = k0 + s2 * (k1 + s2 * (k2 + s2 * k3));
    return ef + s * series;
}

// exp2: 2^f = 1 + f q(f) with q of degree 5 (largest error of 2^f 3.9e-9
// over |f| <= 1/2, where the series to f^7 leaves 5e-9), q taken in pairs
// of terms on f^2 (Estrin's scheme): nine dependent steps where the series
// took fourteen, and one operation fewer.
template <class F, class U, class I>
inline F exp2_lean_body(F y) {
    const auto [f, scale] = exp2_split<F, U>(y);
    constexpr float c1 = 0.6931472253950107f, c2 = 0.24022651084117275f, c3 = 0.05550297314199959f,
                    c4 = 0.00961803078250985f, c5 = 0.0013410000965924007f, c6 = 0.0001546973197741722f;
    const F f2 = f * f;
    const F low = c1 + c2 * f, mid = c3 + c4 * f, high = c5 + c6 * f;
    const F q = low + f2 * (mid + f2 * high);
    const F p = 1.0f + f * q;
    return p * as_float<F>(scale);
}

}  // namespace log_exp_detail

// log2(x) for a positive, finite, normal x (no check: anything else gives a
// meaningless number). Splits x into 2^e * m with m in [sqrt(1/2), sqrt(2)),
// then ln m = 2 atanh(s), s = (m - 1) / (m + 1), |s| < 0.172, by its series
// to s^9 (the first term left out is below 1e-9).
inline float log2_poly(float x) { return log_exp_detail::log2_body<float, std::uint32_t, std::int32_t>(x); }
inline Floats4 log2_poly(Floats4 x) { return log_exp_detail::log2_body<Floats4, Bits4, Ints4>(x); }

// 2^y for y in [-126, 126] (callers hold it there). y = n + f with n the
// nearest whole number and |f| <= 1/2; 2^f by its Taylor series to f^7
// (the first term left out is below 5e-9 of the result), 2^n in the
// exponent bits.
inline float exp2_poly(float y) { return log_exp_detail::exp2_body<float, std::uint32_t, std::int32_t>(y); }
inline Floats4 exp2_poly(Floats4 y) { return log_exp_detail::exp2_body<Floats4, Bits4, Ints4>(y); }

// log2_poly and exp2_poly in fewer operations (see log2_lean_body and
// exp2_lean_body), for the compressor's gains: the same ranges, the same
// exact points (log2 of a power of two, 2 to a whole number), within a few
// units in the last place of the two above.
inline float log2_lean(float x) { return log_exp_detail::log2_lean_body<float, std::uint32_t, std::int32_t>(x); }
inline Floats4 log2_lean(Floats4 x) { return log_exp_detail::log2_lean_body<Floats4, Bits4, Ints4>(x); }
inline float exp2_lean(float y) { return log_exp_detail::exp2_lean_body<float, std::uint32_t, std::int32_t>(y); }
inline Floats4 exp2_lean(Floats4 y) { return log_exp_detail::exp2_lean_body<Floats4, Bits4, Ints4>(y); }

}  // namespace tovu::daw
