// Frame-by-frame fundamental of monophonic audio (sung or spoken voice, a
// single melodic instrument): a difference-function period detector on a
// signal decimated to about 12 kHz, then a median smoother and the removal
// of isolated voiced frames. Every vocal tool shares this one tracker.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace tovu::daw::vocal {

struct PitchCurve {
    std::vector<float> hz;      // one per frame; 0 for an unvoiced frame; never empty
    double frame_period = 0.0;  // seconds between frames (about 0.005)
};

// The analysis grid a sample rate gives.
struct PitchGrid {
    int decimation = 1;
    double rate = 0.0;  // analysis rate after decimation
    int hop = 1;
    int window = 0;
    int max_lag = 0;
    int min_lag = 0;
};
PitchGrid pitch_grid(float sample_rate);

// The decimated signal with zeros before and after it, enough that every
// frame of the grid reads its window and lags without a test per sample.
struct PaddedSignal {
    std::vector<float> v;
    std::ptrdiff_t lead = 0;  // v[lead] is the signal's first sample
};
inline constexpr int kDifferenceLanes = 8;
PaddedSignal pad_for_frames(std::span<const float> y, const PitchGrid& g);
// The difference function of the frame starting at `start` (may be
// negative): d[tau] = sum over j < window of (y[start + j] - y[start + j + tau])^2
// for tau = 1..max_lag, zero outside the signal, each sum in order of j.
// `start` must be a frame start of the grid `y` was padded for.
void frame_differences(const PaddedSignal& y, std::ptrdiff_t start, int window, int max_lag, std::span<float> d);

PitchCurve track_vocal_pitch(std::span<const float> mono, float sample_rate);

// Interleaved stereo -> one sample per complete pair, (left + right) / 2.
std::vector<float> downmix_to_mono(std::span<const float> stereo);
// Interleaved frames of `channels` (at least 2) -> the mean of each frame's
// first two channels; an incomplete last frame is dropped.
std::vector<float> mono_of_frames(std::span<const float> interleaved, int channels);
// The frequencies above 20 Hz, in order (audible_pitches, vocal_lists.h).
std::vector<float> pitched_frames(std::span<const float> hz);

}  // namespace tovu::daw::vocal
