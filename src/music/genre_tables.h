// The genre style table of the part composer, the genre presets of the
// song generator and the instrument catalogue with its part roles.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "music/theory_types.h"

namespace tovu::music {

struct GenreStyle {
    std::string_view name;
    std::array<std::string_view, 4> progression_slots;
    std::size_t progression_count;
    std::string_view feel;
    std::string_view bass;
    std::string_view chords;
    std::string_view contour;
    double density;
    double chords_per_bar;
    bool minor;
    std::span<const std::string_view> progressions() const { return {progression_slots.data(), progression_count}; }
};

std::span<const GenreStyle> genre_styles();
// Exact name first over all rows, then the first row whose name contains
// the word or is contained in it; none for a blank word.
const GenreStyle* find_genre_style(std::string_view word);
std::vector<std::string_view> genre_style_names();
// The text daw_th_vocab answers.
std::string vocabulary_text();

struct GenrePreset {
    std::string_view name;
    std::string_view family;
    std::string_view kit;
    std::string_view drum_style;
    std::array<std::string_view, 8> instrument_slots;
    std::size_t instrument_count;
    std::array<std::string_view, 8> alias_slots;
    std::size_t alias_count;
    double bpm;
    double loudness;
    std::uint8_t form;  // 0 club, 1 song, 2 cinematic
    std::span<const std::string_view> instruments() const { return {instrument_slots.data(), instrument_count}; }
    std::span<const std::string_view> aliases() const { return {alias_slots.data(), alias_count}; }
};

// GENRE_PRESETS, in table order.
std::span<const GenrePreset> genre_presets();
// Name, then aliases, exact after trimming and lower-casing; the "pop" row
// when nothing matches.
const GenrePreset& find_genre_preset(std::string_view word);
// The exact row of a name or alias, or null.
const GenrePreset* genre_preset_of_word(std::string_view lowered_word);
// The default sections of a form kind scaled by a length factor.
std::vector<SongSection> form_of_genre_kind(std::uint8_t kind, double factor);
// False for folk, jazz, rock, lofi, ballad, ambient, cinematic, orchestral.
bool genre_has_drops(std::string_view genre);

struct InstrumentInfo {
    std::string_view name;
    std::array<std::string_view, 10> alias_slots;
    std::size_t alias_count;
    std::uint8_t low;
    std::uint8_t high;
    std::uint8_t program;
    PartRole role;
    std::span<const std::string_view> aliases() const { return {alias_slots.data(), alias_count}; }
};

// INSTRUMENT_TABLE, in table order.
std::span<const InstrumentInfo> instrument_table();
// The row whose canonical name is the trimmed, lower-cased name, or null.
const InstrumentInfo* find_catalogue_instrument(std::string_view name);
PartRole role_of_instrument_name(std::string_view name);
bool is_chorus_name(std::string_view name);
// The family word of a section name ("pre-chorus" is a "build", "solo" a
// "verse").
std::string_view section_family_of_name(std::string_view name);

}  // namespace tovu::music
