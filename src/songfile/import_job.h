// The background half of bringing a file in: reading a song file (or
// decoding a plain audio file) and decoding every sample the song names, so
// the command that adds it to the project has only tracks to build.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "daw/import/import_result.h"
#include "daw/project/audio_source.h"

namespace tovu::daw {

struct PreparedSong {
    // The imported song; nothing when the file was plain audio.
    std::optional<ImportResult> song;
    // Decoded audio by file path: the file itself for plain audio, else
    // every sample of the song that could be decoded.
    std::map<std::string, AudioSourcePtr> audio;
};

using PreparedSongOutcome = std::variant<PreparedSong, std::string>;

// Reports progress in thousandths together with what is being done; the
// progress only moves forward.
using ImportProgress = std::function<void(unsigned thousandths, std::string_view stage)>;

// Files ending in one of these (letter case ignored) are decoded as audio.
bool is_audio_file_path(const std::string& path);

// Failures answer the decoder's error, the path with the system's reason
// when the file cannot be read, or the importer's error. A sample that
// cannot be decoded is left out of the map.
PreparedSongOutcome prepare_import(const std::string& path, const ImportProgress& progress);

}  // namespace tovu::daw
