// Hyperbolic tangent of 32-bit floats with no library call and no branch,
// so a loop over a block of them runs four at a time. Within 1.2 units in
// the last place of tanh everywhere (the library's tanhf: 1.3), far below
// what a listener or a 24-bit file can tell apart.
#pragma once

#include <bit>
#include <cstdint>

#include "daw/dsp/floats4.h"
#include "daw/dsp/log_exp_poly.h"

namespace tovu::daw {

namespace tanh_detail {

// One body for a float and for four: the same operations in the same
// order, so a lane gives the bits the single value does.
template <class F, class U, class I>
inline F tanh_body(F x) {
    using log_exp_detail::as_bits;
    using log_exp_detail::as_float;
    const U bits = as_bits<U>(x);
    const U sign = bits & 0x80000000u;
    const F a = as_float<F>(bits & 0x7FFFFFFFu);
    // Below 0.625 an odd polynomial (the Cephes library's coefficients),
    // which keeps a tiny argument as it is.
    const F z = a * a;
    const F small =
        a + a * z * (-3.33332819422e-1f + z * (1.33314422036e-1f + z * (-5.37397155531e-2f +
                                                                        z * (2.06390887954e-2f +
                                                                             z * -5.70498872745e-3f))));
    // Above it 1 - 2 / (e^2a + 1), with no cancellation worth the name: the
    // difference is at least a half. 2^126 stands for any e^2a beyond it,
    // where the quotient is far below the last place of 1.
    constexpr float kTwoOverLn2 = 2.8853900817779268f;  // 2 / ln 2
    F power = a * kTwoOverLn2;
    power = power < 126.0f ? power : F{} + 126.0f;
    const F large = 1.0f - 2.0f / (exp2_poly(power) + 1.0f);
    const F magnitude = a < 0.625f ? small : large;
    const F r = as_float<F>(as_bits<U>(magnitude) | sign);
    return x != x ? x : r;  // NaN stays NaN
}

}  // namespace tanh_detail

inline float tanh_poly(float x) { return tanh_detail::tanh_body<float, std::uint32_t, std::int32_t>(x); }
inline Floats4 tanh_poly(Floats4 x) { return tanh_detail::tanh_body<Floats4, Bits4, Ints4>(x); }

}  // namespace tovu::daw
