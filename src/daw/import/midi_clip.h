// A MIDI clip made from a standard MIDI file: the file's notes, timed in
// seconds, placed in beats at the project's tempo so the clip sounds as the
// file did.
#pragma once

#include <span>
#include <string>
#include <variant>

#include "daw/midi/midi_file_notes.h"
#include "daw/project/model.h"

namespace tovu::daw {

// Notes converted at `bpm` (start and length in beats, lengths of 0.05 beats
// or less become 0.05, velocity / 127); the clip is named `name`, starts at
// `start` and lasts to its last note end rounded up to a whole beat, at
// least one.
Clip clip_from_timed_notes(std::span<const midi::TimedNote> notes, double bpm, double start, std::string name);

// The clip of the file at `path`, named after its file stem; or the reader's
// error text unchanged, or kSongTooLong for a clip ending past the longest
// song.
std::variant<Clip, std::string> clip_from_midi_file(const std::string& path, double bpm, double start);

}  // namespace tovu::daw
