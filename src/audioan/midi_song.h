// The timed notes of a standard MIDI file: the file's tempo changes
// resolved into seconds, note-ons paired with their note-offs per track,
// channel and key (the newest open note closes first), and the song's
// length. Notes still open when their track ends are dropped.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace tovu::audioan {

struct MidiNote {
    float start = 0.0f;   // seconds
    float length = 0.0f;  // seconds, never negative
    std::uint8_t key = 0;
    std::uint8_t velocity = 0;  // of the note-on
    std::uint8_t channel = 0;
    bool operator==(const MidiNote&) const = default;
};

struct MidiSong {
    std::vector<MidiNote> notes;  // by start; equal starts in the order read
    float duration = 0.0f;        // the latest note end, 0 without notes
};

// The song of a file's bytes, or "midi parse: " and what is wrong.
std::variant<MidiSong, std::string> midi_song_parse(std::span<const std::uint8_t> bytes);
// The same for a file; an unreadable one gives the path, ": " and why.
std::variant<MidiSong, std::string> midi_song_load(const std::string& path);

}  // namespace tovu::audioan
