// The small list steps the composition tools share: orderings of notes,
// rhythm-pattern filters, pitch and hit generators drawing from the
// composer's generator, readers of short texts, gatherers of notes and
// labels, and the laying out of a progression over chord slots.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "music/song_records.h"
#include "music/theory_types.h"

namespace tovu::music {

// Stable orderings. The total-order one (for gestures) places every start,
// NaN included, by the IEEE total order.
void sort_theory_notes_by_start(std::vector<TheoryNote>& notes);
void sort_note_refs_by_start(std::vector<const TheoryNote*>& refs);
void sort_theory_notes_by_start_then_key(std::vector<TheoryNote>& notes);
void sort_note_indices_by_start_then_key(std::vector<std::size_t>& indices, const std::vector<TheoryNote>& notes);
struct StartKey {
    double start = 0;
    std::uint8_t key = 0;
};
void sort_clip_note_indices_by_start_then_key(std::vector<std::size_t>& indices, const std::vector<StartKey>& notes);

struct RhythmHit {
    double position = 0;
    double length = 0;
};
using RhythmPattern = std::vector<RhythmHit>;
std::vector<RhythmPattern> keep_offbeat_patterns(const std::vector<RhythmPattern>& bank);
std::vector<RhythmPattern> keep_onbeat_patterns(const std::vector<RhythmPattern>& bank);
std::vector<std::uint8_t> scale_keys_in_range(MusicKey key, std::uint8_t lo, std::uint8_t hi);
std::vector<std::uint8_t> chord_keys_in_range(std::uint8_t root, ChordQuality quality, std::uint8_t lo, std::uint8_t hi);

struct GateHit {
    double start = 0;
    double length = 0;
    float velocity = 0;
};
std::vector<GateHit> gate_hits(std::int64_t a, std::int64_t b, double density, ComposeRng& rng);
std::vector<std::int32_t> random_melody_steps(std::size_t n, ComposeRng& rng);
std::vector<std::size_t> random_tone_indices(std::int32_t a, std::int32_t b, std::size_t n, ComposeRng& rng);

std::vector<std::string_view> split_request_words(std::string_view text);
std::vector<std::string_view> split_chord_tokens(std::string_view text);
std::vector<std::pair<std::string, std::string>> parse_key_value_list(std::string_view text);
std::vector<bool> hit_mask_from_text(std::string_view text);
std::vector<std::uint64_t> numbers_from_list_text(std::string_view text);
struct DrumLane {
    std::uint8_t key = 0;
    std::vector<bool> hits;
};
std::vector<std::pair<std::uint8_t, std::string>> hit_masks_as_text(const std::vector<DrumLane>& lanes);
std::vector<std::string> key_value_strings(const std::vector<std::pair<std::string, std::string>>& pairs);

std::vector<TheoryNote> pitched_part_notes(const std::vector<PartNotes>& parts);
std::vector<TheoryNote> harmony_part_notes(const std::vector<PartNotes>& parts);
std::vector<const TheoryNote*> kick_note_refs(const std::vector<TheoryNote>& notes);
std::vector<TheoryNote> notes_at_indices(const std::vector<std::size_t>& indices, const std::vector<TheoryNote>& notes);
std::vector<std::string> roman_labels_in_key_regions(const std::vector<ChordSpan>& chords,
                                                     const std::vector<KeyRegion>& regions, MusicKey fallback);

// The chord writer's chord: a second start, length and root repeat the
// first unless a writer splits the chord.
struct ProgressionChord {
    double start = 0;
    double length = 0;
    double second_start = 0;
    double second_length = 0;
    ChordQuality quality = 0;
    std::uint8_t root = 0;
    std::uint8_t second_root = 0;
    std::uint8_t flag = 0;
};
std::vector<ProgressionChord> progression_chords_over_slots(const std::vector<std::pair<std::uint8_t, ChordQuality>>& entries,
                                                            double slot, double total, std::int64_t a, std::int64_t b);
std::vector<ProgressionChord> chord_readings_to_chords(const std::vector<ChordSpan>& readings);

}  // namespace tovu::music
