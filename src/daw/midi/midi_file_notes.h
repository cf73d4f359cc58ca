// The notes of a standard MIDI file on a clock of seconds: what a clip made
// from a file needs when it should sound as the file did, whatever the
// project's tempo.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace tovu::daw::midi {

struct TimedNote {
    float start_s = 0.0f;
    float len_s = 0.0f;
    std::uint8_t key = 0;
    std::uint8_t vel = 0;
    bool operator==(const TimedNote&) const = default;
};

using TimedNotesOutcome = std::variant<std::vector<TimedNote>, std::string>;

// Notes of every track in the order they start (ties keep file order).
// A note-off (or a note-on of velocity 0) ends the earliest sounding note of
// its channel and key; a note still sounding when the file ends lasts to the
// file's last event. Ticks become seconds through the file's tempo changes
// (120 BPM until the first one) or its SMPTE frame rate. Malformed bytes
// answer "midi parse: " and the reader's message.
TimedNotesOutcome midi_bytes_notes(std::span<const std::uint8_t> bytes);

// As above for a file; an unreadable file answers the path, ": " and the
// system's reason.
TimedNotesOutcome midi_file_notes(const std::string& path);

}  // namespace tovu::daw::midi
