// Keys, scales, pitch-class names and the operations on chord readings and
// note lists that every theory tool shares.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "music/theory_types.h"

namespace tovu::music {

// "C", "F# minor", "Bb", "Eflat minor", "Dm", "a dorian"...; none for text
// that names no key.
std::optional<MusicKey> parse_key_name(std::string_view text);
// "C major", "Eb major", "F# minor".
std::string format_key_name(MusicKey key);
MusicKey transpose_key(MusicKey key, int semitones);

// The name of a pitch class as the key (mode, tonic) spells it.
std::string_view pitch_class_name(std::uint8_t mode, std::uint8_t tonic, std::uint8_t pc);
bool key_uses_flats(std::uint8_t mode, std::uint8_t tonic);

// The key's scale pitch classes in degree order.
std::array<std::uint8_t, 7> scale_degrees_packed(MusicKey key);
bool pitch_class_in_key(MusicKey key, int pitch);
// In minor also the raised sixth and seventh.
bool pitch_class_in_key_melodic(MusicKey key, int pitch);
std::optional<std::uint8_t> scale_degree_of(std::uint8_t mode, std::uint8_t tonic, int pitch);

std::vector<std::uint8_t> chord_pitch_classes(const ChordSpan& chord);
bool is_chord_tone(const ChordSpan& chord, int pitch);
// "Am", "F#m7b5", "Bbmaj7", "C/E" in the key given.
std::string chord_symbol(const ChordSpan& chord, bool minor, std::uint8_t tonic);
const ChordSpan* chord_at_time(const std::vector<ChordSpan>& chords, double t);

// Whether a note held from t for `length` rubs a semitone (1, 11 or 13)
// against a sounding note of `sorted` (ordered by start).
bool clashes_with_notes(const std::vector<TheoryNote>& sorted, double t, double length, int key);

// The plain parts of a clip as the theory tools see it.
struct ClipNoteView {
    double start = 0;
    double length = 0;
    double velocity = 0;
    std::uint8_t key = 0;
};
// A clip's notes on the song's time line with its loop unrolled, in the
// clip's note order (all repeats of one note, then the next). Repeats stop
// at the library's length cap.
std::vector<TheoryNote> loop_theory_notes(const std::vector<ClipNoteView>& notes, double clip_start, double clip_len,
                                          double loop_len);

}  // namespace tovu::music
