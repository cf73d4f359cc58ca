// How a finished song sounds, in one line of words: loudness, brightness,
// width and movement, the parts that carry the melody, and its bass and
// lead sounds.
#pragma once

#include <string>
#include <vector>

#include "music/song_records.h"

namespace tovu::songan {

// "reese bass, supersaw lead"; a "soft" lead is not named; empty when there
// is nothing to say.
std::string sounds_like_text(const music::SongAnalysis& analysis);
std::string bass_lead_sound_words(const music::SongAnalysis& analysis);

// "-9.3 LUFS, bright and wide, straight; a voice / lead melody in: vox;
// sounds like: reese bass". The melody parts are those of the analysis's
// part names whose melody score is at least 0.35.
std::string describe_song_sound(const music::SongAnalysis& analysis);

}  // namespace tovu::songan
