// Tidying the notes of an imported part: doubled notes, notes that overlap
// their own repeats, notes held for many bars, notes running past their
// clip and notes too short to sound. Drum parts are held to shorter notes.
#pragma once

#include <cstdint>

#include "daw/project/model.h"

namespace tovu::imp {

inline constexpr double kMinNoteBeats = 1.0 / 64.0;

struct CleanCounts {
    std::uint64_t doubles = 0;    // notes removed as doubles of a kept note
    std::uint64_t overlaps = 0;   // shortened to the next note of the same key
    std::uint64_t long_notes = 0; // shortened for being held too long
    std::uint64_t clip_ends = 0;  // shortened to end at their clip's end
    std::uint64_t short_notes = 0;  // lengthened to the shortest note
    bool operator==(const CleanCounts&) const = default;
    CleanCounts& operator+=(const CleanCounts& o);
    bool empty() const { return doubles + overlaps + long_notes + clip_ends + short_notes == 0; }
};

// A drum part: the instrument kind "drums", or a track the part classes
// file as drums.
bool is_drum_part(const daw::Track& track);

// Rewrites the notes of every MIDI clip of the track in place (sorted by
// start, key, then louder first) and counts the fixes. Audio clips are
// left alone.
CleanCounts clean_imported_track(daw::Track& track);

// The clean-up line of the production report.
std::string clean_up_line(const CleanCounts& c);

}  // namespace tovu::imp
