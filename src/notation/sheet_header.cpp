/*
 * Appends the top matter of a printed page to the page's SVG text. The first page gets a large
 * title, a line of facts, a key of twelve coloured note names and five legend lines; a later page
 * gets only a small running title with its page number. The caller must know the final page count
 * before it calls, since later pages print it. Positions are fixed numbers in page units, and only
 * the right-hand edge follows the page width.
 */
#include <cmath>
#include <string>

#include "notation/note_colours.h"
#include "notation/sheet_layout.h"
#include "notation/svg_format.h"
#include "platform/number_cast.h"

namespace tovu::daw::notation {

namespace {

constexpr const char* kStaffLegend[4] = {
    "STAFF: higher on the lines = higher pitch (treble / bass clef)",
    "COLOUR of each head names the note (see the wheel); # = sharp",
    "DARK-CENTRED head = long note; flags / beams = shorter",
    "RESTS = silence; a curve ties a note over a bar line",
};
// Must keep four entries like the staff legend, because one loop reads four lines from whichever
// array was picked.
constexpr const char* kGridLegend[4] = {
    "TIME runs left to right: a bar = 4 beats, the lines mark each beat",
    "HEIGHT is pitch: higher tile = higher note; shaded rows are the black keys",
    "WIDTH is length; a long tile is a held note; a stem joins a chord",
    "BRIGHT is loud, faded is soft; the small number is the octave",
};
constexpr const char* kDrumLegend = "DRUMS: K kick  S snare  H hat  O open hat  T tom  C crash  R ride  P perc";
// A sharp carries the letter of the natural below it; the sign itself is added separately where
// the name is drawn.
constexpr const char kSheetHeaderLetters[12] = {'C', 'C', 'D', 'D', 'E', 'F', 'F', 'G', 'G', 'A', 'A', 'B'};

bool sheet_header_black_key(int pc) { return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10; }

// Both parts come from the same total: 125 seconds gives 2 minutes and a remainder of 5, printed
// as "2:05".
std::string minutes_seconds(double seconds) {
    std::uint32_t m = platform::saturate_u32(seconds / 60.0);
    std::uint32_t s = platform::saturate_u32(std::fmod(seconds, 60.0));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%u:%02u", unsigned(m), unsigned(s));
    return buf;
}

}  // namespace

// Rows are 13 units apart and the first baseline sits 18 below the top, so with a top of 106 index
// 4 lands at 176.
void draw_legend_line(std::string& out, double left, double top, const SheetPalette& palette, int index,
                      std::string_view text) {
    svg_text(out, left, top + 18.0 + 13.0 * index, 10, hex_colour(mix_colour(palette.ink, palette.paper, 0.2f)),
             "start", kUiFontStack, text, "");
}

void draw_page_header(std::string& out, const EngraveContext& ctx, double page_width, const Project& project,
                      bool first_page, std::size_t page_number, std::size_t page_count, std::uint64_t bar_count,
                      double duration_seconds) {
    const SheetOptions& o = ctx.options;
    const SheetPalette& pal = ctx.palette;
    std::string title = o.title.empty() ? project.name : o.title;
    std::string ink = hex_colour(pal.ink);
    std::string muted = hex_colour(mix_colour(pal.ink, pal.paper, 0.45f));
    const char* chosen = sheet_font_stack(o.font);
    if (!first_page) {
        svg_text(out, 40, 40, 18, ink, "start", chosen, title, "");
        svg_text(out, page_width - 40.0, 40, 11, muted, "end", kUiFontStack,
                 "page " + std::to_string(page_number) + " / " + std::to_string(page_count), "");
        return;
    }
    // A title of more than 30 characters drops from size 38 to 30 to take less width.
    svg_text(out, 40, 58, char_count(title) <= 30 ? 38 : 30, ink, "start", chosen, title, "");
    std::string info = shortest(std::round(project.tempo_bpm)) + " BPM   4/4   " + std::to_string(bar_count) +
                       " bars   " + minutes_seconds(duration_seconds) + "   TovuDesk";
    svg_text(out, 42, 84, 12, muted, "start", kUiFontStack, info, "letter-spacing=\"1.5\"");
    out += "<line x1=\"40\" y1=\"96\" x2=\"" + f1(page_width - 40.0) + "\" y2=\"96\" stroke=\"" + ink +
           "\" stroke-width=\"1.4\"/>\n";
    // Top of the key and legend band. Swatches span 122 to 150, their names sit at 162 and the
    // last legend line at 176, which stays above 206, where the staff style starts its first
    // system.
    const double T = 106.0;
    svg_text(out, 40, 114, 9, muted, "start", kUiFontStack, "HOW TO READ", "letter-spacing=\"2\"");
    std::string letter = o.scheme == 2 ? ink : std::string("#10131a");
    std::string swatch_label = hex_colour(mix_colour(pal.ink, pal.paper, 0.35f));
    for (int i = 0; i < 12; ++i) {
        // The last swatch starts at 447 and ends at 481, clear of the legend column at 506.
        double x = 40.0 + 37.0 * i;
        // Key 60 is a C, so adding the index keeps each colour in step with the letter table.
        NoteColours c = note_colours(o.dark, o.scheme, pal.paper, pal.ink, std::uint8_t(60 + i), 0x4A64D8);
        out += "<rect x=\"" + f1(x) + "\" y=\"" + f1(T + 16.0) + "\" width=\"34\" height=\"28\" rx=\"" +
               (o.square ? "0" : "6") + "\" fill=\"" + hex_colour(c.fill) + "\" stroke=\"" + hex_colour(c.accent) +
               "\" stroke-width=\"1.2\"/>\n";
        bool sharp = sheet_header_black_key(i);
        std::string name(1, kSheetHeaderLetters[i]);
        // The letter of a sharp moves 4 units left to leave room for the sign at its right.
        svg_text(out, x + 17.0 - (sharp ? 4.0 : 0.0), T + 37.0, 20, letter, "middle", chosen, name, "");
        if (sharp) {
            // The sign is stroked as two uprights and two slanted bars around this centre, so it
            // needs no sharp glyph from the chosen font.
            double S = x + 26.0, U = T + 25.0;
            out += "<g stroke=\"" + letter + "\" stroke-width=\"1.08\" stroke-linecap=\"round\"><path d=\"M" +
                   f1(S - 1.35) + " " + f1(U - 4.5) + "v9.0M" + f1(S + 1.35) + " " + f1(U - 4.95) + "v9.0M" +
                   f1(S - 3.6) + " " + f1(U - 1.08) + "l7.2 -1.8M" + f1(S - 3.6) + " " + f1(U + 1.8) +
                   "l7.2 -1.8\"/></g>\n";
        }
        svg_text(out, x + 17.0, T + 56.0, 9, swatch_label, "middle", kUiFontStack, sharp ? name + "#" : name, "");
    }
    const char* const* legend = o.style ? kStaffLegend : kGridLegend;
    for (int i = 0; i < 4; ++i) draw_legend_line(out, 506, T, pal, i, legend[i]);
    draw_legend_line(out, 506, T, pal, 4, kDrumLegend);
}

}  // namespace tovu::daw::notation
