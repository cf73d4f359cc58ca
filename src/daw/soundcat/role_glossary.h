// What the sounds are for: the instrument guide and role glossary given to
// language models, the rules that accept or refuse a sound for a song role
// (measured detuning and off-harmonic energy, the Zori presets' role words,
// the Chip descriptions) and the drum kit for a genre and style words.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "daw/util/workstation_text.h"

namespace tovu::daw {

// Fourteen lines: a header, ten instrument descriptions, the recipe and
// drum-kit lines and the rule against detuned sounds in harmony parts.
std::string plugin_guide_text();
// One paragraph, no line break.
std::string_view role_glossary_text();
// The thirty role words of a song's palette, in palette order.
std::span<const std::string_view> song_role_words();
// The rank of a role word in catalogue listings: 0 bass, 1 lead, 2 chords,
// 3 pad, 4 pluck, 5 fx, 6 drums, 7 voice, 8 any, 9 anything else (byte-exact).
int soundcat_category_of_role(std::string_view word);

// The decision of sound_fits_role on known traits (nothing: yes).
bool traits_fit_role(std::string_view role, const std::optional<SoundTraits>& traits);
// Whether the patch file at `path` may play the role, by its measured sound.
bool sound_fits_role(std::string_view role, const std::string& path);
// Whether a preset of an instrument kind may play the role.
bool soundcat_instrument_for_role(std::string_view role, std::string_view kind, std::string_view preset);
// The candidates that suit the role, in order; all of them when none does.
std::vector<std::pair<std::string, std::string>> filter_presets_for_role(
    std::string_view role, const std::vector<std::pair<std::string, std::string>>& candidates);

// Always one of the built-in kit names: style words first, then the
// genre's kit, then a tempo rule.
std::string kit_for_style_words(std::string_view genre, std::string_view style, double bpm);

// The label and, when the patch has been or can be measured, its sound
// words in parentheses.
std::string label_with_sound_words(std::string_view label, const std::string& path);
std::string label_with_traits(std::string_view label, const std::optional<SoundTraits>& traits);

}  // namespace tovu::daw
