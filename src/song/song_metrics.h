// Seven numbers between 0 and 1 that sum a planned song up before any note
// is written: energy, drive, harmonic colour, melody, groove, form variety
// and contrast.
#pragma once

#include <array>

#include "music/song_records.h"

namespace tovu::song {

std::array<double, 7> song_metrics(const music::GeneratedSong& song);

}  // namespace tovu::song
