// The sung half of the song build and the gestures written into its part
// clips: the vocal track with fitted lyrics, expression lanes and rendered
// expression, and the lead making room for the voice.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "assist/emotion_arc.h"
#include "music/song_records.h"

namespace tovu::runtime {

struct DawState;

// Writes the pitch gestures of a part's notes into the bends of the clip's
// notes, when the clip is still there and holds MIDI.
void apply_part_gestures(DawState& st, const music::GeneratedSong& song, std::size_t part, std::size_t section,
                         std::size_t track, std::size_t clip, const std::vector<music::TheoryNote>& notes);

struct BuiltTrack {
    std::size_t track;
    std::string part;
};

// The vocal track's index, or -1 when none could be made. Appends the
// expression lines to the arc's notes.
double build_vocal(DawState& st, const music::GeneratedSong& song, const std::vector<double>& starts,
                   const std::vector<double>& ends, const std::string& lyrics, const std::vector<std::string>& blocks,
                   assist::EmotionArc& arc, float amount, const std::vector<BuiltTrack>& created);

}  // namespace tovu::runtime
