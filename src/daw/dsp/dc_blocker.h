// A DC blocker for instrument voices and outputs: asymmetric waveforms
// (warped phases, pulses off half width, ring and minimum mixes, one-sided
// drive) and moving compressor gains carry a steady offset that a mix bus
// would otherwise sum into speaker excursion and lost headroom.
#pragma once

#include <numbers>

namespace tovu::daw {

// The pole for a cut-off in Hz at a sample rate: 1 - 2 pi fc / rate, at
// least 0.
inline float dc_blocker_pole(float cutoff_hz, float sample_rate) {
    const float r = 1.0f - 2.0f * std::numbers::pi_v<float> * cutoff_hz / (sample_rate > 1.0f ? sample_rate : 1.0f);
    return r > 0.0f ? r : 0.0f;
}

// The cut-off these blockers use: below the lowest note a bass plays,
// above where a short offset would linger for long.
inline constexpr float kVoiceDcCutoffHz = 10.0f;

// Two one-pole stages: an offset that moves with a slow LFO (a warped or
// morphing wavetable) falls by 12 dB an octave below the cut-off instead
// of 6, while a bass note's fundamental loses half a decibel at most.
struct DcBlocker {
    float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
    float process(float x, float pole) {
        const float y = x - x1 + pole * y1;
        x1 = x;
        y1 = y;
        const float z = y - x2 + pole * y2;
        x2 = y;
        y2 = z;
        return z;
    }
};

}  // namespace tovu::daw
