// Rodiv E's main filters over a chunk, as maps made ahead. Within a frame the
// filter takes four steps at one input x and one coefficient c:
//     hp = x - low - d band;  band += c hp;  low += c band.
// On the state (u = x - low, band) each step is the matrix
//     M = I + D,  D = [[-c^2, -c (1 - c d)], [c, -c d]],
// so the frame's four steps are M^4 = I + E with E = 2 D2 + D2 D2 and
// D2 = 2 D + D D (M^2 = I + D2). The map depends on the frame's coefficient
// alone, so the maps of a voice's frames are made four frames at a time
// ahead of the filter, and the filter itself is one short step a frame:
//     du = E11 u + E12 band,  low -= du,  band += E21 u + E22 band.
// Working from the small part D keeps a low cutoff's precision (1 - c^2 is
// never formed). The high-pass output of the fourth step, u3 - d band3, is
// taken from M^3 = I + E3, E3 = D + D2 + D2 D, in the same way.
#pragma once

#include <cstddef>
#include <cstdint>

#include "daw/dsp/floats4.h"
#include "daw/inst/synth_x_detail.h"

namespace tovu::daw::synth_x_detail {

// A 2 x 2 matrix of four lanes.
struct Matrix4 {
    Floats4 a, b, c, d;  // [[a, b], [c, d]]
};

inline Matrix4 times(const Matrix4& x, const Matrix4& y) {
    return {x.a * y.a + x.b * y.c, x.a * y.b + x.b * y.d, x.c * y.a + x.d * y.c, x.c * y.b + x.d * y.d};
}

// The maps of four frames' coefficients c at damping d: the rows of E
// (du's two factors, then band's) go to map[j * stride .. + 3] for frame j;
// with `high`, the high-pass output's two factors (of u and band) go to
// high_rows[j * stride .. + 1].
inline void filter_maps4(Floats4 c, float d, float* map, std::size_t stride, float* high_rows = nullptr) {
    const Floats4 cd = c * d;
    const Matrix4 step = {-(c * c), -(c - c * cd), c, -cd};
    const Matrix4 sq = times(step, step);
    const Matrix4 two = {step.a + step.a + sq.a, step.b + step.b + sq.b, step.c + step.c + sq.c,
                         step.d + step.d + sq.d};
    const Matrix4 four = times(two, two);
    Floats4 rows[4] = {two.a + two.a + four.a, two.b + two.b + four.b, two.c + two.c + four.c,
                       two.d + two.d + four.d};
    transpose4(rows);
    for (int j = 0; j < 4; ++j) __builtin_memcpy(map + static_cast<std::size_t>(j) * stride, &rows[j], sizeof rows[j]);
    if (high_rows == nullptr) return;
    const Matrix4 three_rest = times(two, step);
    const Floats4 e3a = step.a + two.a + three_rest.a, e3b = step.b + two.b + three_rest.b;
    const Floats4 e3c = step.c + two.c + three_rest.c, e3d = step.d + two.d + three_rest.d;
    // u3 - d band3 = (1 + E3a - d E3c) u + (E3b - d (1 + E3d)) band.
    const Floats4 hu = 1.0f + e3a - d * e3c;
    const Floats4 hb = e3b - d * (1.0f + e3d);
    for (int j = 0; j < 4; ++j) {
        high_rows[static_cast<std::size_t>(j) * stride] = hu[j];
        high_rows[static_cast<std::size_t>(j) * stride + 1] = hb[j];
    }
}

// Two voices' main filters: lanes left and right of the first voice, then
// of the second, as the render keeps them.
struct FilterGroup {
    Floats4 low, band;
    Ints4 want_low, want_band, want_high;
    int first_voice;
    bool high;  // a voice of the group takes the high-pass output
};

// Steps G groups over `top` frames, interleaved so that their chains
// overlap. x, y: [frame][lane] rows of `lanes` values (voice i's lanes 2i
// and 2i + 1); map, high_rows: [frame][voice] entries of four values. A
// voice's frames past its last have a zero map and input, which leave its
// state as it stood.
template <int G>
void run_filter_maps(FilterGroup* groups, std::size_t top, const float* x, float* y, std::size_t lanes,
                     const float* map, const float* high_rows, std::size_t voices) {
    Floats4 low[G], band[G];
    for (int g = 0; g < G; ++g) {
        low[g] = groups[g].low;
        band[g] = groups[g].band;
    }
    for (std::size_t fr = 0; fr < top; ++fr) {
        for (int g = 0; g < G; ++g) {
            const FilterGroup& fg = groups[g];
            const std::size_t voice = static_cast<std::size_t>(fg.first_voice);
            const std::size_t lane = 2 * voice;
            Floats4 in, ma, mb;
            __builtin_memcpy(&in, x + fr * lanes + lane, sizeof in);
            __builtin_memcpy(&ma, map + (fr * voices + voice) * 4, sizeof ma);
            __builtin_memcpy(&mb, map + (fr * voices + voice + 1) * 4, sizeof mb);
            const Floats4 u = in - low[g];
            const Floats4 du = __builtin_shufflevector(ma, mb, 0, 0, 4, 4) * u +
                               __builtin_shufflevector(ma, mb, 1, 1, 5, 5) * band[g];
            const Floats4 db = __builtin_shufflevector(ma, mb, 2, 2, 6, 6) * u +
                               __builtin_shufflevector(ma, mb, 3, 3, 7, 7) * band[g];
            Ints4 out = Ints4{};
            if (fg.high) {
                Floats4 ha, hb;
                __builtin_memcpy(&ha, high_rows + (fr * voices + voice) * 4, sizeof ha);
                __builtin_memcpy(&hb, high_rows + (fr * voices + voice + 1) * 4, sizeof hb);
                const Floats4 hp = __builtin_shufflevector(ha, hb, 0, 0, 4, 4) * u +
                                   __builtin_shufflevector(ha, hb, 1, 1, 5, 5) * band[g];
                out = (Ints4)hp & fg.want_high;
            }
            low[g] -= du;
            band[g] += db;
            out |= ((Ints4)low[g] & fg.want_low) | ((Ints4)band[g] & fg.want_band);
            __builtin_memcpy(y + fr * lanes + lane, &out, sizeof out);
        }
    }
    for (int g = 0; g < G; ++g) {
        groups[g].low = low[g];
        groups[g].band = band[g];
    }
}

}  // namespace tovu::daw::synth_x_detail
