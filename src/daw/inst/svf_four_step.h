// The four steps of an oversampled state-variable filter as one affine map,
// for filters whose coefficient holds over many frames (the drum kit's noise
// filters).
#pragma once

#include <initializer_list>
#include <utility>

namespace tovu::daw {

// The four steps of a four-times oversampled state-variable filter
// (hp = x - low - q band, band += c hp, low += c band) at a held
// coefficient c and damping q are one affine map of its state (low, band)
// and input x, so a frame takes two dependent steps instead of twelve. One
// step is
// s' = (I + N) s + (c^2, c) x with N = [-c^2, c (1 - c q); -c, -c q]; three
// and four steps are I plus a polynomial in N, worked in double from N
// (not from I + N) so that the small changes of a low cutoff keep their
// precision: (I + N)^4 = I + 4N + 6N^2 + 4N^3 + N^4, the input's sum
// 4I + 6N + 4N^2 + N^3, and for three steps 3N + 3N^2 + N^3 and
// 3I + 3N + N^2 (the high-pass output is the fourth step's, from the state
// after three).
struct SvfFourStepMap {
    float low_low, low_band, low_x, band_low, band_band, band_x;     // four steps, less I
    float low3_low, low3_band, low3_x, band3_low, band3_band, band3_x;  // three steps, less I
};

inline SvfFourStepMap svf_four_step_map(float coeff, float q) {
    struct M {
        double a, b, c, d;
    };
    const auto mul = [](M x, M y) {
        return M{x.a * y.a + x.b * y.c, x.a * y.b + x.b * y.d, x.c * y.a + x.d * y.c, x.c * y.b + x.d * y.d};
    };
    const auto sum = [](std::initializer_list<std::pair<double, M>> terms) {
        M r{0, 0, 0, 0};
        for (const auto& [k, m] : terms) {
            r.a += k * m.a;
            r.b += k * m.b;
            r.c += k * m.c;
            r.d += k * m.d;
        }
        return r;
    };
    const double c = coeff, qd = q;
    const M n{-c * c, c * (1.0 - c * qd), -c, -c * qd};
    const M n2 = mul(n, n), n3 = mul(n2, n), n4 = mul(n3, n);
    const M id{1, 0, 0, 1};
    const M four = sum({{4, n}, {6, n2}, {4, n3}, {1, n4}});
    const M in4 = sum({{4, id}, {6, n}, {4, n2}, {1, n3}});
    const M three = sum({{3, n}, {3, n2}, {1, n3}});
    const M in3 = sum({{3, id}, {3, n}, {1, n2}});
    const double vl = c * c, vb = c;
    const auto f = [](double x) { return static_cast<float>(x); };
    return {f(four.a), f(four.b), f(in4.a * vl + in4.b * vb), f(four.c), f(four.d), f(in4.c * vl + in4.d * vb),
            f(three.a), f(three.b), f(in3.a * vl + in3.b * vb), f(three.c), f(three.d), f(in3.c * vl + in3.d * vb)};
}

}  // namespace tovu::daw
