// Rodiv E's waveform pair at a held pitch: two phases (the main one and the
// detuned one) stepped a frame at a time, and the morph of their shapes.
#pragma once

#include <cstddef>

namespace tovu::daw::synth_x_detail {

// The pair over a chunk: phases a and b step by inc_a and inc_b a frame
// with the short wrap (both steps in [0, 1)), each frame's phases to row_a
// and row_b for frames [0, m), the frames past m left as they are. Each of
// the m4 frames (m rounded up to whole fours) writes shape(row_a) * sub to
// out_l and shape(row_b) * sub to out_r, the noise draw of the frame
// (2 n - 1) times noise_gain added to both shapes first where `noise` is
// given. The shapes take the unit sine where w3 < 1 and every row value
// to m4 lies in [0, 1).
struct WavePair {
    float* row_a;
    float* row_b;
    const float* noise;  // a draw in [0, 1] a frame, or null
    float inc_a, inc_b, w3, pulse, pulse_offset, noise_gain, sub;
};

// The phases of the whole chunk stepped first, then the rows tested and
// the shapes taken.
void wave_pair_held_plain(const WavePair& w, float& a, float& b, std::size_t m, std::size_t m4, float* out_l,
                          float* out_r);

// The same rows, phases and output to the bit, each four frames' shapes
// taken as soon as their phases are stepped, so that the chain of steps
// runs beside the shapes rather than before them.
void wave_pair_held(const WavePair& w, float& a, float& b, std::size_t m, std::size_t m4, float* out_l,
                    float* out_r);

// The pair at a moving pitch: frame fr steps the phases by step_a[fr] and
// step_b[fr] (inc_a and inc_b are not read), with advance_phase_pair's
// steps, then the shapes from the rows.
void wave_pair_moving_plain(const WavePair& w, float& a, float& b, const float* step_a, const float* step_b,
                            std::size_t m, std::size_t m4, float* out_l, float* out_r);

// The same to the bit, each four frames' shapes taken as their phases
// step, where the phases and steps lie in [0, 1) (else the plain form).
void wave_pair_moving(const WavePair& w, float& a, float& b, const float* step_a, const float* step_b,
                      std::size_t m, std::size_t m4, float* out_l, float* out_r);

}  // namespace tovu::daw::synth_x_detail
