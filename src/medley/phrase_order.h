// Which phrase each medley section plays: a smart order that follows the
// story's energy, a seeded shuffle, or a keyed shuffle that can carry a
// hidden text (written as digits in base n, one phrase per digit).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "medley/phrase.h"

namespace tovu::medley {

std::vector<std::size_t> seeded_permutation(std::size_t n, std::string_view key);

// method: 0 smart, 1 random, 2 cipher (keyed shuffle without a text).
// Energies steer the smart order; none gives the built-in curve.
std::vector<std::size_t> select_phrases(const std::vector<Phrase>& phrases, std::size_t slots, int method,
                                        std::uint64_t seed, std::string_view order_key, std::uint8_t tonic, bool minor,
                                        const std::vector<double>* energies);

std::vector<std::size_t> encode_text_as_phrases(std::string_view text, std::size_t n, std::string_view key);
std::optional<std::string> decode_text_from_phrases(const std::vector<std::size_t>& order, std::size_t n,
                                                    std::string_view key);

}  // namespace tovu::medley
