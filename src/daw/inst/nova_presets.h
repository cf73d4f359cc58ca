// The Zori factory presets: the built-in preset text (templates and 100
// presets of "key = value" lines), its parser, the shared list built from it
// once, and the texts made from a preset (usage summary, the users' guide).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::daw {

struct NovaAutoRule {
    std::uint8_t macro = 0;  // 0 is M1
    std::array<std::string, 3> moves;  // build, drop, breakdown
    bool operator==(const NovaAutoRule&) const = default;
};

struct NovaPreset {
    std::string name, cat, desc, role, family;
    std::vector<std::string> genres;
    std::string style, play;
    std::vector<std::string> macros;
    std::string notes, pattern, mix;
    std::vector<NovaAutoRule> autos;
    std::string switch_word;
    std::uint8_t range_low = 24, range_high = 60;
    std::vector<float> values;
};

// The embedded factory text ("nova_presets.txt"), CRLF line ends.
std::string_view nova_presets_text();

// Presets of a text in section order, templates included; every problem is
// appended to `warnings` ("nova_presets.txt:<line>: ...") and never stops it.
std::vector<NovaPreset> nova_factory_presets(std::string_view text, std::vector<std::string>& warnings);
// The same, with every warning written to standard error.
std::vector<NovaPreset> load_nova_factory_presets(std::string_view text);

// The 100 factory presets (templates removed), built once.
std::span<const NovaPreset> nova_factory_preset_list();
std::span<const std::string_view> nova_factory_preset_names();
// The first factory preset whose name equals `name` ignoring ASCII case.
const NovaPreset* nova_preset_named(std::string_view name);

// "C4" for 60: the pitch-class name and key / 12 - 1.
std::string nova_note_name(std::uint8_t key);
// "C4" -> 60, "Eb1" -> 27, "F#2" -> 42; nothing for anything else.
std::optional<std::uint8_t> note_name_to_key(std::string_view text);

// "poly", "mono" or "legato" from the preset's voice mode.
std::string_view nova_voice_mode_name(const NovaPreset& preset);
// The macro's name when set and not empty, else "macro N".
std::string nova_macro_label(std::span<const std::string> names, std::size_t index);
// One line: role, family, genres, range, how to play, then macros, pattern
// and mix when they are set.
std::string nova_preset_summary(const NovaPreset& preset);
// "M<n> <build> / <drop> / <breakdown>" per rule.
std::vector<std::string> guide_macro_lines(std::span<const NovaAutoRule> rules);
// Names of the other presets of `list` sharing the preset's switch word.
std::vector<std::string_view> switch_partners(std::span<const NovaPreset> list, const NovaPreset& preset);
// The Markdown guide to every factory preset, by category.
std::string nova_presets_guide();

}  // namespace tovu::daw
