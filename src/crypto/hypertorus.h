// The hypertorus hash: a memory-hard proof of work. A 16 MiB table is filled
// from the input with keyed BLAKE3 and chained, then 262,144 data-dependent
// steps read and rewrite one table word each, so the whole table must stay
// resident. A digest meets a difficulty D when, read as a little-endian
// 256-bit number, digest x D stays below 2^256.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace tovu::crypto {

inline constexpr std::size_t kHypertorusWords = std::size_t{1} << 21;  // 16 MiB
inline constexpr std::size_t kHypertorusScratchWords = 8192;            // 64 KiB
inline constexpr std::uint32_t kHypertorusSteps = 262144;

// Reused by every computation of its owner; each one overwrites it whole.
struct HypertorusTable {
    std::unique_ptr<std::uint64_t[]> words;
    std::unique_ptr<std::uint64_t[]> scratch;
};

// d, c, b, h, e after a step.
using HypertorusTrace = std::array<std::uint32_t, 5>;

HypertorusTable hypertorus_table_new();
void hypertorus_fill(HypertorusTable& table, std::span<const std::uint8_t, 64> seed);
std::array<std::uint8_t, 32> hypertorus_mix(HypertorusTable& table, std::span<const std::uint8_t> input);
// With interval k > 0 a record follows steps k, 2k, ...; k = 0 records
// nothing. The digest is hypertorus_mix's.
std::array<std::uint8_t, 32> hypertorus_pow(HypertorusTable& table, std::span<const std::uint8_t> input,
                                            std::uint64_t interval, std::vector<HypertorusTrace>& trace);

// False for difficulty 0; true when digest x difficulty < 2^256.
bool meets_difficulty(std::span<const std::uint8_t, 32> digest, unsigned __int128 difficulty);

}  // namespace tovu::crypto
