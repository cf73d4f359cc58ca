// Pictograms of the text, geometry, scene, input, system and code groups
// (kinds 46 to 64).
#include <cmath>
#include <vector>

#include "viz/pictogram.h"
#include "viz/pictogram_parts.h"

namespace tovu::viz::pict {

namespace {

// Writes the SVG elements for kinds 46 to 64, one switch case per kind, with two small helpers for
// rectangles and line breaks. A rectangle starts with position and size, and the case then chains
// corner radius, fill and stroke; the chain order is the attribute order in the text. Elements are
// either handed to join_group or concatenated directly, and later ones paint over earlier ones.
// Nothing is stored between calls.
El rect(float x, float y, float w, float h) {
    El e("rect");
    e.n("x", x).n("y", y).n("width", w).n("height", h);
    return e;
}

// A line feed and n spaces, for breaks between elements that are concatenated by hand. n must not
// be negative: the cast would turn it into a huge count and the string constructor would throw.
std::string gap(int n) { return "\n" + std::string(static_cast<std::size_t>(n), ' '); }

}  // namespace

std::string draw_text_to_code(int kind, const Frame& f) {
    const float x = f.x, y = f.y, s = f.s;
    const std::string_view C = f.c;
    switch (kind) {
        // The dots form two pairs, 0.3 s apart inside a pair and 0.5 s between pairs. With a
        // diameter of 0.32 s the dots of a pair just overlap. The line break falls inside each
        // pair, and nothing separates the second dot from the third.
        case 46: {
            auto dot = [&](float cx) { return circle(cx, f.Y(-0.4f), f.L(0.16f), C, "0.85"); };
            return dot(f.X(-0.5f)) + gap(29) + dot(f.X(-0.2f)) + dot(f.X(0.3f)) + gap(29) + dot(f.X(0.6f)) +
                   line(f.X(-0.8f), f.Y(0.3f), f.X(0.8f), f.Y(0.3f)).stroke(C, "1.2", "0.6").str() +
                   line(f.X(-0.8f), f.Y(0.75f), f.X(0.2f), f.Y(0.75f)).stroke(C, "1.2", "0.6").str();
        }
        // At the crossbar's height, Y(0.15), the legs are about 0.42 s from the middle, so a bar
        // of 0.38 s to each side ends just inside them.
        case 47:
            return join_group({El("polyline")
                                   .a("points", points({{f.X(-0.7f), f.Y(0.8f)}, {x, f.Y(-0.85f)}, {f.X(0.7f), f.Y(0.8f)}}))
                                   .a("fill", "none")
                                   .stroke(C, "1.5", "0.9")
                                   .a("stroke-linejoin", "round"),
                               line(f.X(-0.38f), f.Y(0.15f), f.X(0.38f), f.Y(0.15f)).stroke(C, "1.3", "0.85")},
                              19);
        // The thin lines and the rings mark the curve's own control points, and the squares are
        // centred on its ends: -0.9 plus half of 0.2 gives -0.8. Moving a point of the curve means
        // moving its line and its marker too.
        case 48:
            return join_group(
                {El("path")
                     .a("d", D().M(f.X(-0.8f), f.Y(0.7f)).cmd('C').p(f.X(-0.3f), f.Y(-0.9f)).p(f.X(0.3f), f.Y(-0.9f)).p(f.X(0.8f), f.Y(0.7f)))
                     .a("fill", "none")
                     .stroke(C, "1.4", "0.9"),
                 line(f.X(-0.8f), f.Y(0.7f), f.X(-0.3f), f.Y(-0.9f)).stroke(C, "0.7", "0.5"),
                 line(f.X(0.8f), f.Y(0.7f), f.X(0.3f), f.Y(-0.9f)).stroke(C, "0.7", "0.5"),
                 rect(f.X(-0.9f), f.Y(0.6f), f.L(0.2f), f.L(0.2f)).fill(C, "0.85"),
                 rect(f.X(0.7f), f.Y(0.6f), f.L(0.2f), f.L(0.2f)).fill(C, "0.85"),
                 ring(f.X(-0.3f), f.Y(-0.9f), f.L(0.14f)).stroke(C, "1.0", "0.7"),
                 ring(f.X(0.3f), f.Y(-0.9f), f.L(0.14f)).stroke(C, "1.0", "0.7")},
                19);
        // These fills are fixed and ignore the frame's colour. The centres are about 0.9 s apart,
        // less than two radii (1.2 s), so each pair overlaps and the half opacity blends the
        // colours there.
        case 49:
            return join_group({circle(x, f.Y(-0.4f), f.L(0.6f), "#ff5e8a", "0.5"),
                               circle(f.X(-0.45f), f.Y(0.35f), f.L(0.6f), "#50fa7b", "0.5"),
                               circle(f.X(0.45f), f.Y(0.35f), f.L(0.6f), "#6ab0f5", "0.5")},
                              19);
        // The path goes down the right rim of the disc and returns along a narrower ellipse that
        // bulges to the same side. This leaves a crescent whose width at the middle is 0.9 s -
        // 0.45 s, or 9 for s = 20.
        case 50:
            return join_group({El("circle").n("cx", x).n("cy", y).n("r", f.L(0.9f)).fill(C, "0.25").a("stroke", C).a("stroke-width", "1.0"),
                               El("path")
                                   .a("d", D().M(x, f.Y(-0.9f))
                                               .A(f.L(0.9f), f.L(0.9f), "0,1", x, f.Y(0.9f))
                                               .A(f.L(0.45f), f.L(0.9f), "0,0", x, f.Y(-0.9f))
                                               .Z())
                                   .fill(C, "0.6"),
                               circle(f.X(0.35f), f.Y(-0.35f), f.L(0.18f), "#ffffff", "0.3")},
                              19);
        // The outer ring has radius s itself, so half of its 1.5 stroke lies outside the
        // half-size.
        case 51:
            return join_group({ring(x, y, s).stroke(C, "1.5", "0.8"), ring(x, y, f.L(0.6f)).stroke(C, "1.2", "0.55"),
                               circle(x, y, f.L(0.18f), C, "0.9")},
                              19);
        // The range is half-open, so 0 to 8 gives eight rays. The disc follows them and covers
        // whatever reaches inside 0.32 s.
        case 52: return light_rays(x, y, s, C, 0, 8) + circle(x, y, f.L(0.32f), C, "0.85");
        case 53: return rect(f.X(-0.9f), f.Y(-0.7f), f.L(1.8f), f.L(1.4f)).a("rx", "2").fill(C, "0.5");
        case 54:
            return El("polygon")
                .a("points", points({{f.X(-0.7f), f.Y(-0.8f)}, {f.X(0.8f), y}, {f.X(-0.7f), f.Y(0.8f)}}))
                .fill(C, "0.7");
        case 55:
            return join_group({rect(f.X(-0.85f), f.Y(-0.85f), f.L(1.7f), f.L(1.7f)).a("rx", "2").a("fill", "none").stroke(C, "1.3", "0.85"),
                               line(x, f.Y(-0.85f), x, f.Y(0.85f)).stroke(C, "1.0", "0.7"),
                               line(f.X(-0.85f), y, f.X(0.85f), y).stroke(C, "1.0", "0.7")},
                              19);
        case 56:
            return join_group({rect(f.X(-0.8f), f.Y(-0.8f), f.L(1.6f), f.L(1.6f)).a("rx", "3").fill(C, "0.35").a("stroke", C).a("stroke-width", "1.2"),
                               rect(f.X(-0.45f), f.Y(-0.45f), f.L(0.9f), f.L(0.9f)).a("rx", "2").a("fill", "none").stroke(C, "1.0", "0.7")},
                              19);
        // The corner radius is half the width (0.55 of 1.1), which rounds both ends into half
        // circles. It therefore goes through n and scales with s, whereas the small inner
        // rectangle has a literal radius.
        case 57:
            return join_group({rect(f.X(-0.55f), f.Y(-0.85f), f.L(1.1f), f.L(1.7f)).n("rx", f.L(0.55f)).a("fill", "none").stroke(C, "1.2", "0.85"),
                               line(x, f.Y(-0.85f), x, f.Y(-0.1f)).stroke(C, "1.0", "0.6"),
                               rect(f.X(-0.08f), f.Y(-0.7f), f.L(0.16f), f.L(0.4f)).a("rx", "1").fill(C, "0.85")},
                              19);
        case 58: {
            std::string out = rect(f.X(-0.6f), f.Y(-0.85f), f.L(1.2f), f.L(1.7f)).a("rx", "1.5").a("fill", "none").stroke(C, "1.2", "0.85");
            for (int l = 0; l < 4; ++l) {
                // The rows fall at -0.45, -0.1, 0.25 and 0.6 times s from the centre, all within
                // the frame of 0.85 s. A fifth would land at 0.95 s, outside it.
                const float h = (y + s * -0.45f) + (static_cast<float>(l) * s) * 0.35f;
                out += line(f.X(-0.4f), h, f.X(0.4f), h).stroke(C, "1.0", "0.6").str();
            }
            return out;
        }
        // The outline cuts the upper right corner between (0.25, -0.85) and (0.6, -0.45). The
        // polyline starts and ends on those two points to draw the fold, so they must move
        // together.
        case 59:
            return join_group(
                {El("path")
                     .a("d", D().M(f.X(-0.6f), f.Y(-0.85f)).L(f.X(0.25f), f.Y(-0.85f)).L(f.X(0.6f), f.Y(-0.45f)).L(f.X(0.6f), f.Y(0.85f)).L(f.X(-0.6f), f.Y(0.85f)).Z())
                     .fill(C, "0.35")
                     .a("stroke", C)
                     .a("stroke-width", "1.1"),
                 El("polyline")
                     .a("points", points({{f.X(0.25f), f.Y(-0.85f)}, {f.X(0.25f), f.Y(-0.45f)}, {f.X(0.6f), f.Y(-0.45f)}}))
                     .a("fill", "none")
                     .stroke(C, "1.0", "0.8")},
                19);
        case 60:
            return join_group({rect(f.X(-0.9f), f.Y(-0.7f), f.L(1.8f), f.L(1.4f)).a("rx", "2").a("fill", "none").stroke(C, "1.1", "0.8"),
                               El("polyline")
                                   .a("points", points({{f.X(-0.45f), f.Y(-0.2f)}, {f.X(-0.1f), f.Y(0.15f)}, {f.X(-0.45f), f.Y(0.5f)}}))
                                   .a("fill", "none")
                                   .stroke(C, "1.3", "0.9")
                                   .a("stroke-linecap", "round")
                                   .a("stroke-linejoin", "round"),
                               line(f.X(0.1f), f.Y(0.5f), f.X(0.5f), f.Y(0.5f)).stroke(C, "1.3", "0.9").a("stroke-linecap", "round")},
                              19);
        // Six dots run clockwise from the right, growing and getting stronger. The radius goes
        // from 0.08 s at i = 0 to about 0.213 s at i = 5, and the opacity from 0.35 to 0.85.
        case 61: {
            std::string out;
            for (int i = 0; i < 6; ++i) {
                const float t = (60.0f * static_cast<float>(i)) * kDegree;
                const float q = s * 0.7f;
                out += El("circle")
                           .n("cx", x + q * std::cos(t))
                           .n("cy", y + q * std::sin(t))
                           .n("r", s * ((static_cast<float>(i) / 6.0f) * 0.16f + 0.08f))
                           .a("fill", C)
                           .n("opacity", static_cast<float>(i) * 0.1f + 0.35f)
                           .str();
            }
            return out;
        }
        case 62: {
            // The declared return type turns the builder into text before its temporary ends. The
            // 25 puts stroke-linecap on a new line after 25 spaces, which is part of the output.
            auto chevron = [&](float x0, float tip, std::string_view opacity) -> std::string {
                return El("path")
                    .a("d", D().M(x0, f.Y(-0.7f)).L(tip, y).L(x0, f.Y(0.7f)))
                    .a("fill", "none")
                    .a("stroke", C)
                    .a("stroke-width", "1.8")
                    .a("stroke-linecap", "round", 25)
                    .a("stroke-linejoin", "round")
                    .a("opacity", opacity);
            };
            return join_group({chevron(f.X(-0.6f), f.X(0.5f), "0.85"), chevron(x, f.X(0.95f), "0.5")}, 19);
        }
        case 63:
            return join_group({El("path")
                                   .a("d", D().M(x, f.Y(-0.9f)).A(f.L(0.9f), f.L(0.9f), "1,1", f.X(0.4f), f.Y(-0.9f)))
                                   .a("fill", "none", 24)
                                   .stroke(C, "1.6", "0.9"),
                               El("polygon")
                                   .a("points", points({{f.X(0.4f), f.Y(-0.9f)}, {f.X(0.1f), f.Y(-0.55f)}, {f.X(0.8f), f.Y(-0.62f)}}))
                                   .fill(C, "0.9")},
                              19);
        // The layout differs from the other kinds here: fill stands on its own line after 27
        // spaces, and join_group gets 23 where the other calls in this function pass 19.
        case 64:
            return join_group({rect(f.X(-0.7f), f.Y(-0.55f), f.L(1.4f), f.L(1.1f)).a("rx", "2").a("fill", "none", 27).stroke(C, "1.2", "0.7"),
                               line(f.X(-0.4f), y, f.X(0.4f), y).stroke(C, "1.1", "0.5")},
                              23);
        // A number outside 46 to 64 gives an empty string.
        default: return {};
    }
}

}  // namespace tovu::viz::pict
