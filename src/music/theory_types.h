// The records every music-theory tool shares: keys, chord qualities and
// chord readings, the note summary, key regions, note classes, devices,
// part roles and song sections. Plain data; the operations live beside them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::music {

// Mode 0 major, 1 natural minor; where a key is optional, mode 2 means none.
struct MusicKey {
    std::uint8_t mode = 0;
    std::uint8_t tonic = 0;
    bool present() const { return mode < 2; }
    bool operator==(const MusicKey&) const = default;
};
inline constexpr MusicKey kNoKey{2, 0};

// One row of the chord-quality table: suffix, tones above the root, and the
// penalty chord reading subtracts from the row's score.
struct ChordQualityRow {
    std::string_view suffix;
    std::array<std::uint8_t, 4> tones;
    std::uint8_t tone_count;
    double penalty;
};
// A ChordQuality is an index 0..13 into this table; a larger index is a
// programming error.
using ChordQuality = std::uint32_t;
inline constexpr std::size_t kChordQualityCount = 14;
const ChordQualityRow& chord_quality(ChordQuality q);

// A chord read over a stretch of time. `bass` is a MIDI key, or the root
// pitch class when no bass note was found; `tag` is set by the producer for
// the whole list (1: read from a melodic line).
struct ChordSpan {
    double start = 0;
    double length = 0;
    ChordQuality quality = 0;
    std::uint8_t root = 0;
    std::uint8_t bass = 0;
    std::int8_t tag = 0;
    bool operator==(const ChordSpan&) const = default;
};

// A note as the music-theory tools see it; weight is the velocity 0..1.
struct TheoryNote {
    double start = 0;
    double length = 0;
    double weight = 0;
    std::uint8_t key = 0;
    bool operator==(const TheoryNote&) const = default;
};

// The outcome of key detection: the winning correlation, the key and how
// far it stands above the best other key (its relative key left out).
struct KeyEstimate {
    double score = 0;
    MusicKey key{};
    double margin = 0;
};

// A stretch of the song in one key; end exclusive.
struct KeyRegion {
    double start = 0;
    double end = 0;
    double evidence = 0;
    MusicKey key{};
    bool operator==(const KeyRegion&) const = default;
};

// The class of one note against key and chords: 0 chord tone, 1 scale
// tone, 2 passing tone, 3 strong-beat clash, 4 out of key; a suggested MIDI
// key or -1.
struct NoteClass {
    std::uint8_t cls = 1;
    std::int32_t suggestion = -1;
    bool operator==(const NoteClass&) const = default;
};

// One finding in a part; kind is "progression", "cadence", "motif",
// "sequence", "run" or "arpeggio".
struct MusicalDevice {
    std::string label;
    std::string_view kind;
    double start = 0;
    double end = 0;
};

// 0 lead, 1 chords (and everything no rule places elsewhere), 2 bass,
// 3 arpeggio/pluck/bell, 4 pad, 5 drums.
using PartRole = std::uint8_t;
enum : PartRole { kRoleLead = 0, kRoleChords = 1, kRoleBass = 2, kRoleArp = 3, kRolePad = 4, kRoleDrums = 5 };

// One section of a song's form, in play order; it starts at the sum of the
// bars (of 4 beats) before it.
struct SongSection {
    std::string name;
    double energy = 0;
    std::uint32_t bars = 0;
    bool operator==(const SongSection&) const = default;
};

// Lengths the theory library handles are capped here (beats).
inline constexpr double kMaxTheoryBeats = 16384.0;

}  // namespace tovu::music
