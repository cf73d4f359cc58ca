/*
 * Builds the drawing in two passes, since the grid and the background need a total height that is
 * known only after the last module is placed. The first pass walks the modules with a running y
 * and records card positions, section boxes and a centre point per function name. The second turns
 * those records into SVG text, with links first, then section panels, then cards, because SVG
 * paints later elements over earlier ones. Card records point into the context, so it has to stay
 * unchanged until the string is returned.
 */
#include "viz/technical_view.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>
#include <vector>

#include "viz/collect_steps.h"
#include "viz/pictogram.h"
#include "text/xml_text.h"
#include "viz/svg_text.h"

namespace tovu::viz {
namespace {

constexpr std::string_view kTechGold = "#ffd700";
constexpr std::string_view kTechDim = "#52528a";

// Where one card goes. The width is fixed at 360, so only the height is stored; fn borrows from
// the context and is not owned.
struct CardPlace {
    const FnSummary* fn;
    float x, y, h;
};

// Vertical extent of one module's panel. Sections are pushed in module order, one per module, so
// index i here and in ctx.modules mean the same module.
struct Section {
    float top, height;
};

// The entry function is gold whatever it calls, and a function without calls gets a fixed blue.
// Otherwise the kind of the largest call group decides.
std::string card_colour(const FnSummary& fn) {
    if (fn.is_entry) return std::string(kTechGold);
    if (fn.calls.empty()) return "#6ab0f5";
    const CallGroup* best = &fn.calls.front();
    // The comparison lets equal counts replace the current best, so the last of the tied groups
    // wins: counts 3, 5, 5 pick the third.
    for (const CallGroup& g : fn.calls)
        if (g.count >= best->count) best = &g;
    return std::string(viz_kind_color(best->kind));
}

std::string join_with(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += sep;
        out += parts[i];
    }
    return out;
}

// Counters at zero leave no tag, so a function with none of these traits gets an empty string. Two
// texture calls and a loop give "2 vtex", a spaced middle dot and the loop mark.
std::string card_tags(const FnSummary& fn) {
    std::vector<std::string> tags;
    const std::pair<std::uint64_t, const char*> counts[] = {{fn.tex_calls, " vtex"},
                                                            {fn.audio_calls, " audio"},
                                                            {fn.crypto_calls, " crypto"},
                                                            {fn.physics_calls, " phys"},
                                                            {fn.ai_calls, " ai"}};
    for (const auto& [n, word] : counts)
        if (n != 0) tags.push_back(std::to_string(n) + word);
    if (fn.has_loop) tags.push_back("\xE2\x86\xBA loop");
    return join_with(tags, "  \xC2\xB7  ");
}

// Writes one card from its top left corner; the offsets below are relative to that corner and fit
// a width of 360. The height comes from technical_view, which reserves the chip rows by the same
// ten-per-row rule used here, so the two must change together.
std::string write_card(const CardPlace& p) {
    const FnSummary& fn = *p.fn;
    const float x = p.x, y = p.y, h = p.h;
    const std::string k = card_colour(fn);
    Attrs frame{{"x", format_coord(x)},   {"y", format_coord(y)},       {"width", format_coord(360)},
                {"height", format_coord(h)}, {"rx", "8"},                  {"fill", "#13132e"},
                {"stroke", k},              {"stroke-width", fn.is_entry ? "2.5" : "1.2"}};
    if (fn.is_entry) frame.emplace_back("filter", "url(#glow-g)");
    std::string out = join_group({svg_element("rect", frame),
                                  svg_element("rect", {{"x", format_coord(x + 2)},
                                                       {"y", format_coord(y + 2)},
                                                       {"width", "4"},
                                                       {"height", format_coord(h - 4)},
                                                       {"rx", "2"},
                                                       {"fill", k},
                                                       {"opacity", "0.7"}})},
                                 11);
    out += svg_text_element({{"x", format_coord(x + 16)},
                             {"y", format_coord(y + 26)},
                             {"fill", fn.is_entry ? std::string(kTechGold) : "#d0d0f0"},
                             {"font-size", "14"},
                             {"font-weight", "bold"}},
                            text::xml_escape(fn.name, text::XmlQuotes::keep));
    if (fn.is_entry)
        out += svg_text_element({{"x", format_coord(x + 348)},
                                 {"y", format_coord(y + 26)},
                                 {"fill", std::string(kTechGold)},
                                 {"font-size", "9"},
                                 {"font-weight", "bold"},
                                 {"text-anchor", "end"},
                                 {"opacity", "0.85"}},
                                "\xE2\xAC\xA1 ENTRY");
    // Without parameters this stays empty instead of "()". The text element is still written, with
    // no content.
    const std::string params = fn.params.empty() ? std::string() : "(" + join_with(fn.params, ", ") + ")";
    out += join_group({svg_text_element({{"x", format_coord(x + 16)},
                                         {"y", format_coord(y + 44)},
                                         {"fill", std::string(kTechDim)},
                                         {"font-size", "10"}},
                                        text::xml_escape(params, text::XmlQuotes::keep)),
                       svg_text_element({{"x", format_coord(x + 348)},
                                         {"y", format_coord(y + 44)},
                                         {"fill", std::string(kTechDim)},
                                         {"font-size", "10"},
                                         {"text-anchor", "end"}},
                                        text::xml_escape(card_tags(fn), text::XmlQuotes::keep)),
                       svg_element("line", {{"x1", format_coord(x + 12)},
                                            {"y1", format_coord(y + 50)},
                                            {"x2", format_coord(x + 348)},
                                            {"y2", format_coord(y + 50)},
                                            {"stroke", "#22225a"},
                                            {"stroke-width", "1"}})},
                      11);
    for (std::size_t i = 0; i < fn.calls.size(); ++i) {
        const CallGroup& g = fn.calls[i];
        const std::string q(viz_kind_color(g.kind));
        // Chips sit ten to a row on a 29 unit pitch, and cx, cy are chip centres. Chip 12 is in
        // column 2 of row 1, so its centre is x + 86, y + 96. The tenth chip of a row ends at x +
        // 301, inside the card's 360.
        const float cx = x + 28 + 29 * static_cast<float>(i % 10);
        const float cy = y + 67 + 29 * static_cast<float>(i / 10);
        out += svg_element("rect", {{"x", format_coord(cx - 12)},
                                    {"y", format_coord(cy - 12)},
                                    {"width", format_coord(24)},
                                    {"height", format_coord(24)},
                                    {"rx", "3"},
                                    {"fill", q},
                                    {"opacity", "0.12"}});
        out += draw_pictogram(g.kind, cx, cy, 9.84f);
        // A single call needs no number, so the badge appears from two calls up. SVG y grows
        // downwards, so adding to cx and subtracting from cy puts it at the chip's upper right.
        if (g.count > 1) {
            const float bx = cx + 9.84f, by = cy - 9.84f;
            out += join_group({svg_element("rect", {{"x", format_coord(bx - 2)},
                                                    {"y", format_coord(by - 1)},
                                                    {"width", "13"},
                                                    {"height", "10"},
                                                    {"rx", "3"},
                                                    {"fill", q},
                                                    {"opacity", "0.9"}}),
                               svg_text_element({{"x", format_coord(bx + 4.5f)},
                                                 {"y", format_coord(by + 7)},
                                                 {"fill", "#0a0a1a"},
                                                 {"font-size", "8"},
                                                 {"font-weight", "bold"},
                                                 {"text-anchor", "middle"}},
                                                std::to_string(g.count))},
                              34);
        }
    }
    return out;
}

}  // namespace

// Places the modules from top to bottom, then writes the markup. The width is fixed at 1184 and
// the height follows the content; without modules only the heading, grid and background remain.
std::string technical_view(const RenderContext& ctx) {
    std::vector<CardPlace> cards;
    std::vector<Section> sections;
    // Card centres by function name, used as the end points of links. Names are not qualified by
    // module, so when two functions share one, the card placed last supplies the point for both.
    std::unordered_map<std::string, std::pair<float, float>> anchors;
    float v = 106;
    for (const ModuleSummary& m : ctx.modules) {
        const float top = v;
        // Room for the module heading, whose baseline is drawn 26 below the section top. The three
        // columns then start level.
        v += 40;
        float cols[3] = {v, v, v};
        for (const FnSummary& fn : m.fns) {
            const float rows = std::ceil(static_cast<float>(fn.calls.size()) / 10.0f);
            // Chip rows are rounded up: 12 call groups need 2 rows, so the height is 29 * 3 + 102
            // = 189. With no calls the rows term is 0 and the card is 131 high.
            const float h = 29 * (rows + 1) + 102;
            std::size_t c = 0;
            // Picks the column that ends highest up. The strict comparison keeps the leftmost on a
            // tie, so the first three cards of a module fill columns 0, 1 and 2 in order.
            for (std::size_t i = 1; i < 3; ++i)
                if (cols[i] < cols[c]) c = i;
            // Columns start at 36, 412 and 788: a 360 wide card plus a gap of 16. The last one
            // ends at 1148, which leaves the same margin of 36 on the right.
            const float x = 36 + 376 * static_cast<float>(c);
            const float y = cols[c];
            anchors[fn.name] = {x + 180, y + h / 2};
            cards.push_back({&fn, x, y, h});
            cols[c] = y + h + 16;
        }
        // The section has to clear its longest column. A module without functions keeps v where
        // the heading left it.
        v = std::max({v, cols[0], cols[1], cols[2]});
        // Reserves a line for declarations and uses. The loop that writes that line tests the same
        // condition, and if the two differed the text would run into the cards or leave a blank
        // strip.
        const float e = (!m.decls.empty() || !m.uses.empty()) ? 26.0f : 0.0f;
        sections.push_back({top, v - top + e});
        // A first module with one call-free function has top 106 and its card at 146. The column
        // ends at 146 + 131 + 16 = 293, the section is 187 high, and the next one starts at 317.
        v += e + 24;
    }
    v += 36;

    // The ids defined here are referred to by name elsewhere: glow-g by the frame of entry cards,
    // tgrid by the grid rectangle just below. Rename both sides together.
    std::string body =
        "<defs>\n  <filter id=\"glow-g\" x=\"-30%\" y=\"-30%\" width=\"160%\" height=\"160%\">"
        "<feGaussianBlur in=\"SourceGraphic\" stdDeviation=\"3\" result=\"b\"/>"
        "<feMerge><feMergeNode in=\"b\"/><feMergeNode in=\"SourceGraphic\"/></feMerge></filter>\n"
        "  <pattern id=\"tgrid\" width=\"40\" height=\"40\" patternUnits=\"userSpaceOnUse\">"
        "<path d=\"M 40 0 L 0 0 0 40\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"0.4\"/></pattern>\n</defs>";
    // From here on v is the final drawing height, so the grid covers the full page.
    body += svg_element("rect", {{"width", format_coord(1184)},
                                 {"height", format_coord(v)},
                                 {"fill", "url(#tgrid)"},
                                 {"opacity", "0.06"}});
    body += join_group({svg_text_element({{"x", format_coord(36)},
                                          {"y", "44"},
                                          {"fill", std::string(kTechGold)},
                                          {"font-size", "11"},
                                          {"font-weight", "bold"},
                                          {"letter-spacing", "3"},
                                          {"opacity", "0.7"}},
                                         "TOVU \xC2\xB7 AST \xC2\xB7 TECHNICAL"),
                        svg_text_element({{"x", format_coord(36)},
                                          {"y", "78"},
                                          {"fill", "#d8d8ff"},
                                          {"font-size", "30"},
                                          {"font-weight", "bold"}},
                                         text::xml_escape(ctx.title, text::XmlQuotes::keep)),
                        svg_text_element({{"x", format_coord(1148)},
                                          {"y", "78"},
                                          {"fill", std::string(kTechDim)},
                                          {"font-size", "13"},
                                          {"text-anchor", "end"}},
                                         text::xml_escape(astviz_legend(ctx.modules), text::XmlQuotes::keep))},
                       12);

    // Links go into the body before panels and cards, so they run underneath and show through the
    // translucent panels.
    if (!anchors.empty() && !ctx.fn_name_set.empty()) {
        for (const CardPlace& p : cards) {
            // This lookup cannot fail, since the layout pass stored an anchor for the name of each
            // card it pushed.
            const auto self = anchors.find(p.fn->name);
            for (const CallGroup& g : p.fn->calls) {
                // Only names in the context's set that also have a card get a link; other call
                // groups show up as chips alone.
                if (!ctx.fn_name_set.count(g.name)) continue;
                const auto to = anchors.find(g.name);
                if (to == anchors.end()) continue;
                const auto [x1, y1] = self->second;
                const auto [x2, y2] = to->second;
                // Drops links whose ends coincide, above all a function calling itself, which
                // would have no length.
                if (std::fabs(x1 - x2) < 0.5f && std::fabs(y1 - y2) < 0.5f) continue;
                // Both control points take the middle x but keep the y of their own end, so the
                // curve leaves and arrives horizontally. From (216, 200) to (592, 300) the middle
                // is 404. Within one column the three x values are equal and the link is a
                // straight vertical line.
                const float xm = (x1 + x2) / 2;
                const std::string d = "M " + format_coord(x1) + "," + format_coord(y1) + " C " + format_coord(xm) +
                                      "," + format_coord(y1) + " " + format_coord(xm) + "," + format_coord(y2) + " " +
                                      format_coord(x2) + "," + format_coord(y2);
                body += svg_element("path", {{"d", d},
                                             {"fill", "none"},
                                             {"stroke", std::string(viz_kind_color(g.kind))},
                                             {"stroke-width", "1.1"},
                                             {"opacity", "0.22"}});
            }
        }
    }

    for (std::size_t i = 0; i < sections.size(); ++i) {
        const Section& s = sections[i];
        body += join_group(
            {svg_element("rect", {{"x", format_coord(24)},
                                  {"y", format_coord(s.top)},
                                  {"width", format_coord(1136)},
                                  {"height", format_coord(s.height)},
                                  {"rx", "12"},
                                  {"fill", "#10102a"},
                                  {"opacity", "0.45"},
                                  {"stroke", "#22225a"},
                                  {"stroke-width", "1"}}),
             svg_text_element({{"x", format_coord(36)},
                               {"y", format_coord(s.top + 26)},
                               {"fill", "#8be9fd"},
                               {"font-size", "14"},
                               {"font-weight", "bold"}},
                              "\xE2\x97\x88 " + text::xml_escape(ctx.modules[i].name, text::XmlQuotes::keep))},
            16);
    }
    // Cards come after the panels, which would otherwise tint them.
    for (const CardPlace& p : cards) body += write_card(p);
    for (std::size_t i = 0; i < ctx.modules.size(); ++i) {
        const ModuleSummary& m = ctx.modules[i];
        if (m.decls.empty() && m.uses.empty()) continue;
        std::vector<std::string> parts = astviz_collect_lines_2(m.decls);
        for (const std::string& u : m.uses) parts.push_back("use " + u);
        // The baseline lies 8 above the section's lower edge, within the 26 units the layout added
        // for this line.
        body += svg_text_element({{"x", format_coord(36)},
                                  {"y", format_coord(sections[i].top + sections[i].height - 8)},
                                  {"fill", std::string(kTechDim)},
                                  {"font-size", "10"}},
                                 text::xml_escape(join_with(parts, "    "), text::XmlQuotes::keep));
    }
    // The background is passed separately because svg_document puts it ahead of the body, beneath
    // the rest of the drawing.
    return svg_document(1184, v, svg_background(1184, v, "#0b0b1a"), body);
}

}  // namespace tovu::viz
