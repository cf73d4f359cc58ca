// The typewriter dialog box of the game built-ins: a text split into pages
// ("||" between them), styled by "{n}", "{p}", "{i}" and "{/}" marks, each
// page revealed character by character and moved on after a pause or when
// the player asks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::game {

struct DialogGlyph {
    char32_t ch = 0;
    std::uint8_t style = 0;  // 0-3
};

struct DialogRun {
    std::string text;  // UTF-8
    std::uint8_t style = 0;
    bool new_line = false;
};

struct DialogBox {
    std::vector<std::vector<DialogGlyph>> pages;  // at least one, possibly empty
    std::uint64_t page = 0;
    float chars_per_sec = 32;
    float revealed = 0;
    float auto_delay = 1.4f;
    float hold = 0;
    bool auto_advance = true;
    bool done = false;

    bool typing() const;
    void step(float dt);
    void advance();
    std::vector<DialogRun> visible_runs() const;
};

DialogBox dialog_show(std::string_view text, float chars_per_sec);

}  // namespace tovu::game
