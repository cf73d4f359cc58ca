// The self-contained karaoke player page: a canvas that sings the lines,
// a play bar and a settings panel remembered by the browser.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "notation/karaoke_style.h"
#include "notation/karaoke_timing.h"

namespace tovu::daw::notation {

struct KaraokeFont {
    std::string name;  // shown in the font menu
    std::string bytes;
    std::string mime;  // "font/ttf" or "font/otf"
};

std::string write_lyric_html(const KaraokeTimeline& tl, const KaraokeStyle& style, const std::vector<KaraokeFont>& fonts);

// A quoted string safe inside the page's script: '<', '\', '"', line
// feeds and carriage returns escaped, everything else copied.
std::string karaoke_json_string(std::string_view text);

// The 12 pitch-class colours, quoted, joined by ",".
std::string karaoke_pitch_colours();

}  // namespace tovu::daw::notation
