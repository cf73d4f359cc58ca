// Sung notes from a pitch curve: steady stretches become notes, tolerating
// vibrato, short drop-outs and brief outliers (octave slips, consonants).
#pragma once

#include <vector>

#include "daw/vocal/pitch_track.h"

namespace tovu::daw::vocal {

struct VocalNote {
    double start = 0.0;  // seconds
    double end = 0.0;    // seconds, after start
    double pitch = 0.0;  // fractional MIDI number, 69 = 440 Hz
    float velocity = 0.8f;
};

// Ordered by start, never overlapping.
std::vector<VocalNote> pitch_curve_to_notes(const PitchCurve& curve);

// Fractional MIDI number of a frequency (69 = 440 Hz).
double hz_to_midi(double hz);

}  // namespace tovu::daw::vocal
