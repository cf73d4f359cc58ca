// Standard MIDI files brought into the workstation: one imported track per
// (source track, channel, program, bank) that plays notes, with volume, pan
// and bend lanes, per-note expression curves and the file's tempo map.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "daw/import/import_result.h"

namespace tovu::daw::midi {

// The result, or "midi parse: " and the file reader's message.
ImportOutcome read_midi_file(std::span<const std::uint8_t> bytes);

// A note's share of a curve given as (beat, value) points sorted by beat:
// the value in force at the note's start at position 0, then the points
// inside the note at their position 0..1. Empty when every value stays
// within 0.0001 of `def`.
std::vector<ExprPoint> curve_slice(std::span<const std::pair<double, float>> points, double start, double len,
                                   float def);

// Points thinned to those that matter for a lane: sorted by beat, with
// repeats and small or quick moves dropped. The first point always stays.
std::vector<std::pair<double, float>> thin_points(std::vector<std::pair<double, float>> points);

}  // namespace tovu::daw::midi
