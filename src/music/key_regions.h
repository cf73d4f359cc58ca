// Key regions: the song's time line in stretches of one key, found by a
// least-cost path over per-span key scores that charges for every change.
#pragma once

#include <cstdint>
#include <vector>

#include "music/key_detect.h"
#include "music/theory_types.h"

namespace tovu::music {

struct WeightedTrack {
    std::vector<TheoryNote> notes;
    double weight = 1.0;
};

std::vector<KeyRegion> song_key_regions(const std::vector<WeightedTrack>& tracks, double total, double span);
// The scores are changed in place by the global-key prior.
std::vector<KeyRegion> decode_key_regions(std::vector<KeyScores>& scores, const std::vector<std::uint8_t>& silent,
                                          double span, double total);
std::vector<KeyRegion> merge_short_key_regions(std::vector<KeyRegion> regions, double minimum);
// The key of the first region holding t, else of the last; none (mode 2)
// without regions.
MusicKey key_at_time(const std::vector<KeyRegion>& regions, double t);

// Key regions from the notes alone, each span scored over itself and its
// neighbours.
std::vector<KeyRegion> span_harmony_analysis(const std::vector<TheoryNote>& notes, double total, double span);

}  // namespace tovu::music
