/*
 * Small independent steps over sections, notes and keys, none of which keeps state. The folds and
 * counts start from the value passed in, so a caller can run them over several pieces in turn,
 * while others forward to the arranger or chord code with a different argument order.
 */
#include "song/spare_steps.h"

#include <cstdlib>

#include "seqhelp/span_steps.h"
#include "song/arranger_steps.h"

namespace tovu::song {

// Bars of 4, 8 and 8 give index 1 with 8 bars; no section over 4 bars gives an empty optional.
std::optional<std::pair<std::size_t, std::uint32_t>> longest_section_over_four_bars(
    std::span<const music::SongSection> sections) {
    std::optional<std::pair<std::size_t, std::uint32_t>> best;
    for (std::size_t i = 0; i < sections.size(); ++i)
        if (sections[i].bars > 4 && (!best || sections[i].bars > best->second)) best = {{i, sections[i].bars}};
    return best;
}

std::vector<std::string_view> section_names_in_range(const music::GeneratedSong& song, std::size_t lo, std::size_t hi) {
    return section_names_between(song.sections, lo, hi, false);
}

NearestFold nearest_key_with_pitch_class_fold(int a, int b, int c, std::uint8_t low, std::uint8_t high, int reference,
                                              NearestFold best) {
    // % keeps the sign of a negative number, so 12 is added back: -1 becomes 11.
    const int pc = ((c % 12) + 12) % 12;
    // `b` is excluded but `high` is included. If no key fits, `best` comes back unchanged.
    for (int k = a; k < b; ++k) {
        if (((k % 12) + 12) % 12 != pc || k < low || k > high) continue;
        const int d = std::abs(k - reference);
        if (d < best.first) best = {d, k};
    }
    return best;
}

NearestFold nearest_scale_degree(const std::array<std::uint8_t, 7>& scale, std::size_t start, int pitch_class,
                                 NearestFold best) {
    for (std::size_t i = start; i < scale.size(); ++i) {
        const int f = ((scale[i] - pitch_class) % 12 + 12) % 12;
        // Distance runs the short way round the octave: degree 11 against pitch class 0 has f = 11
        // and d = 1.
        const int d = std::min(f, 12 - f);
        if (d < best.first) best = {d, static_cast<int>(i)};
    }
    return best;
}

std::uint64_t count_spans_overlapping(std::span<const StartLength> spans, double s, double e, std::uint64_t count) {
    for (const StartLength& p : spans)
        if (seqhelp::overlaps_window(p, s, e)) ++count;
    return count;
}

// A note starting exactly at `e` is left out, so adjoining windows never count it twice.
std::uint64_t count_notes_starting_in(std::span<const daw::Note> notes, double s, double e, std::uint64_t count) {
    for (const daw::Note& n : notes)
        if (s <= n.start && n.start < e) ++count;
    return count;
}

std::vector<music::ProgressionChord> lay_repeating_entries(
    const std::vector<std::pair<std::uint8_t, music::ChordQuality>>& entries, double L, double T, std::int64_t a,
    std::int64_t b) {
    return music::progression_chords_over_slots(entries, L, T, a, b);
}

std::vector<music::TheoryNote> song_notes_at_indices(std::span<const std::uint64_t> indices,
                                                     std::span<const music::TheoryNote> notes) {
    return notes_at_indices(notes, indices);
}

std::vector<std::uint8_t> keys_to_pitch_classes(std::span<const std::uint8_t> keys) { return pitch_classes_of_keys(keys); }

std::vector<std::string> part_names_at_indices(std::span<const std::size_t> indices, const music::GeneratedSong& song) {
    return part_names_at(indices, song.instruments);
}

std::vector<std::string> names_at_indices(std::span<const std::size_t> indices, std::span<const std::string> names) {
    return part_names_at(indices, names);
}

// Each index must be below table.size(); the span does not check it.
std::vector<float> table_values_at_indices(std::span<const std::size_t> indices, std::span<const float> table) {
    std::vector<float> out;
    out.reserve(indices.size());
    for (std::size_t i : indices) out.push_back(table[i]);
    return out;
}

ShiftedLists shift_analysed_lists(const AnalysedPiece& piece) {
    ShiftedLists out;
    out.melody = piece.melody;
    // The chords are voiced at their unshifted times, so all three lists must be moved together
    // afterwards.
    auto [tones, bass] = music::voice_lead_triads(piece.chords, 0.6f);
    out.chord_tones = std::move(tones);
    out.bass = std::move(bass);
    // A bar is taken as 4 beats: an offset of 2 adds 8.
    const double shift = 4.0 * piece.bar_offset;
    for (auto* list : {&out.melody, &out.chord_tones, &out.bass})
        for (music::TheoryNote& n : *list) n.start += shift;
    return out;
}

}  // namespace tovu::song
