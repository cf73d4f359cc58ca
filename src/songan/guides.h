// Guide songs: the summary of an existing song that the song builder
// follows (form, loop progression, tempo, key, parts), made from a
// transcribed recording or from an imported song file, and the process-wide
// cache of the guides of song files.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "daw/import/import_result.h"
#include "music/song_records.h"

namespace tovu::songan {

// A guide that copies a transcription's progression, form, report, tempo
// and key; no parts, style "pop".
music::GuideSong build_guide(const music::AudioTranscription& grid);

// Longer songs are analysed over their first this many bars: the per-bar
// lists and the report stay bounded whatever length a file claims.
inline constexpr std::uint32_t kMaxGuideBars = 4096;

// The guide of an imported song, or nothing when no track has notes.
std::optional<music::GuideSong> build_guide_plan(const daw::ImportResult& song);

// The guide of a song file read, imported and planned now; nothing when
// any step fails.
std::shared_ptr<const music::GuideSong> guide_of_song_file(const std::string& path);

// The guide of a song file, imported and planned on the first request and
// kept by path; nothing when the file cannot be read, imported or planned.
std::shared_ptr<const music::GuideSong> guide_cache_get(const std::string& path);

// The role word of an imported part from its name, else from its notes
// ("drums" for a part without a program).
std::string instrument_for_part_words(const daw::ImportedTrack& track);

}  // namespace tovu::songan
