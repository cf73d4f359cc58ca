// The report of a song given as note parts: the same SongReport the audio
// analysis gives, plus what only notes tell (tension, hook, parts,
// syncopation, half-time).
#pragma once

#include <cstdint>
#include <vector>

#include "music/song_records.h"
#include "songan/report_types.h"

namespace tovu::songan {

// bars: four-beat bars to analyse; sections, labels and texts only from 8.
music::SongReport song_report(const std::vector<ReportPart>& parts, std::uint64_t bars, std::uint8_t mode,
                              std::uint8_t tonic);

}  // namespace tovu::songan
