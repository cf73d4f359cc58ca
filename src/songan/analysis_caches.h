// The process-wide analyses of recordings, by path exactly as the caller
// gave it: a-cappella transcriptions with their guides, and readings of
// reference songs. Entries are only added or replaced; readers keep their
// shared copy valid however the map changes afterwards.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "music/song_records.h"

namespace tovu::songan {

struct AcapellaEntry {
    std::shared_ptr<const music::AudioTranscription> grid;
    std::shared_ptr<const music::GuideSong> guide;
};

std::optional<AcapellaEntry> acapella_cache_get(const std::string& path);
void acapella_cache_put(const std::string& path, AcapellaEntry entry);

std::shared_ptr<const music::SongAnalysis> reference_analysis_get(const std::string& path);
void reference_analysis_put(const std::string& path, std::shared_ptr<const music::SongAnalysis> analysis);

}  // namespace tovu::songan
