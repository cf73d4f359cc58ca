// The harmony of a planned song: chord lists typed by a user or a model
// fitted to the key, the song's harmonic family, each section's letter,
// key and progression, and the per-genre harmony numbers.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "music/song_records.h"

namespace tovu::song {

struct FittedChords {
    std::string progression;  // Roman numerals; empty when nothing was usable
    std::vector<std::string> notes;
};
FittedChords fit_chord_list(std::string_view text, std::uint8_t mode, std::uint8_t tonic);

music::HarmonyProfile genre_harmony_profile(std::string_view genre);
std::pair<double, double> genre_groove_pair(std::string_view genre);
// loop, circle, modal, andalusian or borrowed.
std::string harmonic_family(const music::GeneratedSong& song);
std::vector<std::string_view> degree_chords_of_family(std::string_view family, std::uint8_t mode);
// 'A' verse-like, 'B' chorus-like, 'C' contrast, 'D' build.
char section_letter(std::string_view name);
// (mode, tonic) of section i.
std::pair<std::uint8_t, std::uint8_t> section_key(const music::GeneratedSong& song, std::size_t i);
std::string section_progression(const music::GeneratedSong& song, std::size_t i);
// (root, quality) of a degree of the key, as a seventh chord when asked.
std::pair<std::uint8_t, music::ChordQuality> diatonic_chord_quality(std::uint8_t mode, std::uint8_t tonic,
                                                                    std::uint32_t degree, bool seventh);
// The diatonic degree (0..6) whose triad a 12-bin pitch-class weight
// profile fits best.
std::uint32_t best_degree_for_profile(const std::array<double, 12>& profile, std::uint8_t mode, std::uint8_t tonic);
// "\tharmony: verse i VI III VII; chorus ..." (the line opens with a tab)
std::string describe_song_harmony(const music::GeneratedSong& song);

}  // namespace tovu::song
