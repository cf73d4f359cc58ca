/*
 * Parses marked-up text into pages of styled glyphs, then reveals and turns them over time.
 * Stepping adds to a fractional glyph count while a page is typing and to a pause timer
 * afterwards; that timer or the caller triggers advance. Drawing reads the current page only,
 * grouping its revealed glyphs into runs.
 */
#include "game/dialog_pages.h"

#include <algorithm>
#include <cmath>

#include "text/utf8.h"

namespace tovu::game {

namespace {

// floor(revealed) as a glyph count; negatives and NaN count as none.
std::size_t revealed_count(float revealed) {
    if (!(revealed > 0)) return 0;
    const double f = std::floor(static_cast<double>(revealed));
    // Converting a double beyond the integer's range is undefined, so values near 2^64 and
    // infinity are capped first.
    return f >= 1.8e19 ? SIZE_MAX : static_cast<std::size_t>(f);
}

int style_mark(char32_t c) {
    switch (c) {
        case U'n': return 1;
        case U'p': return 2;
        case U'i': return 3;
        case U'/': return 0;
        default: return -1;
    }
}

}  // namespace

DialogBox dialog_show(std::string_view text, float chars_per_sec) {
    std::vector<char32_t> cs;
    for (std::size_t i = 0; i < text.size();) cs.push_back(text::utf8_decode(text, i));
    DialogBox box;
    box.pages.emplace_back();
    std::uint8_t style = 0;
    for (std::size_t i = 0; i < cs.size(); ++i) {
        if (cs[i] == U'|' && i + 1 < cs.size() && cs[i + 1] == U'|') {
            box.pages.emplace_back();
            ++i;
            continue;
        }
        // An unknown mark such as "{x}" is kept as plain text. Style carries across page breaks:
        // in "a{n}b||c", both b and c have style 1.
        if (cs[i] == U'{' && i + 2 < cs.size() && cs[i + 2] == U'}') {
            const int s = style_mark(cs[i + 1]);
            if (s >= 0) {
                style = static_cast<std::uint8_t>(s);
                i += 2;
                continue;
            }
        }
        box.pages.back().push_back({cs[i], style});
    }
    // NaN needs its own test because std::max would return it here.
    box.chars_per_sec = std::isnan(chars_per_sec) ? 1.0f : std::max(chars_per_sec, 1.0f);
    return box;
}

bool DialogBox::typing() const {
    return page < pages.size() && revealed_count(revealed) < pages[page].size();
}

void DialogBox::step(float dt) {
    if (done) return;
    if (typing()) {
        revealed += dt * chars_per_sec;
        return;
    }
    hold += dt;
    if (auto_advance && hold >= auto_delay) advance();
}

// While typing, this only completes the page; a second call turns it, and on the last page sets
// done.
void DialogBox::advance() {
    if (done) return;
    if (typing()) {
        revealed = static_cast<float>(pages[page].size());
        return;
    }
    if (page + 1 < pages.size()) {
        ++page;
        revealed = 0;
        hold = 0;
        return;
    }
    done = true;
}

std::vector<DialogRun> DialogBox::visible_runs() const {
    std::vector<DialogRun> runs;
    if (page >= pages.size()) return runs;
    const std::vector<DialogGlyph>& glyphs = pages[page];
    const std::size_t n = std::min(revealed_count(revealed), glyphs.size());
    bool pending_line = false;
    for (std::size_t i = 0; i < n; ++i) {
        const DialogGlyph& g = glyphs[i];
        if (g.ch == U'\n') {
            pending_line = true;
            continue;
        }
        // A line break is held until a glyph follows, so "a\n\nb" gives two runs with one new_line
        // flag, and a trailing break gives none.
        if (runs.empty() || runs.back().style != g.style || pending_line) {
            runs.push_back({"", g.style, pending_line});
            pending_line = false;
        }
        text::utf8_append(runs.back().text, g.ch);
    }
    return runs;
}

}  // namespace tovu::game
