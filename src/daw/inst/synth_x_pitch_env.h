// Rodiv E's pitch envelope: a level falling from 1 by a fixed factor a
// frame, the pitch a frame times exp2f(level depth / 12). Once that argument
// is at most 2^-25 in size, exp2f's result is 1 exactly: the true value lies
// within 0.7 2^-25 of 1, under half the spacing of floats on either side of
// it, and exp2f rounds a double-precision result once. The level only falls
// (a factor in (0, 1), rounded products), so from a frame whose argument is
// that small on, the envelope leaves every pitch as it is and its exp2f
// need not be taken.
#pragma once

#include <cmath>
#include <cstddef>

namespace tovu::daw::synth_x_detail {

// Whether the envelope at `level` (before the next frame's step by `coeff`)
// moves no later frame's pitch at `depth` semitones.
inline bool pitch_env_spent(float level, float coeff, float depth) {
    return std::abs(level * coeff * depth / 12.0f) <= 0x1p-25f;
}

// The level after m more frames, stepped as the frame loop steps it.
inline float pitch_env_run(float level, float coeff, std::size_t m) {
    for (std::size_t fr = 0; fr < m; ++fr) level *= coeff;
    return level;
}

// Whether exp2f_rows takes four values to a register here (processors with
// AVX2 and fused multiply-adds, where the C library's exp2f takes the path
// the lanes take).
bool exp2f_lanes();

// y[i] = exp2f(x[i]) for n values, to the bit (synth_x_pitch_env.cpp).
void exp2f_rows(const float* x, std::size_t n, float* y);

// The envelope's pitch factors over m frames from `level`: each frame steps
// the level by `coeff`, then its factor is exp2f(level depth / 12), as the
// frame loop takes them; returns the level after the m frames.
inline float pitch_env_factors(float level, float coeff, float depth, std::size_t m, float* args, float* factors) {
    for (std::size_t fr = 0; fr < m; ++fr) {
        level *= coeff;
        args[fr] = level * depth / 12.0f;
    }
    exp2f_rows(args, m, factors);
    return level;
}

}  // namespace tovu::daw::synth_x_detail
