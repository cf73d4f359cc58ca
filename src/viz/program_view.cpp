/*
 * Builds the whole SVG document as one string from a ProgramSummary. visualize_render first places
 * each card in one of three columns, because the document height has to be known before the
 * opening tag is written, and then appends the background, title band, legend, constants panel and
 * cards. SVG paints in document order, so each backdrop is appended before what lies on it. The
 * layout numbers are shared by hand between the helpers: the bands end at y 74 and 138, the
 * constants panel is 200 wide, and icon rows hold 11.
 */
#include "viz/program_view.h"

#include <algorithm>
#include <array>
#include <vector>

#include "viz/pictogram.h"
#include "viz/program_summary.h"
#include "text/xml_text.h"
#include "viz/svg_text.h"

namespace tovu::viz {
namespace {

constexpr std::string_view kProgGold = "#ffd700";
constexpr std::string_view kProgDim = "#52528a";

// A line break followed by n spaces. It is used between elements and also inside tags between
// attributes, where XML accepts any white space.
std::string lf(int n) { return "\n" + std::string(static_cast<std::size_t>(n), ' '); }

std::string join_dot(const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // The bytes are UTF-8 for a middle dot, with two spaces on each side. It goes between
        // parts only, so one part comes back unchanged and an empty list gives an empty string.
        if (i) out += "  \xC2\xB7  ";
        out += parts[i];
    }
    return out;
}

float card_height(std::size_t groups) {
    // Integer division rounds the icon rows up at 11 per row, and one more 26-unit row is added as
    // slack. No groups give 26 * 1 + 80 = 106, 11 groups give 132 and 12 give 158. The 11 and the
    // 26 must match the icon grid in write_program_card, and visualize_render relies on the same
    // result when it stacks cards.
    return static_cast<float>(26 * ((groups + 10) / 11 + 1) + 76 + 4);
}

std::string count_line(const ProgramSummary& sum) {
    std::uint64_t total_groups = 0;
    // The slots run in the same order as kWords below, so a new category needs a slot, a range and
    // a word at the same index.
    std::array<std::uint64_t, 5> sums{};  // texture, audio, crypto, physics, ai
    for (const FnCard& c : sum.cards) {
        // Groups are added up per card, so a kind used by two cards is counted for both. Kinds
        // outside the ranges below, such as 15 or 33, show up in this total only.
        total_groups += c.groups.size();
        for (const CallGroup& g : c.groups) {
            if (g.kind <= 14) sums[0] += g.count;
            else if (g.kind >= 16 && g.kind <= 20) sums[1] += g.count;
            else if (g.kind >= 23 && g.kind <= 27) sums[2] += g.count;
            else if (g.kind >= 28 && g.kind <= 32) sums[3] += g.count;
            else if (g.kind == 40 || g.kind == 41) sums[4] += g.count;
        }
    }
    std::vector<std::string> parts{std::to_string(sum.cards.size()) + " fn",
                                   std::to_string(total_groups) + " call types"};
    static constexpr const char* kWords[5] = {" vtex", " audio", " crypto", " physics", " ai"};
    // Categories without calls are left out, so a program with no cards reads "0 fn" and "0 call
    // types" and nothing more.
    for (std::size_t i = 0; i < 5; ++i)
        if (sums[i] != 0) parts.push_back(std::to_string(sums[i]) + kWords[i]);
    return join_dot(parts);
}

std::vector<VizKind> legend_kinds(const ProgramSummary& sum) {
    std::vector<VizKind> kinds;
    // A linear search keeps each kind once, however many cards use it.
    for (const FnCard& c : sum.cards)
        for (const CallGroup& g : c.groups)
            if (std::find(kinds.begin(), kinds.end(), g.kind) == kinds.end()) kinds.push_back(g.kind);
    // Ordering by group name first puts kinds of one group next to each other. legend depends on
    // this, since it writes a heading whenever the group changes and would repeat headings on an
    // unsorted list.
    std::sort(kinds.begin(), kinds.end(), [](VizKind a, VizKind b) {
        const auto ga = viz_group_name(a), gb = viz_group_name(b);
        if (ga != gb) return ga < gb;
        return viz_kind_name(a) < viz_kind_name(b);
    });
    return kinds;
}

std::string upper_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string legend(const std::vector<VizKind>& kinds) {
    std::string out;
    // Entries flow from x 222 up to 1616 on two rows, centred on y 91 and 112, which keeps them
    // inside the band from 74 to 138.
    float x = 222;
    int row = 0;
    std::string_view previous_group;
    // Forces a heading for the first kind even if its group name is empty and so equals the
    // initial previous_group.
    bool first = true;
    for (const VizKind kind : kinds) {
        const std::string_view group = viz_group_name(kind);
        if (first || group != previous_group) {
            // Text width is estimated at 6 units per byte plus a gap of 12, so a heading of 5
            // letters takes 42. Nothing is measured, so a font change means adjusting this factor.
            const float w = 6 * static_cast<float>(group.size()) + 12;
            // The x > 222 test stops a heading wider than the row from wrapping when it already
            // stands at the row's start, which would only leave an empty row.
            if (x > 222 && x + w > 1616) {
                x = 222;
                ++row;
            }
            // A third row would leave the band, so the legend ends here and the remaining kinds
            // are dropped without a mark.
            if (row > 1) break;
            const float y = 91 + 21 * static_cast<float>(row);
            out += svg_text_element({{"x", format_coord(x)},
                                     {"y", format_coord(y + 3)},
                                     {"fill", "#3f3f66"},
                                     {"font-size", "8"},
                                     {"font-weight", "bold"},
                                     {"letter-spacing", "1"}},
                                    upper_ascii(group));
            x += w;
            previous_group = group;
            first = false;
        }
        const std::string_view name = viz_kind_name(kind);
        // 6.2 per byte for the name, 20 for the swatch and its gap, and 12 before the next entry:
        // a 10-byte name takes 62 + 32 = 94.
        const float c = 6.2f * static_cast<float>(name.size()) + 20 + 12;
        // An entry wraps separately from its heading, so a heading can end one row while its first
        // kind opens the next. At x 1600 an entry of width 94 would reach 1694, so it moves to x
        // 222.
        if (x + c > 1616) {
            x = 222;
            ++row;
        }
        if (row > 1) break;
        const float y = 91 + 21 * static_cast<float>(row);
        out += svg_element("rect", {{"x", format_coord(x)},
                                    {"y", format_coord(y - 7)},
                                    {"width", "14"},
                                    {"height", "14"},
                                    {"rx", "3"},
                                    {"fill", std::string(viz_kind_color(kind))},
                                    {"opacity", "0.12"}});
        // The swatch covers x to x + 14 and y - 7 to y + 7, so x + 7, y is its centre.
        out += lf(15) + draw_pictogram(kind, x + 7, y, 6) + lf(15);
        out += svg_text_element(
            {{"x", format_coord(x + 18)}, {"y", format_coord(y + 4)}, {"fill", std::string(kProgDim)}, {"font-size", "10"}},
            std::string(name));
        x += c;
    }
    return out;
}

std::string constants_panel(const ProgramSummary& sum, float H) {
    // The backdrop, its right edge and the heading are written even when there are no constants. H
    // is the full document height, so the panel runs from the bottom of the legend band at 138 to
    // the lower edge.
    std::string out = join_group({svg_element("rect", {{"x", "0"},
                                                       {"y", "138"},
                                                       {"width", "200"},
                                                       {"height", format_shortest(H - 138)},
                                                       {"fill", "#0d0d22"}}),
                                  svg_element("line", {{"x1", "200"},
                                                       {"y1", "138"},
                                                       {"x2", "200"},
                                                       {"y2", format_shortest(H)},
                                                       {"stroke", "#1a1a3a"},
                                                       {"stroke-width", "1"}}),
                                  svg_text_element({{"x", "14"},
                                                    {"y", "158"},
                                                    {"fill", std::string(kProgDim)},
                                                    {"font-size", "9"},
                                                    {"font-weight", "bold"},
                                                    {"letter-spacing", "2"}},
                                                   "CONSTANTS")},
                                 11);
    for (std::size_t i = 0; i < sum.constants.size(); ++i) {
        const ConstEntry& c = sum.constants[i];
        // Rows are 22 apart: the first constant has its baseline at 176 and the fourth at 242.
        const float y = 176 + 22 * static_cast<float>(i);
        // An 8 by 8 square turned 45 degrees about its own centre, x 18 and y - 3, gives a diamond
        // bullet. Moving the square means moving the centre of rotation with it.
        out += "<rect x=\"" + format_coord(14) + "\" y=\"" + format_coord(y - 7) +
               "\" width=\"8\" height=\"8\" rx=\"1\" fill=\"#ffd700\" opacity=\"0.7\"" + lf(20) +
               "transform=\"rotate(45," + format_coord(18) + "," + format_coord(y - 3) + ")\"/>";
        out += lf(15) + svg_text_element({{"x", format_coord(28)},
                                          {"y", format_coord(y)},
                                          {"fill", "#8be9fd"},
                                          {"font-size", "12"},
                                          {"font-weight", "bold"}},
                                         text::xml_escape(c.name, text::XmlQuotes::keep));
        // Anchored at its end, so values line up on the right at 190, 10 units short of the
        // panel's edge.
        out += lf(15) + svg_text_element({{"x", format_coord(190)},
                                          {"y", format_coord(y)},
                                          {"fill", std::string(kProgDim)},
                                          {"font-size", "12"},
                                          {"text-anchor", "end"}},
                                         text::xml_escape(c.value, text::XmlQuotes::keep));
    }
    return out;
}

std::string write_program_card(const FnCard& card, float x, float y) {
    const float h = card_height(card.groups.size());
    std::string accent = "#6ab0f5";
    std::uint64_t best = 0;
    for (const CallGroup& g : card.groups)
        if (g.count >= best) {
            best = g.count;
            accent = std::string(viz_kind_color(g.kind));
        }
    // Gold replaces the accent on the frame and side stripe of an entry card; its icons keep the
    // colours of their kinds.
    const std::string stroke = card.is_entry ? std::string(kProgGold) : accent;
    // The glow-gold filter is defined in the defs that visualize_render writes, so the id must
    // stay the same in both places.
    std::string out = "<rect x=\"" + format_coord(x) + "\" y=\"" + format_coord(y) + "\" width=\"370\" height=\"" +
                      format_shortest(h) + "\" rx=\"7\"" + lf(22) + "fill=\"#11112a\" stroke=\"" + stroke +
                      "\" stroke-width=\"" + (card.is_entry ? "2.5" : "1.2") + "\"" +
                      (card.is_entry ? " filter=\"url(#glow-gold)\"" : "") + "/>";
    // The stripe runs from the card's bottom edge up to its top, 7 units in, which is also the
    // frame's corner radius.
    out += lf(17) + "<line x1=\"" + format_coord(x + 7) + "\" y1=\"" + format_coord(y + h) + "\" x2=\"" +
           format_coord(x + 7) + "\" y2=\"" + format_coord(y) + "\"" + lf(22) + "stroke=\"" + stroke +
           "\" stroke-width=\"3\" opacity=\"0.6\"/>\n";
    out += svg_text_element({{"x", format_coord(x + 22)},
                             {"y", format_coord(y + 30)},
                             {"fill", card.is_entry ? std::string(kProgGold) : "#c0c0e0"},
                             {"font-size", "13"},
                             {"font-weight", "bold"}},
                            text::xml_escape(card.name, text::XmlQuotes::keep));
    if (card.is_entry)
        out += " " + svg_text_element({{"x", format_coord(x + 310)},
                                       {"y", format_coord(y + 30)},
                                       {"fill", std::string(kProgGold)},
                                       {"font-size", "9"},
                                       {"font-weight", "bold"},
                                       {"opacity", "0.8"}},
                                      "\xE2\xAC\xA1 ENTRY");
    std::string params;
    // A function without parameters shows no brackets: the string stays empty, and its text
    // element is still written. Two parameters a and b give "(a, b)".
    if (!card.params.empty()) {
        params = "(";
        for (std::size_t i = 0; i < card.params.size(); ++i) params += (i ? ", " : "") + card.params[i];
        params += ")";
    }
    std::vector<std::string> tags;
    if (card.tex_calls != 0) tags.push_back(std::to_string(card.tex_calls) + " vtex");
    if (card.audio_calls != 0) tags.push_back(std::to_string(card.audio_calls) + " audio");
    if (card.has_loop) tags.push_back("\xE2\x86\xBA loop");
    out += svg_text_element(
        {{"x", format_coord(x + 22)}, {"y", format_coord(y + 48)}, {"fill", std::string(kProgDim)}, {"font-size", "10"}},
        text::xml_escape(params, text::XmlQuotes::keep));
    // Shares the baseline of the parameters but is anchored at its right end, so tags grow
    // leftwards from x + 358.
    out += lf(17) + svg_text_element({{"x", format_coord(x + 358)},
                                      {"y", format_coord(y + 48)},
                                      {"fill", std::string(kProgDim)},
                                      {"font-size", "10"},
                                      {"text-anchor", "end"}},
                                     text::xml_escape(join_dot(tags), text::XmlQuotes::keep)) +
           "\n";
    out += svg_element("line", {{"x1", format_coord(x + 12)},
                                {"y1", format_coord(y + 54)},
                                {"x2", format_coord(x + 358)},
                                {"y2", format_coord(y + 54)},
                                {"stroke", "#22225a"},
                                {"stroke-width", "1"}});
    for (std::size_t j = 0; j < card.groups.size(); ++j) {
        const CallGroup& g = card.groups[j];
        const std::string colour(viz_kind_color(g.kind));
        // Icons fill rows of 11 from the left. Index 12 is column 1 of row 1, so its centre is x +
        // 55, y + 95. The last column is centred on x + 289, and its 22-wide tile ends at x + 300,
        // inside the card's 370.
        const float cx = x + 29 + 26 * static_cast<float>(j % 11);
        const float cy = y + 69 + 26 * static_cast<float>(j / 11);
        out += "<rect x=\"" + format_coord(cx - 11) + "\" y=\"" + format_coord(cy - 11) +
               "\" width=\"22\" height=\"22\" rx=\"3\"" + lf(26) + "fill=\"" + colour + "\" opacity=\"0.12\"/>\n";
        out += draw_pictogram(g.kind, cx, cy, 9.02f);
        // A single call gets no badge, so an icon without a number means one call.
        if (g.count >= 2) {
            // The badge sits at the icon's upper right corner; 9.02 is the size passed to
            // draw_pictogram above, and both should change together.
            const float bx = cx + 9.02f, by = cy - 9.02f;
            out += svg_element("rect", {{"x", format_coord(bx - 2)},
                                        {"y", format_coord(by - 1)},
                                        {"width", "13"},
                                        {"height", "10"},
                                        {"rx", "3"},
                                        {"fill", colour},
                                        {"opacity", "0.9"}});
            // bx + 4.5 is the middle of the badge, which starts at bx - 2 and is 13 wide.
            out += lf(25) + svg_text_element({{"x", format_coord(bx + 4.5f)},
                                              {"y", format_coord(by + 7)},
                                              {"fill", "#0a0a1a"},
                                              {"font-size", "8"},
                                              {"font-weight", "bold"},
                                              {"text-anchor", "middle"}},
                                             std::to_string(g.count));
        }
    }
    return out;
}

}  // namespace

std::string display_name_of(std::string_view path) {
    std::string_view p = path;
    while (!p.empty() && (p.back() == '/' || p.back() == '\\')) p.remove_suffix(1);
    // Trailing separators are already gone, so what follows the last one is the final component:
    // "a/b.txt/" gives "b.txt".
    const std::size_t cut = p.find_last_of("/\\");
    const std::string_view name = cut == std::string_view::npos ? p : p.substr(cut + 1);
    // The original path is returned here, not the trimmed view, so "/" stays "/" rather than
    // becoming empty. "C:\" is trimmed to "C:", recognised as a bare drive by its length and
    // colon, and also comes back whole.
    if (name.empty() || name == ".." || (name.size() == 2 && name[1] == ':')) return std::string(path);
    return std::string(name);
}

std::string visualize_render(std::string_view path, const lang::Program& items) {
    const ProgramSummary sum = summarize_program(items);
    // Each value is the y at which the next card in that column starts; all three begin right
    // under the legend band.
    std::array<float, 3> columns{138, 138, 138};
    std::vector<std::pair<float, float>> places;
    for (const FnCard& card : sum.cards) {
        std::size_t c = 0;
        // The strict comparison leaves ties with the leftmost column, so the first three cards go
        // left to right and later ones go wherever the column is shortest.
        for (std::size_t i = 1; i < 3; ++i)
            if (columns[i] < columns[c]) c = i;
        // Columns start at x 214, 598 and 982: a 370-wide card plus a gap of 14. places is filled
        // in card order and read by the same index when the cards are written.
        places.emplace_back(214 + 384 * static_cast<float>(c), columns[c]);
        // Uses the height that write_program_card will draw, so cards cannot overlap. A card
        // without groups at 138 puts the next one at 138 + 106 + 14 = 258.
        columns[c] += card_height(card.groups.size()) + 14;
    }
    // The tallest column plus a margin of 40. With no cards the columns are still at 138, so the
    // document is 178 high.
    const float H = std::max({0.0f, columns[0], columns[1], columns[2]}) + 40;
    const std::string hs = format_shortest(H);

    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1640\" height=\"" + hs + "\" viewBox=\"0 0 1640 " + hs +
           "\"" + lf(5) + "style=\"font-family:'JetBrains Mono','Fira Code',monospace,sans-serif;background:#0b0b1a\">";
    out +=
        "<defs>\n"
        "  <filter id=\"glow-gold\" x=\"-30%\" y=\"-30%\" width=\"160%\" height=\"160%\">\n"
        "    <feGaussianBlur in=\"SourceGraphic\" stdDeviation=\"3\" result=\"blur\"/>\n"
        "    <feMerge><feMergeNode in=\"blur\"/><feMergeNode in=\"SourceGraphic\"/></feMerge>\n"
        "  </filter>\n"
        "  <pattern id=\"grid-pat\" x=\"0\" y=\"0\" width=\"40\" height=\"40\" patternUnits=\"userSpaceOnUse\">\n"
        "    <path d=\"M 40 0 L 0 0 0 40\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"0.4\"/>\n"
        "  </pattern>\n"
        "</defs>";
    // The plain fill comes first and the faint grid over it; the grid refers to grid-pat from the
    // defs above.
    out += svg_element("rect", {{"width", "1640"}, {"height", hs}, {"fill", "#0b0b1a"}}) + lf(19) +
           svg_element("rect", {{"width", "1640"}, {"height", hs}, {"fill", "url(#grid-pat)"}, {"opacity", "0.05"}});
    // The file name is escaped because a path may hold characters such as & or < that would break
    // the XML. The counts are anchored at the right end on the same baseline.
    out += join_group(
        {svg_element("rect", {{"x", "0"}, {"y", "0"}, {"width", "1640"}, {"height", "74"}, {"fill", "#080814"}}),
         svg_element("line", {{"x1", "0"},
                              {"y1", "74"},
                              {"x2", "1640"},
                              {"y2", "74"},
                              {"stroke", "#1a1a3a"},
                              {"stroke-width", "1"}}),
         svg_text_element({{"x", "20"},
                           {"y", "22"},
                           {"fill", std::string(kProgGold)},
                           {"font-size", "9"},
                           {"font-weight", "bold"},
                           {"opacity", "0.6"},
                           {"letter-spacing", "2"}},
                          "TOVU VISUALIZER"),
         svg_text_element(
             {{"x", "20"}, {"y", "56"}, {"fill", "#c0c0e0"}, {"font-size", "26"}, {"font-weight", "bold"}},
             text::xml_escape(display_name_of(path), text::XmlQuotes::keep)),
         svg_text_element({{"x", "1620"},
                           {"y", "56"},
                           {"fill", std::string(kProgDim)},
                           {"font-size", "12"},
                           {"text-anchor", "end"}},
                          count_line(sum))},
        11);
    // The legend's backdrop has to precede the legend entries, or it would cover them.
    out += svg_element("rect", {{"x", "0"}, {"y", "74"}, {"width", "1640"}, {"height", "64"}, {"fill", "#0a0a18"}}) +
           lf(11) +
           svg_element("line", {{"x1", "0"},
                                {"y1", "138"},
                                {"x2", "1640"},
                                {"y2", "138"},
                                {"stroke", "#171730"},
                                {"stroke-width", "1"}});
    out += legend(legend_kinds(sum));
    out += constants_panel(sum, H);
    for (std::size_t i = 0; i < sum.cards.size(); ++i)
        out += write_program_card(sum.cards[i], places[i].first, places[i].second);
    out += "\n</svg>";
    return out;
}

}  // namespace tovu::viz
