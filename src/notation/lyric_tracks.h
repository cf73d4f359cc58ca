// Which tracks carry lyrics, shared by the sheet and karaoke commands.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "daw/project/model.h"

namespace tovu::daw::notation {

// (track index, lyric note count) for every track with at least one lyric
// note, in track order. A MIDI clip with lyric text counts all its notes;
// otherwise the notes whose own lyric is neither empty nor "~" count.
std::vector<std::pair<std::size_t, std::size_t>> tracks_with_lyrics(const Project& project);

}  // namespace tovu::daw::notation
