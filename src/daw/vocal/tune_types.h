// Records shared by the audio tuners (note track, scale) and their callers.
#pragma once

#include <cstdint>
#include <vector>

namespace tovu::daw::vocal {

struct TuneTarget {
    double start = 0.0;  // seconds in the recording's time
    double end = 0.0;
    double hz = 0.0;
};

struct TuneParams {
    double strength = 1.0;
    double retune_ms = 25.0;
    double max_shift_s = 0.12;
    double vibrato_cents = 0.0;
    double vibrato_hz = 5.5;
    double vibrato_min_s = 0.25;
    double tremolo_depth = 0.0;
    double tremolo_hz = 5.0;
    double fade_in_s = 0.0;
    double fade_out_s = 0.0;
    bool align = true;
    bool vibrato = false;
};

struct TuneResult {
    std::vector<float> audio;  // interleaved stereo
    std::uint64_t notes = 0;
    std::uint64_t aligned = 0;
    double voiced = 0.0;
    double median_hz = 0.0;
    double cents_before = 0.0;
    double cents_after = 0.0;
};

}  // namespace tovu::daw::vocal
