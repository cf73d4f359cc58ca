// Standard MIDI files of a project's MIDI content: one track as a format-0
// file, or the whole project as a format-1 file. Notes become note on/off;
// their bend, pressure and timbre curves become pitch bend (range 24
// semitones), polyphonic key pressure and controller 74, sampled every 60
// ticks and sent only when they change. 480 ticks per quarter note.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "daw/midi/tempo_events.h"
#include "daw/project/model.h"

namespace tovu::daw::midi {

inline constexpr std::uint16_t kDivision = 480;

struct ExportEvent {
    enum Kind : std::uint8_t { NoteOff, NoteOn, PolyPressure, Controller, PitchBend };
    std::uint32_t tick = 0;
    std::uint8_t order = 0;
    Kind kind = NoteOn;
    std::uint8_t a = 0;       // key or controller number
    std::uint16_t b = 0;      // velocity, value, or 14-bit bend
};

// Events of one track's clips, sorted by (tick, order), ties in insertion
// order. With drop_late, notes starting at or after their clip's end are left out.
std::vector<ExportEvent> build_track_events(std::span<const Clip> clips, bool drop_late);

// Track bytes: the leading meta events (the first tempo event when there
// are any, then the name), the events on `channel` with the later tempo
// events among them (a tempo event first at a shared tick), then end of
// track. Nothing (with the writer's error text) when a name is too long.
std::optional<std::string> events_to_track(std::span<const ExportEvent> events, std::uint8_t channel,
                                           std::span<const TempoEvent> tempi, const std::string& name,
                                           std::string* error);

std::uint32_t tempo_microseconds(double bpm);

// In-memory files; the error texts are those of the writer and "no such track".
struct MidiFile {
    std::string bytes;
    std::string error;
    bool ok() const { return error.empty(); }
};
MidiFile track_midi_bytes(const Project& p, std::size_t track);
MidiFile project_midi_bytes(const Project& p);

// Writes the file, replacing any existing one; nothing, or the error text
// ("{path}: {system error}" for file errors).
std::optional<std::string> export_track_midi(const Project& p, std::size_t track, const std::string& path);
std::optional<std::string> export_project_midi(const Project& p, const std::string& path);

// The channel of the n-th melodic track of a project file: 0-8, then 10-15,
// in turn; 9 stays with the drums.
std::uint8_t melodic_channel(std::uint8_t counter);

}  // namespace tovu::daw::midi
