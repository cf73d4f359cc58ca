// The tempo of a recording: written in its file name ("mysong_128bpm"),
// measured from its loudness pulses, and fitted to a target tempo by doubling
// or halving. Loops, breaks and a-cappellas all go through these.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tovu::daw {

// The first number from 50 to 220 written next to a "bpm" (before it, then
// after it; spaces, "-" and "_" may stand between), case-insensitive.
std::optional<double> tempo_from_name(std::string_view name);

struct MeasuredTempo {
    double bpm = 0;
    double confidence = 0;  // (0, 1]
};

// The beat period of interleaved stereo audio between 70 and 180 BPM, from the
// autocorrelation of its 5 ms onset curve; nothing for less than 4 seconds,
// silence or no periodicity.
std::optional<MeasuredTempo> measure_tempo(std::span<const float> stereo, std::uint32_t sample_rate);

struct FittedTempo {
    double bpm = 0;    // the tempo, its double or its half, nearest the target
    double ratio = 1;  // bpm / target: how much the recording is stretched in time
};

FittedTempo fit_tempo(double tempo, double target);

}  // namespace tovu::daw
