// What the articulation reads of a project: the span it automates for a
// track, the track's notes as spans, its musical role and the song's
// sections with the words saying where they came from.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "assist/artic_types.h"
#include "daw/project/model.h"

namespace tovu::aitools {

// (start, end) in beats on bar lines, two to 512 bars long.
std::pair<double, double> artic_span_of_track(const daw::Project& p, std::size_t track);
// Looped clips written out, sorted, near-simultaneous starts merged.
std::vector<assist::NoteSpan> track_note_spans(const daw::Track& t);
assist::TrackRole track_role_of(const daw::Track& t);

struct FoundSections {
    std::vector<assist::ArticSection> sections;
    std::string source;  // "the ruler tags", "the clip names" or "the music"
};
FoundSections find_song_sections(const daw::Project& p);

}  // namespace tovu::aitools
