// The small note-list helpers every song writer shares: a key held to
// 0..127 and the stable orders by start, and by start then key.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "music/theory_types.h"

namespace tovu::song {

inline std::uint8_t clamp_key(int k) { return static_cast<std::uint8_t>(std::clamp(k, 0, 127)); }

inline void sort_notes_by_start(std::vector<music::TheoryNote>& v) {
    std::stable_sort(v.begin(), v.end(),
                     [](const music::TheoryNote& a, const music::TheoryNote& b) { return a.start < b.start; });
}

inline void sort_notes_by_start_key(std::vector<music::TheoryNote>& v) {
    std::stable_sort(v.begin(), v.end(), [](const music::TheoryNote& a, const music::TheoryNote& b) {
        if (a.start != b.start) return a.start < b.start;
        return a.key < b.key;
    });
}

}  // namespace tovu::song
