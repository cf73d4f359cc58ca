// DAWproject export: the arrangement as "project.xml" (rendered stems as
// audio tracks, notes on muted note tracks), "metadata.xml", and the stems
// themselves, as entries of the container.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "daw/bundle/zip_writer.h"
#include "daw/project/model.h"

namespace tovu::daw {

struct StemFile {
    std::string path;         // relative to the bundle folder, '/'-separated
    std::size_t track = 0;    // index into the project's tracks
};

// metadata.xml, project.xml, then `audio_entries` in their order.
std::vector<ArchiveEntry> write_dawproject(const Project& project, double start_beat, double end_beat,
                                           double tail_seconds, std::uint32_t sample_rate,
                                           const std::vector<StemFile>& stems,
                                           const std::vector<ArchiveEntry>& audio_entries);

}  // namespace tovu::daw
