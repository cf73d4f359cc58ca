// A plain sampler voice's frames in two passes instead of one frame loop:
// first its positions (the one chain from frame to frame: a sum, a loop
// wrap, the end tests; whole stretches at once where one step in whole
// units gives them), then the reads and the mix, two or four frames side by side in
// one register. Each value is made by the operations of the voice's
// frame loop in its order, so the sound is the same to the bit; the frame
// by frame forms are kept beside the lane ones for the tests.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tovu::daw {

// Where a voice's position may go and how it turns at the loop.
struct PlainVoiceWalk {
    double start_bound = 0, end_bound = 0;  // the voice's frames (end excluded)
    double loop_start = 0, loop_end = 0;
    bool loop = false, ping_pong = false;
    double step = 1;  // frames a frame, before the direction
};

// Up to n frames of positions from `position`: each frame wraps at the loop
// as the frame loop does, writes the position it reads at, then moves on by
// step times the direction. Stops on the first frame whose position ends
// the voice (before the start, past the end, not a number) with `ended`
// set, the position and direction as that frame leaves them. Returns the
// frames written.
std::size_t plain_voice_walk(const PlainVoiceWalk& k, double& position, double& direction, std::size_t n,
                             double* positions, bool& ended);
// The same, one frame at a time.
std::size_t plain_voice_walk_frames(const PlainVoiceWalk& k, double& position, double& direction, std::size_t n,
                                    double* positions, bool& ended);

// What a voice reads its positions from and mixes them with.
struct PlainVoiceRead {
    const float* x = nullptr;      // the interleaved stereo sample
    std::int32_t end = 0;          // end_bound as a whole frame
    std::int32_t loop_start = 0;   // the frame read after the end when looped
    bool loop = false;
    float gain = 1, pressure = 1, left_gain = 0, right_gain = 0;
};

// Adds n frames to the interleaved out: frame f reads between the frames
// around positions[f] (the next past the end is the loop start when
// looped, otherwise the frame itself) and is scaled by levels[f] times the
// gain times the pressure and by the side's gain. Every position lies in
// [0, end) with end below 2^31, as plain_voice_walk leaves them. Four
// frames a register where the processor has AVX2 and `wide` lets it, two
// otherwise: the same bits.
void plain_voice_mix(const PlainVoiceRead& r, const double* positions, const float* levels, std::size_t n,
                     float* out, bool wide = true);
// The same, one frame at a time.
void plain_voice_mix_frames(const PlainVoiceRead& r, const double* positions, const float* levels, std::size_t n,
                            float* out);

}  // namespace tovu::daw
