// The small steps the song writers and commands shape their lists with:
// pitch searches, chord voicing and line fitting, word and text lists,
// part orderings, key names and Roman numerals, and the one-line summary
// of a sung song's analysis.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "music/song_records.h"

namespace tovu::song {

// ---- Pitch steps ----
std::optional<std::uint8_t> nearest_chord_tone_in_key(std::uint8_t key, const music::ChordSpan& chord,
                                                      music::MusicKey in, int lo, int hi);
std::vector<std::uint8_t> nearest_keys_for_pitch_classes(const std::vector<std::uint8_t>& classes, std::uint8_t low,
                                                         std::uint8_t high, double target);
std::vector<std::uint8_t> place_pitch_classes_near(const std::vector<std::uint8_t>& classes, std::uint8_t low,
                                                   std::uint8_t high, const std::vector<std::uint8_t>& references);
std::vector<music::TheoryNote> invert_keys_in_scale(const std::vector<music::TheoryNote>& notes,
                                                    const std::vector<std::uint8_t>& scale, std::uint8_t axis);
// Each tone of the chord in the register, as near the previous voicing as
// it goes; sorted ascending.
std::vector<std::uint8_t> voice_chord_near(const std::vector<std::uint8_t>& tones, std::uint8_t low, std::uint8_t high,
                                           const std::vector<std::uint8_t>& previous, double centre);
// Absorbs very short notes, splits long ones and merges surplus short ones
// until the line roughly matches `n` syllables.
void fit_line_to_syllables(std::vector<music::TheoryNote>& line, std::uint32_t n);

// ---- Text and list steps ----
std::vector<std::string> stretch_word_list(const std::vector<std::string>& words, std::size_t n);
std::vector<std::string> split_paragraphs(std::string_view text);
// One text per section from (clip start, lyric) pairs: the lyrics of the
// clips starting inside it, joined by line feeds.
std::vector<std::string> section_lyric_texts(const std::vector<std::pair<double, double>>& section_spans,
                                             const std::vector<std::pair<double, std::string>>& clips);
// "{name} ({role}, {tempo} bpm, from bar {n})" per movement.
std::vector<std::string> movement_lines(const std::vector<music::Movement>& movements,
                                        const std::vector<double>& section_starts);
std::vector<std::pair<std::string, std::string>> plan_overrides(const std::vector<std::pair<std::string, std::string>>& pairs);
std::vector<std::string_view> form_words(std::string_view text);
void movement_names(std::vector<std::string>& lines, const std::vector<music::Movement>& movements);
// The Roman numeral of a chord lasting 4 beats from beat 0, in the key.
std::string roman_numeral_label_4_beats(std::uint8_t root, music::ChordQuality quality, music::MusicKey key);
std::vector<std::string> roman_labels(const std::vector<std::pair<std::uint8_t, music::ChordQuality>>& chords,
                                      music::MusicKey key);
std::vector<std::string> section_value_lines(const std::vector<music::SongSection>& sections,
                                             const std::vector<std::string>& texts);
std::vector<std::string> entry_lines(const std::vector<std::pair<std::string, std::string>>& entries, std::size_t n);

// ---- Orderings ----
void order_parts_by_energy(std::vector<std::size_t>& indices, const std::vector<music::PartRole>& roles, double energy);
void order_parts_by_layer(std::vector<std::size_t>& indices, const std::vector<music::PartRole>& roles);
void order_notes_by_key(std::vector<std::size_t>& indices, const std::vector<music::TheoryNote>& notes);
void order_notes_by_time(std::vector<std::size_t>& indices, const std::vector<music::TheoryNote>& notes);

// ---- Key names, numerals, summaries ----
std::vector<std::string> roman_numeral_table(const std::vector<std::uint8_t>& degrees, bool minor);

struct SungAnalysis {
    double tempo = 0;
    bool heard = false;
    music::MusicKey key{};
    double confidence = 0;
    std::size_t notes = 0;
    double tuning_cents = 0;
    std::string chords;
    std::string chorus_chords;
    std::vector<std::string> labels;
    std::vector<music::SongSection> sections;
};
std::string analysed_section_list(const SungAnalysis& a);
std::string analysis_summary_line(const SungAnalysis& a);

}  // namespace tovu::song
