// The song-length request a user types: "3:30", "4" (minutes), "95"
// (seconds), "duration: 2:00", "midi" or "lyrics".
#pragma once

#include <string_view>

#include "music/song_records.h"

namespace tovu::song {

music::SongLengthTarget parse_song_length(std::string_view text);

}  // namespace tovu::song
