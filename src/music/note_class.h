// Note classes against key and chords, and the note fixer that moves
// out-of-key, clashing and passing notes, snaps to the grid and repairs
// overlaps.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "music/theory_types.h"

namespace tovu::music {

std::vector<NoteClass> classify_notes(const std::vector<TheoryNote>& notes, const std::vector<KeyRegion>& regions,
                                      const std::vector<ChordSpan>& chords);
// The closest key of the scale within three semitones; the key itself when
// none qualifies.
int nearest_scale_key(std::uint8_t mode, std::uint8_t tonic, const ChordSpan* chord, int key, int direction);
// The seven scale tones, plus the raised seventh in minor.
std::array<bool, 12> scale_mask(std::uint8_t mode, std::uint8_t tonic);

// Fixer flags.
enum : std::uint8_t { kFixOutOfKey = 1, kFixClashes = 2, kFixQuantise = 4, kFixOverlaps = 8, kFixPassing = 16 };

struct NoteFixOptions {
    std::vector<std::uint8_t> doubled;
    std::vector<std::uint8_t> repeated;
    std::vector<std::uint8_t> clashing;
    std::vector<TheoryNote> context;  // sorted by start
    double strength = 0.75;
};

struct NoteFixReport {
    std::vector<TheoryNote> notes;
    std::vector<std::uint8_t> changed;
    std::uint64_t out_of_key_fixed = 0;
    std::uint64_t clashes_fixed = 0;
    std::uint64_t quantised = 0;
    std::uint64_t overlaps_fixed = 0;
    std::uint64_t passing_fixed = 0;
};

NoteFixReport fix_notes(const std::vector<TheoryNote>& notes, double offset, const std::vector<KeyRegion>& regions,
                        const std::vector<ChordSpan>& chords, std::uint8_t flags, const NoteFixOptions& options);
NoteFixReport fix_notes_default(const std::vector<TheoryNote>& notes, const std::vector<KeyRegion>& regions,
                                const std::vector<ChordSpan>& chords, std::uint8_t flags);
double detect_grid_step(const std::vector<double>& starts);
bool note_in_full_triad(const std::vector<TheoryNote>& notes, std::size_t index);

}  // namespace tovu::music
