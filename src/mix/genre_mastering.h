// The mastering defaults a genre brings: which "Tovu Master" preset suits
// it and which mix style (brightness, punch, width) the assistant aims at.
#pragma once

#include <string_view>

namespace tovu::mix {

// A preset of the "Tovu Master" preset table; "Streaming Polish (-14 LUFS)"
// for any word it does not know.
std::string_view master_preset_for_genre(std::string_view genre);

struct GenreMixStyle {
    double brightness = 0.0;  // -1 dark .. 1 bright
    double punch = 0.55;      // 0..1
    double width = 0.55;      // 0..1
    bool operator==(const GenreMixStyle&) const = default;
};
GenreMixStyle mix_style_for_genre(std::string_view genre);

}  // namespace tovu::mix
