/*
 * Lays tracks out as piano-roll and drum-grid lanes in SVG, with pitch or drum row running down
 * and time running across. lay_out_grid_style sizes each lane once from all of its part's notes,
 * then places systems of up to o.bars bars down the page, closing a page through the sink when the
 * next system or lane will not fit. For each lane it calls draw_lane, which appends markup back to
 * front, so later shapes cover earlier ones. Positions in time are beats, with four beats to a bar
 * throughout. The last page is left open for the caller to close.
 */
#include "notation/sheet_grid.h"

#include <algorithm>
#include <cmath>
#include <compare>

#include "notation/note_colours.h"
#include "notation/sheet_layout.h"
#include "notation/svg_format.h"

namespace tovu::daw::notation {

namespace {

struct DrumRow {
    char letter;
    std::uint32_t colour;
};
// Indexed by the row number that grid_drum_row returns, from top to bottom. The letter is both the
// row's label and the selector in drum_symbol.
constexpr DrumRow kDrumRows[8] = {{'C', 0xe8b23a}, {'R', 0x9aa8b8}, {'O', 0x58c8e8}, {'H', 0x3aa0d8},
                                  {'P', 0xc878e8}, {'S', 0xe8584a}, {'T', 0x5ac878}, {'K', 0xf08a2a}};
// Entry 0 is key 35, so key 38 reads entry 3, which is row 5 ('S'), and key 42 reads entry 7,
// which is row 3 ('H').
constexpr int kDrumRowOfKey[25] = {7, 7, 5, 5, 4, 5, 6, 3, 6, 3, 6, 2, 6, 6, 0, 6, 1, 0, 1, 4, 0, 1, 0, 4, 1};
// Black keys carry the letter of the white key below them; draw_lane adds a sharp sign to tell
// them apart.
constexpr const char* kLetters[12] = {"C", "C", "D", "D", "E", "F", "F", "G", "G", "A", "A", "B"};

bool black_key(int pc) { return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10; }

// The defaults describe a drum lane of 8 rows of 11, 88 in all. Pitched parts overwrite the rows
// and heights. The part pointer refers into the caller's list, which has to stay in place during
// layout.
struct SheetGridLane {
    const GridPart* part;
    double row = 11.0;
    double height = 88.0;
    int lowest = 0, highest = 7;
    bool lyric = false;
};

// The box of one drawn pitched note, kept so that notes starting together can be joined by a bar.
struct Tile {
    double x, top, bottom;
};

// What the lanes of one system share: bw is the width of a bar, start the system's first beat and
// n its number of bars. It holds references, so it must not outlive the layout call.
struct LaneDraw {
    EngraveContext& ctx;
    const Project& project;
    const LyricProvider& lyrics;
    double bw;
    double start;
    std::uint64_t n;
};

// The row for highest + 1 lies at Y, which leaves one empty row above the highest note. With
// highest 72 and rows of 10, key 72 starts at Y + 10 and key 60 at Y + 130.
double row_top(const SheetGridLane& l, double Y, int key) { return Y + double(l.highest + 1 - key) * l.row; }

void drum_symbol(std::string& out, char letter, double cx, double cy, double a, const std::string& c,
                 const std::string& o) {
    auto P = [](double v) { return f1(v); };
    // This closes the element, so each case must end with it. The size a is roughly half the
    // symbol's width.
    std::string op = " opacity=\"" + o + "\"/>\n";
    switch (letter) {
        case 'C':
            out += "<path d=\"M" + P(cx - 1.2 * a) + " " + P(cy) + "h" + P(2.4 * a) + "M" + P(cx) + " " +
                   P(cy - 1.2 * a) + "v" + P(2.4 * a) + "M" + P(cx - a) + " " + P(cy - a) + "l" + P(2 * a) + " " +
                   P(2 * a) + "M" + P(cx + a) + " " + P(cy - a) + "l" + P(-2 * a) + " " + P(2 * a) + "\" stroke=\"" +
                   c + "\" stroke-width=\"1.5\"" + op;
            break;
        case 'H':
            out += "<path d=\"M" + P(cx - a) + " " + P(cy - a) + "l" + P(2 * a) + " " + P(2 * a) + "M" + P(cx + a) +
                   " " + P(cy - a) + "l" + P(-2 * a) + " " + P(2 * a) + "\" stroke=\"" + c + "\" stroke-width=\"1.8\"" + op;
            break;
        case 'K':
            out += "<circle cx=\"" + P(cx) + "\" cy=\"" + P(cy) + "\" r=\"" + P(1.2 * a) + "\" fill=\"" + c + "\"" + op;
            break;
        case 'O':
            out += "<circle cx=\"" + P(cx) + "\" cy=\"" + P(cy) + "\" r=\"" + P(1.1 * a) +
                   "\" fill=\"none\" stroke=\"" + c + "\" stroke-width=\"1.6\"" + op;
            break;
        case 'R':
            out += "<path d=\"M" + P(cx - 1.1 * a) + " " + P(cy - a) + "h" + P(2.2 * a) + "l" + P(-1.1 * a) + " " +
                   P(2 * a) + "z\" fill=\"" + c + "\"" + op;
            break;
        case 'S':
            out += "<rect x=\"" + P(cx - a) + "\" y=\"" + P(cy - a) + "\" width=\"" + P(2 * a) + "\" height=\"" +
                   P(2 * a) + "\" fill=\"" + c + "\"" + op;
            break;
        case 'T':
            out += "<path d=\"M" + P(cx) + " " + P(cy - 1.1 * a) + "l" + P(1.1 * a) + " " + P(2 * a) + "h" +
                   P(-2.2 * a) + "z\" fill=\"" + c + "\"" + op;
            break;
        // Reached by row letter 'P', which is drawn as a diamond.
        default:
            out += "<path d=\"M" + P(cx) + " " + P(cy - 1.2 * a) + "l" + P(1.2 * a) + " " + P(1.2 * a) + "l" +
                   P(-1.2 * a) + " " + P(1.2 * a) + "l" + P(-1.2 * a) + " " + P(-1.2 * a) + "z\" fill=\"" + c + "\"" + op;
            break;
    }
}

void draw_lane(std::string& out, const LaneDraw& d, const SheetGridLane& l, double Y) {
    const SheetOptions& o = d.ctx.options;
    const SheetPalette& pal = d.ctx.palette;
    const Track& track = d.project.tracks[l.part->track];
    const char* chosen = sheet_font_stack(o.font);
    std::string ink = hex_colour(pal.ink), rule = hex_colour(pal.rule);
    std::string letter_colour = o.scheme == 2 ? ink : std::string("#10131a");
    // A is the height of the grid alone. The bottom 20 units of a lane with lyrics are kept for
    // the text.
    double A = l.height - (l.lyric ? 20.0 : 0.0);
    double r = l.row;
    double width = double(d.n) * d.bw, X = 160.0 + width;
    double end = d.start + 4.0 * double(d.n);

    out += "<rect x=\"40\" y=\"" + f1(Y) + "\" width=\"6\" height=\"" + f1(A) + "\" fill=\"" +
           hex_colour(track.color) + "\"/>\n";
    // Byte offset of every character, so a prefix never splits one.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < track.name.size(); ++i) {
        if ((static_cast<unsigned char>(track.name[i]) & 0xC0) != 0x80) starts.push_back(i);
    }
    // Cuts after a number of characters, not bytes: "éa" has starts {0, 2}, so prefix(1) keeps the
    // two bytes of "é". Shorter names come back whole.
    auto prefix = [&](std::size_t chars) {
        return chars >= starts.size() ? track.name : track.name.substr(0, starts[chars]);
    };
    svg_text(out, 54, Y + 14.0, 13, ink, "start", chosen, prefix(14), "");
    svg_text(out, 54, Y + 28.0, 8.5, hex_colour(mix_colour(pal.ink, pal.paper, 0.45f)), "start", kUiFontStack,
             prefix(22), "");
    out += "<rect x=\"160.0\" y=\"" + f1(Y) + "\" width=\"" + f1(width) + "\" height=\"" + f1(A) +
           "\" fill=\"none\" stroke=\"" + rule + "\" stroke-width=\"1\"/>\n";
    if (l.part->drums) {
        for (int k = 0; k < 8; ++k) {
            double ly = Y + double(k + 1) * r;
            out += "<line x1=\"160.0\" y1=\"" + f1(ly) + "\" x2=\"" + f1(X) + "\" y2=\"" + f1(ly) + "\" stroke=\"" +
                   rule + "\" stroke-width=\"0.5\"/>\n";
            svg_text(out, 155, ly - 2.0, 9, hex_colour(kDrumRows[k].colour), "end", chosen,
                     std::string(1, kDrumRows[k].letter), "font-weight=\"bold\"");
        }
    } else {
        std::string shade = hex_colour(pal.shade), c_line = hex_colour(mix_colour(pal.rule, pal.ink, 0.25f));
        std::string c_label = hex_colour(mix_colour(pal.ink, pal.paper, 0.4f));
        // One spare row is drawn on each side of the range, matching the 3 added in the lane's row
        // count; the lower one is clamped so it does not go below key 0.
        for (int k = std::max(l.lowest - 1, 0); k <= l.highest + 1; ++k) {
            double t = std::max(Y, row_top(l, Y, k));
            int pc = k % 12;
            if (black_key(pc)) {
                out += "<rect x=\"160.0\" y=\"" + f1(t) + "\" width=\"" + f1(width) + "\" height=\"" + f1(r) +
                       "\" fill=\"" + shade + "\"/>\n";
            } else if (pc == 0) {
                // The line runs along the bottom edge of each C row, between B and C. Its label is
                // the key divided by 12, so key 60 reads "C5", and it is left out when rows are
                // under 6 high.
                out += "<line x1=\"160.0\" y1=\"" + f1(t + r) + "\" x2=\"" + f1(X) + "\" y2=\"" + f1(t + r) +
                       "\" stroke=\"" + c_line + "\" stroke-width=\"0.8\"/>\n";
                if (r >= 6.0) svg_text(out, 156, t + r - 1.5, 8, c_label, "end", kUiFontStack, "C" + std::to_string(k / 12), "");
            }
        }
    }
    // The bound is inclusive so that the closing bar line is drawn: 4 bars give 17 lines, every
    // fourth one solid and heavier.
    for (std::uint64_t t = 0; t <= 4 * d.n; ++t) {
        double x = 160.0 + double(t) * d.bw / 4.0;
        bool bar = t % 4 == 0;
        out += "<line x1=\"" + f1(x) + "\" y1=\"" + f1(Y) + "\" x2=\"" + f1(x) + "\" y2=\"" + f1(Y + A) +
               "\" stroke=\"" + (bar ? ink : rule) + "\" stroke-width=\"" + (bar ? "1.3" : "0.7") + "\"" +
               (bar ? "" : " stroke-dasharray=\"2 3\"") + "/>\n";
    }
    std::vector<Tile> tiles;
    for (const SheetNote& note : l.part->notes) {
        // A note that only touches the system's edge is left out. One that crosses the edge is
        // drawn in both systems, cut to each.
        if (!(note.end > d.start && note.start < end)) continue;
        double s = std::max(note.start, d.start), e = std::min(note.end, end);
        double x = 160.0 + (s - d.start) * d.bw / 4.0;
        // The 1.5 taken off leaves a gap between notes that follow each other, and the minimum of
        // 3 keeps very short notes visible. With a bar 200 wide, one beat gives 50 - 1.5 = 48.5.
        double w = std::max((e - s) * d.bw / 4.0 - 1.5, 3.0);
        // Velocity maps to an opacity from 0.50 to 1.00, so the quietest note can still be seen;
        // 0.5 gives 0.75.
        std::string op = f2(double(std::clamp(note.velocity, 0.0f, 1.0f)) * 0.5 + 0.5);
        bool clip_left = note.start < d.start, clip_right = note.end > end;
        if (l.part->drums) {
            int q = grid_drum_row(note.key);
            double cx = x + 5.0, cy = Y + double(q) * r + r / 2.0, a = 0.38 * r;
            std::string c = o.scheme == 2 ? ink : hex_colour(kDrumRows[q].colour);
            drum_symbol(out, kDrumRows[q].letter, cx, cy, a, c, op);
            // Drum hits are marks without length. Skipping the rest also keeps them out of the
            // note names and the chord bars.
            continue;
        }
        double t = row_top(l, Y, note.key);
        NoteColours nc = note_colours(o.dark, o.scheme, pal.paper, pal.ink, note.key, track.color & 0xFFFFFF);
        std::string accent = hex_colour(nc.accent);
        // The inset of 0.6 at top and bottom keeps notes in neighbouring rows 1.2 apart.
        out += "<rect x=\"" + f1(x) + "\" y=\"" + f1(t + 0.6) + "\" width=\"" + f1(w) + "\" height=\"" + f1(r - 1.2) +
               "\" rx=\"" + f1(o.square ? 0.0 : std::min(0.3 * r, 4.0)) + "\" fill=\"" + hex_colour(nc.fill) +
               "\" fill-opacity=\"" + op + "\" stroke=\"" + accent + "\" stroke-width=\"" + (r >= 7.0 ? "1" : "0.6") +
               "\"" + ((clip_left || clip_right) ? " stroke-dasharray=\"0\"" : "") + "/>\n";
        if (clip_right) {
            out += "<path d=\"M" + f1(x + w - 1.0) + " " + f1(t + 1.0) + "l4 " + f1(r / 2.0 - 1.0) + "l-4 " +
                   f1(r / 2.0 - 1.0) + "\" fill=\"none\" stroke=\"" + accent + "\" stroke-width=\"1.2\"/>\n";
        }
        if (clip_left) {
            out += "<path d=\"M" + f1(x + 0.5) + " " + f1(t + 1.0) + "v" + f1(r - 2.0) + "\" stroke=\"" + accent +
                   "\" stroke-width=\"2\"/>\n";
        }
        tiles.push_back({x, t, t + r});
        // Names go only where the note begins and the tile has room. Rows reach 8 only while the
        // part spans at most 15 semitones: 15 gives 150 / 18 = 8.3, and 16 gives 150 / 19 = 7.9.
        if (o.names && !clip_left && r >= 8.0 && w >= 11.0) {
            int pc = note.key % 12;
            svg_text(out, x + 3.0, t + r - 1.9, 0.86 * r, letter_colour, "start", chosen, kLetters[pc], "");
            if (black_key(pc)) {
                // The sharp sign is drawn as two upright and two slanted strokes, placed to the
                // right of the letter and scaled with the row height.
                double L = 0.55 * r, SX = x + 3.0 + 0.86 * r * 0.85, Ym = t + 0.45 * r;
                out += "<g stroke=\"" + letter_colour + "\" stroke-width=\"" + f2(std::max(0.12 * L, 0.6)) +
                       "\" stroke-linecap=\"round\"><path d=\"M" + f1(SX - 0.15 * L) + " " + f1(Ym - 0.5 * L) + "v" +
                       f1(L) + "M" + f1(SX + 0.15 * L) + " " + f1(Ym - 0.55 * L) + "v" + f1(L) + "M" +
                       f1(SX - 0.4 * L) + " " + f1(Ym - 0.12 * L) + "l" + f1(0.8 * L) + " " + f1(-0.2 * L) + "M" +
                       f1(SX - 0.4 * L) + " " + f1(Ym + 0.2 * L) + "l" + f1(0.8 * L) + " " + f1(-0.2 * L) +
                       "\"/></g>\n";
            }
            if (o.octaves && w >= 26.0) {
                svg_text(out, x + w - 3.0, t + r - 2.2, 0.5 * r, letter_colour, "end", kUiFontStack,
                         std::to_string(note.key / 12), "opacity=\"0.7\"");
            }
        }
    }
    // Grouping below needs tiles in order of x, and notes need not come that way. strong_order
    // gives a total order over doubles, as the sort requires.
    std::stable_sort(tiles.begin(), tiles.end(),
                     [](const Tile& a, const Tile& b) { return std::strong_order(a.x, b.x) < 0; });
    for (std::size_t i = 0; i < tiles.size();) {
        std::size_t j = i + 1;
        double lo = tiles[i].top, hi = tiles[i].bottom;
        // Each tile is compared with the first of its group, not its neighbour, so a run of close
        // starts cannot chain into one group. Tiles at 100.0, 100.3 and 100.6 give a group of two
        // and a single.
        while (j < tiles.size() && tiles[j].x - tiles[i].x < 0.5) {
            lo = std::min(lo, tiles[j].top);
            hi = std::max(hi, tiles[j].bottom);
            ++j;
        }
        if (j - i >= 2) {
            out += "<line x1=\"" + f1(tiles[i].x - 1.5) + "\" y1=\"" + f1(lo) + "\" x2=\"" + f1(tiles[i].x - 1.5) +
                   "\" y2=\"" + f1(hi) + "\" stroke=\"" + ink + "\" stroke-width=\"2\"/>\n";
        }
        i = j;
    }
    if (l.lyric && d.lyrics) {
        double prev_end = -1e300;
        for (const LyricMark& m : d.lyrics(l.part->track)) {
            if (!(d.start <= m.start_beat && m.start_beat < end)) continue;
            double xm = 160.0 + (m.start_beat - d.start) * d.bw / 4.0;
            // A syllable that would start inside the estimated width of the last one drawn is
            // dropped. Four characters at 160 reserve up to 160 + 6 + 26 = 192, so a mark at 190
            // is left out.
            if (xm < prev_end) continue;
            std::string text = m.word_start ? m.text : "-" + m.text;
            svg_text(out, xm + 1.0, Y + A + 14.0, 12, ink, "start", chosen, text, "");
            prev_end = xm + 6.0 + 6.5 * double(char_count(text));
        }
    }
}

void grid_bar_numbers(std::string& out, const SheetPalette& pal, double y, std::uint64_t bar, std::uint64_t n,
                      double bw) {
    std::string c = hex_colour(mix_colour(pal.ink, pal.paper, 0.4f));
    for (std::uint64_t i = 0; i < n; ++i) {
        // Bars count from 0 internally and are printed from 1.
        svg_text(out, 160.0 + double(i) * bw + 3.0, y + 9.0, 9, c, "start", kUiFontStack, std::to_string(bar + i + 1), "");
    }
}

}  // namespace

int grid_drum_row(std::uint8_t key) {
    if (key >= 35 && key <= 59) return kDrumRowOfKey[key - 35];
    // Keys outside 35 to 59 share row 4 ('P'), so every key has a row.
    return 4;
}

std::size_t lay_out_grid_style(const Project& project, const std::vector<GridPart>& parts, EngraveContext& ctx,
                               double page_w, double page_h, std::uint64_t first_bar, std::uint64_t last_bar,
                               const LyricProvider& lyrics, const GridPageSink& sink) {
    const SheetOptions& o = ctx.options;
    std::vector<SheetGridLane> lanes;
    for (const GridPart& p : parts) {
        SheetGridLane l{&p};
        if (!p.drums) {
            // The bounds start crossed over, so the first note sets both.
            l.lowest = 127, l.highest = 0;
            for (const SheetNote& n : p.notes) {
                l.lowest = std::min<int>(l.lowest, n.key);
                l.highest = std::max<int>(l.highest, n.key);
            }
            double rows = double(l.highest - l.lowest + 3);
            // The row height aims at a lane of 150 but stays between 4.5 and 11. Keys 60 to 72
            // make 15 rows of 10; keys 40 to 100 make 63 rows of 4.5, a lane of 283.5.
            l.row = std::min(11.0, std::max(4.5, 150.0 / rows));
            l.height = rows * l.row;
        }
        if (o.lyrics && lyrics && !lyrics(p.track).empty()) {
            l.lyric = true;
            l.height += 20.0;
        }
        lanes.push_back(l);
    }
    // The 200 is the 160 left of the grid plus a right margin of 40. The width depends on o.bars,
    // not on the bars left, so a short last system is not stretched.
    double bw = (page_w - 200.0) / double(o.bars);
    double system_h = 16.0;
    for (const SheetGridLane& l : lanes) system_h += l.height + 7.0;
    double y = 206.0;
    bool first_page = true;
    for (std::uint64_t bar = first_bar; bar < last_bar;) {
        // The second condition allows a break only once something stands on the page; a system
        // taller than a page therefore starts at the top and does not leave a blank page behind.
        if (page_h - 40.0 < system_h + y && y > (first_page ? 207.0 : 71.0)) {
            sink.close_page();
            first_page = false;
            y = 70.0;
        }
        // Ten bars at four a system give 4, 4 and 2. The loop advances by n, so it relies on
        // o.bars being at least 1.
        std::uint64_t n = std::min(last_bar - bar, o.bars);
        double start = 4.0 * double(bar), end = 4.0 * double(bar + n);
        grid_bar_numbers(sink.body(), ctx.palette, y, bar, n, bw);
        for (const TempoPoint& t : project.tempo_map) {
            // The end is excluded, so a tempo change on the boundary between two systems is
            // printed once, at the start of the later one.
            if (!(start <= t.beat && t.beat < end)) continue;
            svg_text(sink.body(), (t.beat - start) / 4.0 * bw + 163.0, y - 2.0, 9, "#d66a2a", "start", kUiFontStack,
                     shortest(std::round(t.bpm)) + " BPM", "font-weight=\"bold\"");
        }
        double top = y + 16.0, limit = first_page ? 206.0 : 70.0;
        LaneDraw d{ctx, project, lyrics, bw, start, n};
        for (std::size_t k = 0; k < lanes.size(); ++k) {
            // Only a system too tall for one page splits here, between lanes and never before its
            // first. Bar numbers are repeated at the top of the new page, and 86 is that top of 70
            // plus the 16 kept for them.
            if (k > 0 && page_h - 40.0 < top + lanes[k].height && top > limit + 20.0) {
                sink.close_page();
                grid_bar_numbers(sink.body(), ctx.palette, 70.0, bar, n, bw);
                first_page = false;
                limit = 70.0;
                top = 86.0;
            }
            draw_lane(sink.body(), d, lanes[k], top);
            top += lanes[k].height + 7.0;
        }
        y = top + 19.0;
        bar += n;
    }
    return lanes.size();
}

}  // namespace tovu::daw::notation
