// Steps of the medley builder: the rhythm fitter's note-value table, picks
// by position, the seed words of a keyed digest, and the choice of the
// user's own MIDI clips and of the first part answering to a name.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace tovu::seqhelp {

// The rhythm fitter's six note values (4, 2, 1, 1/2, 1/4, 1/8 beats) and how
// many of each it lays down (2, 2, 4, 4, 8, 16). Index 0..5.
double note_value_length(std::size_t index);
std::uint64_t note_value_count(std::size_t index);
inline constexpr std::size_t kNoteValueCount = 6;

// An index past the table gives a count of 0.
std::vector<std::uint64_t> note_value_counts(std::span<const std::size_t> indices);

// entries[p] for each position p, in the order of the positions; a position
// past the entries gives 0.
std::vector<std::uint64_t> entries_at_positions(std::span<const std::size_t> positions,
                                                std::span<const std::uint64_t> entries);

// The digest cut into chunks from the start, taken last chunk first, each
// read as a little-endian word (a shorter last chunk fills the low bytes).
std::vector<std::uint64_t> digest_words_from_end(std::span<const std::uint8_t> digest, std::size_t chunk);

// A clip the user wrote: MIDI, starting at or after the beat (1e-6 early
// counts), not a generated answer (" · " in its name) and not a roll.
bool own_midi_clip_name(std::string_view name);
template <class Clip>
bool own_midi_clip_from(const Clip& clip, double start_beat) {
    return !clip.is_audio() && clip.start >= start_beat - 1e-6 && own_midi_clip_name(clip.name);
}

// The first (score, part) whose part `matches(part, names)` accepts.
template <class Part, class Names, class Matches>
std::optional<std::pair<double, const Part*>> first_part_matching_names(
    std::span<const std::pair<double, const Part*>> candidates, const Names& names, Matches matches) {
    for (const auto& c : candidates)
        if (matches(*c.second, names)) return c;
    return std::nullopt;
}

}  // namespace tovu::seqhelp
