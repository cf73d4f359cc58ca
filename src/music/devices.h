// Musical devices of a part: repeated progressions, cadences, motifs and
// sequences of the top line, scale runs and arpeggios.
#pragma once

#include <vector>

#include "music/theory_types.h"

namespace tovu::music {

// Sorted by start; equal starts keep the order found.
std::vector<MusicalDevice> find_musical_devices(const std::vector<TheoryNote>& notes,
                                                const std::vector<ChordSpan>& chords,
                                                const std::vector<KeyRegion>& regions);

}  // namespace tovu::music
