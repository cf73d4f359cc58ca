// The option text of an import production ("key=value" entries joined by
// ';') read into settings, and the small texts its report is made of.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "feel/feel_types.h"

namespace tovu::imp {

struct ProduceOptions {
    std::uint64_t seed = 1;
    bool analyse = false, clean = false, roles = false, nova = false, duck = false, mix = false, master = false;
    std::string perf = "off";  // the song's humanise preset, resolved
    double amount = 0.6;       // 0..1
    std::vector<std::string> parts;  // per-part preset words, "|"-separated
    std::optional<std::uint64_t> loud;  // the loudness choice as written
    // Whether "ai.genre" is written: any stage that reads or mixes the song.
    bool records_genre() const { return analyse || clean || roles || nova || duck || mix || master; }
};

ProduceOptions read_produce_options(std::string_view options);

// The preset of part position p: the "parts" entry there unless it is
// blank or "song", else the song's preset.
std::string part_preset(const ProduceOptions& o, std::size_t position);

// "C major", "F# minor": tonic names as a player spells the key.
std::string song_key_text(std::uint8_t mode, std::uint8_t tonic);

// A whole number of digits only, one leading '+' allowed, white space
// around it trimmed; nothing for anything else (a lone sign, a minus,
// letters, more than 2^64 - 1).
std::optional<std::uint64_t> parse_unsigned_trimmed(std::string_view text);

// Sections given in bars as stored items "start:end:name" in beats.
struct BarSection {
    std::string name;
    double start_bar = 0;
    double end_bar = 0;
};
std::vector<std::string> section_meta_items(const std::vector<BarSection>& sections);

// "2 bass" per (word, count) pair.
std::vector<std::string> role_count_texts(const std::vector<std::pair<std::string, std::uint64_t>>& counts);

// The names of the first eight sections, then "..." when there are more,
// joined with " > ".
std::string section_names_line(const std::vector<feel::SectionSpan>& sections);

// The duck word of a mix role: bass, pluck or lead, chord, pad; nothing for
// the roles that are not ducked.
std::optional<std::string_view> duck_word_of_role(std::uint8_t role, std::string_view label);

}  // namespace tovu::imp
