// The shape of a song's form: reading a form typed as words, easing the
// energy steps between sections, builds that lead into a chorus, and which
// parts play in a section.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "music/song_records.h"

namespace tovu::song {

// The section words after "structure" (or "form:"), each with an optional
// bar count 1..64; nothing when fewer than three sections are named.
std::optional<std::vector<music::SongSection>> read_song_form(std::string_view text, std::uint8_t form_kind);
double energy_of_family(std::string_view family);
// Caps jumps that have no reason; answers how many sections changed.
std::size_t shape_section_energy(std::vector<music::SongSection>& sections);
bool section_builds_to_chorus(const music::GeneratedSong& song, std::size_t i);
bool part_plays_in_section(std::string_view name, const music::SongSection& section, std::uint8_t form_kind,
                           bool vocal);
// part_plays_in_section over every section as 1 or 0; the table form runs it
// once per part name, in part order.
std::vector<std::uint8_t> section_activity_flags(std::string_view name,
                                                 std::span<const music::SongSection> sections,
                                                 std::uint8_t form_kind, bool vocal);
std::vector<std::vector<std::uint8_t>> part_section_activity(std::span<const std::string> names,
                                                             std::span<const music::SongSection> sections,
                                                             std::uint8_t form_kind, bool vocal);
// "intro 8, verse 16, chorus 8".
std::string structure_text(const std::vector<music::SongSection>& sections);

}  // namespace tovu::song
