// A 4x oversampling true-peak estimator: a ring of the last 12 stereo frames
// and three 12-tap interpolators (Kaiser-windowed sinc, beta 4, half-width 6.5
// taps) at the quarter, half and three-quarter positions between two frames.
#pragma once

#include <array>
#include <cstddef>

namespace tovu::daw {

struct TruePeakFir {
    // The last 12 samples of each channel, each written twice (p and p + 12),
    // so 12 consecutive values can be read from any start.
    std::array<float, 24> left{};
    std::array<float, 24> right{};
    // Rows for the fractions 0.25, 0.5 and 0.75; each row sums to 1.
    std::array<std::array<float, 12>, 3> taps{};
    // The same taps by position, as the interpolators run side by side:
    // [i][0..2] left rows 0..2 and [i][3] right row 0, [i][4..5] right rows
    // 1 and 2, [i][6..7] zero.
    alignas(16) std::array<std::array<float, 8>, 12> columns{};
    unsigned position = 0;  // the slot the next sample overwrites
    // No estimate exceeds the largest magnitude among the samples it reads
    // times this: the largest sum of a row's tap magnitudes (at least 1, for
    // the two samples read as they are), with room for the rounding of the
    // twelve products and their sum.
    float gain_bound = 1.0f;
};

TruePeakFir oversample_fir_new();

// Adds one frame; returns the estimated true peak (linear) around the frame
// 5 to 6 frames back. NaN terms are skipped.
float lookahead_ring_push(TruePeakFir& fir, float left, float right);

// Adds `frames` interleaved stereo frames and writes each one's estimate to
// `peaks`: what lookahead_ring_push gives frame by frame, to the bit, with
// four frames' interpolators computed side by side.
void lookahead_ring_push_block(TruePeakFir& fir, const float* stereo, std::size_t frames, float* peaks);

// Adds `frames` interleaved stereo frames as lookahead_ring_push_block does,
// without estimating their peaks.
void lookahead_ring_push_only(TruePeakFir& fir, const float* stereo, std::size_t frames);

// The largest magnitude among the samples of the ring that the next frame's
// estimate reads (the last 11 frames); infinite when one is NaN.
float lookahead_ring_loudest(const TruePeakFir& fir);

}  // namespace tovu::daw
