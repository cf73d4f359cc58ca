// A song file read for describing, not opening: the note parts of its
// tracks and its tempo.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "daw/import/import_result.h"
#include "music/song_records.h"

namespace tovu::daw {

struct SongFileParts {
    std::vector<music::PartNotes> parts;
    double bpm = 120.0;
};

// One part per imported track that has notes and no audio clips, in track
// order; 120 BPM when the file states no tempo.
SongFileParts song_parts_of_import(const ImportResult& song);
// None when the file cannot be read or imported.
std::optional<SongFileParts> load_file_parts(const std::string& path);

}  // namespace tovu::daw
