// The clock the tempo-synced effects share: a tempo above 20 BPM is taken,
// and the running position jumps to the host's beat only when that beat
// changes, so a stopped transport (the same beat every block) lets the
// effect's own pattern run on.
#pragma once

#include <cmath>
#include <limits>

namespace tovu::daw {

struct TempoClock {
    double tempo = 120.0;
    double position = 0.0;
    double last_beat = std::numeric_limits<double>::quiet_NaN();

    void set(double bpm, double beat) {
        if (std::isfinite(bpm) && bpm > 20.0) tempo = bpm;
        if (!std::isfinite(beat)) return;
        if (std::isnan(last_beat) || std::fabs(beat - last_beat) > 1e-9) position = beat;
        last_beat = beat;
    }
};

}  // namespace tovu::daw
