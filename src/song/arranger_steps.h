// The arranger's small tests on one part or one section (who plays, who is
// rhythm, which sections sound like a chorus, who may come back after a
// rest), the selections it makes with them, and the gathers and pitch-class
// lists it reads notes and chords with. (Its orders are in song_steps.h.)
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "daw/project/model.h"
#include "music/compose_steps.h"
#include "music/song_records.h"

namespace tovu::song {

// One row of bytes per part, one byte per section, 1 where the part plays.
using ActivityGrid = std::vector<std::vector<std::uint8_t>>;

std::uint8_t grid_cell(const ActivityGrid& grid, std::size_t column, std::size_t part);
bool part_is_rhythm(std::span<const music::PartRole> roles, std::size_t part);
bool any_rhythm_part(std::span<const music::PartRole> roles, std::span<const std::size_t> parts);
bool section_is_chorus_like(std::span<const music::SongSection> sections, std::size_t section);

// What `part_can_return` reads besides the part: the two sections the part
// must rest in, the part names, an optional mask (a part whose byte is 0
// stays out) and how many leading sections count as "played before".
struct ReturnTest {
    const ActivityGrid* grid = nullptr;
    std::size_t rest_a = 0;
    std::size_t rest_b = 0;
    std::span<const std::string> names;
    bool masked = false;
    std::span<const std::uint8_t> mask;
    std::size_t played_within = 0;
};
bool part_can_return(const ReturnTest& test, std::size_t part);

// ---- Selections over the grid and the part and section lists ----

// One row per part name, one byte per section: whether the part plays there.
ActivityGrid part_activity_grid(std::span<const std::string> parts, std::span<const music::SongSection> sections,
                                std::uint8_t form_kind, bool vocal);
std::vector<std::size_t> parts_playing_in_section(const ActivityGrid& grid, std::size_t section, std::size_t from,
                                                  std::size_t to);
std::vector<std::size_t> rhythm_parts(std::span<const std::size_t> parts, std::span<const music::PartRole> roles);
std::vector<std::size_t> chorus_like_sections(std::span<const music::SongSection> sections, std::size_t from,
                                              std::size_t to);
// Names of sections lo..hi (inclusive); empty when `exhausted` or lo > hi.
std::vector<std::string_view> section_names_between(std::span<const music::SongSection> sections, std::size_t lo,
                                                     std::size_t hi, bool exhausted);
std::vector<std::size_t> indices_where(std::size_t from, std::size_t to, const std::function<bool(std::size_t)>& test);
std::vector<std::string> part_names_at(std::span<const std::size_t> parts, std::span<const std::string> names);

// A chord pattern laid over slots b..c-1 of `slot` beats from beat 0: entry
// k mod (pattern length) in slot k, the last slot cut at `end` (a NaN cut
// keeps the slot length). The chord writer's tiling of a section.
std::vector<music::ProgressionChord> tile_pattern(const std::vector<std::pair<std::uint8_t, music::ChordQuality>>& pattern,
                                                  std::int64_t b, std::int64_t c, double slot, double end);

// ---- Gathers and pitch classes ----
std::vector<music::TheoryNote> notes_at_indices(std::span<const music::TheoryNote> notes,
                                                std::span<const std::uint64_t> indices);
std::vector<std::uint8_t> keys_at_indices(std::span<const music::TheoryNote> notes,
                                          std::span<const std::uint64_t> indices);
std::vector<std::uint8_t> note_keys_at_indices(std::span<const daw::Note> notes, std::span<const std::uint64_t> indices);
// The entries whose one-byte class (read by `class_of`) is `c`, by
// reference, in table order.
template <class Entry, class ClassOf>
std::vector<const Entry*> entries_of_class(std::span<const Entry> table, std::uint8_t c, ClassOf class_of) {
    std::vector<const Entry*> out;
    for (const Entry& e : table)
        if (static_cast<std::uint8_t>(class_of(e)) == c) out.push_back(&e);
    return out;
}
// (interval + root) mod 12 for each interval of a chord's quality.
std::vector<std::uint8_t> chord_pitch_classes(std::span<const std::uint8_t> intervals, std::uint8_t root);
std::vector<std::uint8_t> pitch_classes_of_keys(std::span<const std::uint8_t> keys);
// Every pitch class on the twelve keys from G below middle C (55) to F# (66).
std::vector<std::uint8_t> keys_in_middle_register(std::span<const std::uint8_t> classes);

}  // namespace tovu::song
