// The per-section feel of a generated song, from its emotional arc.
#pragma once

#include <vector>

#include "assist/emotion_arc.h"
#include "music/song_records.h"

namespace tovu::assist {

// One feel per section of the song, in order (its arousal and the rest),
// planned from the sections, the arc word, the genre, the harmony
// profile's contrast and the seed; no lyrics take part.
std::vector<SectionFeel> emotion_arc_of_song(const music::GeneratedSong& song);

}  // namespace tovu::assist
