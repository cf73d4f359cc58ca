// Rodiv E's main filters over a chunk, as maps made ahead. Within a frame the
// filter takes four steps at one input x and one coefficient c:
//     hp = x - low - d band;  band += c hp;  low += c band.
// On the state (u = x - low, band) each step is the matrix
//     M = I + c K,  K = [[-c, -(1 - c d)], [1, -d]],
// and since K's trace is -(c + d) and its determinant 1, K^2 = -(c + d) K - I:
// every power of M is (1 + a) I + q K. M^2 has a2 = -c^2, q2 = 2c - c^2 (c + d);
// squaring, M^4 has a4 = 2 a2 + a2^2 - q2^2, q4 = 2 q2 (1 + a2) - q2^2 (c + d).
// The frame's four steps are M^4 = I + E with E = a4 I + q4 K, which depends
// on the frame's coefficient alone: the maps of a voice's frames are made
// four frames at a time ahead of the filter, and the filter itself is one
// short step a frame:
//     du = E11 u + E12 band,  low -= du,  band += E21 u + E22 band.
// Working from the small parts a and q keeps a low cutoff's precision
// (1 - c^2 is never formed). The high-pass output of the fourth step,
// u3 - d band3, comes from M^3 = M^2 M in the same way.
#pragma once

#include <cstddef>
#include <cstdint>

#include "daw/dsp/floats4.h"
#include "daw/inst/synth_x_detail.h"

namespace tovu::daw::synth_x_detail {

// The maps of four frames' coefficients c at damping d: the rows of E
// (du's two factors, then band's) go to map[j * stride .. + 3] for frame j;
// with `high`, the high-pass output's two factors (of u and band) go to
// high_rows[j * stride .. + 1].
inline void filter_maps4(Floats4 c, float d, float* map, std::size_t stride, float* high_rows = nullptr) {
    const Floats4 trace = c + d;  // minus K's trace
    const Floats4 cd = c * d;
    const Floats4 a2 = -(c * c);
    const Floats4 q2 = (c + c) + a2 * trace;
    const Floats4 q2q2 = q2 * q2;
    const Floats4 a4 = (a2 + a2) + a2 * a2 - q2q2;
    const Floats4 q4 = (q2 + q2) + (q2 + q2) * a2 - q2q2 * trace;
    // E = a4 I + q4 K.
    const Floats4 k12 = cd - 1.0f;  // K's upper right, -(1 - c d)
    Floats4 rows[4] = {a4 - q4 * c, q4 * k12, q4, a4 - q4 * d};
    transpose4(rows);
    for (int j = 0; j < 4; ++j) __builtin_memcpy(map + static_cast<std::size_t>(j) * stride, &rows[j], sizeof rows[j]);
    if (high_rows == nullptr) return;
    // M^3 = M^2 (I + c K): a3 = a2 - c q2, q3 = c (1 + a2) + q2 - c q2 (c + d).
    const Floats4 a3 = a2 - c * q2;
    const Floats4 q3 = (c + c * a2) + q2 - (c * q2) * trace;
    // u3 - d band3 = (1 + E3_11 - d E3_21) u + (E3_12 - d (1 + E3_22)) band,
    // E3 = a3 I + q3 K.
    const Floats4 hu = 1.0f + (a3 - q3 * c) - d * q3;
    const Floats4 hb = q3 * k12 - d * (1.0f + (a3 - q3 * d));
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
