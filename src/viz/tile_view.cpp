/*
 * Draws the modules as a single stack of panels in one pass, appending to the body while a running
 * top moves down. The column count is settled first, from the module with the most functions, so
 * that panels share one width and their tiles line up. Each function then becomes a tile whose
 * colour, shortened name, dots and footer come from the small helpers. The page height is known
 * only after the last panel, which is why the document shell is written at the end.
 */
#include "viz/tile_view.h"

#include <algorithm>
#include <cmath>

#include "viz/collect_steps.h"
#include "text/xml_text.h"
#include "viz/svg_text.h"

namespace tovu::viz {
namespace {

constexpr std::string_view kGold = "#ffd700";

// More than 20 scalar values: the first 19 and an ellipsis.
std::string tile_name(const std::string& name) {
    std::size_t scalars = 0, cut = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted. As cut is set
        // only at a lead byte, the later substr never splits a character.
        if ((static_cast<unsigned char>(name[i]) & 0xC0) == 0x80) continue;
        if (scalars == 19) cut = i;
        ++scalars;
    }
    // A 20 character name is kept whole; one of 21 loses its last two characters and gains the
    // ellipsis, so the result never exceeds 20.
    if (scalars <= 20) return name;
    return name.substr(0, cut) + "\xE2\x80\xA6";
}

std::string tile_color(const FnSummary& fn) {
    if (fn.is_entry) return std::string(kGold);
    VizKind kind = kFnCallKind;
    std::uint64_t best = 0;
    // The last group wins a tie for the highest count. With no groups the loop leaves the plain
    // function call kind in place, so the colour is defined even then.
    for (const CallGroup& g : fn.calls)
        if (g.count >= best) {
            best = g.count;
            kind = g.kind;
        }
    return std::string(viz_kind_color(kind));
}

// Three parameters, seven calls in total and a loop give "3p", "7 calls" and the loop sign, two
// spaces apart. Parts that would be zero are left out, so the footer can be empty.
std::string tile_footer(const FnSummary& fn) {
    std::vector<std::string> parts;
    if (!fn.params.empty()) parts.push_back(std::to_string(fn.params.size()) + "p");
    std::uint64_t calls = 0;
    for (const CallGroup& g : fn.calls) calls += g.count;
    if (calls > 0) parts.push_back(std::to_string(calls) + " calls");
    if (fn.has_loop) parts.push_back("\xE2\x86\xBA");
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "  " : "") + parts[i];
    return text::xml_escape(out, text::XmlQuotes::keep);
}

// Escapes once, after joining, so the parts must go in raw; escaping them earlier would turn an
// ampersand into a doubly escaped one.
std::string declaration_line(const ModuleSummary& m) {
    std::vector<std::string> parts = astviz_collect_lines(m.decls);
    for (const std::string& u : m.uses) parts.push_back("\xE2\x87\xA5 use " + u);
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "     " : "") + parts[i];
    return text::xml_escape(out, text::XmlQuotes::keep);
}

// Draws within 188 by 84 units from the given corner. The caller's pitch of 204 by 100 therefore
// leaves 16 between neighbours both ways.
std::string write_tile(const FnSummary& fn, float x, float y) {
    const std::string k = tile_color(fn);
    std::string out = join_group(
        {svg_element("rect", {{"x", format_coord(x)}, {"y", format_coord(y)}, {"width", format_coord(188)},
                              {"height", format_coord(84)}, {"rx", "12"}, {"fill", "#191940"}, {"stroke", k},
                              {"stroke-width", fn.is_entry ? "2.4" : "1.2"}, {"filter", "url(#tile-sh)"}}),
         svg_element("rect", {{"x", format_coord(x + 10)}, {"y", format_coord(y + 12)}, {"width", format_coord(168)},
                              {"height", "7"}, {"rx", "3"}, {"fill", k}})},
        11);
    out += svg_text_element(
        {{"x", format_coord(x + 12)},
         {"y", format_coord(y + 38)},
         {"fill", fn.is_entry ? std::string(kGold) : "#e0e0ff"},
         {"font-size", "14"},
         {"font-weight", "bold"}},
        (fn.is_entry ? "\xE2\xAC\xA1 " : "") + text::xml_escape(tile_name(fn.name), text::XmlQuotes::keep));
    // One dot per distinct kind, in order of first appearance, so repeated kinds take no extra
    // space. From the eighth kind on they are not drawn; the seventh sits at x + 94.
    std::vector<VizKind> dots;
    for (const CallGroup& g : fn.calls)
        if (std::find(dots.begin(), dots.end(), g.kind) == dots.end()) dots.push_back(g.kind);
    for (std::size_t i = 0; i < dots.size() && i < 7; ++i)
        out += svg_element("circle", {{"cx", format_coord(x + 16 + 13 * static_cast<float>(i))},
                                      {"cy", format_coord(y + 56)}, {"r", "4.5"},
                                      {"fill", std::string(viz_kind_color(dots[i]))}});
    out += svg_text_element({{"x", format_coord(x + 176)}, {"y", format_coord(y + 74)}, {"fill", "#7a7ab0"},
                             {"font-size", "10"}, {"text-anchor", "end"}},
                            tile_footer(fn));
    return out;
}

}  // namespace

std::string tile_view(const RenderContext& ctx) {
    std::size_t largest = 0;
    for (const ModuleSummary& m : ctx.modules) largest = std::max(largest, m.fns.size());
    std::size_t columns = 2;
    if (!ctx.modules.empty()) {
        // Aims at a roughly square grid for the largest module: 10 functions give a root of 3.16
        // and so 4 columns. Up to 4 functions stay at 2 columns, and more than 25 stop at 6.
        const float root = std::ceil(std::sqrt(static_cast<float>(std::max<std::size_t>(largest, 1))));
        columns = std::clamp<std::size_t>(static_cast<std::size_t>(root), 2, 6);
    }
    const float cols = static_cast<float>(columns);
    // Width of the tile columns including gaps. Panels start at 40 and are W + 28 wide, and the
    // page is W + 108, which leaves 40 on both sides; 4 columns give 816, 844 and 924.
    const float W = 204 * cols;

    std::string body =
        "<defs>\n  <filter id=\"tile-sh\" x=\"-20%\" y=\"-20%\" width=\"140%\" height=\"160%\">"
        "<feDropShadow dx=\"0\" dy=\"2\" stdDeviation=\"2\" flood-color=\"#000000\" flood-opacity=\"0.45\"/>"
        "</filter>\n</defs>";
    body += join_group(
        {svg_text_element({{"x", format_coord(40)}, {"y", "42"}, {"fill", std::string(kGold)}, {"font-size", "11"},
                           {"font-weight", "bold"}, {"letter-spacing", "3"}, {"opacity", "0.75"}},
                          "\xE9\x99\x80 \xC2\xB7 TOVU \xC2\xB7 AST"),
         svg_text_element({{"x", format_coord(40)}, {"y", "78"}, {"fill", "#e6e6ff"}, {"font-size", "30"},
                           {"font-weight", "bold"}},
                          text::xml_escape(ctx.title, text::XmlQuotes::keep)),
         svg_text_element({{"x", format_coord(W + 68)}, {"y", "78"}, {"fill", "#6a6aa0"}, {"font-size", "13"},
                           {"text-anchor", "end"}},
                          text::xml_escape(astviz_legend(ctx.modules), text::XmlQuotes::keep))},
        12);

    float top = 104;
    // Page height if there are no modules; otherwise the loop overwrites it.
    float height = 144;
    for (const ModuleSummary& m : ctx.modules) {
        // Division rounded up, with an empty module counted as one tile so that its panel keeps a
        // row of space. Ten functions in 4 columns need 3 rows.
        const std::size_t rows = (std::max<std::size_t>(m.fns.size(), 1) + columns - 1) / columns;
        const bool has_line = !m.decls.empty() || !m.uses.empty();
        // Three rows give 350, or 380 with a declaration line. That line's baseline is at top +
        // 350, so it needs the extra 30.
        const float h = 100 * static_cast<float>(rows) + 50 + (has_line ? 30 : 0);
        body += join_group(
            {svg_element("rect", {{"x", format_coord(40)}, {"y", format_coord(top)}, {"width", format_coord(W + 28)},
                                  {"height", format_coord(h)}, {"rx", "16"}, {"fill", "#101028"},
                                  {"stroke", "#26264e"}, {"stroke-width", "1.2"}}),
             svg_element("rect", {{"x", format_coord(40)}, {"y", format_coord(top)}, {"width", format_coord(W + 28)},
                                  {"height", "34"}, {"rx", "16"}, {"fill", "#16163a"}}),
             svg_text_element({{"x", format_coord(56)}, {"y", format_coord(top + 23)}, {"fill", "#9bd8ff"},
                               {"font-size", "15"}, {"font-weight", "bold"}},
                              "\xE2\x96\xA6 " + text::xml_escape(m.name, text::XmlQuotes::keep)),
             svg_text_element({{"x", format_coord(W + 54)}, {"y", format_coord(top + 23)}, {"fill", "#6a6aa0"},
                               {"font-size", "11"}, {"text-anchor", "end"}},
                              std::to_string(m.fns.size()) + " fns")},
            16);
        for (std::size_t j = 0; j < m.fns.size(); ++j) {
            const float x = 62 + 204 * static_cast<float>(j % columns);
            const float y = top + 44 + 100 * static_cast<float>(j / columns);
            body += write_tile(m.fns[j], x, y);
        }
        if (has_line)
            body += svg_text_element({{"x", format_coord(62)},
                                      {"y", format_coord(top + 44 + 100 * static_cast<float>(rows) + 6)},
                                      {"fill", "#6a6aa0"}, {"font-size", "11"}},
                                     declaration_line(m));
        // Has to read top before the next statement advances it. Each panel overwrites the value,
        // so the last one decides: the gap of 26 and a margin of 40 below it.
        height = top + h + 26 + 40;
        top += h + 26;
    }
    return svg_document(W + 108, height, svg_background(W + 108, height, "#08081a"), body);
}

std::string astviz_tile_render(std::string title, const std::vector<SourceModule>& modules) {
    return tile_view(summarize_modules(std::move(title), modules));
}

}  // namespace tovu::viz
