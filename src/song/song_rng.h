// The seeded steps every choice of the song planner draws from: one
// xorshift64* step, and the seed mixes its rules start from.
#pragma once

#include <cstdint>

namespace tovu::song {

inline constexpr std::uint64_t kStarMultiplier = 0x2545F4914F6CDD1DULL;
inline constexpr std::uint64_t kSeedMask = 0xD1B54A32D192ED03ULL;
inline constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ULL;

inline std::uint64_t xorshift_step(std::uint64_t s) {
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    return s;
}

// (x with the lowest bit cleared) XOR the seed mask: the start of most
// streams.
inline std::uint64_t seeded_state(std::uint64_t x) { return (x & ~1ULL) ^ kSeedMask; }

// Uniform in [0, 1) from the top 53 bits of an output.
inline double unit_of(std::uint64_t output) { return static_cast<double>(output >> 11) * (1.0 / 9007199254740992.0); }

}  // namespace tovu::song
