// An import result turned into tracks of the current project: instrument
// tracks with their General MIDI sounds, drum tracks, audio tracks for
// placed samples, and their volume, pan, bend and parameter lanes.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "daw/import/import_result.h"
#include "daw/project/model.h"

namespace tovu::daw {

struct ImportTarget {
    // Where the imported song starts in the project, in beats (negative
    // counts as 0).
    double start_beat = 0.0;
    float sample_rate = 48000.0f;
    // The project's loaded audio for a path named by the import, or null.
    std::function<AudioSourcePtr(const std::string& path)> audio;
    // Chooses another instrument for an imported track: (kind, instrument)
    // or a null instrument to keep the default.
    std::function<std::pair<std::string, std::unique_ptr<Instrument>>(const ImportedTrack&)> instrument;
};

// The name an imported track without a name of its own takes from the
// SoundFont instrument that plays it: the preset the instrument selected,
// without the "bank:program  " before it; the imported name when the
// selection lies outside the list.
std::string soundfont_track_name(const Instrument& soundfont, const std::string& imported);

// A project with no clip yet takes the song's tempo (held to 20..300 BPM)
// and its tempo map, the map's changes after the first moved to
// `start_beat`, where the song goes; a project with clips, or a song
// without a tempo, keeps the project's. Answers whether it took it.
bool import_tempo(Project& project, const ImportResult& result, double start_beat);

// Appends the tracks while the project holds fewer than 256; answers how
// many were added.
std::size_t apply_import(Project& project, const ImportResult& result, const ImportTarget& target);

}  // namespace tovu::daw
