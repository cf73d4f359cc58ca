// Pictograms of the texture, audio, music and crypto groups (kinds 0 to 27).
#include <cmath>
#include <vector>

#include "viz/pictogram.h"
#include "viz/pictogram_parts.h"

namespace tovu::viz::pict {

// Builds the SVG text for kinds 0 to 27, with one switch case per kind. Simple shapes are laid out
// from fixed fractions of the half-size; repeated ones come from a loop, or from the row writers
// declared in pictogram.h, to which the case passes the centre, size, colour and an index range.
// Text order is paint order, so hubs and holes follow the shapes they must cover. Much of the
// arithmetic is grouped in a particular way in single precision, and regrouping it can alter the
// printed digits. The function keeps no state.
std::string draw_texture_to_crypto(int kind, const Frame& f) {
    const float x = f.x, y = f.y, s = f.s;
    const std::string_view C = f.c;
    switch (kind) {
        // The outermost ring uses s as its radius, and the opacity falls inwards: 0.9, 0.65, 0.4.
        case 0:
            return join_group({ring(x, y, s).stroke(C, "1.2", "0.9"), ring(x, y, f.L(0.63f)).stroke(C, "1.2", "0.65"),
                               ring(x, y, f.L(0.33f)).stroke(C, "1.2", "0.4")},
                              19);
        // An S command gives only its second control point and its end; the first control is the
        // previous one mirrored in the joint, which keeps the line smooth. After the C it is
        // (0.85, -0.5) mirrored in (0.85, 0), giving (0.85, 0.5). Changing a control point
        // therefore also bends the next piece. There is no Z, so the line stays open.
        case 1: {
            const std::string d = D().M(x, f.Y(-0.1f))
                                      .cmd('C')
                                      .p(f.X(1.0f), f.Y(-0.1f))
                                      .p(f.X(0.85f), f.Y(-0.5f))
                                      .p(f.X(0.85f), y)
                                      .cmd('S')
                                      .p(f.X(0.3f), f.Y(0.9f))
                                      .p(x, f.Y(0.9f))
                                      .cmd('S')
                                      .p(f.X(-0.85f), f.Y(-0.3f))
                                      .p(f.X(-0.85f), f.Y(0.1f))
                                      .cmd('S')
                                      .p(x, f.Y(-0.9f))
                                      .p(x, f.Y(-0.9f));
            return El("path")
                .a("d", d)
                .a("fill", "none", 24)
                .stroke(C, "1.4", "0.9")
                .a("stroke-linecap", "round");
        }
        // Ten corners alternate between radius s and 0.42 s. The angle added for the inner corner
        // is 36 degrees in radians, half of the 72 degree step. For i = 0 the outer corner is
        // straight up at (x, y - s) and the inner one lies at -54 degrees, about 0.25 s right and
        // 0.34 s up.
        case 2: {
            std::string pts;
            for (int i = 0; i < 5; ++i) {
                // The degrees are worked out in integers, so only the conversion to radians
                // rounds. The -90 turns the first tip upwards, because angle 0 points right.
                const float t = static_cast<float>(i * 72 - 90) * kDegree;
                const float t2 = t + 0.62831855f;
                const float r2 = f.L(0.42f);
                if (!pts.empty()) pts += ' ';
                pts += point(x + s * std::cos(t), y + s * std::sin(t)) + " " +
                       point(x + r2 * std::cos(t2), y + r2 * std::sin(t2));
            }
            return El("polygon").a("points", pts).fill(C, "0.85");
        }
        // The end of the range is excluded, so this asks for six petals, 0 to 5.
        case 3: return flower_petals(x, y, s, C, 0, 6);
        case 4: return lotus_petals(x, y, s, C, 0, 8) + circle(x, y, f.L(0.22f), C, "0.8");
        // The spokes come first, so the hub disc covers their inner ends. Nothing is put between
        // the last spoke and the group that follows.
        case 5:
            return chakra_spokes(x, y, s, C, 0, 8) +
                   join_group({ring(x, y, f.L(0.88f)).stroke(C, "1.2", "0.7"), circle(x, y, f.L(0.2f), C, "0.8")}, 19);
        // Two equilateral triangles have their corners on the circle of radius s: 0.866 is the
        // sine of 60 degrees, rounded, and 0.5 its cosine. The second is the first flipped top to
        // bottom. Their common hexagon reaches 0.5 s to its sides, so the disc of 0.38 s fits
        // inside.
        case 6:
            return join_group(
                {El("polygon")
                     .a("points", points({{x, f.Y(-1.0f)}, {f.X(0.866f), f.Y(0.5f)}, {f.X(-0.866f), f.Y(0.5f)}}))
                     .a("fill", "none")
                     .stroke(C, "1.3", "0.85"),
                 El("polygon")
                     .a("points", points({{x, f.Y(1.0f)}, {f.X(-0.866f), f.Y(-0.5f)}, {f.X(0.866f), f.Y(-0.5f)}}))
                     .a("fill", "none")
                     .stroke(C, "1.3", "0.85"),
                 circle(x, y, f.L(0.38f), C, "0.25")},
                19);
        // Six diameters are written before the three rings, so the rings lie over them. The rings
        // weaken towards the centre.
        case 7:
            return hyperbolic_diameters(x, y, s, C, 0, 6) +
                   join_group({ring(x, y, s).stroke(C, "1.0", "0.8"), ring(x, y, f.L(0.6f)).stroke(C, "1.0", "0.5"),
                               ring(x, y, f.L(0.3f)).stroke(C, "1.0", "0.3")},
                              19);
        case 8: return tessellated_waves(x, y, s, C, 0, 4);
        // Five columns of three bars, written column by column. Columns are centred from -0.9 s to
        // 0.9 s in steps of 0.45 s, and the bars start at -0.8, -0.25 and 0.3 s. Opacity drops by
        // 0.22 a row: 0.9, 0.68, 0.46.
        case 9: {
            std::string out;
            for (int c = 0; c < 5; ++c) {
                // This is the column's centre; half the bar width, 0.06 s, is taken off when x is
                // written. The start offset is summed with x first and the column step added
                // afterwards, a grouping that affects rounding.
                const float cx = (s * static_cast<float>(c)) * 0.45f + (s * -0.9f + x);
                for (int j = 0; j < 3; ++j) {
                    out += El("rect")
                               .n("x", cx + s * -0.06f)
                               .n("y", f.Y(-0.8f) + (0.55f * s) * static_cast<float>(j))
                               .n("width", f.L(0.12f))
                               .n("height", f.L(0.3f))
                               .a("rx", "1")
                               .a("fill", C)
                               .n("opacity", 0.9f - 0.22f * static_cast<float>(j))
                               .str();
                }
            }
            return out;
        }
        // Each turn writes one vertical and one horizontal line at the same offset, so four turns
        // give a 4 by 4 line grid. Nothing separates one turn's pair from the next.
        case 10: {
            std::string out;
            for (int j = 0; j < 4; ++j) {
                // Divides the full width 2 s into three steps, starting at -s. For s = 30 the
                // offsets are -30, -10, 10 and 30.
                const float o = static_cast<float>(j) * ((s + s) / 3.0f) - s;
                out += join_group({line(x + o, y - s, x + o, y + s).stroke(C, "1.0", "0.65"),
                                   line(x - s, y + o, x + s, y + o).stroke(C, "1.0", "0.65")},
                                  29);
            }
            return out;
        }
        // Sixteen dots row by row, from -0.75 s to 0.75 s in steps of 0.5 s. With radius 0.14 s
        // the outer dots reach 0.89 s and stay within the half-size.
        case 11: {
            std::string out;
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    out += circle(f.X(-0.75f) + (0.5f * s) * static_cast<float>(c),
                                  f.Y(-0.75f) + (0.5f * s) * static_cast<float>(r), f.L(0.14f), C, "0.6");
            return out;
        }
        // Three peaks widen downwards: half-widths 0.4, 0.62 and 0.84 s, at base heights -0.7,
        // -0.15 and 0.4 s. Each peak rises 0.35 s above its base, so the first tops out at -1.05
        // s, which is where the upright line begins.
        case 12: {
            std::string out;
            for (int t = 0; t < 3; ++t) {
                const float w = (0.4f + 0.22f * static_cast<float>(t)) * s;
                const float e = f.Y(-0.7f) + (0.55f * s) * static_cast<float>(t);
                out += El("polyline")
                           .a("points", points({{x - w, e}, {x, e + s * -0.35f}, {x + w, e}}))
                           .a("fill", "none")
                           .stroke(C, "1.3", "0.85")
                           .a("stroke-linejoin", "round")
                           .str();
            }
            return out + line(x, f.Y(-1.05f), x, f.Y(0.55f)).stroke(C, "1.0", "0.55").str();
        }
        // The posts start at the top beam's height and pass through the second one. Both beams run
        // beyond the posts, which stand at 0.55 s on each side.
        case 13:
            return join_group({line(f.X(-0.95f), f.Y(-0.6f), f.X(0.95f), f.Y(-0.6f)).stroke(C, "1.6", "0.9"),
                               line(f.X(-0.75f), f.Y(-0.2f), f.X(0.75f), f.Y(-0.2f)).stroke(C, "1.3", "0.85"),
                               line(f.X(-0.55f), f.Y(-0.6f), f.X(-0.55f), f.Y(0.85f)).stroke(C, "1.5", "0.9"),
                               line(f.X(0.55f), f.Y(-0.6f), f.X(0.55f), f.Y(0.85f)).stroke(C, "1.5", "0.9")},
                              19);
        // One tooth is placed at the top and turned in steps of 45 degrees. It spans 1.0 s down to
        // 0.7 s from the centre, so its foot meets the disc of radius 0.7 s. Shrinking the disc
        // alone would leave the teeth detached. The kHole disc comes last to lie over the body.
        case 14: {
            std::string out;
            for (int t = 0; t < 8; ++t) {
                // SVG rotation takes degrees, so kDegree isn't used here. The centre has to be
                // included, or the tooth would turn about the origin of the coordinate system.
                const std::string rotate = "rotate(" + format_coord(45.0f * static_cast<float>(t)) + "," +
                                           format_coord(x) + "," + format_coord(y) + ")";
                out += El("rect")
                           .n("x", f.X(-0.13f))
                           .n("y", f.Y(-1.0f))
                           .n("width", f.L(0.26f))
                           .n("height", f.L(0.3f))
                           .fill(C, "0.8")
                           .a("transform", rotate)
                           .str();
            }
            return out + join_group({circle(x, y, f.L(0.7f), C, "0.55"), circle(x, y, f.L(0.3f), kHole, "0.9")}, 25);
        }
        // The inner triangle is painted in kHole over the outer one, not cut out of it. Its lower
        // tip touches the base at Y(0.6), and its upper corners at 0.42 s lie just inside the
        // sloping sides, which are about 0.44 s out at that height. This leaves three smaller
        // triangles visible.
        case 15:
            return join_group(
                {El("polygon")
                     .a("points", points({{x, f.Y(-0.9f)}, {f.X(0.85f), f.Y(0.6f)}, {f.X(-0.85f), f.Y(0.6f)}}))
                     .fill(C, "0.4")
                     .a("stroke", C)
                     .a("stroke-width", "1.0"),
                 El("polygon")
                     .a("points", points({{x, f.Y(0.6f)}, {f.X(-0.42f), f.Y(-0.12f)}, {f.X(0.42f), f.Y(-0.12f)}}))
                     .fill(kHole, "0.9")},
                19);
        // The S mirrors the control point (-0.1, -0.65) in the centre to (0.1, 0.65), so the line
        // passes through the centre without a kink and the second half dips as the first half
        // rises.
        case 16: {
            const std::string d = D().M(x - s, y)
                                      .cmd('C')
                                      .p(f.X(-0.5f), f.Y(-0.65f))
                                      .p(f.X(-0.1f), f.Y(-0.65f))
                                      .p(x, y)
                                      .cmd('S')
                                      .p(f.X(0.6f), f.Y(0.65f))
                                      .p(x + s, y);
            return El("path").a("d", d).a("fill", "none", 24).stroke(C, "1.6", "0.9");
        }
        case 17:
        // Two kinds share this drawing. The arc range is closed, unlike those of the other row
        // writers, so 1 to 3 gives three arcs.
        case 18: return sound_arcs(x, y, s, C, 1, 3) + circle(f.X(-0.15f), y, f.L(0.22f), C, "0.7");
        // The outline maps onto itself under a half turn: each corner has a partner with both
        // signs reversed, such as (0.2, -0.9) and (-0.2, 0.9). Changing one corner alone breaks
        // that balance.
        case 19:
            return El("polygon")
                .a("points", points({{f.X(0.2f), f.Y(-0.9f)},
                                     {f.X(-0.5f), f.Y(0.1f)},
                                     {f.X(-0.05f), f.Y(0.1f)},
                                     {f.X(-0.2f), f.Y(0.9f)},
                                     {f.X(0.5f), f.Y(-0.1f)},
                                     {f.X(0.05f), f.Y(-0.1f)}}))
                .fill(C, "0.85");
        // Five bars stand on a common base at Y(0.8). As y grows downwards, the top is the base
        // minus the height. For b = 1 the height is 1.6 x 0.9 = 1.44 s, so the bar starts at 0.64
        // s above the centre.
        case 20: {
            // The loop below runs over exactly these five entries, so the size and the loop bound
            // must change together.
            static constexpr float kHeights[5] = {0.5f, 0.9f, 0.35f, 0.7f, 0.55f};
            std::string out;
            for (int b = 0; b < 5; ++b) {
                const float h = (s * 1.6f) * kHeights[b];
                out += El("rect")
                           .n("x", s * -0.12f + ((static_cast<float>(b) * s) * 0.4f + f.X(-0.8f)))
                           .n("y", f.Y(0.8f) - h)
                           .n("width", f.L(0.24f))
                           .n("height", h)
                           .a("rx", "1")
                           .fill(C, "0.8")
                           .str();
            }
            return out;
        }
        case 21: {
            // The centre of the head is kept because it is used twice, for the ellipse and for its
            // tilt. With two different points the tilt would also move the head off the stem.
            const float ex = f.X(-0.35f), ey = f.Y(0.55f);
            const std::string d = D().M(f.X(-0.05f), f.Y(-0.8f))
                                      .cmd('C')
                                      .p(f.X(0.5f), f.Y(-0.65f))
                                      .p(f.X(0.55f), f.Y(-0.2f))
                                      .p(f.X(0.3f), f.Y(-0.05f));
            return join_group({El("ellipse")
                                   .n("cx", ex)
                                   .n("cy", ey)
                                   .n("rx", f.L(0.32f))
                                   .n("ry", f.L(0.24f))
                                   .fill(C, "0.85")
                                   .a("transform", "rotate(-20," + format_coord(ex) + "," + format_coord(ey) + ")"),
                               line(f.X(-0.05f), f.Y(0.5f), f.X(-0.05f), f.Y(-0.8f)).stroke(C, "1.3", "0.85"),
                               El("path").a("d", d).a("fill", "none").stroke(C, "1.3", "0.85")},
                              19);
        }
        // The stems stand 0.22 s right of their heads' centres, just inside the radius of 0.24 s,
        // so they join the heads. The thicker beam runs between the two stem tops and must follow
        // them if they move.
        case 22:
            return join_group({circle(f.X(-0.55f), f.Y(0.55f), f.L(0.24f), C, "0.85"),
                               circle(f.X(0.55f), f.Y(0.3f), f.L(0.24f), C, "0.85"),
                               line(f.X(-0.33f), f.Y(0.55f), f.X(-0.33f), f.Y(-0.6f)).stroke(C, "1.2", "0.85"),
                               line(f.X(0.77f), f.Y(0.3f), f.X(0.77f), f.Y(-0.85f)).stroke(C, "1.2", "0.85"),
                               line(f.X(-0.33f), f.Y(-0.6f), f.X(0.77f), f.Y(-0.85f)).stroke(C, "2.0", "0.85")},
                              19);
        // Half circles of radius 0.35, 0.57 and 0.79 s, fading by 0.18 each: 0.85, 0.67, 0.49.
        case 23: {
            std::string out;
            for (int t = 0; t < 3; ++t) {
                const float r = (static_cast<float>(t) * 0.22f + 0.35f) * s;
                out += El("path")
                           .a("d", D().M(x - r, y).A(r, r, "1,1", x + r, y))
                           .a("fill", "none")
                           .a("stroke", C)
                           .a("stroke-width", "1.1")
                           .n("opacity", 0.85f - 0.18f * static_cast<float>(t))
                           .str();
            }
            return out + circle(x, y, f.L(0.12f), C, "0.8");
        }
        // The bow is a half circle, its ends 0.9 s apart and its radius 0.45 s. It starts and ends
        // at Y(-0.05), the top edge of the body, so the two parts have to move together. The kHole
        // dot follows the body so that it stays visible.
        case 24:
            return join_group(
                {El("path")
                     .a("d", D().M(f.X(-0.45f), f.Y(-0.05f))
                                 .A(f.L(0.45f), f.L(0.45f), "0,1", f.X(0.45f), f.Y(-0.05f)))
                     .a("fill", "none")
                     .stroke(C, "1.4", "0.85"),
                 El("rect")
                     .n("x", f.X(-0.7f))
                     .n("y", f.Y(-0.05f))
                     .n("width", f.L(1.4f))
                     .n("height", f.L(0.95f))
                     .a("rx", "2")
                     .fill(C, "0.5")
                     .a("stroke", C)
                     .a("stroke-width", "1.1"),
                 circle(x, f.Y(0.4f), f.L(0.14f), kHole, "0.9")},
                19);
        // The second piece takes its first control from the mirror of (0, 0.6) in (0.3, -0.1),
        // which is (0.6, -0.8); this carries the curve smoothly through the joint. The base line
        // below runs the full width from x - s to x + s.
        case 25: {
            const std::string d = D().M(f.X(-0.9f), f.Y(0.4f))
                                      .cmd('C')
                                      .p(f.X(-0.4f), f.Y(-0.7f))
                                      .p(x, f.Y(0.6f))
                                      .p(f.X(0.3f), f.Y(-0.1f))
                                      .cmd('S')
                                      .p(f.X(0.7f), f.Y(-0.7f))
                                      .p(f.X(0.9f), f.Y(0.3f));
            return join_group({El("path")
                                   .a("d", d)
                                   .a("fill", "none")
                                   .stroke(C, "1.4", "0.9")
                                   .a("stroke-linecap", "round"),
                               line(x - s, f.Y(0.75f), x + s, f.Y(0.75f)).stroke(C, "0.8", "0.5")},
                              19);
        }
        // The shaft starts about 0.43 s from the ring's centre, right at its rim of 0.4 s, so it
        // doesn't cross the opening. The two teeth are parallel and equally long, and the outer
        // one extends to 1.05 s, slightly past the half-size.
        case 26:
            return join_group({ring(f.X(-0.5f), f.Y(-0.4f), f.L(0.4f)).stroke(C, "1.4", "0.9"),
                               line(f.X(-0.18f), f.Y(-0.12f), f.X(0.8f), f.Y(0.75f)).stroke(C, "1.4", "0.9"),
                               line(f.X(0.55f), f.Y(0.5f), f.X(0.8f), f.Y(0.25f)).stroke(C, "1.3", "0.85"),
                               line(f.X(0.8f), f.Y(0.75f), f.X(1.05f), f.Y(0.5f)).stroke(C, "1.3", "0.85")},
                              19);
        // Two faces share the edge from the apex to (x, Y(0.2)), and their different opacities
        // suggest light from one side. The full outline is drawn last, over both, and its base
        // closes the unfilled area below the faces.
        case 27:
            return join_group(
                {El("polygon")
                     .a("points", points({{x, f.Y(-1.0f)}, {f.X(-0.85f), f.Y(0.5f)}, {x, f.Y(0.2f)}}))
                     .fill(C, "0.5"),
                 El("polygon")
                     .a("points", points({{x, f.Y(-1.0f)}, {f.X(0.85f), f.Y(0.5f)}, {x, f.Y(0.2f)}}))
                     .fill(C, "0.3"),
                 El("polygon")
                     .a("points", points({{x, f.Y(-1.0f)}, {f.X(0.85f), f.Y(0.5f)}, {f.X(-0.85f), f.Y(0.5f)}}))
                     .a("fill", "none")
                     .stroke(C, "1.0", "0.8")},
                19);
        // Numbers outside 0 to 27 give an empty string.
        default: return {};
    }
}

}  // namespace tovu::viz::pict
