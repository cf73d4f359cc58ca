/*
 * Turns meshes into entries on the context's draw list. Each triangle is coloured, tested and cut
 * against the camera's near depth in world space, then projected and queued as a fan; edges are
 * cut and queued as segments. Named shapes are either lit per vertex or given one colour per face,
 * depending on the shade mode and on whether the normals match the positions. Loaded meshes are
 * first decoded from bytes, then bent vertex by vertex at draw time, so the stored mesh stays
 * unchanged between poses.
 */
#include "gfx/shape_draw.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "gfx/camera.h"
#include "gfx/draw_list.h"
#include "gfx/face_light.h"

namespace tovu::gfx {
namespace {

using V3 = std::array<float, 3>;

float dot3(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

uint32_t pack01(float r, float g, float b) {
  // The cast truncates, so 0.5 becomes 127 and only a full 1.0 gives 255. The clamp matters for
  // negative channels, which shade_toon_lights lets through.
  auto ch = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
  return rgb(ch(r), ch(g), ch(b));
}

void draw_faces_smooth(GfxContext& ctx, const ShapeMesh& m) {
  // A copy, so the changes below last for this mesh only and the context's settings stay as they
  // were.
  ShadeSettings st = ctx.shading;
  st.base_weight = ctx.ambient;
  if (ctx.shade_mode == 1) {
    st.sky_fill = 0;
    st.rim_strength *= 0.4f;
  }
  const V3 base{static_cast<float>((ctx.colour >> 16) & 0xFF) / 255.0f,
                static_cast<float>((ctx.colour >> 8) & 0xFF) / 255.0f, static_cast<float>(ctx.colour & 0xFF) / 255.0f};
  const ViewCamera& cam = ctx.camera;
  const V3 eye{cam.pos_x, cam.pos_y, cam.pos_z};
  const float near = camera_near_depth(cam);
  std::vector<std::array<float, 7>> poly(3);
  for (const auto& t : m.triangles) {
    float d[3];
    bool any = false;
    for (int i = 0; i < 3; ++i) {
      const V3& p = m.positions[t[i]];
      d[i] = camera_view_depth(cam, p[0], p[1], p[2]);
      any = any || d[i] > near;
    }
    // Triangles with no corner beyond the near depth are dropped before the costlier lighting.
    if (!any) continue;
    for (int i = 0; i < 3; ++i) {
      const V3& p = m.positions[t[i]];
      const V3 c = shade_toon_lights(base, m.normals[t[i]], p, eye, ctx.lights, st);
      // Seven floats a corner: position, lit colour, then view depth. Lighting runs before the
      // cut, so it works on the mesh's own vertices and normals.
      poly[i] = {p[0], p[1], p[2], c[0], c[1], c[2], d[i]};
    }
    const auto clipped = clip_polygon_near(poly, near);
    if (clipped.size() < 3) continue;
    std::vector<QueuedColourVertex> proj;
    proj.reserve(clipped.size());
    for (const auto& v : clipped) {
      const Point3 s = camera_screen_point(cam, v[0], v[1], v[2]);
      proj.push_back({s[0], s[1], s[2], pack01(v[3], v[4], v[5])});
    }
    // A triangle cut by one plane can gain a fourth corner; the fan then gives (0, 1, 2) and (0,
    // 2, 3).
    for (size_t j = 2; j < proj.size(); ++j)
      queue_gouraud_triangle_depths(ctx.draw_list, proj[0], proj[j - 1], proj[j], ctx.shading.bands, 0);
  }
}

void draw_faces_flat(GfxContext& ctx, const ShapeMesh& m) {
  const ViewCamera& cam = ctx.camera;
  const float near = camera_near_depth(cam);
  std::vector<std::array<float, 7>> poly(3);
  for (const auto& t : m.triangles) {
    const V3& p0 = m.positions[t[0]];
    const V3& p1 = m.positions[t[1]];
    const V3& p2 = m.positions[t[2]];
    const V3 e1{p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]}, e2{p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    // The cross product of two sides, not normalised: its length is twice the triangle's area and
    // its direction follows the winding.
    const V3 n{e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const V3 centre{(p0[0] + p1[0] + p2[0]) / 3.0f, (p0[1] + p1[1] + p2[1]) / 3.0f, (p0[2] + p1[2] + p2[2]) / 3.0f};
    const uint32_t colour =
        ctx.flat_shade ? ctx.colour : shade_mesh_colour(ctx.colour, n, centre, ctx.lights, ctx.ambient);
    bool any = false;
    for (int i = 0; i < 3; ++i) {
      const V3& p = m.positions[t[i]];
      const float d = camera_view_depth(cam, p[0], p[1], p[2]);
      any = any || d > near;
      // The colour slots are only filler for the shared seven-float layout, since the face has a
      // single colour.
      poly[i] = {p[0], p[1], p[2], 0.0f, 0.0f, 0.0f, d};
    }
    if (!any) continue;
    const auto clipped = clip_polygon_near(poly, near);
    if (clipped.size() < 3) continue;
    std::vector<Point3> proj;
    proj.reserve(clipped.size());
    for (const auto& v : clipped) proj.push_back(camera_screen_point(cam, v[0], v[1], v[2]));
    for (size_t j = 2; j < proj.size(); ++j)
      queue_depth_triangle(ctx.draw_list, colour, proj[0][0], proj[0][1], proj[0][2], proj[j - 1][0],
                           proj[j - 1][1], proj[j - 1][2], proj[j][0], proj[j][1], proj[j][2]);
  }
}

void draw_edges(GfxContext& ctx, const ShapeMesh& m, float bias) {
  const ViewCamera& cam = ctx.camera;
  const float near = camera_near_depth(cam);
  for (const auto& e : m.edges) {
    V3 a = m.positions[e[0]], b = m.positions[e[1]];
    const float da = camera_view_depth(cam, a[0], a[1], a[2]);
    const float db = camera_view_depth(cam, b[0], b[1], b[2]);
    // Written as a negated "greater than" so that an end exactly at the near depth counts as
    // behind it.
    if (!(da > near) && !(db > near)) continue;
    const V3 a0 = a, b0 = b;
    if (!(da > near)) {
      // Moves the hidden end to the near depth along the edge. With near = 0.1, da = -0.4 and db =
      // 0.6, s is 0.5 and the new end is the midpoint. Exactly one end is beyond near here, so db
      // - da cannot be zero.
      const float s = (near - da) / (db - da);
      for (int k = 0; k < 3; ++k) a[k] = a0[k] + s * (b0[k] - a0[k]);
    } else if (!(db > near)) {
      const float s = (near - da) / (db - da);
      for (int k = 0; k < 3; ++k) b[k] = a0[k] + s * (b0[k] - a0[k]);
    }
    const Point3 pa = camera_screen_point(cam, a[0], a[1], a[2]);
    const Point3 pb = camera_screen_point(cam, b[0], b[1], b[2]);
    queue_depth_segment(ctx.draw_list, (pa[2] + pb[2]) / 2.0f - bias, ctx.colour, pa[0], pa[1], pb[0], pb[1]);
  }
}

float shape_draw_clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Rotates the colour about the grey axis; 0.5773503 is 1 / sqrt(3). The three weights of each row
// add up to gain, so greys keep their hue and only change brightness. At a third of a turn p and d
// are about 0 and r about gain, which moves red into green, green into blue and blue into red.
uint32_t hue_rotated(const std::array<uint8_t, 3>& c, float angle, float gain) {
  if (angle == 0.0f && gain == 1.0f) return rgb(c[0], c[1], c[2]);
  const float cs = std::cos(angle), sn = std::sin(angle);
  const float o = (1.0f - cs) / 3.0f;
  const float p = (o - sn * 0.5773503f) * gain, d = (cs + o) * gain, r = (o + sn * 0.5773503f) * gain;
  const float R = c[0], G = c[1], B = c[2];
  auto ch = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 255.0f)); };
  return rgb(ch(d * R + p * G + r * B), ch(r * R + d * G + p * B), ch(p * R + r * G + d * B));
}

}  // namespace

std::array<float, 3> shade_toon_lights(const V3& base, const V3& normal, const V3& position, const V3& eye,
                                       const std::vector<PointLight>& lights, const ShadeSettings& s) {
  const float nl = std::sqrt(dot3(normal, normal));
  // A zero-length normal becomes the zero vector instead of dividing by zero; such a point still
  // gets the lowest light band.
  const V3 n = nl < 1e-8f ? V3{0, 0, 0} : V3{normal[0] / nl, normal[1] / nl, normal[2] / nl};
  const V3 shadow{s.shadow_r, s.shadow_g, s.shadow_b};
  V3 c;
  // The unlit start is a mix: a base_weight of 0.3 gives 30% of the base colour and 70% of the
  // shadow colour.
  for (int k = 0; k < 3; ++k) c[k] = base[k] * s.base_weight + shadow[k] * (1.0f - s.base_weight);
  for (const PointLight& l : lights) {
    const V3 d{l.x - position[0], l.y - position[1], l.z - position[2]};
    // The lower limit keeps the division below finite when a light sits on the point itself.
    const float dist = std::max(std::sqrt(dot3(d, d)), 1e-6f);
    // Linear falloff: at distance 4 with range 10 the light keeps 0.6. A range of zero or less
    // means no falloff.
    const float att = l.range > 0.0f ? std::max(1.0f - dist / l.range, 0.0f) : 1.0f;
    if (!(att > 0.0f)) continue;
    const float ndl = std::max(dot3(n, {d[0] / dist, d[1] / dist, d[2] / dist}), 0.0f);
    float band;
    if (ndl < 0.3f) {
      band = 0.2f;
    } else if (ndl > 0.55f) {
      band = 1.0f;
    } else {
      // A smooth step across the gap from 0.3 to 0.55, whose width 0.25 explains the factor 4. For
      // ndl = 0.425, e is 0.5 and band is 0.5 x 0.8 + 0.2 = 0.6, and the ends meet the flat bands
      // at 0.2 and 1.
      const float e = (ndl - 0.3f) * 4.0f;
      band = e * e * (3.0f - 2.0f * e) * 0.8f + 0.2f;
    }
    const float k = band * l.intensity * att;
    const V3 lc{l.red, l.green, l.blue};
    for (int i = 0; i < 3; ++i) c[i] += k * base[i] * lc[i];
  }
  if (s.rim_strength > 0.0f) {
    const V3 ev{eye[0] - position[0], eye[1] - position[1], eye[2] - position[2]};
    const float el = std::sqrt(dot3(ev, ev));
    const V3 v = el < 1e-8f ? V3{0, 0, 0} : V3{ev[0] / el, ev[1] / el, ev[2] / el};
    // Strongest where the surface is edge-on to the eye or turned away. The cube below narrows it:
    // a dot product of 0.5 leaves only 0.125 of the rim colour.
    const float f = std::min(std::max(1.0f - std::max(dot3(n, v), 0.0f), 0.0f), 1.0f);
    const V3 rim{s.rim_r, s.rim_g, s.rim_b};
    for (int i = 0; i < 3; ++i) c[i] += s.rim_strength * f * f * f * rim[i];
  }
  if (s.sky_fill) {
    // Each channel is weighted by its own component of the normal, so a normal of (0, 1, 0) gives
    // green the full weight and red and blue half.
    for (int i = 0; i < 3; ++i) c[i] += (base[i] * 0.6f + 0.4f) * (n[i] * 0.5f + 0.5f) * 0.07f;
  }
  for (float& v : c) v = std::min(v, 1.0f);
  return c;
}

void draw_shape_mesh(GfxContext& ctx, const ShapeMesh& mesh, int32_t mode) {
  if (mode < 0 || mode > 2) return;
  if (mode == 0 || mode == 2) {
    // The smooth path indexes normals by position index, so it needs one normal per position;
    // otherwise the mesh falls back to one colour per face.
    if (mesh.normals.size() == mesh.positions.size() && ctx.shade_mode != 0)
      draw_faces_smooth(ctx, mesh);
    else
      draw_faces_flat(ctx, mesh);
  }
  // With faces drawn too, the edges' depth is lowered by 0.03 to set them apart from the faces
  // they border.
  if (mode == 1 || mode == 2) draw_edges(ctx, mesh, mode == 2 ? 0.03f : 0.0f);
}

MeshReadError read_mesh_file(const std::string& bytes, LoadedMesh& out) {
  if (bytes.size() < 16 || bytes.compare(0, 4, "TMSH") != 0) return MeshReadError::kBadHeader;
  auto u32_at = [&](size_t off) {
    uint32_t v = 0;
    // Builds the value from the highest byte down, which works on any host byte order. The cast to
    // uint8_t stops a negative char from spreading its sign bits.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[off + static_cast<size_t>(i)]);
    return v;
  };
  auto f32_at = [&](size_t off) { return std::bit_cast<float>(u32_at(off)); };
  const uint64_t n = u32_at(12);
  // A record is 9 x 4 + 3 = 39 bytes, so two triangles need 16 + 78 = 94. Extra bytes at the end
  // are accepted.
  if (static_cast<uint64_t>(bytes.size()) < 16 + 39 * n) return MeshReadError::kTruncated;
  LoadedMesh m;
  m.height = f32_at(8);
  m.vertices.reserve(3 * n);
  m.colours.reserve(n);
  for (uint64_t i = 0; i < n; ++i) {
    const size_t rec = static_cast<size_t>(16 + 39 * i);
    for (size_t v = 0; v < 3; ++v)
      m.vertices.push_back({f32_at(rec + 12 * v), f32_at(rec + 12 * v + 4), f32_at(rec + 12 * v + 8)});
    m.colours.push_back({static_cast<uint8_t>(bytes[rec + 36]), static_cast<uint8_t>(bytes[rec + 37]),
                         static_cast<uint8_t>(bytes[rec + 38])});
  }
  // The result is handed over only here, so a failed read leaves out untouched.
  out = std::move(m);
  return MeshReadError::kNone;
}

void draw_loaded_mesh(GfxContext& ctx, const LoadedMesh& mesh, const MeshPose& pose) {
  // The weights below divide by fractions of the height, so a zero or negative one is raised
  // first.
  const float h = std::max(mesh.height, 0.0001f);
  const float sy = std::sin(pose.yaw), cy = std::cos(pose.yaw);
  const ViewCamera& cam = ctx.camera;
  const float near = camera_near_depth(cam);
  // Triangles lacking a colour or any of their three vertices are left out.
  const size_t count = std::min(mesh.colours.size(), mesh.vertices.size() / 3);
  std::vector<std::array<float, 7>> poly(3);
  for (size_t t = 0; t < count; ++t) {
    bool any = false;
    for (size_t i = 0; i < 3; ++i) {
      const V3& v = mesh.vertices[3 * t + i];
      const float ax = std::fabs(v[0]), ay = std::fabs(v[1]);
      const float side = v[0] < 0.0f ? -1.0f : 1.0f;
      // Blend weights as fractions of the height, with the feet at y = 0 and the body towards
      // negative y. w0 falls from 1 at the feet to 0 at 0.45h, and w1 rises from 0.4h to 0.85h. w2
      // and w3 grow with distance from the middle, and g limits them to a band around y = -0.68h.
      const float w0 = shape_draw_clamp01((0.45f * h - ay) / (0.45f * h));
      const float w1 = shape_draw_clamp01((ay / h - 0.4f) / 0.45f);
      const float w2 = shape_draw_clamp01((ax - 0.29f * h) / (0.28f * h));
      const float w3 = shape_draw_clamp01((ax - 0.13f * h) / (0.4f * h));
      const float g = shape_draw_clamp01(1.0f - std::fabs(v[1] + 0.68f * h) / (0.3f * h));
      const float arm = w3 * g, fore = w2 * g, legs = w0 * (1.0f - arm);
      const float q = pose.bow * h * (w1 * w1 - 0.6f * arm);
      // The sign of x sends the two legs opposite ways along z, fading out up the leg.
      const float G = pose.stride * side * legs;
      // Only the leg moved towards +z is lifted, and only below 0.16h. With h = 1, stride 0.2 and
      // a foot at y = 0 with positive x and no arm weight, G is 0.2 and L is -0.09, which is
      // upwards here.
      const float L = G > 0.0f ? -0.45f * h * G * shape_draw_clamp01((0.16f * h - ay) / (0.16f * h)) * (1.0f - arm) : 0.0f;
      const float E = pose.crouch * legs;
      const float xp = v[0] + ay * pose.lean;
      const float yp = v[1] + L - 0.22f * h * E;
      const float zp = v[2] + q + side * pose.swing * (arm + 0.7f * fore) + G + 0.16f * h * E;
      // The bent vertex is turned about y by the yaw, then scaled, then moved, so pose offsets are
      // in the mesh's own units and axes.
      const V3 world{pose.x + pose.scale * (xp * cy + zp * sy), pose.y + pose.scale * yp,
                     pose.z + pose.scale * (zp * cy - xp * sy)};
      const float d = camera_view_depth(cam, world[0], world[1], world[2]);
      any = any || d > near;
      poly[i] = {world[0], world[1], world[2], 0.0f, 0.0f, 0.0f, d};
    }
    if (!any) continue;
    const auto clipped = clip_polygon_near(poly, near);
    if (clipped.size() < 3) continue;
    const uint32_t colour = hue_rotated(mesh.colours[t], ctx.mesh_hue_angle, ctx.mesh_tint_gain);
    Point3 p[4];
    const size_t n = std::min<size_t>(clipped.size(), 4);
    for (size_t i = 0; i < n; ++i) p[i] = camera_screen_point(cam, clipped[i][0], clipped[i][1], clipped[i][2]);
    float sum = 0.0f;
    for (size_t i = 0; i < n; ++i) sum += p[i][2];
    // One mean depth serves both halves of a cut triangle, so they are queued at the same depth.
    const float mean = sum / static_cast<float>(n);
    depth_triangle(ctx.draw_list, mean, colour, p[0][0], p[0][1], p[1][0], p[1][1], p[2][0], p[2][1]);
    if (n == 4) depth_triangle(ctx.draw_list, mean, colour, p[0][0], p[0][1], p[2][0], p[2][1], p[3][0], p[3][1]);
  }
}

}  // namespace tovu::gfx
