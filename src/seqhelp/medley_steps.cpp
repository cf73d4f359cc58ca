/*
 * Table lookups, digest splitting and a name test, each independent of the others. Lookups outside
 * their table give zero instead of failing, so the list forms return one entry for every index or
 * position asked for.
 */
#include "seqhelp/medley_steps.h"

namespace tovu::seqhelp {

namespace {

// The two tables are parallel and must keep the same order. Length times count gives 8, 4, 4, 2, 2
// and 2 beats.
constexpr double kNoteValueBeats[kNoteValueCount] = {4.0, 2.0, 1.0, 0.5, 0.25, 0.125};
constexpr std::uint64_t kNoteValueTimes[kNoteValueCount] = {2, 2, 4, 4, 8, 16};

}  // namespace

double note_value_length(std::size_t index) { return index < kNoteValueCount ? kNoteValueBeats[index] : 0.0; }

std::uint64_t note_value_count(std::size_t index) { return index < kNoteValueCount ? kNoteValueTimes[index] : 0; }

std::vector<std::uint64_t> note_value_counts(std::span<const std::size_t> indices) {
    std::vector<std::uint64_t> out;
    out.reserve(indices.size());
    for (const std::size_t i : indices) out.push_back(note_value_count(i));
    return out;
}

std::vector<std::uint64_t> entries_at_positions(std::span<const std::size_t> positions,
                                                std::span<const std::uint64_t> entries) {
    std::vector<std::uint64_t> out;
    out.reserve(positions.size());
    for (const std::size_t p : positions) out.push_back(p < entries.size() ? entries[p] : 0);
    return out;
}

// Ten bytes in chunks of 4 give three words, starting at bytes 8, 4 and 0; the first is digest[8]
// + 256 * digest[9]. A zero chunk returns early, before the division.
std::vector<std::uint64_t> digest_words_from_end(std::span<const std::uint8_t> digest, std::size_t chunk) {
    std::vector<std::uint64_t> out;
    if (chunk == 0 || digest.empty()) return out;
    const std::size_t count = (digest.size() + chunk - 1) / chunk;
    out.reserve(count);
    // Testing before the decrement lets the unsigned counter reach chunk 0 and stop without
    // wrapping.
    for (std::size_t c = count; c-- > 0;) {
        const std::size_t begin = c * chunk;
        const std::size_t end = std::min(begin + chunk, digest.size());
        std::uint64_t v = 0;
        // Little-endian; bytes past the eighth cannot fit a word and are left out.
        for (std::size_t b = std::min(end, begin + 8); b-- > begin;) v = (v << 8) | digest[b];
        out.push_back(v);
    }
    return out;
}

// The bytes C2 B7 are the UTF-8 middle dot, which counts only with a space on both sides. The
// ending is case-sensitive, so "Roll" is accepted.
bool own_midi_clip_name(std::string_view name) {
    if (name.find(" \xC2\xB7 ") != std::string_view::npos) return false;
    return !(name.size() >= 4 && name.ends_with("roll"));
}

}  // namespace tovu::seqhelp
