// Mesh built-ins: loaded body meshes, list meshes projected and lit on the
// draw list, program-side projection, and baked meshes with their cache.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "builtins/gfx/canvas_args.h"
#include "builtins/gfx/graphics_state.h"
#include "builtins/core/std_output.h"
#include "gfx/camera.h"
#include "gfx/canvas_shapes.h"
#include "gfx/contour.h"
#include "gfx/cpu_backend.h"
#include "gfx/face_light.h"
#include "gfx/orbs.h"
#include "gfx/shape_draw.h"
#include "platform/file_read.h"
#include "runtime/builtin_fns.h"
#include "runtime/interpreter.h"

namespace tovu::runtime {
namespace {

gfx::GfxContext& builtins_mesh_ctx_of(Interpreter& in) { return graphics(in).ctx; }

// The numbers of a list value (non-numbers as 0; a non-list is empty).
std::vector<double> list_numbers(const Value& v) {
    std::vector<double> out;
    if (!v.is_list()) return out;
    // A non-number still takes up a place, so a list of 1, "a", 3 gives 1, 0, 3. Callers use
    // positions as vertex or face numbers, and dropping an entry would shift everything after it.
    for (const Value& e : v.as_list().items()) out.push_back(e.is_number() ? e.as_number() : 0.0);
    return out;
}

// Turns plain numbers back into a script list, the reverse of list_numbers.
Value builtins_mesh_number_list(const std::vector<double>& xs) {
    std::vector<Value> items;
    items.reserve(xs.size());
    for (double x : xs) items.push_back(Value::number(x));
    return Value::list(std::move(items));
}

// Shared body of the two baked draw built-ins, which differ only in own_colours. Argument 0 picks
// the slot; a failed argument read is handed back before anything is drawn.
BuiltinResult bake_draw(Interpreter& in, Args& args, bool own_colours) {
    auto slot = arg_count(args, 0, 0);
    if (!slot) return slot.take_flow();
    // The numbers start at argument 1. Left-out ones fall back to the triples (0, 0, 0), (1, 0, 0)
    // and (0, 1, 0) and a final 1, in the order they are passed on below.
    auto v = read_numbers<10>(args, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1}, 1);
    if (!v) return v.take_flow();
    const auto& a = v.value();
    gfx::draw_baked_mesh(builtins_mesh_ctx_of(in), slot.value(), {f32(a[0]), f32(a[1]), f32(a[2])},
                         {f32(a[3]), f32(a[4]), f32(a[5])}, {f32(a[6]), f32(a[7]), f32(a[8])}, f32(a[9]),
                         own_colours);
    return Value::unit();
}

}  // namespace

// ---- baked meshes and the cache ----

BuiltinResult builtin_mesh_bake_begin(Interpreter& in, Args&) {
    // emplace replaces whatever is there with a new empty mesh, so a second begin without an end
    // in between drops the triangles held so far.
    builtins_mesh_ctx_of(in).mesh_being_baked.emplace();
    return Value::unit();
}

BuiltinResult builtin_mesh_bake_end(Interpreter& in, Args&) {
    gfx::GfxContext& c = builtins_mesh_ctx_of(in);
    std::vector<gfx::BakedTriangle> mesh;
    // Without a matching begin there is nothing to move, and an empty mesh is stored; the script
    // still gets a number back.
    if (c.mesh_being_baked) mesh = std::move(*c.mesh_being_baked);
    // Moving the triangles out leaves the optional set, holding a moved-from vector. Only the
    // reset makes the context count as no longer baking.
    c.mesh_being_baked.reset();
    return Value::number(gfx::mesh_store(c, std::move(mesh)));
}

BuiltinResult builtin_mesh_bake_draw(Interpreter& in, Args& args) { return bake_draw(in, args, false); }
BuiltinResult builtin_mesh_bake_draw_col(Interpreter& in, Args& args) { return bake_draw(in, args, true); }

BuiltinResult builtin_mesh_cache_put(Interpreter& in, Args& args) {
    auto key = arg_number(args, 0, 0);
    if (!key) return key.take_flow();
    auto slot = arg_count(args, 1, 0);
    if (!slot) return slot.take_flow();
    // A slot number beyond 32 bits names no slot; it is kept as one that
    // can never exist, so a flush never hands it out.
    const uint32_t s = static_cast<uint32_t>(std::min<uint64_t>(slot.value(), std::numeric_limits<uint32_t>::max()));
    // The key goes through i64 before it becomes unsigned, so a negative key has a fixed meaning:
    // -1 is stored as the largest 64-bit value. mesh_cache_get must convert in the same way, or it
    // would miss entries put here.
    gfx::mesh_cache_insert(builtins_mesh_ctx_of(in), static_cast<uint64_t>(i64(key.value())), s);
    return Value::unit();
}

BuiltinResult builtin_mesh_cache_get(Interpreter& in, Args& args) {
    auto key = arg_number(args, 0, 0);
    if (!key) return key.take_flow();
    const gfx::GfxContext& c = builtins_mesh_ctx_of(in);
    auto it = c.mesh_cache.find(static_cast<uint64_t>(i64(key.value())));
    // Slots are unsigned, so -1 cannot be mistaken for a stored one and marks a miss.
    return Value::number(it == c.mesh_cache.end() ? -1.0 : static_cast<double>(it->second));
}

BuiltinResult builtin_mesh_cache_clear(Interpreter& in, Args&) {
    gfx::mesh_cache_flush(builtins_mesh_ctx_of(in));
    return Value::unit();
}

// ---- loaded meshes ----

BuiltinResult builtin_mesh_load(Interpreter& in, Args& args) {
    const std::string text = arg_text(args, 0);
    std::filesystem::path path = text;
    std::error_code ec;
    // The path is tried as given first, and only when it is not found is it taken relative to
    // base_dir. The error_code form of exists does not throw; a failed lookup counts as not found.
    // An absolute text stays absolute, because joining paths with / lets an absolute right side
    // replace the left.
    if (!std::filesystem::exists(path, ec) && in.base_dir) path = std::filesystem::path(*in.base_dir) / text;
    // A mesh file larger than this is refused rather than read whole.
    constexpr std::size_t kMaxMeshFile = std::size_t{1} << 30;
    platform::FileReadResult file = platform::read_file(path, kMaxMeshFile);
    if (!file.ok()) {
        // Load failures are reported on stderr and as -1, not as a flow that stops the script, so
        // the calling program has to test the result before it uses it as an index.
        stderr_write("mesh_load failed (" + text + "): " + *file.error + "\n");
        return Value::number(-1);
    }
    // Filled by the reader and added to the list only after kNone, so a file with a bad header or
    // a cut-off end leaves no entry behind.
    gfx::LoadedMesh mesh;
    switch (gfx::read_mesh_file(file.bytes, mesh)) {
        case gfx::MeshReadError::kBadHeader:
            stderr_write("mesh_load: bad header (" + text + ")\n");
            return Value::number(-1);
        case gfx::MeshReadError::kTruncated:
            stderr_write("mesh_load: truncated (" + text + ")\n");
            return Value::number(-1);
        case gfx::MeshReadError::kNone: break;
    }
    // Large enough for any finite float at two decimals: up to 39 digits, a sign, the point, two
    // decimals and the end mark make 44 characters.
    char height[64];
    std::snprintf(height, sizeof height, "%.2f", static_cast<double>(mesh.height));
    stderr_write("mesh_load: " + text + " (" + std::to_string(mesh.colours.size()) + " tris, h=" + height + ")\n");
    auto& meshes = graphics(in).meshes;
    meshes.push_back(std::move(mesh));
    // The handle is the position in the list, so the first mesh loaded gets 0. mesh_draw indexes
    // with it directly, which means that removing or reordering entries would make handles held by
    // scripts point at other meshes.
    return Value::number(static_cast<double>(meshes.size() - 1));
}

BuiltinResult builtin_mesh_draw(Interpreter& in, Args& args) {
    auto index = arg_count(args, 0, 0);
    if (!index) return index.take_flow();
    auto v = read_numbers<10>(args, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0}, 1);
    if (!v) return v.take_flow();
    GraphicsState& g = graphics(in);
    // An index past the end draws nothing and raises no error. The arguments have been read by
    // then, so a bad one is still reported even when the mesh does not exist.
    if (index.value() >= g.meshes.size()) return Value::unit();
    const auto& a = v.value();
    gfx::MeshPose pose{f32(a[0]), f32(a[1]), f32(a[2]), f32(a[3]), f32(a[4]),
                       f32(a[5]), f32(a[6]), f32(a[7]), f32(a[8]), f32(a[9])};
    gfx::draw_loaded_mesh(g.ctx, g.meshes[index.value()], pose);
    return Value::unit();
}

BuiltinResult builtin_mesh_hue(Interpreter& in, Args& args) {
    auto v = read_numbers<2>(args, {0, 1});
    if (!v) return v.take_flow();
    gfx::GfxContext& c = builtins_mesh_ctx_of(in);
    c.mesh_hue_angle = f32(v.value()[0]);
    // A negative gain is raised to 0, while the angle above is stored as it comes.
    c.mesh_tint_gain = std::max(f32(v.value()[1]), 0.0f);
    return Value::unit();
}

// ---- list meshes ----

BuiltinResult builtin_draw_mesh(Interpreter& in, Args& args) {
    // Arguments 0 and 1 are the flat vertex and index lists; x, y, z, scale and the colour mode
    // follow from argument 2. All vertices are placed and projected in one batch first, and then
    // each index triple is checked, coloured, fogged and queued on its own.
    auto v = read_numbers<5>(args, {0, 0, 0, 1, 0}, 2);
    if (!v) return v.take_flow();
    // Missing or wrong list arguments draw nothing instead of raising an error.
    if (args.size() < 2 || !args[0].is_list() || !args[1].is_list()) return Value::unit();
    const std::vector<double> vs = list_numbers(args[0]);
    if (vs.size() < 3) return Value::unit();
    const auto& a = v.value();
    const float x = f32(a[0]), y = f32(a[1]), z = f32(a[2]), scale = f32(a[3]);
    const bool rainbow = i64(a[4]) == 1;
    gfx::GfxContext& c = builtins_mesh_ctx_of(in);
    const gfx::ViewCamera& cam = c.camera;
    // Whole vertices only: 7 numbers make 2 vertices and the last number is ignored.
    const size_t n = vs.size() / 3;
    std::vector<float> flat(3 * n), projected(3 * n, 0.0f);
    for (size_t k = 0; k < n; ++k) {
        // Scaled before it is moved, so the scale works around the mesh's own origin and leaves
        // the position alone: a coordinate of 2 with scale 3 and x = 10 lands at 16.
        flat[3 * k] = f32(vs[3 * k]) * scale + x;
        flat[3 * k + 1] = f32(vs[3 * k + 1]) * scale + y;
        flat[3 * k + 2] = f32(vs[3 * k + 2]) * scale + z;
    }
    // Projected by the backend, without roll or lens warp.
    gfx::gpu_backend().project_points(flat, gfx::gpu_camera_of(cam), projected);
    // Two copies are kept for different uses: world holds the placed points, needed for normals
    // and light distances, and screen holds the projected ones with the depth as third value.
    std::vector<gfx::Point3> world(n), screen(n);
    for (size_t k = 0; k < n; ++k) {
        world[k] = {flat[3 * k], flat[3 * k + 1], flat[3 * k + 2]};
        screen[k] = {projected[3 * k], projected[3 * k + 1], projected[3 * k + 2]};
    }
    // The near limit moves against the camera's depth offset: with an offset of 0 it is 0.02, with
    // an offset of 5 it is -4.98.
    const float near = 0.02f - cam.depth_offset;
    const std::vector<Value>& idx = args[1].as_list().items();
    // Indices left over after the last full triple are ignored, so 7 indices give 2 triangles.
    for (size_t t = 0; t + 3 <= idx.size(); t += 3) {
        size_t i[3];
        bool ok = true;
        for (int k = 0; k < 3; ++k) {
            const Value& e = idx[t + static_cast<size_t>(k)];
            // A non-number index counts as vertex 0, as in list_numbers, and does not drop the
            // triangle by itself.
            i[k] = e.is_number() ? static_cast<size_t>(u64(e.as_number())) : 0;
            ok = ok && i[k] < n;
        }
        // One index out of range skips just this triangle. The check must come before the screen
        // and world lookups below, which do not test their index.
        if (!ok) continue;
        const float mean = (screen[i[0]][2] + screen[i[1]][2] + screen[i[2]][2]) / 3.0f;
        // Tested on the mean depth, so a triangle with a corner in front of the limit can still be
        // drawn: with no offset, depths 0, 0 and 3 average 1 and pass. Written as a negated
        // greater-than so that a NaN mean is dropped as well.
        if (!(mean > near)) continue;
        uint32_t colour;
        if (rainbow) {
            // Taken from the triangle's place in the index list, not from a count of drawn ones,
            // so a triangle keeps its colour when others before it are skipped.
            const float phase = 0.6f * static_cast<float>(t / 3);
            // The sine is moved to 0..1 first, so a channel runs from 55 to 205 and never reaches
            // black or full brightness. The offsets 2.094 and 4.189 put the three channels a third
            // of a turn apart.
            auto ch = [](float s) { return static_cast<uint32_t>(55.0f + 150.0f * (0.5f + 0.5f * std::sin(s))); };
            colour = gfx::rgb(ch(phase), ch(phase + 2.094f), ch(phase + 4.189f));
        } else {
            const gfx::Point3& p0 = world[i[0]];
            const gfx::Point3& p1 = world[i[1]];
            const gfx::Point3& p2 = world[i[2]];
            const gfx::Point3 e1{p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
            const gfx::Point3 e2{p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
            // Cross product of two edges. Its direction follows the order of the three indices,
            // and its length is not brought to 1 before it is passed on.
            const gfx::Point3 nrm{e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                  e1[0] * e2[1] - e1[1] * e2[0]};
            const gfx::Point3 centre{(p0[0] + p1[0] + p2[0]) / 3.0f, (p0[1] + p1[1] + p2[1]) / 3.0f,
                                     (p0[2] + p1[2] + p2[2]) / 3.0f};
            colour = c.flat_shade ? c.colour : gfx::shade_mesh_colour(c.colour, nrm, centre, c.lights, c.ambient);
        }
        // Fog comes last and uses the same mean depth as the near test, so it also covers rainbow
        // and flat-shaded triangles.
        colour = gfx::apply_fog(c, colour, mean);
        const gfx::Point3& s0 = screen[i[0]];
        const gfx::Point3& s1 = screen[i[1]];
        const gfx::Point3& s2 = screen[i[2]];
        gfx::queue_depth_triangle(c.draw_list, colour, s0[0], s0[1], s0[2], s1[0], s1[1], s1[2], s2[0], s2[1], s2[2]);
    }
    return Value::unit();
}

// ---- program-side projection ----

BuiltinResult builtin_mesh3d_project(Interpreter&, Args& args) {
    // Arguments 0 to 3 are the x, y and z lists and the matrix; the mode, focal length and screen
    // centre follow from argument 4.
    auto v = read_numbers<4>(args, {1, 500, 0, 0}, 4);
    if (!v) return v.take_flow();
    auto list_at = [&](size_t i) { return i < args.size() ? list_numbers(args[i]) : std::vector<double>{}; };
    const std::vector<double> xs = list_at(0), ys = list_at(1), zs = list_at(2), m = list_at(3);
    // The matrix is read as three rows of four, with the offset at the end of each row. Anything
    // shorter gives an empty list, not the usual seven entries, so a caller should check the
    // length before picking one out.
    if (m.size() < 12) return Value::list(std::vector<Value>{});
    const bool perspective = v.value()[0] > 0.5;
    const double focal = v.value()[1], cx = v.value()[2], cy = v.value()[3];
    // The shortest coordinate list sets the count; extra entries in the others are ignored.
    const size_t n = std::min({xs.size(), ys.size(), zs.size()});
    std::vector<double> out[6];
    for (auto& o : out) o.reserve(n);
    double checksum = 7919.0 * static_cast<double>(n);
    for (size_t i = 0; i < n; ++i) {
        const double x = xs[i], y = ys[i], z = zs[i];
        const double X = m[0] * x + m[1] * y + m[2] * z + m[3];
        const double Y = m[4] * x + m[5] * y + m[6] * z + m[7];
        const double Z = m[8] * x + m[9] * y + m[10] * z + m[11];
        // The view looks along negative Z, so points ahead of the eye get a positive depth.
        const double d = -Z;
        double sx, sy;
        if (perspective) {
            // The floor keeps points at or behind the eye from dividing by zero or flipping sides.
            // Only the divisor is limited; the returned depth stays as it was, so callers can
            // still tell such points apart. With focal 500, X = 1 and Z = -2 the result is 250
            // plus cx.
            const double w = std::max(d, 0.0001);
            sx = focal * X / w + cx;
            // Subtracted because Y grows upwards in view space and downwards on the screen.
            sy = cy - focal * Y / w;
        } else {
            sx = focal * X + cx;
            sy = cy - focal * Y;
        }
        const double vals[6] = {sx, sy, d, X, Y, Z};
        for (int k = 0; k < 6; ++k) out[k].push_back(vals[k]);
        // The weight runs from 1 to 13 with the position, so the sum depends on the order of the
        // points as well as their values. A single point (1, 0, 0) gives 7919 + 1.31 = 7920.31.
        checksum += static_cast<double>(i % 13 + 1) * (1.31 * x + 2.17 * y + 3.07 * z);
    }
    // Result order: screen x, screen y, depth, view X, Y and Z as lists, then the checksum as a
    // plain number.
    std::vector<Value> result;
    for (const auto& o : out) result.push_back(builtins_mesh_number_list(o));
    result.push_back(Value::number(checksum));
    return Value::list(std::move(result));
}

}  // namespace tovu::runtime

// ---- orbs ----

namespace tovu::runtime {
namespace {

// NaN needs its own test because std::clamp would pass it through.
float channel_255(double v) { return std::isnan(v) ? 0.0f : static_cast<float>(std::clamp(v, 0.0, 255.0)); }

}  // namespace

BuiltinResult builtin_orb_shell(Interpreter& in, Args& args) {
    auto v = read_numbers<10>(args, {0, 0, 0, 1, 0, 0, 10, 230, 230, 235});
    if (!v) return v.take_flow();
    const auto& a = v.value();
    // Only the three colour channels are limited to 0..255; position, size and the other settings
    // go on as given.
    gfx::orb_shell(builtins_mesh_ctx_of(in), {f32(a[0]), f32(a[1]), f32(a[2]), f32(a[3])}, f32(a[4]), f32(a[5]), i32(a[6]),
                   {channel_255(a[7]), channel_255(a[8]), channel_255(a[9])});
    return Value::unit();
}

BuiltinResult builtin_orb_particles(Interpreter& in, Args& args) {
    auto v = read_numbers<9>(args, {0, 0, 0, 1, 160, 0, 255, 255, 255});
    if (!v) return v.take_flow();
    const auto& a = v.value();
    gfx::orb_particles(builtins_mesh_ctx_of(in), {f32(a[0]), f32(a[1]), f32(a[2]), f32(a[3])}, i32(a[4]), f32(a[5]),
                       {channel_255(a[6]), channel_255(a[7]), channel_255(a[8])});
    return Value::unit();
}

}  // namespace tovu::runtime

// ---- faces painted straight into the canvas, and the backend ----

namespace tovu::runtime {
namespace {

uint32_t scale_colour(uint32_t c, double k) {
    // Clamped before the cast, so a factor above 1 saturates instead of spilling into the next
    // channel: 200 times 1.35 gives 255. Fractions are cut off, so 201 times 0.5 gives 100.
    auto ch = [k](uint32_t v) { return static_cast<uint32_t>(std::floor(std::clamp(v * k, 0.0, 255.0))); };
    return gfx::rgb(ch((c >> 16) & 0xFF), ch((c >> 8) & 0xFF), ch(c & 0xFF));
}

uint32_t lerp_colour(uint32_t a, uint32_t b, double t) {
    auto ch = [t](uint32_t x, uint32_t y) {
        // One end is turned into a double before the subtraction, since unsigned numbers would
        // wrap when the channel falls: from 200 to 100 at 0.25 gives 175.
        return static_cast<uint32_t>(std::floor(std::clamp(x + (static_cast<double>(y) - x) * t, 0.0, 255.0)));
    };
    return gfx::rgb(ch((a >> 16) & 0xFF, (b >> 16) & 0xFF), ch((a >> 8) & 0xFF, (b >> 8) & 0xFF),
                    ch(a & 0xFF, b & 0xFF));
}

}  // namespace

BuiltinResult builtin_mesh3d_fill(Interpreter& in, Args& args) {
    // Arguments 0 to 10 are lists and the six plain options follow from 11. The work runs in two
    // passes: faces are checked and sorted by depth first, then lit, coloured and painted.
    auto opts = read_numbers<6>(args, {0, 0, 0, 0, 0, 0}, 11);
    if (!opts) return opts.take_flow();
    // A list that is not passed stays empty. For the index, range and vertex lists that means no
    // faces; for the last two it means no colours or marks of their own.
    std::vector<double> L[11];
    for (std::size_t i = 0; i < 11; ++i)
        if (i < args.size()) L[i] = list_numbers(args[i]);
    const auto& indices = L[0];
    const auto& starts = L[1];
    const auto& counts = L[2];
    const auto &sx = L[3], &sy = L[4], &vx = L[5], &vy = L[6], &vz = L[7], &depth = L[8];
    const auto &face_colours = L[9], &face_marks = L[10];
    const uint32_t colour = u32(opts.value()[0]), flags = u32(opts.value()[1]);
    const uint32_t tint = u32(opts.value()[2]), back = u32(opts.value()[3]);
    const double tag = opts.value()[4];
    const bool collect = opts.value()[5] > 0.5;
    // A vertex counts only if all six lists have an entry for it, so one bound check covers them
    // all.
    const std::size_t vertices = std::min({sx.size(), sy.size(), vx.size(), vy.size(), vz.size(), depth.size()});
    struct Face {
        std::size_t f, start, count;
        double key;
    };
    std::vector<Face> faces;
    const std::size_t nf = std::min(starts.size(), counts.size());
    for (std::size_t f = 0; f < nf; ++f) {
        const uint64_t start = u64(starts[f]), count = u64(counts[f]);
        // Compared without adding, so start + count cannot wrap.
        if (count < 3 || start > indices.size() || count > indices.size() - start) continue;
        bool ok = true;
        double sum = 0;
        for (uint64_t k = 0; k < count && ok; ++k) {
            const uint64_t v = u64(indices[start + k]);
            // The range test has to stand first, as it guards the depth lookup. One corner nearer
            // than 0.05 drops the whole face; it is not cut at that plane.
            ok = v < vertices && !(depth[v] < 0.05);
            if (ok) sum += depth[v];
        }
        if (!ok) continue;
        faces.push_back({f, start, count, sum / static_cast<double>(count)});
    }
    // Farthest first, so nearer faces paint over those behind them. The stable sort keeps faces of
    // equal depth in input order, which stops them swapping places between frames.
    std::stable_sort(faces.begin(), faces.end(), [](const Face& a, const Face& b) { return a.key > b.key; });
    GraphicsState& g = graphics(in);
    std::vector<Value> drawn, keys, tags;
    for (const Face& face : faces) {
        auto vert = [&](uint64_t k) { return static_cast<std::size_t>(u64(indices[face.start + k])); };
        // Newell's method: summing over all edges, with the last one wrapping to the first corner,
        // gives a normal for polygons of any corner count, even when they are not quite flat or
        // start with corners in a line.
        double nx = 0, ny = 0, nz = 0;
        for (uint64_t k = 0; k < face.count; ++k) {
            const std::size_t a = vert(k), b = vert((k + 1) % face.count);
            nx += (vy[a] - vy[b]) * (vz[a] + vz[b]);
            ny += (vz[a] - vz[b]) * (vx[a] + vx[b]);
            nz += (vx[a] - vx[b]) * (vy[a] + vy[b]);
        }
        const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
        // A face without area has no direction to light. It is skipped here and so does not show
        // up in the returned lists either.
        if (!(len > 1e-9)) continue;
        nx /= len;
        ny /= len;
        nz /= len;
        const std::size_t p0 = vert(0);
        // The eye sits at the origin of view space, so a face looks towards it when its normal
        // points against the corner position: corner (0, 0, -5) with normal (0, 0, 1) gives -5, a
        // front face.
        const bool front = vx[p0] * nx + vy[p0] * ny + vz[p0] * nz < 0;
        if (!front) {
            // Flag 1 drops back faces. Without it they are kept with the normal turned round, so
            // that the side in view is the one that is lit.
            if (flags & 1u) continue;
            nx = -nx;
            ny = -ny;
            nz = -nz;
        }
        // A negative entry, or a colour list too short for this face, means the common colour.
        uint32_t c = face.f < face_colours.size() && face_colours[face.f] >= 0 ? u32(face_colours[face.f]) : colour;
        // A fixed light with a floor of 0.32: a normal of (0, 0, 1) gives 0.32 + 0.68 * 0.8 =
        // 0.864. The last term adds a little for normals with negative y, so (0, -1, 0) gives
        // 0.40.
        const double k = std::min(0.32 + 0.68 * std::max(0.0, 0.35 * nx + 0.5 * ny + 0.8 * nz) + 0.08 * std::max(0.0, -ny),
                                  1.35);
        c = scale_colour(c, k);
        // With flag 4 a marked face gets a strong tint, and an unmarked one the faint tint only if
        // flag 8 is set too. Faces beyond the end of the marks list are treated as if flag 4 were
        // off.
        if ((flags & 4u) && face.f < face_marks.size()) {
            if (face_marks[face.f] > 0.5) c = lerp_colour(c, tint, 0.45);
            else if (flags & 8u) c = lerp_colour(c, tint, 0.08);
        } else if (flags & 8u) {
            c = lerp_colour(c, tint, 0.08);
        }
        if (!front) c = lerp_colour(c, back, 0.25);
        std::vector<gfx::PointF> pts;
        for (uint64_t j = 0; j < face.count; ++j) pts.push_back({f32(sx[vert(j)]), f32(sy[vert(j)])});
        // In collect mode the face goes to the collector with a depth per corner and the canvas is
        // left untouched; gpu_raster_end draws it later and applies the clip there.
        if (collect) {
            std::vector<float> xy, d;
            for (uint64_t j = 0; j < face.count; ++j) {
                xy.push_back(pts[j].x);
                xy.push_back(pts[j].y);
                d.push_back(f32(depth[vert(j)]));
            }
            gfx::collector_add_fan(xy, d, c);
        } else {
            const gfx::Contour contour = gfx::polygon_for_fill(std::move(pts), g.px_clip);
            // Nothing is left to fill, so the face is also left out of the returned lists.
            if (contour.empty()) continue;
            float lo_x = contour[0].x, hi_x = lo_x, lo_y = contour[0].y, hi_y = lo_y;
            for (const auto& p : contour) {
                lo_x = std::min(lo_x, p.x);
                hi_x = std::max(hi_x, p.x);
                lo_y = std::min(lo_y, p.y);
                hi_y = std::max(hi_y, p.y);
            }
            const gfx::PixelWindow w = g.ctx.canvas.view();
            // Flag 2 takes precedence over the size test and uses a darker colour. Otherwise a
            // face under 14 pixels in both width and height goes to the segment filler, and larger
            // ones to the contour filler.
            if (flags & 2u)
                gfx::fill_contours(w, scale_colour(c, 0.45), true, {contour});
            else if (hi_x - lo_x < 14.0f && hi_y - lo_y < 14.0f)
                gfx::fill_segment_shape(w, c, false, {contour});
            else
                gfx::fill_contours(w, c, false, {contour});
        }
        // The three lists stay in step and hold only faces that were painted or collected, in
        // far-to-near order. face.f is the number from the input lists, so a script can trace an
        // entry back to its face.
        drawn.push_back(Value::number(static_cast<double>(face.f)));
        keys.push_back(Value::number(face.key));
        tags.push_back(Value::number(tag));
    }
    return Value::list(std::vector<Value>{Value::list(std::move(drawn)), Value::list(std::move(keys)),
                                          Value::list(std::move(tags))});
}

BuiltinResult builtin_gpu_raster_begin(Interpreter&, Args&) {
    // Empties the collector, so it has to run before the mesh3d_fill calls whose faces
    // gpu_raster_end should draw; a begin after them would lose those faces.
    gfx::collector_clear();
    return Value::boolean(true);
}

BuiltinResult builtin_gpu_raster_end(Interpreter& in, Args& args) {
    auto v = read_numbers<4>(args, {0, 0, 0, 0});
    if (!v) return v.take_flow();
    GraphicsState& g = graphics(in);
    // With no clip set, the full int range stands in for one, so the clip edges cut nothing off.
    const gfx::ClipRect clip = g.px_clip.value_or(gfx::ClipRect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX});
    const size_t n = gfx::collector_draw(g.ctx.canvas.view(), i32(v.value()[0]), i32(v.value()[1]), i32(v.value()[2]),
                                         i32(v.value()[3]), clip.x0, clip.y0, clip.x1, clip.y1);
    return Value::number(static_cast<double>(n));
}

BuiltinResult builtin_gpu_name(Interpreter&, Args&) { return Value::str(std::string(gfx::gpu_name())); }
BuiltinResult builtin_gpu_active(Interpreter&, Args&) { return Value::boolean(gfx::gpu_active()); }

}  // namespace tovu::runtime
