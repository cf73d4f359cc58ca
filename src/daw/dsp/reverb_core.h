// The eight-line reverberation tank: damped, decaying lines mixed back into
// one another through an 8 x 8 Hadamard matrix, two of them slowly
// modulated. Each owner (Shimmer Verb, the cinematic instrument, the
// wavetable synth's effect chain) runs its own core.
#pragma once

#include <array>
#include <span>
#include <utility>

#include "daw/dsp/delay_line.h"
#include "daw/dsp/safe_sample.h"

namespace tovu::daw {

struct ReverbCore {
    std::array<DelayLine, 8> lines;
    std::array<float, 8> lengths{};  // samples
    std::array<float, 8> gains{};
    std::array<float, 8> lowpass{};
    float damping = 0.3f;
    float sample_rate = 48000.0f;
    float phase = 0.0f;
    float depth = 0.3f;
    // A reduction of the loop gain for owners that feed the tank's output
    // back into it; used held to 0..0.9.
    float feed_compensation = 0.0f;
    bool freeze = false;
};

// Built as reverb_core_set with size 0.6, a 2.5 s decay and damping 0.3.
ReverbCore reverb_core_new(float sample_rate);

// Size held to 0..1, decay to 0.1..60 s, damping to 0..0.95. The lines and
// their contents are kept, so a tail rings on across a change.
void reverb_core_set(ReverbCore& core, float size, float decay_seconds, float damping);

// One stereo sample through the tank; returns the wet signal only.
std::pair<float, float> cinefx_tick(ReverbCore& core, float left, float right);

// Interleaved stereo frames through the tank, the wet signal into `out`
// (as long as `in`; the two may be the same buffer): the frames
// cinefx_tick gives one after another, to the bit. Each line's reads of a
// piece shorter than its shortest delay come before the piece's writes.
void cinefx_run(ReverbCore& core, std::span<const float> in, std::span<float> out);

}  // namespace tovu::daw
