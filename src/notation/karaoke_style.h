// The look of karaoke files and videos, read from a "key=value;" text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovu::daw::notation {

// The values index the name table in karaoke_style.cpp, and karaoke_cursor_name masks with 7, so a
// new entry needs both changed.
enum class KaraokeCursor : std::uint8_t { sweep, pop, fill, ball, underline, block, arrow, none };

// The initial values are what parse_karaoke_style leaves for absent keys. Colours are 0xRRGGBB.
struct KaraokeStyle {
    std::string font;
    std::string fontfile;
    std::string audio;
    std::string title;
    double lead = 2.0;
    // Measured for a picture 1080 high, like outw and shadow: write_ass multiplies by h / 1080, so
    // 64 becomes about 43 at height 720.
    float size = 64.0f;
    std::uint32_t w = 1920;
    std::uint32_t h = 1080;
    std::uint32_t unsung = 0xFFFFFF;
    std::uint32_t sung = 0xFFC83C;
    std::uint32_t outline = 0x000000;
    float outw = 4.0f;
    float outa = 1.0f;
    float texta = 1.0f;
    float shadow = 2.0f;
    std::uint32_t bg1 = 0x10182A;
    std::uint32_t bg2 = 0x2A1640;
    std::uint32_t lines = 2;
    std::uint32_t cursorc = 0xFFFFFF;
    bool pitchcolor = false;
    bool ribbon = true;
    bool countdown = true;
    bool bold = true;
    bool upper = false;
    KaraokeCursor cursor = KaraokeCursor::sweep;
};

KaraokeStyle parse_karaoke_style(std::string_view text);
std::optional<std::uint32_t> parse_hex_colour(std::string_view text);
const char* karaoke_cursor_name(KaraokeCursor c);

}  // namespace tovu::daw::notation
