// The ornament pass: a melodic part gains appoggiaturas, turns, repeated-note
// figures, octave leaps, passing and neighbour tones, then is fitted to the
// key and the chords; a chordal part gains sevenths and ninths, smooth voice
// leading and now and then a broken chord over a held bass. The same notes,
// key, chords, amount and seed always give the same result.
#pragma once

#include <cstdint>
#include <vector>

#include "music/song_records.h"

namespace tovu::song {

// A chord laid under the ornaments: start, length, root and quality.
struct DecorationChord {
    double start = 0;
    double length = 0;
    std::uint8_t root = 0;
    music::ChordQuality quality = 0;
};

// Without chords, the chords are read from the notes one beat at a time.
std::vector<music::TheoryNote> decorate_melody(const std::vector<music::TheoryNote>& notes, std::uint8_t mode,
                                               std::uint8_t tonic, const std::vector<DecorationChord>& chords,
                                               double amount, std::uint64_t seed);

// On whole beats inside a chord a note moves to the nearest chord tone that
// fits the key; elsewhere a note off the key snaps down to the scale. In
// minor the raised sixth and seventh fit.
void fit_notes_to_harmony(std::vector<music::TheoryNote>& notes, std::uint8_t mode, std::uint8_t tonic,
                          const std::vector<music::ChordSpan>& chords);

// At least 2.5 notes per distinct onset (onsets on a 1/48-beat grid).
bool is_chordal_part(const std::vector<music::TheoryNote>& notes);

// The keys low..high (inclusive) of one pitch class, ascending.
std::vector<int> keys_of_pitch_class(int pitch_class, int low, int high);

// One key per pitch class, in the order of the classes, each near the
// previous voicing (or the middle of low..high).
std::vector<int> voice_pitch_classes(const std::vector<int>& classes, int low, int high,
                                     const std::vector<int>& previous);

bool key_fits(std::uint8_t mode, std::uint8_t tonic, int key);

}  // namespace tovu::song
