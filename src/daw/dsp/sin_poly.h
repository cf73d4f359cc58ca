// sin(2 pi p) of a phase p by a polynomial, with no library call: within
// 2e-7 of the true value for a phase in -1..2 (the oscillators keep theirs
// in 0..1), below what a 24-bit file holds.
#pragma once

namespace tovu::daw {

inline float sin2pi_poly(float p) {
    // Adding 1.5 * 2^23 rounds p to the nearest whole number, leaving t in
    // [-1/2, 1/2]; sin(2 pi (1/2 - t)) = sin(2 pi t) folds it onto a quarter
    // turn either side of zero.
    constexpr float kRound = 12582912.0f;
    float t = p - ((p + kRound) - kRound);
    if (t > 0.25f) t = 0.5f - t;
    else if (t < -0.25f) t = -0.5f - t;
    const float x = t * 6.28318530717958648f;
    const float x2 = x * x;
    // Taylor's series to x^11: the first term left out is below 6e-8 at pi/2.
    return x + x * x2 * (-1.0f / 6 + x2 * (1.0f / 120 + x2 * (-1.0f / 5040 + x2 * (1.0f / 362880 +
                                                                                 x2 * (-1.0f / 39916800)))));
}

}  // namespace tovu::daw
