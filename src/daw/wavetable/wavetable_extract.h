// A wavetable from a recording of a pitched, sustained sound: find the
// fundamental, cut evenly spaced single cycles from the sounding part, make
// each loop without a click, remove DC, normalise, and rotate every cycle
// into phase with the one before so that the table morphs smoothly.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "daw/wavetable/wavetable.h"

namespace tovu::daw {

struct LagEstimate {
    bool found = false;
    double lag = 0.0;    // samples, refined between integer lags
    float score = 1.0f;  // normalised difference at the integer lag; lower is more periodic
};

// A YIN period search over [min_lag, max_lag] from `start` with a window of
// `window` samples.
LagEstimate yin_lag(std::span<const float> x, std::size_t start, std::size_t window,
                    std::size_t min_lag, std::size_t max_lag, float threshold);

// The pitch of the sounding part in Hz, from up to five YIN probes; a hint
// narrows the search to its neighbourhood.
std::optional<float> estimate_cycle_pitch(std::span<const float> x, float sample_rate, bool hinted,
                                          float hint_hz);

struct WavetableCut {
    std::vector<WavetableFrame> frames;
    float pitch = 0.0f;
};

// Up to min(requested, 64) frames (1 when 0 is requested). Errors: "no clear
// pitch in this audio (a pitched, sustained sound works best)", "the sound
// is shorter than three cycles", "nothing to cut".
std::variant<WavetableCut, std::string> wavetable_from_audio(std::span<const float> x,
                                                             float sample_rate,
                                                             unsigned requested, bool hinted,
                                                             float hint_hz);

}  // namespace tovu::daw
