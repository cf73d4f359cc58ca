// Which tracks carry lyrics, shared by the sheet and karaoke commands.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "daw/project/model.h"

namespace tovu::daw::notation {

// A note lyric beginning with '@' names a stretch of a sample for the note
// to play ("@start:end:cents"), never a syllable to sing.
inline bool sample_reference_lyric(std::string_view lyric) { return !lyric.empty() && lyric.front() == '@'; }

// (track index, lyric note count) for every track with at least one lyric
// note, in track order. A MIDI clip with lyric text counts all its notes;
// otherwise the notes whose own lyric is neither empty, "~" nor a sample
// reference count.
std::vector<std::pair<std::size_t, std::size_t>> tracks_with_lyrics(const Project& project);

}  // namespace tovu::daw::notation
