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

// "-9.3 LUFS, bright and wide, straight; sounds like: reese bass". An audio
// analysis knows no parts, so it names no melody parts.
std::string describe_song_sound(const music::SongAnalysis& analysis);
std::string describe_song_sound(const music::SongAnalysis& analysis, const std::vector<std::string>& part_names,
                                const std::vector<double>& melody_scores);

}  // namespace tovu::songan
