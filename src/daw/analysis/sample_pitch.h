// The pitch of one slice of a recording as a fractional MIDI note, from the
// shared voice pitch tracker, with octave slips folded back and a confidence
// that falls with the spread of the tracked values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tovu::daw {

struct ChopPitch {
    float pitch = 0;       // fractional MIDI note
    float confidence = 0;  // 0.3..1
    float voiced = 0;      // share of analysis frames with a usable pitch
    float spread = 0;      // median deviation from pitch, cents
};

// MIDI notes of the values strictly between 60 and 1400 Hz, in order.
std::vector<float> voiced_midi_pitches(std::span<const float> hz);

// Mono samples [start, min(end, size)); nothing for 20 ms or less, too few
// voiced frames, or a confidence under 0.3.
std::optional<ChopPitch> detect_sample_pitch(std::span<const float> mono, std::size_t start, std::size_t end,
                                             std::uint32_t rate);

}  // namespace tovu::daw
