// How well an instrument plays in tune: four test notes played on it
// directly, each measured with the pitch tracker against A = 440 Hz.
#pragma once

#include "daw/inst/instrument.h"

namespace tovu::daw::vocal {

struct TuningCheck {
    float median_cents = 0.0f;   // signed median of the per-note deviations
    float worst_cents = 0.0f;    // largest magnitude among them
    float pitched_ratio = 0.0f;  // share of analysed frames with a pitch
};

// Plays keys 48, 55, 60 and 67 (0.8 s each at velocity 0.85) and leaves the
// instrument with all notes off.
TuningCheck check_tuning(Instrument& instrument, float sample_rate);

// One note's deviation in cents folded into an octave, then toward the
// nearest of unison, a just fifth (702) or a fourth (498) either way.
float folded_deviation(float cents);

}  // namespace tovu::daw::vocal
