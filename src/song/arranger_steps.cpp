/*
 * Answers yes-or-no questions about one part or one section, then builds index lists from the
 * answers. Indices are the common currency: the grid, the role list and the name list are all
 * addressed by the same part number, so they must keep the same part order. The single tests and
 * the gathers index without a bounds check, so callers pass positions that exist. Results keep the
 * order of their input, and nothing is stored between calls.
 */
#include "song/arranger_steps.h"

#include <algorithm>
#include <cmath>

#include "music/genre_tables.h"
#include "song/song_form.h"

namespace tovu::song {

namespace {

bool arranger_role_is_rhythm(music::PartRole r) { return r == music::kRoleBass || r == music::kRoleDrums; }

}  // namespace

// The column (section) comes before the part in the arguments, while the grid is stored row by
// part.
std::uint8_t grid_cell(const ActivityGrid& grid, std::size_t column, std::size_t part) { return grid[part][column]; }

bool part_is_rhythm(std::span<const music::PartRole> roles, std::size_t part) {
    return arranger_role_is_rhythm(roles[part]);
}

bool any_rhythm_part(std::span<const music::PartRole> roles, std::span<const std::size_t> parts) {
    return std::any_of(parts.begin(), parts.end(), [&](std::size_t i) { return part_is_rhythm(roles, i); });
}

bool section_is_chorus_like(std::span<const music::SongSection> sections, std::size_t section) {
    return music::is_chorus_name(sections[section].name);
}

// The part must be silent in both rest sections and have played somewhere in the leading ones; a
// "riser" or a masked-out part never returns. `t.grid` must be set, and with `masked` on, the mask
// needs a byte for this part.
bool part_can_return(const ReturnTest& t, std::size_t part) {
    const std::vector<std::uint8_t>& row = (*t.grid)[part];
    if (row[t.rest_a] != 0 || row[t.rest_b] != 0) return false;
    // The name list may be shorter than the grid; a part beyond its end just skips the riser test.
    if (part < t.names.size() && t.names[part] == "riser") return false;
    if (t.masked && t.mask[part] == 0) return false;
    if (t.played_within == 0) return false;
    // Clamped to the row: 8 leading sections asked of a row of 5 means all 5 are searched.
    const std::size_t c = std::min(t.played_within, row.size());
    return std::any_of(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(c), [](std::uint8_t b) { return b != 0; });
}

ActivityGrid part_activity_grid(std::span<const std::string> parts, std::span<const music::SongSection> sections,
                                std::uint8_t form_kind, bool vocal) {
    ActivityGrid grid;
    for (const std::string& name : parts) {
        std::vector<std::uint8_t> row;
        // The sections are walked in order for every part, so all rows have the same length and
        // column i is section i throughout.
        for (const music::SongSection& s : sections) row.push_back(part_plays_in_section(name, s, form_kind, vocal) ? 1 : 0);
        grid.push_back(std::move(row));
    }
    return grid;
}

std::vector<std::size_t> parts_playing_in_section(const ActivityGrid& grid, std::size_t section, std::size_t from,
                                                  std::size_t to) {
    return indices_where(from, to, [&](std::size_t i) { return grid_cell(grid, section, i) != 0; });
}

std::vector<std::size_t> rhythm_parts(std::span<const std::size_t> parts, std::span<const music::PartRole> roles) {
    std::vector<std::size_t> out;
    for (std::size_t i : parts)
        if (part_is_rhythm(roles, i)) out.push_back(i);
    return out;
}

std::vector<std::size_t> chorus_like_sections(std::span<const music::SongSection> sections, std::size_t from,
                                              std::size_t to) {
    return indices_where(from, to, [&](std::size_t i) { return section_is_chorus_like(sections, i); });
}

std::vector<std::string_view> section_names_between(std::span<const music::SongSection> sections, std::size_t lo,
                                                     std::size_t hi, bool exhausted) {
    std::vector<std::string_view> out;
    if (exhausted || lo > hi) return out;
    // `hi` may lie past the end: lo 2 and hi 9 over 4 sections give sections 2 and 3. The views
    // borrow the names, so the sections must outlive the result.
    for (std::size_t i = lo; i <= hi && i < sections.size(); ++i) out.emplace_back(sections[i].name);
    return out;
}

// The range is half open and walked upwards, so the result is sorted; `from` >= `to` gives an
// empty list.
std::vector<std::size_t> indices_where(std::size_t from, std::size_t to, const std::function<bool(std::size_t)>& test) {
    std::vector<std::size_t> out;
    for (std::size_t i = from; i < to; ++i)
        if (test(i)) out.push_back(i);
    return out;
}

std::vector<std::string> part_names_at(std::span<const std::size_t> parts, std::span<const std::string> names) {
    std::vector<std::string> out;
    for (std::size_t i : parts) out.push_back(names[i]);
    return out;
}

std::vector<music::TheoryNote> notes_at_indices(std::span<const music::TheoryNote> notes,
                                                std::span<const std::uint64_t> indices) {
    std::vector<music::TheoryNote> out;
    // Order and repeats follow `indices`: 3, 1, 3 gives three notes, the first and last alike.
    for (std::uint64_t i : indices) out.push_back(notes[i]);
    return out;
}

std::vector<music::ProgressionChord> tile_pattern(const std::vector<std::pair<std::uint8_t, music::ChordQuality>>& pattern,
                                                  std::int64_t b, std::int64_t c, double slot, double end) {
    // The slot length and the cut go before the slot range in this call, the reverse of this
    // function's own order.
    return music::progression_chords_over_slots(pattern, slot, end, b, c);
}

std::vector<std::uint8_t> note_keys_at_indices(std::span<const daw::Note> notes, std::span<const std::uint64_t> indices) {
    std::vector<std::uint8_t> out;
    for (std::uint64_t i : indices) out.push_back(notes[i].key);
    return out;
}

std::vector<std::uint8_t> keys_at_indices(std::span<const music::TheoryNote> notes,
                                          std::span<const std::uint64_t> indices) {
    std::vector<std::uint8_t> out;
    for (std::uint64_t i : indices) out.push_back(notes[i].key);
    return out;
}

std::vector<std::uint8_t> chord_pitch_classes(std::span<const std::uint8_t> intervals, std::uint8_t root) {
    std::vector<std::uint8_t> out;
    // Interval 7 over root 9 is 16, so class 4. The sum is narrowed to one byte before the
    // remainder, so the two must add up to no more than 255.
    for (std::uint8_t b : intervals) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint8_t>(b + root) % 12));
    return out;
}

std::vector<std::uint8_t> pitch_classes_of_keys(std::span<const std::uint8_t> keys) {
    std::vector<std::uint8_t> out;
    for (std::uint8_t k : keys) out.push_back(k % 12);
    return out;
}

std::vector<std::uint8_t> keys_in_middle_register(std::span<const std::uint8_t> classes) {
    std::vector<std::uint8_t> out;
    // Adding 5 puts class 7 (G) at the bottom: 7 gives 55, 0 gives 60 and 6 gives 66.
    for (std::uint8_t pc : classes)
        out.push_back(static_cast<std::uint8_t>(static_cast<std::uint8_t>(pc + 5) % 12 + 55));
    return out;
}

}  // namespace tovu::song
