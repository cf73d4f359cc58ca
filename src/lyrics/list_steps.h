// Small list steps the vocal and lyric tools share: a long note searched
// backwards in a melody, the lyric of a chord's notes, items split into
// groups of nearly equal size, and repeated names numbered.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tovu::lyrics {

// The latest position p in [lo, hi) whose note (order[p] into lengths) is
// at least 0.75 beat long.
std::optional<std::size_t> find_long_note_back(std::size_t lo, std::size_t hi, const std::vector<std::size_t>& order,
                                               const std::vector<double>& lengths);

// Writes the text onto the chord's notes (only the top note with top_only,
// the others then get ""); answers the number of notes in the chord.
std::size_t assign_chord_lyric(bool top_only, std::vector<std::string>& lyrics, const std::vector<std::size_t>& chord,
                               std::size_t top, const std::string& text);

// n items in k (at least 1) groups: (first, end) for each group a of
// [from, to).
std::vector<std::pair<std::size_t, std::size_t>> even_group_bounds(std::size_t n, std::size_t k, std::size_t from,
                                                                  std::size_t to);

// A name occurring more than once in the list gets " " and its running
// count; a name occurring once stays as it is.
std::vector<std::string> number_repeated_names(const std::vector<std::string>& names);

}  // namespace tovu::lyrics
