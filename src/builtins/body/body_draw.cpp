/*
 * Places the session's mesh or crease curves in the scene with a turn, scale and shift taken from
 * the arguments, then hands triangles or line segments to the graphics context. The mesh path
 * passes colour and normal through fields of the shared context, so it saves the colour and
 * shading flag and puts them back after the triangles. Line segments use whatever colour the
 * context holds.
 */
#include "builtins/body/body_draw.h"

#include <algorithm>
#include <cmath>

#include "body/kit.h"
#include "builtins/body/body_args.h"
#include "builtins/gfx/graphics_state.h"
#include "gfx/draw_list.h"
#include "gfx/face_light.h"

namespace tovu::runtime {

namespace {

// Turns about the vertical axis, scales, flips y and then shifts. With yaw 0, scale 2 and shift
// (10, 20, 30), the point (1, 2, 3) lands at (12, 16, 36). Normals get the turn and the flip but
// neither scale nor shift.
struct BodyPlacement {
    float yaw_c = 1, yaw_s = 0, tx = 0, ty = 0, tz = 0, s = 1;
    gfx::Point3 point(const float* p) const {
        return {(p[0] * yaw_c + p[2] * yaw_s) * s + tx, ty - p[1] * s, (p[2] * yaw_c - p[0] * yaw_s) * s + tz};
    }
    gfx::Point3 normal(const float* n) const { return {n[0] * yaw_c + n[2] * yaw_s, -n[1], n[2] * yaw_c - n[0] * yaw_s}; }
};

// Reads five arguments from first on: yaw in radians, the three shifts and the scale, which
// defaults to 1 while the others default to 0.
BodyPlacement body_placement(const std::vector<Value>& a, std::size_t first) {
    float yaw = static_cast<float>(body_arg_num(a, first, 0));
    return {std::cos(yaw),
            std::sin(yaw),
            static_cast<float>(body_arg_num(a, first + 1, 0)),
            static_cast<float>(body_arg_num(a, first + 2, 0)),
            static_cast<float>(body_arg_num(a, first + 3, 0)),
            static_cast<float>(body_arg_num(a, first + 4, 1))};
}

// Channels are clamped, then truncated: 300, 96.7 and -5 pack to 0xFF6000.
std::uint32_t body_rgb(float r, float g, float b) {
    auto ch = [](float v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 255.0f)); };
    return ch(r) << 16 | ch(g) << 8 | ch(b);
}

// Queues one placed segment unless an end lies behind the near limit.
void body_queue_segment(gfx::GfxContext& ctx, const gfx::Point3& A, const gfx::Point3& B) {
    const gfx::ViewCamera& cam = ctx.camera;
    const float near = gfx::camera_near_depth(cam);
    float da = gfx::camera_view_depth(cam, A[0], A[1], A[2]), db = gfx::camera_view_depth(cam, B[0], B[1], B[2]);
    // The negated tests also reject a NaN depth.
    if (!(da > near) || !(db > near)) return;
    gfx::Point3 sa = gfx::camera_screen_point(cam, A[0], A[1], A[2]);
    gfx::Point3 sb = gfx::camera_screen_point(cam, B[0], B[1], B[2]);
    float depth = (sa[2] + sb[2]) / 2;
    gfx::queue_depth_segment(ctx.draw_list, depth, gfx::apply_fog(ctx, ctx.colour, depth), sa[0], sa[1], sb[0], sb[1]);
}

}  // namespace

void body_draw_mesh(Interpreter& in, const body::BodyKit& kit, const std::vector<Value>& a) {
    if (!kit.mesh) return;
    const body::BodyMesh& m = *kit.mesh;
    std::int64_t mode = body_arg_int(a, 0, 0);
    BodyPlacement pl = body_placement(a, 1);
    std::size_t nv = m.vertex_count();
    std::vector<gfx::Point3> P(nv), N;
    for (std::size_t v = 0; v < nv; ++v) P[v] = pl.point(&m.positions[3 * v]);
    // Normals are used only if there is one per vertex; otherwise modes 3 and 4 fall back to the
    // plain colour.
    bool has_normals = m.normals.size() == m.positions.size() && nv > 0;
    if (has_normals) {
        N.resize(nv);
        for (std::size_t v = 0; v < nv; ++v) N[v] = pl.normal(&m.normals[3 * v]);
    }
    gfx::GfxContext& ctx = graphics(in).ctx;
    const std::uint32_t base = ctx.colour;
    const std::uint8_t unlit = ctx.flat_shade;
    const std::size_t nt = m.triangle_count();
    if (mode == 1) {
        // Argument 6 is the triangle step here but the heat range in the filled modes. The floor
        // of 1 keeps a zero step from looping forever.
        std::uint64_t stride = std::max<std::uint64_t>(body_arg_count(a, 6, 1), 1);
        for (std::uint64_t t = 0; t < nt; t += stride)
            for (int e = 0; e < 3; ++e) {
                const gfx::Point3& A = P[m.indices[3 * t + e]];
                // The modulo closes the triangle: edge 2 runs from corner 2 back to corner 0.
                const gfx::Point3& B = P[m.indices[3 * t + (e + 1) % 3]];
                // The view depth is taken after the lens warp; an edge with an
                // end behind the near limit is skipped, not clipped.
                const float near = gfx::camera_near_depth(ctx.camera);
                if (!(gfx::camera_view_depth(ctx.camera, A[0], A[1], A[2]) > near) ||
                    !(gfx::camera_view_depth(ctx.camera, B[0], B[1], B[2]) > near))
                    continue;
                if (!gfx::note_drawn_segment(ctx, A, B)) continue;
                body_queue_segment(ctx, A, B);
            }
        return;
    }
    // Dividing the sum of three displacements by three times the range gives their average over
    // the range. With range 10, displacements 3, 6 and 6 give 15 / 30 = 0.5, a colour halfway to
    // the target. The floor of 0.01 prevents division by zero.
    float range3 = 3 * std::max(static_cast<float>(body_arg_num(a, 6, 10)), 0.01f);
    // Needs one displacement per vertex, since the triangle indices are used on that list as well.
    bool heat = mode == 2 && kit.vertex_displacement.size() == nv;
    bool shade = (mode == 3 || mode == 4) && has_normals;
    if (shade) ctx.flat_shade = 1;
    const float br = static_cast<float>(base >> 16 & 0xFF), bg = static_cast<float>(base >> 8 & 0xFF),
                bb = static_cast<float>(base & 0xFF);
    for (std::size_t t = 0; t < nt; ++t) {
        std::uint32_t ia = m.indices[3 * t], ib = m.indices[3 * t + 1], ic = m.indices[3 * t + 2];
        if (heat) {
            const auto& D = kit.vertex_displacement;
            float s = (D[ia] + D[ib] + D[ic]) / range3;
            float tr = 255, tg = 96, tb = 40;
            // Negative averages blend towards the second colour by their magnitude; beyond the
            // range the blend stays at full strength.
            if (s < 0) {
                tr = 60, tg = 120, tb = 255;
                s = -s;
            }
            s = std::min(s, 1.0f);
            ctx.colour = body_rgb(br + (tr - br) * s, bg + (tg - bg) * s, bb + (tb - bb) * s);
        }
        if (has_normals) {
            gfx::Point3 sum{N[ia][0] + N[ib][0] + N[ic][0], N[ia][1] + N[ib][1] + N[ic][1], N[ia][2] + N[ib][2] + N[ic][2]};
            if (shade) {
                // The floor avoids dividing by zero when the three normals cancel out.
                float len = std::max(std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]), 1e-9f);
                gfx::Point3 n{sum[0] / len, sum[1] / len, sum[2] / len};
                if (mode == 3) {
                    // Maps a normal component from -1..1 to 0..255, so 0 becomes 127 after
                    // truncation.
                    auto c = [](float v) { return 255 * std::clamp(v * 0.5f + 0.5f, 0.0f, 1.0f); };
                    ctx.colour = body_rgb(c(n[0]), c(n[1]), c(n[2]));
                } else {
                    // Brightness against a fixed unit direction: a face turned away keeps 0.14 of
                    // the base colour, one facing it squarely gets 1.
                    float k = std::pow(std::max(0.0f, 0.39801487f * n[0] - 0.696526f * n[1] - 0.5970223f * n[2]), 0.9f) * 0.86f + 0.14f;
                    ctx.colour = body_rgb(std::min(br * k, 255.0f), std::min(bg * k, 255.0f), std::min(bb * k, 255.0f));
                }
            }
            ctx.has_fixed_normal = true;
            // The sum is stored without normalising it, and also in modes that do not shade here.
            ctx.fixed_normal = sum;
        }
        // The last two corners are swapped because the y flip in the placement mirrors the mesh
        // and so reverses its winding.
        gfx::draw_triangle3d(ctx, P[ia], P[ic], P[ib]);
    }
    // Without this, triangles drawn later would still carry the last face's normal.
    ctx.has_fixed_normal = false;
    ctx.colour = base;
    ctx.flat_shade = unlit;
}

void body_draw_crease_curves(Interpreter& in, const body::BodyKit& kit, const std::vector<Value>& a) {
    if (kit.creases.empty()) return;
    // There is no mode argument here, so the placement starts at argument 0.
    BodyPlacement pl = body_placement(a, 0);
    gfx::GfxContext& ctx = graphics(in).ctx;
    for (const body::CreaseCurve& cv : kit.creases) {
        std::vector<gfx::Point3> pts;
        std::vector<float> xyz = body::crease_curve_sample(cv, 8);
        // The samples are a flat x, y, z list; the bound keeps an incomplete last triple from
        // being read.
        for (std::size_t i = 0; i + 2 < xyz.size(); i += 3) pts.push_back(pl.point(&xyz[i]));
        for (std::size_t i = 1; i < pts.size(); ++i) body_queue_segment(ctx, pts[i - 1], pts[i]);
    }
}

}  // namespace tovu::runtime
