/*
 * Draws the context as layers in one string, back to front: background, seven faint polygons, then
 * per module its functions with their planets, and last the curves between module centres. Modules
 * fill a grid of 620-unit cells, and a module's index alone fixes its cell. Positions, sizes and
 * turns come from a stateless generator seeded with name hashes, so a draw depends on its seed and
 * index and not on what was drawn before. Changing an index offset, a hash constant or the order
 * of the layers changes the pictures of existing input.
 */
#include "viz/galaxy_view.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "viz/collect_steps.h"
#include "viz/svg_text.h"

namespace tovu::viz {
namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;

// Corner counts of the planets of some kinds; 0 where a kind has none.
std::uint32_t planet_corners(VizKind kind) {
    // Zero is not a drawable count but a signal: the caller then takes a corner count from the
    // function name's hash.
    switch (kind) {
        case 2: case 6: case 25: case 27: return 5;
        case 3: case 5: case 14: case 21: case 23: case 36: return 6;
        case 4: case 20: case 45: return 8;
        case 9: case 19: case 39: case 40: return 7;
        case 10: case 24: case 28: case 42: case 53: case 55: case 56: case 59: return 4;
        case 12: case 13: case 15: case 31: case 34: case 54: return 3;
        default: return 0;
    }
}

std::string corner(float angle, float radius, float cx, float cy) {
    return format_coord(std::cos(angle) * radius + cx) + "," + format_coord(std::sin(angle) * radius + cy);
}

// Corner 0 points straight up at rotation 0. With m = 0 the loop does not run and the list is
// empty, so the division is never reached.
std::string polygon_points(float rotation, std::uint32_t m, float cx, float cy, float radius) {
    std::string out;
    for (std::uint32_t i = 0; i < m; ++i) {
        const float a = (rotation - kPi / 2.0f) + (static_cast<float>(i) * kTwoPi) / static_cast<float>(m);
        if (i) out += ' ';
        out += corner(a, radius, cx, cy);
    }
    return out;
}

// Walks 2m points half a corner step apart, even ones on the outer radius and odd ones at 0.45 of
// it, so m = 5 gives five tips and ten points. Unlike the polygon there is no quarter turn: at
// rotation 0 the first tip points right.
std::string star_points(float rotation, std::uint32_t m, float cx, float cy, float outer) {
    std::string out;
    for (std::uint32_t i = 0; i < 2 * m; ++i) {
        const float a = (static_cast<float>(i) * kPi) / static_cast<float>(m) + rotation;
        if (i) out += ' ';
        out += corner(a, i % 2 == 0 ? outer : 0.45f * outer, cx, cy);
    }
    return out;
}

std::string join_points(const std::vector<std::string>& pts) {
    std::string out;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        if (i) out += ' ';
        out += pts[i];
    }
    return out;
}

}  // namespace

std::uint64_t galaxy_name_hash(std::string_view bytes) {
    std::uint64_t h = 0x14650fb0739d0383ULL;
    // The cast keeps bytes above 127 from being sign-extended where char is signed, which would
    // give another hash and so another picture. An empty name hashes to the start value.
    for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    return h;
}

float galaxy_rnd(std::uint64_t seed, std::uint64_t i) {
    // Index 0 leaves the seed as it is; other indices spread it before mixing. No state is kept,
    // so draws can be made in any order.
    std::uint64_t z = seed ^ (i * 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
    return static_cast<float>(static_cast<double>(z) * 0x1p-64);
}

std::string galaxy_view(const RenderContext& ctx) {
    // Counting at least one module keeps cols above zero for the division below and gives an empty
    // context a single 620 by 620 cell of background.
    const std::size_t count = std::max<std::size_t>(ctx.modules.size(), 1);
    const auto cols = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<float>(count))));
    // Rounds up so a partly filled last row still gets its height: 5 modules give 3 columns and (5
    // + 2) / 3 = 2 rows, a canvas of 1860 by 1240.
    const std::size_t rows = (count + cols - 1) / cols;
    const float W = 620 * static_cast<float>(cols);
    const float H = 620 * static_cast<float>(rows);
    const std::uint64_t seed = galaxy_name_hash(ctx.title);

    std::string body =
        "<defs>\n  <radialGradient id=\"agrad\" cx=\"50%\" cy=\"42%\" r=\"75%\">\n    "
        "<stop offset=\"0%\" stop-color=\"#171733\"/><stop offset=\"55%\" stop-color=\"#0c0c1e\"/>"
        "<stop offset=\"100%\" stop-color=\"#050510\"/>\n  </radialGradient>\n</defs>";
    body += svg_element("rect", {{"width", format_coord(W)}, {"height", format_coord(H)}, {"fill", "url(#agrad)"}});

    static constexpr std::uint32_t kNebulaCorners[7] = {3, 4, 5, 6, 7, 3, 4};
    for (std::uint64_t k = 0; k < 7; ++k) {
        // The offsets 100, 200 and 300 keep the four draws of one polygon on separate indices for
        // all seven values of k. The seed is the title's hash, so this layer shifts with the title
        // and the modules affect it only through the canvas size.
        const float cx = galaxy_rnd(seed, k) * W;
        const float cy = galaxy_rnd(seed, k + 100) * H;
        const float radius = galaxy_rnd(seed, k + 200) * 260 + 120;
        const float rotation = galaxy_rnd(seed, k + 300) * kTwoPi;
        const std::uint32_t n = kNebulaCorners[k];
        body += svg_element("polygon", {{"points", join_points(astviz_collect_points(rotation, n, cx, radius, cy, 0, n))},
                                        {"fill", "hsl(" + std::to_string(47 * k) + ",55%,55%)"},
                                        {"opacity", "0.05"}});
    }

    std::vector<std::pair<float, float>> centres;
    for (std::size_t i = 0; i < ctx.modules.size(); ++i) {
        const ModuleSummary& m = ctx.modules[i];
        // Adding 310 moves from the cell's corner to its middle: with 3 columns, module 4 sits in
        // column 1, row 1, at (930, 930).
        const float cx = 620 * static_cast<float>(i % cols) + 310;
        const float cy = 620 * static_cast<float>(i / cols) + 310;
        centres.emplace_back(cx, cy);
        const std::uint64_t hm = galaxy_name_hash(m.name);
        const std::size_t n = m.fns.size();
        for (std::size_t j = 0; j < n; ++j) {
            const FnSummary& fn = m.fns[j];
            const float a = static_cast<float>(j) * 2.3999629f;
            // The square root spreads the functions evenly over the area instead of crowding the
            // centre. The distance starts above 36 and stays below 186, inside the 310 to the
            // cell's edge: of 4 functions the first lies at about 89, the last at about 176.
            const float rho =
                std::sqrt((static_cast<float>(j) + 0.5f) / static_cast<float>(std::max<std::size_t>(n, 1))) * 150 + 36;
            const float fx = cx + std::cos(a) * rho;
            const float fy = cy + std::sin(a) * rho;
            body += svg_element("line", {{"x1", format_coord(cx)},
                                         {"y1", format_coord(cy)},
                                         {"x2", format_coord(fx)},
                                         {"y2", format_coord(fy)},
                                         {"stroke", "#ffffff"},
                                         {"stroke-width", "1"},
                                         {"opacity", "0.06"}});
            std::uint64_t calls = 0;
            for (const CallGroup& g : fn.calls) calls += g.count;
            // A function without calls still gets one planet, so it stays visible; a busy one
            // stops at 14.
            const std::uint64_t planets = fn.calls.empty() ? 1 : std::min<std::uint64_t>(calls, 14);
            std::vector<std::string> palette;
            // One entry per group, not per call, in the order of fn.calls. Planets cycle through
            // it by index, so groups f with 3 calls and g with 1 give four planets coloured f, g,
            // f, g.
            for (const CallGroup& g : fn.calls) palette.emplace_back(viz_kind_color(g.kind));
            if (palette.empty()) palette.emplace_back("#6ab0f5");
            const std::uint64_t name_hash = galaxy_name_hash(fn.name);
            // Mixing in the module's hash lets functions of the same name in two modules get
            // different arrangements.
            const std::uint64_t hf = name_hash ^ hm;
            for (std::uint64_t k = 0; k < planets; ++k) {
                const float theta = galaxy_rnd(hf, k) * kTwoPi;
                const float d = galaxy_rnd(hf, k + 7) * 30;
                const float px = fx + std::cos(theta) * d;
                const float py = fy + std::sin(theta) * d;
                // Radii run from 14 to 48, and 16 more for an entry function.
                const float r = galaxy_rnd(hf, k + 11) * 34 + 14 + (fn.is_entry ? 16.0f : 0.0f);
                const std::string& colour = palette[k % palette.size()];
                std::uint32_t m_corners = 0;
                // Uses the same index as the palette, so a planet's shape and colour come from the
                // same group.
                if (!fn.calls.empty()) m_corners = planet_corners(fn.calls[k % fn.calls.size()].kind);
                // Falls back to 3 to 8 corners, taken from the name alone, so they are the same in
                // every module and for every planet of the function that needs them.
                if (m_corners == 0) m_corners = static_cast<std::uint32_t>(name_hash % 6 + 3);
                // Must come last, as it overrides both choices above.
                if (fn.name.empty()) m_corners = 4;
                const float opacity = galaxy_rnd(hf, k + 31) * 0.3f + 0.28f;
                const float phi = galaxy_rnd(hf, k + 23) * kTwoPi;
                // Planet 0 is even, so a function with a single planet shows a star.
                const std::string pts = (k % 2 == 1) ? polygon_points(phi, m_corners, px, py, r)
                                                     : star_points(phi, m_corners, px, py, r);
                body += svg_element("polygon", {{"points", pts},
                                                {"fill", colour},
                                                {"opacity", format_coord(opacity)},
                                                {"stroke", colour},
                                                {"stroke-width", "0.6"},
                                                {"stroke-opacity", "0.4"}});
            }
            // Drawn after the planets so that they do not cover the marker.
            if (fn.is_entry)
                body += svg_element("circle", {{"cx", format_coord(fx)},
                                               {"cy", format_coord(fy)},
                                               {"r", "9"},
                                               {"fill", "#ffd700"},
                                               {"opacity", "0.9"}});
        }
    }
    for (std::size_t i = 0; i < centres.size(); ++i)
        for (std::size_t j = i + 1; j < centres.size(); ++j) {
            // Starting j at i + 1 joins each pair once and no module to itself: 5 modules give 10
            // curves.
            const auto [xi, yi] = centres[i];
            const auto [xj, yj] = centres[j];
            // The control point lies 60 above the midpoint, which lifts the middle of the curve by
            // 30.
            const std::string d = "M " + format_coord(xi) + "," + format_coord(yi) + " Q " +
                                  format_coord((xi + xj) / 2) + "," + format_coord((yi + yj) / 2 - 60) + " " +
                                  format_coord(xj) + "," + format_coord(yj);
            body += svg_element("path", {{"d", d},
                                         {"fill", "none"},
                                         {"stroke", "#ffffff"},
                                         {"stroke-width", "0.8"},
                                         {"opacity", "0.05"}});
        }
    return svg_document(W, H, "", body);
}

}  // namespace tovu::viz
