// A hook or a user's motif in its seven guises: plain, ornamented, a step
// higher, mirrored, slowed, quickened and lifted at the end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "music/song_records.h"

namespace tovu::song {

struct MotifVariation {
    std::string name;
    std::vector<music::TheoryNote> notes;
};

inline constexpr std::string_view kMotifVariationNames[] = {"theme",        "decorated",  "sequence", "inversion",
                                                            "augmentation", "diminution", "finale"};

// Exactly `count` variations (names past the seventh repeat "finale");
// none for an empty motif.
std::vector<MotifVariation> develop_motif(const std::vector<music::TheoryNote>& motif, std::uint8_t mode,
                                          std::uint8_t tonic, std::size_t count, double amount, std::uint64_t seed);

}  // namespace tovu::song
