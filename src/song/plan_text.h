// The settings line of a planned song: one line of key=value items the
// user may edit before the song is built, written from a song and read
// back onto one.
#pragma once

#include <string>
#include <string_view>

#include "music/song_records.h"

namespace tovu::song {

// genre, bpm, key, prog, chorus, structure, parts, voice, human, story,
// energy, drive, color, ornament, temp, variety, mood, fifths, progstyle,
// layering, design, arc, intro, movements and seed, joined by "; ".
std::string write_plan_text(const music::GeneratedSong& song);
// A copy of the song with the line's items applied in order; items it
// cannot use are skipped.
music::GeneratedSong apply_plan_text(const music::GeneratedSong& song, std::string_view text);

}  // namespace tovu::song
