// Pictograms of the physics, geometry, math, system, ai and ui groups
// (kinds 28 to 45).
#include <cmath>
#include <vector>

#include "viz/pictogram_parts.h"

namespace tovu::viz::pict {

// Turns one kind number from 28 to 45 into SVG elements around the centre held in the frame. A
// case writes positions through X and Y, which add the centre, and lengths such as radii and
// widths through L, which doesn't; mixing the two would shift or stretch the shape as the centre
// moves. Elements paint in text order, so a later one covers an earlier one. Cases that grow a
// string put nothing between elements, while the others leave the joining to join_group. The
// result depends on the two arguments alone, and no state is kept between calls.
std::string draw_physics_to_ui(int kind, const Frame& f) {
    const float x = f.x, y = f.y, s = f.s;
    const std::string_view C = f.c;
    switch (kind) {
        // Three faces meet at the vertex (x, Y(0.1)), so that point and the side corners must
        // change in all three together. The differing fill opacities, 0.35 on top, 0.2 left and
        // 0.28 right, shade the solid. With centre (50, 50) and s = 20 the top corner is at y 32,
        // the shared vertex at 52 and the bottom at 69.
        case 28:
            return join_group(
                {El("polygon")
                     .a("points", points({{x, f.Y(-0.9f)}, {f.X(0.85f), f.Y(-0.4f)}, {x, f.Y(0.1f)}, {f.X(-0.85f), f.Y(-0.4f)}}))
                     .fill(C, "0.35")
                     .a("stroke", C)
                     .a("stroke-width", "1.0"),
                 El("path")
                     .a("d", D().M(f.X(-0.85f), f.Y(-0.4f)).L(x, f.Y(0.1f)).L(x, f.Y(0.95f)).L(f.X(-0.85f), f.Y(0.45f)).Z())
                     .fill(C, "0.2")
                     .a("stroke", C)
                     .a("stroke-width", "1.0"),
                 El("path")
                     .a("d", D().M(f.X(0.85f), f.Y(-0.4f)).L(x, f.Y(0.1f)).L(x, f.Y(0.95f)).L(f.X(0.85f), f.Y(0.45f)).Z())
                     .fill(C, "0.28")
                     .a("stroke", C)
                     .a("stroke-width", "1.0")},
                19);
        // Each C takes two control points and an end point, and the next C starts at that end. The
        // fourth curve ends at the M point, so Z closes the outline without adding a visible
        // straight edge.
        case 29: {
            const std::string d = D().M(x, f.Y(-0.85f))
                                      .cmd('C').p(f.X(0.7f), f.Y(-0.9f)).p(f.X(0.95f), f.Y(-0.2f)).p(f.X(0.8f), f.Y(0.4f))
                                      .cmd('C').p(f.X(0.6f), f.Y(0.95f)).p(f.X(-0.1f), f.Y(0.9f)).p(f.X(-0.6f), f.Y(0.7f))
                                      .cmd('C').p(f.X(-0.95f), f.Y(0.5f)).p(f.X(-0.9f), f.Y(-0.3f)).p(f.X(-0.7f), f.Y(-0.6f))
                                      .cmd('C').p(f.X(-0.5f), f.Y(-0.85f)).p(f.X(-0.2f), f.Y(-0.95f)).p(x, f.Y(-0.85f))
                                      .Z();
            return El("path").a("d", d).fill(C, "0.45").a("stroke", C).a("stroke-width", "1.0");
        }
        // The second curve is the first one mirrored left to right and run back upwards, so a
        // change to one side needs the same change with the opposite sign of x on the other. Both
        // meet in a point at Y(-0.9). The white ellipse comes second in order to lie over the
        // filled body.
        case 30: {
            const std::string d = D().M(x, f.Y(-0.9f))
                                      .cmd('C').p(f.X(0.75f), f.Y(-0.1f)).p(f.X(0.6f), f.Y(0.8f)).p(x, f.Y(0.85f))
                                      .cmd('C').p(f.X(-0.6f), f.Y(0.8f)).p(f.X(-0.75f), f.Y(-0.1f)).p(x, f.Y(-0.9f))
                                      .Z();
            return join_group({El("path").a("d", d).fill(C, "0.5").a("stroke", C).a("stroke-width", "1.0"),
                               El("ellipse")
                                   .n("cx", f.X(-0.25f))
                                   .n("cy", f.Y(0.25f))
                                   .n("rx", f.L(0.16f))
                                   .n("ry", f.L(0.28f))
                                   .fill("#ffffff", "0.25")},
                              19);
        }
        // The shaft stops at (0.45, -0.45), close to the middle of the head's back edge, which is
        // (0.45, -0.425). Running it on to the tip would show through, since both parts are
        // translucent.
        case 31:
            return join_group({line(f.X(-0.7f), f.Y(0.7f), f.X(0.45f), f.Y(-0.45f))
                                   .stroke(C, "1.8", "0.9")
                                   .a("stroke-linecap", "round"),
                               El("polygon")
                                   .a("points", points({{f.X(0.8f), f.Y(-0.8f)}, {f.X(0.2f), f.Y(-0.7f)}, {f.X(0.7f), f.Y(-0.15f)}}))
                                   .fill(C, "0.9")},
                              19);
        // Eight spokes start at 0.3 s, clear of the central disc of 0.18 s. Even ones reach 0.95 s
        // and odd ones 0.6 s. With s = 20 that is from 6 out to 19 or 12, around a disc of radius
        // 3.6.
        case 32: {
            std::string out;
            for (int i = 0; i < 8; ++i) {
                // The angle is formed in degrees and then converted, all in float. Regrouping the
                // product can change the last digits and so the text. As y grows downwards, i = 2
                // (90 degrees) points down and the spokes run clockwise.
                const float t = (45.0f * static_cast<float>(i)) * kDegree;
                const float c = std::cos(t), sn = std::sin(t);
                const float a = s * 0.3f;
                const float r = (i % 2 == 0) ? s * 0.95f : s * 0.6f;
                out += line(x + a * c, y + a * sn, x + r * c, y + r * sn).stroke(C, "1.3", "0.85").str();
            }
            return out + circle(x, y, f.L(0.18f), C, "0.8");
        }
        // The two ellipses swap their radii: the tall one touches the ring at top and bottom, the
        // wide one at left and right. The 0.9 in each must stay equal to the ring's radius for
        // them to touch.
        case 33:
            return join_group({ring(x, y, f.L(0.9f)).stroke(C, "1.1", "0.85"),
                               El("ellipse").n("cx", x).n("cy", y).n("rx", f.L(0.38f)).n("ry", f.L(0.9f)).a("fill", "none").stroke(C, "0.9", "0.6"),
                               El("ellipse").n("cx", x).n("cy", y).n("rx", f.L(0.9f)).n("ry", f.L(0.38f)).a("fill", "none").stroke(C, "0.9", "0.6"),
                               line(f.X(-0.9f), y, f.X(0.9f), y).stroke(C, "0.9", "0.6")},
                              19);
        // The origin sits 0.3 s below the centre, which gives the upward axis a length of 1.2 s.
        // Falling opacity (0.9, 0.75, 0.6) tells the three axes apart, and the dot is drawn last
        // to cover their common end.
        case 34: {
            const float oy = f.Y(0.3f);
            return join_group({line(x, oy, x, f.Y(-0.9f)).stroke(C, "1.4", "0.9"),
                               line(x, oy, f.X(0.9f), f.Y(0.7f)).stroke(C, "1.4", "0.75"),
                               line(x, oy, f.X(-0.85f), f.Y(0.6f)).stroke(C, "1.4", "0.6"),
                               circle(x, oy, f.L(0.13f), C, "0.9")},
                              19);
        }
        // The dots reuse the line's end points and follow it, so they cover its ends. The start
        // has the positive y because y grows downwards: the line rises from lower left to upper
        // right.
        case 35:
            return join_group({line(f.X(-0.8f), f.Y(0.8f), f.X(0.8f), f.Y(-0.8f))
                                   .stroke(C, "1.6", "0.9")
                                   .a("stroke-linecap", "round"),
                               circle(f.X(-0.8f), f.Y(0.8f), f.L(0.16f), C, "0.9"),
                               circle(f.X(0.8f), f.Y(-0.8f), f.L(0.16f), C, "0.9")},
                              19);
        // The right angle is at (-0.8, 0.7), and the arc joins the two legs around it. Flags "0,0"
        // pick the short arc, run counter-clockwise on screen, which bulges away from the corner.
        // The chord is about 0.55 s, less than twice the 0.45 s radius, so a renderer need not
        // enlarge the radii.
        case 36:
            return join_group(
                {El("polygon")
                     .a("points", points({{f.X(-0.8f), f.Y(0.7f)}, {f.X(0.8f), f.Y(0.7f)}, {f.X(-0.8f), f.Y(-0.7f)}}))
                     .a("fill", "none")
                     .stroke(C, "1.3", "0.85"),
                 El("path")
                     .a("d", D().M(f.X(-0.35f), f.Y(0.7f)).A(f.L(0.45f), f.L(0.45f), "0,0", f.X(-0.8f), f.Y(0.38f)))
                     .a("fill", "none")
                     .stroke(C, "1.0", "0.7")},
                19);
        // The axes come first and fainter, so the curve stands out over them. The control point at
        // 1.1 lies outside the drawing, but the curve only reaches a quarter of each end plus half
        // of the control: -0.175 + 0.55 - 0.175 = 0.2, so its lowest point is at Y(0.2).
        case 37:
            return join_group({line(f.X(-0.9f), y, f.X(0.9f), y).stroke(C, "0.8", "0.4"),
                               line(x, f.Y(-0.9f), x, f.Y(0.9f)).stroke(C, "0.8", "0.4"),
                               El("path")
                                   .a("d", D().M(f.X(-0.8f), f.Y(-0.7f)).cmd('Q').p(x, f.Y(1.1f)).p(f.X(0.8f), f.Y(-0.7f)))
                                   .a("fill", "none")
                                   .stroke(C, "1.5", "0.9")},
                              19);
        // The x values must keep rising for the trace to run left to right. Round joins keep the
        // sharp turns from growing long mitre spikes.
        case 38:
            return El("polyline")
                .a("points", points({{f.X(-0.9f), f.Y(0.1f)},
                                     {f.X(-0.65f), f.Y(-0.6f)},
                                     {f.X(-0.4f), f.Y(0.5f)},
                                     {f.X(-0.15f), f.Y(-0.4f)},
                                     {f.X(0.1f), f.Y(0.7f)},
                                     {f.X(0.35f), f.Y(-0.5f)},
                                     {f.X(0.6f), f.Y(0.3f)},
                                     {f.X(0.8f), f.Y(-0.3f)},
                                     {f.X(0.95f), f.Y(0.2f)}}))
                .a("fill", "none")
                .stroke(C, "1.3", "0.85")
                .a("stroke-linejoin", "round");
        // The leaf positions are already scaled and are read twice, once for the links and once
        // for the discs. Two passes are needed: all links must precede the discs, or a link would
        // show over the hub.
        case 39: {
            const Pt leaves[3] = {{x, f.Y(-0.85f)}, {f.X(0.8f), f.Y(0.4f)}, {f.X(-0.8f), f.Y(0.4f)}};
            std::string out;
            for (const auto& [lx, ly] : leaves) out += line(x, y, lx, ly).stroke(C, "1.0", "0.6").str();
            out += circle(x, y, f.L(0.2f), C, "0.9");
            for (const auto& [lx, ly] : leaves) out += circle(lx, ly, f.L(0.18f), C, "0.8");
            return out;
        }
        // Three input nodes, two hidden and one output are fully linked layer to layer: 3 x 2 + 2
        // x 1 = 8 edges, followed by 6 discs. The loop order fixes the order of the elements in
        // the text.
        case 40: {
            const Pt in[3] = {{f.X(-0.7f), f.Y(-0.6f)}, {f.X(-0.7f), y}, {f.X(-0.7f), f.Y(0.6f)}};
            const Pt hidden[2] = {{x, f.Y(-0.3f)}, {x, f.Y(0.3f)}};
            const Pt out_node{f.X(0.7f), y};
            std::string out;
            // Appends to out through the reference capture, so calling it is what emits the edge.
            // It has to run before the discs are added for the nodes to cover the edge ends.
            auto edge = [&](const Pt& a, const Pt& b) {
                out += line(a.first, a.second, b.first, b.second).stroke(C, "0.6", "0.4").str();
            };
            for (const Pt& a : in)
                for (const Pt& h : hidden) edge(a, h);
            for (const Pt& h : hidden) edge(h, out_node);
            for (const Pt& a : in) out += circle(a.first, a.second, f.L(0.14f), C, "0.85");
            for (const Pt& h : hidden) out += circle(h.first, h.second, f.L(0.14f), C, "0.85");
            out += circle(out_node.first, out_node.second, f.L(0.14f), C, "0.85");
            return out;
        }
        // Both links leave the root's centre and are drawn before the discs, which hide the ends.
        // The root is a little larger and stronger than its two children.
        case 41:
            return join_group({line(x, f.Y(-0.6f), f.X(-0.7f), f.Y(0.6f)).stroke(C, "1.0", "0.7"),
                               line(x, f.Y(-0.6f), f.X(0.7f), f.Y(0.6f)).stroke(C, "1.0", "0.7"),
                               circle(x, f.Y(-0.6f), f.L(0.2f), C, "0.85"),
                               circle(f.X(-0.7f), f.Y(0.6f), f.L(0.18f), C, "0.8"),
                               circle(f.X(0.7f), f.Y(0.6f), f.L(0.18f), C, "0.8")},
                              19);
        // Widths are twice the offset to stay centred: 1.7 is 2 x 0.85, and the inner box starts
        // at -0.5 with width s. The corner radius "2" is a literal in drawing units and doesn't
        // scale with s, unlike the sides.
        case 42:
            return join_group({El("rect")
                                   .n("x", f.X(-0.85f))
                                   .n("y", f.Y(-0.75f))
                                   .n("width", f.L(1.7f))
                                   .n("height", f.L(1.5f))
                                   .a("rx", "2")
                                   .a("fill", "none")
                                   .stroke(C, "1.2", "0.85"),
                               line(f.X(-0.85f), f.Y(-0.3f), f.X(0.85f), f.Y(-0.3f)).stroke(C, "1.0", "0.6"),
                               El("rect")
                                   .n("x", f.X(-0.5f))
                                   .n("y", f.Y(0.1f))
                                   .n("width", s)
                                   .n("height", f.L(0.45f))
                                   .a("rx", "2")
                                   .fill(C, "0.5")},
                              19);
        // The hand ends at (0.64, -0.64), which is about 0.905 s from the centre and so meets the
        // ring of 0.9 s. The dot at (0.4, -0.4) lies on that same diagonal.
        case 43:
            return join_group({ring(x, y, f.L(0.9f)).stroke(C, "1.1", "0.85"),
                               line(f.X(-0.9f), y, f.X(0.9f), y).stroke(C, "0.8", "0.6"),
                               line(x, f.Y(-0.9f), x, f.Y(0.9f)).stroke(C, "0.8", "0.6"),
                               line(x, y, f.X(0.64f), f.Y(-0.64f)).stroke(C, "1.3", "0.9"),
                               circle(f.X(0.4f), f.Y(-0.4f), f.L(0.13f), C, "0.9")},
                              19);
        // The body ends at -0.8 + 1.2 = 0.4, exactly where the tail begins. Overlapping fills
        // would show as a darker patch, because both have opacity 0.4. The dots use the fixed
        // kHole colour, whatever colour the frame holds.
        case 44:
            return join_group({El("rect")
                                   .n("x", f.X(-0.9f))
                                   .n("y", f.Y(-0.8f))
                                   .n("width", f.L(1.8f))
                                   .n("height", f.L(1.2f))
                                   .a("rx", "4")
                                   .fill(C, "0.4")
                                   .a("stroke", C)
                                   .a("stroke-width", "1.0"),
                               El("polygon")
                                   .a("points", points({{f.X(-0.4f), f.Y(0.4f)}, {f.X(-0.1f), f.Y(0.4f)}, {f.X(-0.55f), f.Y(0.9f)}}))
                                   .fill(C, "0.4"),
                               circle(f.X(-0.4f), f.Y(-0.2f), f.L(0.1f), kHole, "0.85"),
                               circle(x, f.Y(-0.2f), f.L(0.1f), kHole, "0.85"),
                               circle(f.X(0.4f), f.Y(-0.2f), f.L(0.1f), kHole, "0.85")},
                              19);
        // Three equal triangles are shifted by 0.22 s, so their translucent fills build up where
        // they overlap. With x = 50 and s = 20 the apexes are at 45.6, 50 and 54.4. The outline is
        // fainter than its own 0.7, since the element's opacity applies on top: 0.3 x 0.7 = 0.21.
        case 45: {
            std::string out;
            for (int k = -1; k <= 1; ++k) {
                const float b = x + (static_cast<float>(k) * s) * 0.22f;
                out += El("polygon")
                           .a("points", points({{b, f.Y(-0.8f)}, {b + s * 0.8f, f.Y(0.6f)}, {b + s * -0.8f, f.Y(0.6f)}}))
                           .fill(C, "0.3")
                           .a("stroke", C)
                           .a("stroke-width", "0.8")
                           .a("stroke-opacity", "0.7")
                           .str();
            }
            return out;
        }
        // Any other number yields an empty string rather than an error.
        default: return {};
    }
}

}  // namespace tovu::viz::pict
