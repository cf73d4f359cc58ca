/*
 * Projects world-space shapes through the context's camera and queues them in its draw list;
 * draw_canvas_sprite is the exception and paints straight onto the canvas. Meshes, wave grids and
 * quads pass through draw_scene_triangle, which clips at the near depth and attaches a record of
 * lights, ripples and fog. Wires, solids and billboards get their fog mixed into the colour here
 * instead. Functions that change the list's opacity and blend mode restore the user's values
 * afterwards, so an early return belongs before the change.
 */
#include "game/scene_draw.h"

#include <algorithm>
#include <cmath>

#include "game/scene_shapes.h"
#include "gfx/camera.h"
#include "gfx/draw_list.h"
#include "gfx/light_shapes.h"
#include "gfx/textured.h"
#include "gfx/worker_pool.h"

namespace tovu::game {
namespace {

// Position, texture coordinates and depth travel together so that a cut at the near depth
// interpolates them all in world space, before the perspective division.
struct ClipCorner {
    ScenePoint p;
    SceneUv uv;
    float z;  // view depth relative to the camera position
};

float view_depth(const gfx::ViewCamera& cam, const ScenePoint& p) { return gfx::camera_view_depth(cam, p[0], p[1], p[2]); }

gfx::TexturedVertex project_corner(const gfx::ViewCamera& cam, const ScenePoint& p, const SceneUv& uv) {
    const gfx::Point3 s = gfx::camera_screen_point(cam, p[0], p[1], p[2]);
    // The projected depth is relative to the camera position; depth_offset turns it into the depth
    // to divide by. The floor avoids a division by zero.
    const float q = 1.0f / std::max(s[2] + cam.depth_offset, 1e-4f);
    return {s[0], s[1], s[2], q, uv[0] * q, uv[1] * q, p[0] * q, p[1] * q, p[2] * q};
}

std::uint32_t byte_of(std::uint32_t c, int shift) { return (c >> shift) & 0xFFu; }

std::uint32_t pack_channels(float r, float g, float b) {
    // NaN becomes 0 first, since clamp would pass it on and its conversion to an integer is
    // undefined. Fractions are cut off, not rounded.
    auto one = [](float v) { return static_cast<std::uint32_t>(std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, 255.0f)); };
    return (one(r) << 16) | (one(g) << 8) | one(b);
}

// The colour moved `f` of the way to the fog colour (f from the depth
// between fog start and end); unchanged while fog is off.
std::uint32_t fogged(const gfx::GfxContext& ctx, std::uint32_t colour, float depth) {
    // Written as negated comparisons so that a NaN limit also counts as fog off. The second test
    // keeps the divisor below positive.
    if (!(ctx.fog_end > 0.0f) || !(ctx.fog_end > ctx.fog_start)) return colour;
    // With fog from 10 to 30, a depth of 15 gives 0.25, a quarter of the way to the fog colour.
    const float f = std::clamp((depth - ctx.fog_start) / (ctx.fog_end - ctx.fog_start), 0.0f, 1.0f);
    if (!(f > 0.0f)) return colour;
    float c[3], fc[3];
    for (int k = 0; k < 3; ++k) {
        c[k] = static_cast<float>(byte_of(colour, 16 - 8 * k));
        fc[k] = static_cast<float>(byte_of(ctx.fog_colour, 16 - 8 * k));
        c[k] += (fc[k] - c[k]) * f;
    }
    return pack_channels(c[0], c[1], c[2]);
}

// Opacity and blend mode are state of the draw list, so without this the user's next draw would
// inherit those of the shape just drawn.
void restore_draw_defaults(gfx::GfxContext& ctx) {
    gfx::set_draw_opacity(ctx.draw_list, ctx.user_blend, ctx.user_opacity);
}

// Collects the ripples and lights that can reach one triangle. The tests use a sphere around the
// triangle: g is its centroid and rho the distance to the farthest corner.
std::shared_ptr<const gfx::SceneEnvironment> effect_record(const std::array<ScenePoint, 3>& p, const SceneEffects& fx) {
    auto env = std::make_shared<gfx::SceneEnvironment>();
    const ScenePoint g{(p[0][0] + p[1][0] + p[2][0]) / 3.0f, (p[0][1] + p[1][1] + p[2][1]) / 3.0f,
                       (p[0][2] + p[1][2] + p[2][2]) / 3.0f};
    float rho = 0.0f;
    for (const ScenePoint& c : p) {
        const float dx = c[0] - g[0], dy = c[1] - g[1], dz = c[2] - g[2];
        rho = std::max(rho, std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    for (const gfx::Ripple& r : fx.ripples) {
        const float dx = g[0] - r.cx, dz = g[2] - r.cz;
        // Keeps a ripple when its ring passes within three widths of the sphere. At distance 10
        // from the centre, with radius 4, width 1 and rho 2, the gap of 6 is not below 5, so the
        // ripple is left out.
        if (std::fabs(std::sqrt(dx * dx + dz * dz) - r.radius) < 3.0f * r.width + rho) env->ripples.push_back(r);
    }
    if (fx.lights_on) {
        for (const gfx::PointLight& l : fx.lights) {
            const float dx = l.x - g[0], dy = l.y - g[1], dz = l.z - g[2];
            const float reach = l.range + rho;
            // Compares squares, which saves a square root per light.
            if (reach * reach > dx * dx + dy * dy + dz * dz) env->lights.push_back(l);
        }
    }
    env->ambient = fx.light_level;
    env->fog_start = fx.fog_start;
    env->fog_end = fx.fog_end;
    env->fog_colour = fx.fog_colour;
    env->lighting = fx.lights_on ? 1 : 0;
    return env;
}

// A direction of unit length, so its dot product with a unit normal stays within -1 to 1.
constexpr float kLightX = 0.3562906f, kLightY = -0.81437856f, kLightZ = -0.45808792f;

}  // namespace

// Answers how many triangles were queued: 0 when hidden or culled, 1, or 2 when clipping leaves
// four corners. Opacity and blend mode come from the draw list, so the caller sets them
// beforehand.
int draw_scene_triangle(gfx::GfxContext& ctx, const std::array<ScenePoint, 3>& corners,
                        const std::array<SceneUv, 3>& uvs, const std::shared_ptr<const GameImage>& texture,
                        std::uint32_t colour, const gfx::SeeThroughHole& hole, bool opaque, std::uint8_t cull,
                        const SceneEffects* effects) {
    const gfx::ViewCamera& cam = ctx.camera;
    const float near = gfx::camera_near_depth(cam);
    ClipCorner in[3];
    for (int i = 0; i < 3; ++i) in[i] = {corners[i], uvs[i], view_depth(cam, corners[i])};
    // Nothing lies in front of the near depth. A NaN depth counts as behind, because the
    // comparison is negated.
    if (!(in[0].z > near) && !(in[1].z > near) && !(in[2].z > near)) return 0;
    ClipCorner out[4];
    int n = 0;
    // Walks the edges in order, keeping each corner in front and adding a point where an edge
    // crosses the near depth. With corners 0 and 1 in front and 2 behind, the result is 0, 1, the
    // cut on edge 1-2 and the cut on edge 2-0. The order round the outline is preserved, which the
    // cull test below depends on.
    for (int i = 0; i < 3; ++i) {
        const ClipCorner& a = in[i];
        const ClipCorner& b = in[(i + 1) % 3];
        const bool a_in = a.z > near, b_in = b.z > near;
        if (a_in && n < 4) out[n++] = a;
        if (a_in != b_in && n < 4) {
            // The ends lie on different sides, so the divisor is not zero. With near 1, a.z 3 and
            // b.z -1, f is 0.5.
            const float f = (near - a.z) / (b.z - a.z);
            ClipCorner c;
            for (int k = 0; k < 3; ++k) c.p[k] = a.p[k] + f * (b.p[k] - a.p[k]);
            for (int k = 0; k < 2; ++k) c.uv[k] = a.uv[k] + f * (b.uv[k] - a.uv[k]);
            c.z = near;
            out[n++] = c;
        }
    }
    if (n < 3) return 0;
    gfx::TexturedVertex v[4];
    for (int i = 0; i < n; ++i) v[i] = project_corner(cam, out[i].p, out[i].uv);
    // Twice the signed screen area; its sign tells which way the corners turn. Three corners are
    // enough even after clipping, since the outline stays convex. Cull 1 drops positive areas, 2
    // drops negative ones, and other values keep both.
    const float w = (v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[2].x - v[0].x) * (v[1].y - v[0].y);
    if ((cull == 1 && w > 0.0f) || (cull == 2 && w < 0.0f)) return 0;
    std::shared_ptr<const gfx::SceneEnvironment> env;
    // Built from the corners before clipping, so both halves of a clipped triangle share one
    // record.
    if (effects != nullptr) env = effect_record(corners, *effects);
    const std::uint8_t write = opaque ? 1 : 0;
    gfx::queue_image_triangle_with(ctx.draw_list, v[0], v[1], v[2], texture, colour, hole, write, env);
    // The four corners form a fan around v[0], which splits the outline along its diagonal.
    if (n == 4) gfx::queue_image_triangle_with(ctx.draw_list, v[0], v[2], v[3], texture, colour, hole, write, env);
    return n == 4 ? 2 : 1;
}

// hole holds a world position and a radius. A radius that is zero, negative or NaN gives the
// default hole.
gfx::SeeThroughHole project_hole(const gfx::ViewCamera& cam, const float hole[4]) {
    gfx::SeeThroughHole h;
    if (!(hole[3] > 0.0f)) return h;
    const gfx::Point3 s = gfx::camera_screen_point(cam, hole[0], hole[1], hole[2]);
    const float d = s[2] + cam.depth_offset;
    h.cx = s[0];
    h.cy = s[1];
    // The radius shrinks with depth: with focal 500, radius 2 and depth 10 it is 100 pixels. The
    // floor of 0.1 keeps it finite close to the camera.
    h.radius = cam.focal * hole[3] / std::max(d, 0.1f);
    // The limit sits a fifth of the radius in front of the centre: for a centre at 10 and a radius
    // of 2 it is 9.6.
    h.depth_limit = s[2] - 0.2f * hole[3];
    return h;
}

std::uint32_t shade_face_colour(std::uint32_t colour, const ScenePoint& n, float shading) {
    const float light = std::fabs(n[0] * kLightX + n[1] * kLightY + n[2] * kLightZ) * 0.65f + 0.35f;
    const float f = 1.0f - (1.0f - light) * shading;
    return pack_channels(static_cast<float>(byte_of(colour, 16)) * f, static_cast<float>(byte_of(colour, 8)) * f,
                         static_cast<float>(byte_of(colour, 0)) * f);
}

namespace {

ScenePoint rotate_row_major(const std::array<float, 9>& r, const std::array<float, 3>& p) {
    return {r[0] * p[0] + r[1] * p[1] + r[2] * p[2], r[3] * p[0] + r[4] * p[1] + r[5] * p[2],
            r[6] * p[0] + r[7] * p[1] + r[8] * p[2]};
}

ScenePoint face_normal(const std::array<ScenePoint, 3>& w) {
    const float ax = w[1][0] - w[0][0], ay = w[1][1] - w[0][1], az = w[1][2] - w[0][2];
    const float bx = w[2][0] - w[0][0], by = w[2][1] - w[0][1], bz = w[2][2] - w[0][2];
    const ScenePoint n{ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx};
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A triangle without area has no direction to normalise, so a fixed unit vector stands in and
    // avoids the division by almost zero.
    if (!(len > 1e-9f)) return {0.0f, -1.0f, 0.0f};
    return {n[0] / len, n[1] / len, n[2] / len};
}

}  // namespace

// Draws one part, or all parts when how.part is negative; an index past the end draws nothing. The
// result counts queued triangles after clipping and culling, so it can differ from the number in
// the mesh.
std::uint64_t draw_mesh(gfx::GfxContext& ctx, const GameMesh& mesh, const std::shared_ptr<const GameImage>& texture,
                        const MeshDraw& how, const float hole[4], std::vector<gfx::Ripple> ripples) {
    const gfx::SeeThroughHole projected = project_hole(ctx.camera, hole);
    SceneEffects fx;
    // A negative light switches lighting off altogether, while zero keeps the lights on with no
    // ambient level.
    const bool lights = how.light >= 0.0f;
    if (lights) {
        fx.lights = ctx.lights;
        for (gfx::PointLight& l : fx.lights)
            if (!(l.range > 0.0f)) l.range = 1000000.0f;
    }
    fx.light_level = std::max(how.light, 0.0f);
    fx.fog_colour = ctx.fog_colour;
    fx.fog_start = ctx.fog_start;
    fx.fog_end = ctx.fog_end;
    fx.lights_on = lights;
    fx.ripples = std::move(ripples);
    // Without lights, fog or ripples the triangles get a null pointer, which saves building a
    // record for each of them.
    const bool with_fx = lights || ctx.fog_end > 0.0f || !fx.ripples.empty();
    gfx::set_draw_opacity(ctx.draw_list, how.blend, how.opacity);
    // Nearly full opacity still counts as opaque, but just in blend mode 0; any other mode queues
    // the triangles with the write flag off.
    const bool opaque = how.opacity > 0.97f && how.blend == 0;
    std::uint64_t queued = 0;
    auto draw_part = [&](const MeshPart& part) {
        for (const auto& t : part.triangles) {
            std::array<ScenePoint, 3> w;
            std::array<SceneUv, 3> uv;
            for (int k = 0; k < 3; ++k) {
                const ScenePoint r = rotate_row_major(how.rotation, part.positions[t[k]]);
                // Rotation and scale act around the mesh's own origin, so the translation has to
                // come last.
                for (int c = 0; c < 3; ++c) w[k][c] = how.scale * r[c] + how.at[c];
                const auto& src = part.uvs[t[k]];
                uv[k] = {src[0] * how.uv_scale[0] + how.uv_offset[0], src[1] * how.uv_scale[1] + how.uv_offset[1]};
            }
            std::uint32_t colour = how.colour;
            if (how.shading != 0.0f) {
                // One normal, that of the first corner, shades the whole triangle. It is rotated
                // but not scaled, because a uniform scale does not change its direction beyond
                // what the normalising below evens out.
                ScenePoint n = rotate_row_major(how.rotation, part.normals[t[0]]);
                const float len2 = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
                // A normal shorter than 0.5, such as a zero one, is not trusted for its direction;
                // the face's own normal, taken from the placed corners, is used instead. NaN ends
                // there too.
                if (len2 > 0.25f) {
                    const float len = std::sqrt(len2);
                    n = {n[0] / len, n[1] / len, n[2] / len};
                } else {
                    n = face_normal(w);
                }
                colour = shade_face_colour(how.colour, n, how.shading);
            }
            queued += static_cast<std::uint64_t>(
                draw_scene_triangle(ctx, w, uv, texture, colour, projected, opaque, how.cull, with_fx ? &fx : nullptr));
        }
    };
    if (how.part < 0) {
        for (const MeshPart& p : mesh.parts) draw_part(p);
    } else if (static_cast<std::uint64_t>(how.part) < mesh.parts.size()) {
        draw_part(mesh.parts[static_cast<std::size_t>(how.part)]);
    }
    restore_draw_defaults(ctx);
    return queued;
}

// Rotates about x, then y, then z, and scales before moving; another order would give another
// pose. With just the third angle at a quarter turn, (1, 0, 0) becomes (0, 1, 0).
ScenePoint place_shape_point(const ShapePlace& place, const ScenePoint& p) {
    const float cx = std::cos(place.angles[0]), sx = std::sin(place.angles[0]);
    const float cy = std::cos(place.angles[1]), sy = std::sin(place.angles[1]);
    const float cz = std::cos(place.angles[2]), sz = std::sin(place.angles[2]);
    const float y1 = p[1] * cx - p[2] * sx, z1 = p[1] * sx + p[2] * cx;
    const float x2 = p[0] * cy + z1 * sy, z2 = z1 * cy - p[0] * sy;
    const float x3 = x2 * cz - y1 * sz, y3 = x2 * sz + y1 * cz;
    return {place.scale * x3 + place.at[0], place.scale * y3 + place.at[1], place.scale * z2 + place.at[2]};
}

std::uint64_t draw_wave_grid(gfx::GfxContext& ctx, const std::shared_ptr<const GameImage>& texture, const WaveGrid& w) {
    // Bounds the work: at most 128 by 128 cells, and at least one, so the divisions by n are
    // defined.
    const std::uint32_t n = std::clamp<std::uint32_t>(w.cells, 1, 128);
    const float cell = w.size / static_cast<float>(n);
    // n cells need n + 1 corners along each side. Neighbouring cells share their corners, so the
    // surface has no gaps.
    const std::size_t side = n + 1;
    std::vector<ScenePoint> pos(side * side);
    std::vector<SceneUv> uv(side * side);
    for (std::uint32_t j = 0; j <= n; ++j)
        for (std::uint32_t i = 0; i <= n; ++i) {
            const float x = cell * static_cast<float>(i) + w.x0, z = cell * static_cast<float>(j) + w.z0;
            float h = 0;
            // Each wave takes five numbers: the factors of x, z and time, then the amplitude, then
            // the phase. An incomplete last group is ignored, so 12 numbers give two waves.
            for (std::size_t k = 0; k + 5 <= w.waves.size(); k += 5)
                h += std::sin(w.waves[k] * x + w.waves[k + 1] * z + w.waves[k + 2] * w.time + w.waves[k + 4]) * w.waves[k + 3];
            pos[j * side + i] = {x, h * w.height_scale + w.base, z};
            uv[j * side + i] = {static_cast<float>(i) * w.uv_scale[0] / static_cast<float>(n) + w.uv_offset[0],
                                static_cast<float>(j) * w.uv_scale[1] / static_cast<float>(n) + w.uv_offset[1]};
        }
    SceneEffects fx;
    fx.light_level = 1.0f;
    fx.fog_colour = ctx.fog_colour;
    fx.fog_start = ctx.fog_start;
    fx.fog_end = ctx.fog_end;
    const SceneEffects* with = ctx.fog_end > 0.0f ? &fx : nullptr;
    gfx::set_draw_opacity(ctx.draw_list, w.blend, w.opacity);
    const gfx::SeeThroughHole none;
    std::uint64_t queued = 0;
    for (std::uint32_t j = 0; j < n; ++j)
        for (std::uint32_t i = 0; i < n; ++i) {
            // The corners go round the cell, and both triangles share the diagonal a-c. With n =
            // 2, side is 3, and the cell at i = 1, j = 0 has a = 1, b = 2, c = 5 and d = 4.
            const std::size_t a = j * side + i, b = a + 1, c = a + side + 1, d = a + side;
            queued += static_cast<std::uint64_t>(
                draw_scene_triangle(ctx, {pos[a], pos[b], pos[c]}, {uv[a], uv[b], uv[c]}, texture, w.colour, none, false, 0, with));
            queued += static_cast<std::uint64_t>(
                draw_scene_triangle(ctx, {pos[a], pos[c], pos[d]}, {uv[a], uv[c], uv[d]}, texture, w.colour, none, false, 0, with));
        }
    restore_draw_defaults(ctx);
    return queued;
}

namespace {

// The bound keeps points that project extremely far out, as happens close to the camera, from
// reaching the draw list.
bool on_screen(const gfx::Point3& s) {
    return std::isfinite(s[0]) && std::isfinite(s[1]) && std::fabs(s[0]) <= 20000.0f && std::fabs(s[1]) <= 20000.0f;
}

void draw_wire_segment(gfx::GfxContext& ctx, ScenePoint a, ScenePoint b, std::uint32_t colour, bool thick) {
    const gfx::ViewCamera& cam = ctx.camera;
    const float limit = gfx::camera_near_depth(cam);
    const float za = view_depth(cam, a), zb = view_depth(cam, b);
    if (!(za > limit) && !(zb > limit)) return;
    // p is the end behind the limit and q the one in front, so the divisor is positive. With limit
    // 1, zp -1 and zq 3, t is 0.5.
    auto cut = [limit](const ScenePoint& p, const ScenePoint& q, float zp, float zq) {
        const float t = (limit - zp) / (zq - zp);
        return ScenePoint{p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1]), p[2] + t * (q[2] - p[2])};
    };
    // One end at most is behind at this point, as the case of both was left above.
    if (!(za > limit)) a = cut(a, b, za, zb);
    else if (!(zb > limit)) b = cut(b, a, zb, za);
    const gfx::Point3 pa = gfx::camera_screen_point(cam, a[0], a[1], a[2]);
    const gfx::Point3 pb = gfx::camera_screen_point(cam, b[0], b[1], b[2]);
    if (!on_screen(pa) || !on_screen(pb)) return;
    // The whole segment gets one depth, the mean of its ends, both for its place in the draw list
    // and for its fog.
    const float depth = (pa[2] + pb[2]) / 2.0f;
    const std::uint32_t c = fogged(ctx, colour, depth);
    gfx::queue_depth_segment(ctx.draw_list, depth, c, pa[0], pa[1], pb[0], pb[1]);
    // Thickness comes from two more copies, one pixel to the right and one pixel down.
    if (thick) {
        gfx::queue_depth_segment(ctx.draw_list, depth, c, pa[0] + 1.0f, pa[1], pb[0] + 1.0f, pb[1]);
        gfx::queue_depth_segment(ctx.draw_list, depth, c, pa[0], pa[1] + 1.0f, pb[0], pb[1] + 1.0f);
    }
}

}  // namespace

void draw_wire(gfx::GfxContext& ctx, std::int32_t kind, std::int32_t segments, const ShapePlace& place,
               std::uint32_t colour, bool thick) {
    const WireShape shape = wire_shape(kind, segments);
    std::vector<ScenePoint> world;
    world.reserve(shape.vertices.size());
    // Vertices are placed once up front, since edges share them.
    for (const ShapePoint& p : shape.vertices) world.push_back(place_shape_point(place, p));
    for (const auto& e : shape.edges) draw_wire_segment(ctx, world[e[0]], world[e[1]], colour, thick);
}

// Queues flat-coloured triangles and answers how many. Unlike draw_scene_triangle it does not
// clip: a triangle with any corner at or before the limit is left out whole.
std::size_t draw_solid(gfx::GfxContext& ctx, std::int32_t kind, const ShapePlace& place, std::uint32_t colour,
                       float opacity, std::uint8_t blend, float stretch) {
    const SolidShape shape = solid_shape(kind);
    std::vector<ScenePoint> world;
    world.reserve(shape.vertices.size());
    for (ShapePoint p : shape.vertices) {
        // Stretches along the shape's own y axis, so it has to happen before the rotation.
        p[1] *= stretch;
        world.push_back(place_shape_point(place, p));
    }
    const gfx::ViewCamera& cam = ctx.camera;
    // lens_guard pushes the limit out beyond the near depth, which keeps solids from filling the
    // view when the camera is inside or next to them.
    const float limit = ctx.lens_guard + gfx::camera_near_depth(cam);
    gfx::set_draw_opacity(ctx.draw_list, blend, opacity);
    std::size_t queued = 0;
    for (const auto& t : shape.triangles) {
        const ScenePoint& p0 = world[t[0]];
        const ScenePoint& p1 = world[t[1]];
        const ScenePoint& p2 = world[t[2]];
        const float ax = p1[0] - p0[0], ay = p1[1] - p0[1], az = p1[2] - p0[2];
        const float bx = p2[0] - p0[0], by = p2[1] - p0[1], bz = p2[2] - p0[2];
        ScenePoint n{ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx};
        const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (len > 0.000001f) n = {n[0] / len, n[1] / len, n[2] / len};
        const ScenePoint g{(p0[0] + p1[0] + p2[0]) / 3.0f - place.at[0], (p0[1] + p1[1] + p2[1]) / 3.0f - place.at[1],
                           (p0[2] + p1[2] + p2[2]) / 3.0f - place.at[2]};
        // g points from the shape's position to the triangle's centre. Turning the normal to the
        // same side makes it face outwards, whatever the order of the triangle's corners.
        if (n[0] * g[0] + n[1] * g[1] + n[2] * g[2] < 0.0f) n = {-n[0], -n[1], -n[2]};
        // A base of 0.28, up to 0.72 from the light direction and up to 0.12 for faces turned
        // towards negative z. The sum can pass 1, hence the limit of 255 on each channel.
        const float light = std::max(n[0] * 0.44666252f + n[1] * -0.7444375f + n[2] * -0.4962917f, 0.0f) * 0.72f +
                            0.28f + std::max(-n[2], 0.0f) * 0.12f;
        const std::uint32_t lit = pack_channels(std::min(static_cast<float>(byte_of(colour, 16)) * light, 255.0f),
                                                std::min(static_cast<float>(byte_of(colour, 8)) * light, 255.0f),
                                                std::min(static_cast<float>(byte_of(colour, 0)) * light, 255.0f));
        const float z0 = view_depth(cam, p0), z1 = view_depth(cam, p1), z2 = view_depth(cam, p2);
        if (!(z0 > limit) || !(z1 > limit) || !(z2 > limit)) continue;
        const gfx::Point3 s0 = gfx::camera_screen_point(cam, p0[0], p0[1], p0[2]);
        const gfx::Point3 s1 = gfx::camera_screen_point(cam, p1[0], p1[1], p1[2]);
        const gfx::Point3 s2 = gfx::camera_screen_point(cam, p2[0], p2[1], p2[2]);
        const float mean = (s0[2] + s1[2] + s2[2]) / 3.0f;
        gfx::queue_depth_triangle(ctx.draw_list, fogged(ctx, lit, mean), s0[0], s0[1], s0[2], s1[0], s1[1], s1[2],
                                  s2[0], s2[1], s2[2]);
        ++queued;
    }
    restore_draw_defaults(ctx);
    return queued;
}

// u and v run from the centre to the edges, so they are half the sides: u = (1, 0, 0) and v = (0,
// 1, 0) give a quad of 2 by 2. The corners go round the outline, in step with the texture corners.
int draw_quad(gfx::GfxContext& ctx, const std::shared_ptr<const GameImage>& texture, const QuadDraw& q) {
    ScenePoint c[4];
    for (int k = 0; k < 3; ++k) {
        c[0][k] = q.centre[k] - q.u[k] - q.v[k];
        c[1][k] = q.centre[k] + q.u[k] - q.v[k];
        c[2][k] = q.centre[k] + q.u[k] + q.v[k];
        c[3][k] = q.centre[k] - q.u[k] + q.v[k];
    }
    const SceneUv t[4] = {{q.uv0[0], q.uv0[1]},
                          {q.uv0[0] + q.uv_extent[0], q.uv0[1]},
                          {q.uv0[0] + q.uv_extent[0], q.uv0[1] + q.uv_extent[1]},
                          {q.uv0[0], q.uv0[1] + q.uv_extent[1]}};
    if (ctx.lens_guard > 0.0f) {
        const float limit = ctx.lens_guard + gfx::camera_near_depth(ctx.camera);
        // One corner inside the guard drops the whole quad. This return comes before the opacity
        // is set, so there is nothing to restore.
        for (const ScenePoint& p : c)
            if (view_depth(ctx.camera, p) < limit) return 0;
    }
    gfx::set_draw_opacity(ctx.draw_list, q.blend, q.opacity);
    SceneEffects fx;
    fx.light_level = 1.0f;
    fx.fog_colour = ctx.fog_colour;
    fx.fog_start = ctx.fog_start;
    fx.fog_end = ctx.fog_end;
    const SceneEffects* with = ctx.fog_end > 0.0f ? &fx : nullptr;
    const gfx::SeeThroughHole none;
    int n = draw_scene_triangle(ctx, {c[0], c[1], c[2]}, {t[0], t[1], t[2]}, texture, q.colour, none, false, 0, with);
    n += draw_scene_triangle(ctx, {c[0], c[2], c[3]}, {t[0], t[2], t[3]}, texture, q.colour, none, false, 0, with);
    // Shifts the last n entries of the draw list, so n has to be the number really queued and
    // nothing else may be queued in between.
    if (q.depth_bias != 0.0f || std::isnan(q.depth_bias))
        gfx::bias_recent_depths(ctx.draw_list, static_cast<std::size_t>(n), q.depth_bias);
    restore_draw_defaults(ctx);
    return n;
}

namespace {

// All four corners share one depth and one q, so the image is mapped without perspective. The
// 0.999 keeps texture coordinates below 1, where the image ends.
void queue_screen_quad(gfx::GfxContext& ctx, const std::shared_ptr<const GameImage>& image, const float xs[4],
                       const float ys[4], float z, float q, std::uint32_t colour) {
    static constexpr float kU[4] = {0.0f, 0.999f, 0.999f, 0.0f}, kV[4] = {0.0f, 0.0f, 0.999f, 0.999f};
    gfx::TexturedVertex v[4];
    for (int i = 0; i < 4; ++i) v[i] = {xs[i], ys[i], z, q, kU[i] * q, kV[i] * q, 0, 0, 0};
    const gfx::SeeThroughHole none;
    gfx::queue_image_triangle(ctx.draw_list, v[0], v[1], v[2], image, colour, none, 0);
    gfx::queue_image_triangle(ctx.draw_list, v[0], v[2], v[3], image, colour, none, 0);
}

}  // namespace

// Draws a square that always faces the screen and answers 2, or 0 when it is skipped. rotation
// turns it in the screen plane.
int draw_billboard(gfx::GfxContext& ctx, const std::shared_ptr<const GameImage>& image, const ScenePoint& at,
                   float size, float rotation, std::uint32_t colour, float opacity, bool additive) {
    const gfx::ViewCamera& cam = ctx.camera;
    const float d = view_depth(cam, at);
    const float true_depth = cam.depth_offset + d;
    if (!(true_depth > 0.05f)) return 0;
    // Half the side in pixels: size 2, focal 500 and depth 10 give 50.
    const float r = size * cam.focal * 0.5f / std::max(true_depth, 0.001f);
    // Skips sprites too small to see and those so large that they would swamp the rasteriser; a
    // NaN radius fails the first test.
    if (!(r >= 0.3f) || r > 4000.0f) return 0;
    const gfx::Point3 c = gfx::camera_screen_point(cam, at[0], at[1], at[2]);
    if (ctx.fog_end > 0.0f) {
        const float span = ctx.fog_end - ctx.fog_start;
        // An additive sprite adds its colour to what lies behind, so fog has to fade it to black;
        // mixing in the fog colour would brighten the scene instead. Halfway through the fog each
        // channel is halved.
        if (additive) {
            if (ctx.fog_start < ctx.fog_end) {
                const float f = std::clamp((d - ctx.fog_start) / span, 0.0f, 1.0f);
                colour = pack_channels(static_cast<float>(byte_of(colour, 16)) * (1.0f - f),
                                       static_cast<float>(byte_of(colour, 8)) * (1.0f - f),
                                       static_cast<float>(byte_of(colour, 0)) * (1.0f - f));
            }
        } else if (span > 0.0f) {
            colour = fogged(ctx, colour, d);
        }
    }
    gfx::set_draw_opacity(ctx.draw_list, additive ? 1 : 0, opacity);
    const float s = std::sin(rotation), k = std::cos(rotation);
    static constexpr float kCornerU[4] = {-1, 1, 1, -1}, kCornerV[4] = {-1, -1, 1, 1};
    float xs[4], ys[4];
    for (int i = 0; i < 4; ++i) {
        xs[i] = c[0] + r * (k * kCornerU[i] - s * kCornerV[i]);
        ys[i] = c[1] + r * (s * kCornerU[i] + k * kCornerV[i]);
    }
    queue_screen_quad(ctx, image, xs, ys, d, 1.0f / std::max(true_depth, 0.0001f), colour);
    restore_draw_defaults(ctx);
    return 2;
}

// Fades a sprite out as it nears the lens guard instead of letting it pop away. With size 1, guard
// 1 and a true depth of 2.05 the result is 0.7 / 1.4 = 0.5. Without a guard it is 1.
float billboard_near_fade(const gfx::GfxContext& ctx, const ScenePoint& at, float size) {
    if (!(ctx.lens_guard > 0.0f)) return 1.0f;
    const float z = view_depth(ctx.camera, at);
    return std::clamp((z + ctx.camera.depth_offset - ctx.lens_guard - 0.35f * size) / (0.9f * size + 0.5f), 0.0f, 1.0f);
}

namespace {

// A single white texel lets untextured shapes use the textured path, with their colour coming from
// the tint alone. It is built on first use and shared from then on.
std::shared_ptr<const GameImage> white_texel_image() {
    static const std::shared_ptr<const GameImage> image = [] {
        auto img = std::make_shared<GameImage>();
        img->width = img->height = 1;
        img->pixels = {0xFFFFFFFFu};
        return std::shared_ptr<const GameImage>(std::move(img));
    }();
    return image;
}

// t runs from 0 at birth to 1 at the end of life. Halfway from 0xFF0000 to 0x0000FF the result is
// 0x7F007F, as fractions are cut off.
std::uint32_t particle_colour(const Particle& p, float t) {
    float c[3];
    for (int k = 0; k < 3; ++k) {
        const float a = static_cast<float>(byte_of(p.color, 16 - 8 * k));
        const float b = static_cast<float>(byte_of(p.end_color, 16 - 8 * k));
        c[k] = a + (b - a) * t;
    }
    return pack_channels(c[0], c[1], c[2]);
}

void draw_streak(gfx::GfxContext& ctx, const Particle& p, float size, std::uint32_t colour, float opacity) {
    const gfx::ViewCamera& cam = ctx.camera;
    const ScenePoint head{p.x, p.y, p.z};
    // The tail is where the particle would have been 0.06 seconds ago at its present velocity, so
    // faster particles leave longer streaks.
    const ScenePoint tail{p.x - 0.06f * p.vx, p.y - 0.06f * p.vy, p.z - 0.06f * p.vz};
    const float near = gfx::camera_near_depth(cam);
    if (!(view_depth(cam, head) > near) || !(view_depth(cam, tail) > near)) return;
    const gfx::Point3 ph = gfx::camera_screen_point(cam, head[0], head[1], head[2]);
    const gfx::Point3 pt = gfx::camera_screen_point(cam, tail[0], tail[1], tail[2]);
    // Half the width in pixels, with a minimum that keeps distant streaks visible.
    const float w = std::max(0.6f, cam.focal * size * 0.5f / std::max(cam.depth_offset + ph[2], 0.001f));
    const float ex = pt[0] - ph[0], ey = pt[1] - ph[1];
    const float len = std::max(std::sqrt(ex * ex + ey * ey), 0.001f);
    // The unit vector at right angles to the streak on screen; the corners are set off to both
    // sides along it.
    const float mx = -ey / len, my = ex / len;
    auto vertex = [&](float x, float y, float d) {
        const float q = 1.0f / std::max(cam.depth_offset + d, 0.0001f);
        return gfx::TexturedVertex{x, y, d, q, 0.5f * q, 0.5f * q, 0, 0, 0};
    };
    const gfx::TexturedVertex h1 = vertex(ph[0] + w * mx, ph[1] + w * my, ph[2]);
    const gfx::TexturedVertex h2 = vertex(ph[0] - w * mx, ph[1] - w * my, ph[2]);
    // The tail has 30% of the head's width. t1 takes the minus side, like h2, so that h1, h2, t1,
    // t2 go round the outline without crossing.
    const gfx::TexturedVertex t1 = vertex(pt[0] - 0.3f * w * mx, pt[1] - 0.3f * w * my, pt[2]);
    const gfx::TexturedVertex t2 = vertex(pt[0] + 0.3f * w * mx, pt[1] + 0.3f * w * my, pt[2]);
    gfx::set_draw_opacity(ctx.draw_list, 1, opacity);
    const gfx::SeeThroughHole none;
    const auto white = white_texel_image();
    gfx::queue_image_triangle(ctx.draw_list, h1, h2, t1, white, colour, none, 0);
    gfx::queue_image_triangle(ctx.draw_list, h1, t1, t2, white, colour, none, 0);
    restore_draw_defaults(ctx);
}

}  // namespace

void draw_particles(gfx::GfxContext& ctx, const std::vector<Particle>& particles,
                    const std::vector<std::shared_ptr<const GameImage>>& textures) {
    const std::shared_ptr<const GameImage> glow = gfx::sprite_falloff_table();
    for (const Particle& p : particles) {
        const float f = p.max_life != 0.0f ? p.life / p.max_life : 0.0f;
        const float t = 1.0f - std::clamp(f, 0.0f, 1.0f);
        // Full opacity until the last third of the life, then a linear fade: with a fifth of the
        // life left it is 0.6.
        const float fade = std::clamp(3.0f * f, 0.0f, 1.0f);
        const std::uint32_t colour = particle_colour(p, t);
        const float size = p.size + (p.end_size - p.size) * t;
        const float opacity = fade * p.alpha;
        const ScenePoint at{p.x, p.y, p.z};
        if (p.mode == 2) {
            // A texture number past the end of the list draws nothing. The rotation is the
            // particle's age times its spin.
            if (p.texture < textures.size())
                draw_billboard(ctx, textures[p.texture], at, size, (p.max_life - p.life) * p.spin, colour, opacity, false);
        } else if (p.mode == 1) {
            draw_streak(ctx, p, size, colour, std::clamp(opacity, 0.0f, 1.0f));
            // The glow on the head is 1.6 times the particle's size, so it covers the blunt front
            // end of the streak.
            draw_billboard(ctx, glow, at, 1.6f * size, 0.0f, colour, opacity, true);
        } else {
            draw_billboard(ctx, glow, at, size, 0.0f, colour, opacity, true);
        }
    }
}

// Writes pixels at once instead of queueing, so it is neither sorted by depth nor fogged, and
// later calls paint over earlier ones.
void draw_canvas_sprite(gfx::GfxContext& ctx, const GameImage& image, float cx, float cy, float w, float h,
                        float rotation, std::uint32_t colour, float opacity, std::uint8_t blend) {
    gfx::Canvas& canvas = ctx.canvas;
    if (canvas.width == 0 || !canvas.consistent() || canvas.height == 0) return;
    const float s = std::sin(rotation), k = std::cos(rotation);
    const float hw = w / 2.0f, hh = h / 2.0f;
    static constexpr float kSignU[4] = {-1, 1, 1, -1}, kSignV[4] = {-1, -1, 1, 1};
    static constexpr float kU[4] = {0.0f, 0.999f, 0.999f, 0.0f}, kV[4] = {0.0f, 0.0f, 0.999f, 0.999f};
    gfx::TexturedVertex v[4];
    for (int i = 0; i < 4; ++i) {
        const float u = kSignU[i] * hw, vv = kSignV[i] * hh;
        // With q at 1 for each corner there is no perspective, and the texture coordinates need no
        // scaling.
        v[i] = {cx + k * u - s * vv, cy + s * u + k * vv, 0.0f, 1.0f, kU[i], kV[i], 0, 0, 0};
    }
    gfx::TexturedStyle style;
    style.tint = colour;
    style.mode = blend;
    style.opacity = opacity;
    gfx::WorkerPool& pool = gfx::shared_pool();
    const std::size_t bands = std::clamp<std::size_t>(pool.worker_count(), 1, 16);
    // Rounding up twice covers each row with no more bands than asked for: height 1000 and 16
    // bands give 63 rows each, with 55 in the last.
    const std::size_t rows = std::max<std::size_t>(1, (canvas.height + bands - 1) / bands);
    const std::size_t count = (canvas.height + rows - 1) / rows;
    pool.run(count, [&](std::size_t b) {
        // The bands don't overlap, so the workers write to separate rows without a lock. The
        // corners stay in canvas coordinates; row0 tells the window where it begins.
        const std::size_t row0 = b * rows;
        const std::size_t n = std::min(rows, canvas.height - row0);
        gfx::PixelWindow win{canvas.pixels.data() + row0 * canvas.width, n * canvas.width, canvas.width, n, row0,
                             canvas.height};
        gfx::fill_triangle_textured(win, nullptr, v[0], v[1], v[2], image, style, nullptr);
        gfx::fill_triangle_textured(win, nullptr, v[0], v[2], v[3], image, style, nullptr);
    });
}

std::shared_ptr<const GameImage> default_sprite() {
    static const std::shared_ptr<const GameImage> image = [] {
        auto img = std::make_shared<GameImage>();
        img->width = img->height = 64;
        img->pixels.reserve(64 * 64);
        for (int j = 0; j < 64; ++j)
            for (int i = 0; i < 64; ++i) {
                // Measured at pixel centres and scaled to -1..1, so the disc is symmetric.
                const float u = 2.0f * (static_cast<float>(i) + 0.5f) / 64.0f - 1.0f;
                const float v = 2.0f * (static_cast<float>(j) + 0.5f) / 64.0f - 1.0f;
                const float a = std::clamp(1.0f - std::sqrt(u * u + v * v), 0.0f, 1.0f);
                // The smooth curve is 0 at the rim and 1 at the centre, flat at both ends; a = 0.5
                // gives an alpha of 127. Outside the circle a is 0, so the corners are
                // transparent.
                const auto alpha = static_cast<std::uint32_t>((3.0f - 2.0f * a) * a * a * 255.0f);
                img->pixels.push_back((alpha << 24) | 0xFFFFFFu);
            }
        return std::shared_ptr<const GameImage>(std::move(img));
    }();
    return image;
}

}  // namespace tovu::game
