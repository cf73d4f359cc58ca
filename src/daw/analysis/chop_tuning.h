// Which key a pitched slice of a recording should sound on: the nearest key
// of the song's scale, a chord tone, or a harmony key near its own pitch,
// and the cents that move it there.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "daw/project/model.h"

namespace tovu::daw {

struct ChopTuning {
    float fine = 1;       // share of a chop's own detuning that is corrected (1 fully in tune)
    float max_shift = 5;  // largest move away from the measured pitch, semitones 1..24
    std::uint8_t mode = 2;  // 0 keys only rounded, 1 snap to the scale, 2 to the sounding chord
};

// "off"/"no"/"0"..., "key"/"scale"/"key only", "chord"/"chords", or any other
// word (full tuning to the chords), with optional fine and max numbers.
ChopTuning chop_tuning_from_words(std::string_view word, std::optional<double> fine, std::optional<double> max);

// The pitch classes a chop may land on at `beat`: in chord mode the chord
// sounding in `notes` there, else (and when nothing sounds) the seven classes
// of the key (minor 0 major, 1 natural minor).
std::vector<std::uint8_t> scale_pitch_classes(const ChopTuning& tuning, std::uint8_t minor, std::uint8_t tonic,
                                              const std::vector<Note>& notes, double beat);

// The key nearest x (within seven keys of round(x)) whose pitch class is in
// the set, the lower one on a tie; round(x) with mode 0 or an empty set.
std::int32_t snap_pitch_to_scale(const ChopTuning& tuning, float x, std::span<const std::uint8_t> classes);

// The wanted key when x lies within max_shift of it, else the first chord
// tone a+3..a+9 that does; nothing otherwise.
std::optional<std::int32_t> snap_pitch_to_chord(const ChopTuning& tuning, float x, std::int32_t main_key,
                                                std::int32_t wanted_key, std::span<const std::uint8_t> classes);

// The target, or the target moved by octaves towards x, or x snapped to the
// set; the flag tells whether the target lay beyond max_shift.
std::pair<std::int32_t, bool> snap_pitch_near_target(const ChopTuning& tuning, float x, std::int32_t target,
                                                     std::span<const std::uint8_t> classes);

// Cents that move a chop measured at x to sound as key `target` when played on
// key 60, keeping the share 1 - fine of its own detuning.
float chop_tune_cents(const ChopTuning& tuning, float x, std::int32_t target);

}  // namespace tovu::daw
