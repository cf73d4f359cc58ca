// A section's chords on a beat grid with its turnaround and cadence, the
// key's scale as steps, nearest-key searches, the tempo map of a song's
// movements, and the small rules the part writers share at section and
// phrase borders: chord groups, a lead's run-in and the bass approach.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "music/song_records.h"
#include "seqhelp/scale_notes.h"

namespace tovu::song {

struct SectionChords {
    std::uint8_t mode = 0;
    std::uint8_t tonic = 0;
    std::vector<music::ChordSpan> spans;
};
SectionChords chord_spans_of_section(const music::GeneratedSong& song, std::size_t i, double rate);
std::vector<std::pair<std::uint8_t, music::ChordQuality>> parse_chord_list(std::string_view text, std::uint8_t mode,
                                                                          std::uint8_t tonic);
using seqhelp::scale_mirror_note;
using seqhelp::scale_note_near;
// The key of the pitch class nearest `reference` within [low - 2, high + 2].
std::optional<int> nearest_key_in_register(int pitch_class, int low, int high, int reference);
std::optional<int> nearest_key_in_range(int pitch_class, int a, int b, int reference);
std::optional<int> nearest_chord_key_in_range(const std::vector<int>& classes, int a, int b, int reference);
// (beat, bpm) points; empty for a single movement.
std::vector<std::pair<double, double>> tempo_map_from_movements(const music::GeneratedSong& song);

// Groups of two or more notes starting within 0.03 beats of the group's
// first note.
std::vector<std::vector<std::size_t>> chord_groups(const std::vector<music::TheoryNote>& notes);
std::vector<music::TheoryNote> splice_lead_run(const std::vector<music::TheoryNote>& lead, std::uint32_t bar,
                                               const std::vector<music::TheoryNote>& run, double cutoff);

struct ApproachSettings {
    std::int32_t count = 0;
    double min_length = 0;
    std::uint16_t max_leap = 0;
    double probability = 0;
};
struct ApproachDecision {
    bool approach = false;
    std::uint32_t choice = 0;  // 12 random bits
};
ApproachDecision bass_approach(const music::GeneratedSong& song, std::uint64_t part, std::size_t section,
                               const ApproachSettings& settings, const std::vector<music::TheoryNote>& bass,
                               std::size_t n);

}  // namespace tovu::song
