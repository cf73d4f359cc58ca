// The medley's reproducible random stream and its key plan.
//
// Every random choice of a medley draws from a stream keyed with a purpose
// word and the seed ("mashup-7", "keys-7"), so one seed always gives the
// same medley and the purposes never share draws. Values are the 64-bit
// little-endian words of HMAC-SHA-256 blocks over a block counter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovu::medley {

struct MedleyRandom {
    std::string key;
    std::vector<std::uint64_t> pending;  // words of the last block, first word first
    std::uint64_t counter = 0;           // blocks made so far
};

// The fixed text that starts every block's message.
inline constexpr std::string_view kMedleyStreamTag = "tovu-medley";

MedleyRandom medley_random_new(std::string key);
std::uint64_t medley_random_next(MedleyRandom& r);
// A draw in [0, 1): (next value mod 1000) / 1000.
double medley_random_unit(MedleyRandom& r);

struct KeyPlanEntry {
    bool minor = false;
    std::uint8_t tonic = 0;
    std::string label;
};

// One entry per arc section ((energy, valence) pairs): start at the home
// key (moved to its relative key when the first section's mood asks), walk
// by fifths and relative keys, lift at most twice late on, come home last.
std::vector<KeyPlanEntry> plan_medley_keys(const std::vector<std::pair<double, double>>& arc, std::uint8_t home_tonic,
                                           bool home_minor, std::uint64_t seed);

}  // namespace tovu::medley
