/*
 * Builds pictograms as SVG text around a centre (x, y), with every length scaled by s. The
 * dispatcher sends a kind to one of three drawing families; the other public functions produce
 * repeated parts such as petals, spokes and waves. These take an index range, so a caller can ask
 * for a whole figure or a slice of it. Elements are appended in index order, so later ones lie on
 * top.
 */
#include "viz/pictogram.h"

#include <charconv>
#include <cmath>

#include "viz/pictogram_parts.h"

namespace tovu::viz {

using pict::El;
using pict::kDegree;

// Gives the fewest digits that read back as the same float, without an exponent: 135 becomes
// "135", 0.5 becomes "0.5". The longest fixed form of a float fits well within 128 characters, so
// the result's error code is not consulted.
std::string format_shortest(float v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    char buf[128];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

// Here last is included, unlike the end of the other part functions. Each arc is a half circle
// bulging right from (x, y - r) to (x, y + r). Opacity falls by 0.22 per index, from 0.78 at 1 to
// 0.12 at 4, the last index where it is positive.
std::string sound_arcs(float x, float y, float s, std::string_view color, std::int64_t first, std::int64_t last) {
    std::string out;
    for (std::int64_t i = first; i <= last; ++i) {
        const float r = (s * 0.3f) * static_cast<float>(i);
        const std::string rs = format_shortest(r);
        const std::string d = pict::D().M(x, y - r).A(rs, rs, "0,1", x, y + r);
        out += El("path")
                   .a("d", d)
                   .a("fill", "none", 28)
                   .a("stroke", color)
                   .a("stroke-width", "1.3")
                   .n("opacity", 1.0f - 0.22f * static_cast<float>(i))
                   .str();
    }
    return out;
}

namespace {

std::string petals(float x, float y, float s, std::string_view color, std::int64_t begin, std::int64_t end,
                   float cy_f, float rx_f, float ry_f, std::string_view opacity, float step) {
    std::string out;
    for (std::int64_t i = begin; i < end; ++i) {
        // Each ellipse is placed above the centre and then turned about (x, y), so the index sets
        // only the angle. A step of 45 closes the circle with 8 petals, a step of 60 with 6.
        const std::string rotate = "rotate(" + format_shortest(step * static_cast<float>(i)) + "," +
                                   format_coord(x) + "," + format_coord(y) + ")";
        out += El("ellipse")
                   .n("cx", x)
                   .n("cy", y + s * cy_f)
                   .n("rx", s * rx_f)
                   .n("ry", s * ry_f)
                   .a("fill", color, 27)
                   .a("opacity", opacity)
                   .a("transform", rotate, 27)
                   .str();
    }
    return out;
}

// Lines from radius inner to radius outer at 45-degree steps.
std::string spokes(float x, float y, float s, std::string_view color, std::int64_t begin, std::int64_t end,
                   float inner, float outer, std::string_view opacity) {
    std::string out;
    for (std::int64_t i = begin; i < end; ++i) {
        // Index 0 points right and, as y grows downwards, index 2 points down; indices 0 to 7 make
        // the full circle.
        const float t = (45.0f * static_cast<float>(i)) * kDegree;
        const float c = std::cos(t), sn = std::sin(t);
        out += pict::line(x + (s * inner) * c, y + (s * inner) * sn, x + (s * outer) * c, y + (s * outer) * sn)
                   .stroke(color, "1.2", opacity)
                   .str();
    }
    return out;
}

}  // namespace

std::string lotus_petals(float x, float y, float s, std::string_view color, std::int64_t begin, std::int64_t end) {
    return petals(x, y, s, color, begin, end, -0.5f, 0.22f, 0.55f, "0.45", 45.0f);
}

std::string flower_petals(float x, float y, float s, std::string_view color, std::int64_t begin, std::int64_t end) {
    return petals(x, y, s, color, begin, end, -0.45f, 0.28f, 0.52f, "0.5", 60.0f);
}

std::string chakra_spokes(float x, float y, float s, std::string_view color, std::int64_t begin, std::int64_t end) {
    return spokes(x, y, s, color, begin, end, 0.28f, 0.88f, "0.8");
}

std::string light_rays(float x, float y, float s, std::string_view color, std::int64_t begin, std::int64_t end) {
    return spokes(x, y, s, color, begin, end, 0.38f, 0.9f, "0.75");
}

std::string hyperbolic_diameters(float x, float y, float s, std::string_view color, std::int64_t begin,
                                 std::int64_t end) {
    std::string out;
    for (std::int64_t i = begin; i < end; ++i) {
        const float t = (30.0f * static_cast<float>(i)) * kDegree;
        const float c = std::cos(t), sn = std::sin(t);
        // Each line runs through the centre to both sides, so 0 to 5 cover all directions and
        // index 6 would repeat the first.
        out += pict::line(x - s * c, y - s * sn, x + s * c, y + s * sn).stroke(color, "1.0", "0.55").str();
    }
    return out;
}

std::string tessellated_waves(float x, float y, float s, std::string_view color, std::int64_t begin,
                              std::int64_t end) {
    std::string out;
    for (std::int64_t i = begin; i < end; ++i) {
        // Rows start 0.7 s above the centre and lie 0.46 s apart: with s = 10 and y = 0, indices 0
        // to 3 give about -7, -2.4, 2.2 and 6.8.
        const float h = (y + s * -0.7f) + (0.46f * s) * static_cast<float>(i);
        // The first half swells upwards and the second downwards. The S command mirrors the
        // previous control point about (x, h), which keeps the join in the middle smooth.
        const std::string d = pict::D()
                                  .M(x - s, h)
                                  .cmd('C')
                                  .p(x + s * -0.6f, h + s * -0.15f)
                                  .p(x + s * -0.1f, h + s * -0.15f)
                                  .p(x, h)
                                  .cmd('S')
                                  .p(x + s * 0.5f, h + s * 0.15f)
                                  .p(x + s, h);
        out += El("path").a("d", d).a("fill", "none", 28).stroke(color, "1.1", "0.7").str();
    }
    return out;
}

std::string draw_pictogram(VizKind kind, float x, float y, float s) {
    // Must precede the colour lookup, which would clamp an unknown kind to the last row's colour
    // instead of rejecting it.
    if (kind >= kKindCount) return {};
    const pict::Frame f{x, y, s, viz_kind_color(kind)};
    // The tests run in rising order, so the second family gets 28 to 45 and the last 46 to 64. A
    // kind moved across a bound must be drawn by the family on its new side.
    if (kind <= 27) return pict::draw_texture_to_crypto(kind, f);
    if (kind <= 45) return pict::draw_physics_to_ui(kind, f);
    return pict::draw_text_to_code(kind, f);
}

}  // namespace tovu::viz
