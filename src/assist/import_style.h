// A genre word for an imported song when no model or user names one: from
// the part and plugin names, the drum pattern, the tempo and how acoustic
// the General MIDI programs are.
#pragma once

#include <string>

#include "assist/import_song.h"

namespace tovu::assist {

// Always one of "chiptune", "dubstep", "trap", "hip hop", "ambient",
// "cinematic", "disco", "deep house", "house", "trance", "hardstyle",
// "drum and bass", "pop", "lofi", "orchestral", "folk", "rock".
std::string guess_import_style(const ImportSong& song);

}  // namespace tovu::assist
