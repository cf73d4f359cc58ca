/*
 * Lights the corners of 3-D faces and turns the faces into queued, depth-sorted triangles. A face
 * is shaded at its original corners, clipped against the camera's near depth with colours
 * interpolated along the cut edges, then projected, fogged per vertex and queued as a fan. The
 * order matters: clipping needs the corner colours, and projection must not see points behind the
 * near depth. The context supplies camera, lights, material, fog and the target list. The shading
 * functions use only their arguments, so they can also be called apart from the drawing path.
 */
#include "gfx/face_light.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "gfx/draw_list.h"

namespace tovu::gfx {
namespace {

constexpr float kPi = 3.14159265f;

float dot(const Point3& a, const Point3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float length(const Point3& a) { return std::sqrt(dot(a, a)); }
Point3 sub(const Point3& a, const Point3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Point3 cross(const Point3& a, const Point3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Fractions are dropped, not rounded: 127.9 gives 127, and 300 is capped to 255.
uint32_t pack_capped(float r, float g, float b) {
  auto ch = [](float v) {
    v = std::min(v, 255.0f);
    return v > 0.0f ? static_cast<uint32_t>(v) : 0u;  // NaN and negatives give 0
  };
  return rgb(ch(r), ch(g), ch(b));
}

float channel(uint32_t c, int shift) { return static_cast<float>((c >> shift) & 0xFF); }

// Shared light loop of the polygon and mesh shaders, which differ only in how factor maps the
// cosine to a weight. For a channel of 200, ambient 0.2, and one white light of intensity 1 with
// weight 0.5 and falloff 0.6, the result is 40 + 60 = 100.
template <class Factor>
uint32_t shade_points(uint32_t colour, const Point3& normal, const Point3& point,
                      const std::vector<PointLight>& lights, float ambient, Factor&& factor) {
  const float base[3] = {channel(colour, 16), channel(colour, 8), channel(colour, 0)};
  float acc[3] = {ambient * base[0], ambient * base[1], ambient * base[2]};
  const float len = length(normal);
  // A face with no usable normal, such as one with collinear corners, gets the ambient term only;
  // this also avoids dividing by a length near zero.
  if (!lights.empty() && len >= 1e-6f) {
    const Point3 n{normal[0] / len, normal[1] / len, normal[2] / len};
    for (const PointLight& l : lights) {
      const Point3 d = sub({l.x, l.y, l.z}, point);
      const float dist = std::max(length(d), 1e-6f);
      // Falloff is linear and reaches 0 at the range: distance 4 in a range of 10 leaves 0.6. A
      // range of 0 or less means the light does not fade.
      const float fall = l.range > 0.0f ? std::max(1.0f - dist / l.range, 0.0f) : 1.0f;
      if (!(fall > 0.0f)) continue;
      // The absolute value lights both sides of a face alike, so the winding of its corners does
      // not affect the result.
      const float ndl = std::fabs(dot(n, {d[0] / dist, d[1] / dist, d[2] / dist}));
      const float k = factor(ndl) * l.intensity * fall;
      acc[0] += k * base[0] * l.red;
      acc[1] += k * base[1] * l.green;
      acc[2] += k * base[2] * l.blue;
    }
  }
  return pack_capped(acc[0], acc[1], acc[2]);
}

// Writes the unit vector, or the fallback when the input is shorter than limit, and returns the
// original length.
float unit_or(const Point3& v, Point3& out, const Point3& fallback, float limit) {
  const float len = length(v);
  if (len < limit) {
    out = fallback;
  } else {
    out = {v[0] / len, v[1] / len, v[2] / len};
  }
  return len;
}

// Smooth step from 0 at 0.38 to 1 at 0.82; the midpoint 0.6 gives 0.5.
float smooth_band(float d) {
  const float s = std::clamp((d - 0.38f) / 0.44f, 0.0f, 1.0f);
  return s * s * (3.0f - 2.0f * s);
}

// Highlight strength for a roughness already raised to the fourth power. With r4 = 0.0625, ndh = 1
// gives about 0.955 and ndh = 0 about 0.004, so a small r4 makes a narrow peak. The 1e-6 keeps the
// divisor above zero.
float lobe(float r4, float ndh) {
  const float den = ndh * ndh * (r4 - 1.0f) + 1.0f;
  return std::clamp(3.0f * r4 * r4 / (kPi * den * den + 1e-6f), 0.0f, 1.0f);
}

// Colours of the three corners of a face, as the context lights them.
void light_corners(const GfxContext& ctx, const Point3* p, size_t n, const Point3& normal, uint32_t* out) {
  // Flat shading is tested first and so overrides both the material and the lights.
  if (ctx.flat_shade) {
    std::fill(out, out + n, ctx.colour);
    return;
  }
  if (ctx.material) {
    // The eye position is the same for all corners; each corner then takes its own view vector
    // from it.
    const Point3 eye = camera_eye_point(ctx.camera);
    for (size_t i = 0; i < n; ++i)
      out[i] = shade_material_colour(*ctx.material, normal, sub(eye, p[i]), p[i], ctx.lights, ctx.ambient);
    return;
  }
  for (size_t i = 0; i < n; ++i) out[i] = shade_polygon_colour(ctx.colour, normal, p[i], ctx.lights, ctx.ambient);
}

// Channels are blended separately and truncated: 10 and 21 at s = 0.5 give 15.
uint32_t lerp_colour_trunc(uint32_t a, uint32_t b, float s) {
  auto ch = [&](int shift) {
    const float v = std::clamp(channel(a, shift) + s * (channel(b, shift) - channel(a, shift)), 0.0f, 255.0f);
    return static_cast<uint32_t>(v);
  };
  return rgb(ch(16), ch(8), ch(0));
}

// The count must not exceed kMaxClippedPolygon, the size of the local array; the clipper stops at
// that same limit. Fog uses the depth returned by the projection, so it is applied here and not
// during lighting.
void project_and_queue(GfxContext& ctx, const PolyVertex* clipped, size_t count) {
  ProjectedVertex proj[kMaxClippedPolygon];
  for (size_t i = 0; i < count; ++i) {
    const PolyVertex& v = clipped[i];
    const Point3 s = camera_screen_point(ctx.camera, v.x, v.y, v.z);
    proj[i] = {s[0], s[1], s[2], apply_fog(ctx, v.colour, s[2])};
  }
  queue_depth_polygon(proj, count, ctx.draw_list, ctx.flat_shade);
}

}  // namespace

// Smooth diffuse weight; the cap at 1 absorbs rounding in the two normalised vectors.
uint32_t shade_polygon_colour(uint32_t colour, const Point3& normal, const Point3& point,
                              const std::vector<PointLight>& lights, float ambient) {
  return shade_points(colour, normal, point, lights, ambient, [](float ndl) { return std::min(ndl, 1.0f); });
}

// Stepped weight for a banded look: a cosine of 0.2 gives 0.08, 0.4 gives 0.5, and 0.6 or more
// gives full light.
uint32_t shade_mesh_colour(uint32_t colour, const Point3& normal, const Point3& point,
                           const std::vector<PointLight>& lights, float ambient) {
  return shade_points(colour, normal, point, lights, ambient, [](float ndl) {
    if (ndl < 0.25f) return 0.08f;
    if (ndl < 0.6f) return 0.5f;
    return 1.0f;
  });
}

// Works on channels scaled to 0..1 and sums ambient, emission and the contribution of each light
// before compressing the total to the displayable range. The normal and view vector may have any
// length, since both are normalised here; near-zero ones become (0, 0, 1).
uint32_t shade_material_colour(const ShadingMaterial& m, const Point3& normal, const Point3& view,
                               const Point3& point, const std::vector<PointLight>& lights, float ambient) {
  const float b[3] = {channel(m.albedo, 16) / 255.0f, channel(m.albedo, 8) / 255.0f, channel(m.albedo, 0) / 255.0f};
  Point3 n, v;
  unit_or(normal, n, {0.0f, 0.0f, 1.0f}, 1e-7f);
  unit_or(view, v, {0.0f, 0.0f, 1.0f}, 1e-7f);
  const float ndv = std::clamp(std::fabs(dot(n, v)), 1e-4f, 1.0f);
  float acc[3] = {ambient * b[0], ambient * b[1], ambient * b[2]};
  if (m.emission_strength > 0.0f) {
    acc[0] += m.emission_strength * channel(m.emission, 16) / 255.0f;
    acc[1] += m.emission_strength * channel(m.emission, 8) / 255.0f;
    acc[2] += m.emission_strength * channel(m.emission, 0) / 255.0f;
  }
  // Metallic blends the head-on reflectance from 0.08 * specular towards the albedo, so specular
  // 0.5 with metallic 0 gives 0.04. The next line raises it towards 1 at grazing angles.
  const float f0 = std::clamp(0.08f * m.specular + m.metallic * (b[0] - 0.08f * m.specular), 0.0f, 1.0f);
  const float fres = f0 + (1.0f - f0) * std::pow(1.0f - ndv, 5.0f);
  // The floor of 0.01 keeps the fourth power above zero, so the highlight does not vanish
  // entirely.
  const float a4 = std::pow(std::max(m.roughness, 0.01f), 4.0f);
  const float c4 = std::pow(std::max(m.clearcoat_roughness, 0.01f), 4.0f);
  float irid[3] = {0, 0, 0};
  if (m.iridescence > 0.0f) {
    // The phase depends only on the view angle, so this tint is computed once before the light
    // loop; the channels are a third of a turn apart.
    const float phi = 4.0f * kPi * ndv;
    for (int k = 0; k < 3; ++k)
      irid[k] = m.iridescence * (0.5f + 0.5f * std::cos(phi + static_cast<float>(k) * 2.0f * kPi / 3.0f));
  }
  const float sub_c[3] = {channel(m.subsurface_color, 16) / 255.0f, channel(m.subsurface_color, 8) / 255.0f,
                          channel(m.subsurface_color, 0) / 255.0f};
  for (const PointLight& l : lights) {
    const Point3 d = sub({l.x, l.y, l.z}, point);
    const float dist = std::max(length(d), 1e-6f);
    const float fall = l.range > 0.0f ? std::max(1.0f - dist / l.range, 0.0f) : 1.0f;
    if (!(fall > 0.0f)) continue;
    const Point3 lv{d[0] / dist, d[1] / dist, d[2] / dist};
    const Point3 hv{v[0] + lv[0], v[1] + lv[1], v[2] + lv[2]};
    const float hl = length(hv);
    // When light and view directions cancel out there is no half vector; n[2] is the dot product
    // with (0, 0, 1), the same fallback as above.
    float ndh = hl < 1e-7f ? n[2] : dot(n, {hv[0] / hl, hv[1] / hl, hv[2] / hl});
    ndh = std::clamp(ndh, 0.0f, 1.0f);
    const float ndl = std::fabs(dot(n, lv));
    float diffuse[3] = {b[0], b[1], b[2]};
    if (m.subsurface > 0.0f) {
      // The subsurface colour takes over where light grazes the face: the weight is 0 from a
      // cosine of 0.3 upwards, about 0.5 at 0.15 and nearly 1 at 0, times the material's amount.
      const float wgt = std::clamp((0.3f - ndl) * 3.33f, 0.0f, 1.0f) * m.subsurface;
      for (int k = 0; k < 3; ++k) diffuse[k] += (sub_c[k] - diffuse[k]) * wgt;
    }
    float dterm = lobe(a4, ndh);
    if (m.toon_bands != 0) dterm = smooth_band(dterm);
    const float spec = dterm * fres;
    const float cc = smooth_band(lobe(c4, ndh)) * m.clearcoat;
    const float sh = m.sheen > 0.0f ? (1.0f - ndl) * (1.0f - ndl) * (1.0f - ndl) * m.sheen : 0.0f;
    const float mult[3] = {l.red, l.green, l.blue};
    // Only the diffuse part is scaled by the cosine. Sheen takes the albedo's colour, clearcoat
    // takes none, and specular_tint splits the highlight between the two.
    for (int k = 0; k < 3; ++k)
      acc[k] += fall * l.intensity * mult[k] *
                (sh * b[k] + cc + ndl * diffuse[k] + (1.0f - m.specular_tint) * spec + m.specular_tint * spec * b[k] +
                 irid[k]);
  }
  for (float& c : acc) c = std::max(c, 0.0f);
  // Totals with a luminance above 1 are scaled by one common factor, which keeps the hue.
  // Luminance 2 gives a factor of about 0.403 and so ends near 0.81; a single channel can still
  // exceed 1 and is capped afterwards.
  const float y = 0.2126f * acc[0] + 0.7152f * acc[1] + 0.0722f * acc[2];
  if (y > 1.0f) {
    const float s = (1.0f - std::exp(-0.82f * y)) / std::max(y, 1e-6f);
    for (float& c : acc) c *= s;
  }
  for (float& c : acc) c = std::min(c, 1.0f);
  return pack_capped(acc[0] * 255.0f, acc[1] * 255.0f, acc[2] * 255.0f);
}

// One normal serves all three corners, so their colours differ only through the distance and
// direction to the lights.
std::array<uint32_t, 3> shade_polygon_colour_3(uint32_t colour, const Point3& normal, const std::array<Point3, 3>& points,
                                               const std::vector<PointLight>& lights, float ambient) {
  return {shade_polygon_colour(colour, normal, points[0], lights, ambient),
          shade_polygon_colour(colour, normal, points[1], lights, ambient),
          shade_polygon_colour(colour, normal, points[2], lights, ambient)};
}

std::array<uint32_t, 3> shade_polygon_colour_3n(uint32_t colour, const std::array<Point3, 3>& normals,
                                                const std::array<Point3, 3>& points,
                                                const std::vector<PointLight>& lights, float ambient) {
  return {shade_polygon_colour(colour, normals[0], points[0], lights, ambient),
          shade_polygon_colour(colour, normals[1], points[1], lights, ambient),
          shade_polygon_colour(colour, normals[2], points[2], lights, ambient)};
}

namespace {

// Points from the surface to the eye and is not normalised; shade_material_colour does that.
Point3 toward_eye(const Point3& eye, const Point3& p) { return {eye[0] - p[0], eye[1] - p[1], eye[2] - p[2]}; }

}  // namespace

std::array<uint32_t, 3> shade_material_3(const ShadingMaterial& m, const std::array<Point3, 3>& normals,
                                         const std::array<Point3, 3>& points, const Point3& eye,
                                         const std::vector<PointLight>& lights, float ambient) {
  std::array<uint32_t, 3> out{};
  for (size_t k = 0; k < 3; ++k)
    out[k] = shade_material_colour(m, normals[k], toward_eye(eye, points[k]), points[k], lights, ambient);
  return out;
}

void shade_material_points(const ShadingMaterial& m, const std::vector<Point3>& normals,
                           const std::vector<Point3>& points, const Point3& eye, const std::vector<PointLight>& lights,
                           float ambient, std::vector<uint32_t>& out) {
  // The output is not resized: the shortest of the three vectors sets the count, and later entries
  // of out keep their values.
  const size_t n = std::min({normals.size(), points.size(), out.size()});
  for (size_t k = 0; k < n; ++k)
    out[k] = shade_material_colour(m, normals[k], toward_eye(eye, points[k]), points[k], lights, ambient);
}

Point3 camera_eye_point(const ViewCamera& c) {
  // The view axis: the direction whose relative depth grows one per unit.
  const Point3 forward{c.pitch_cos * c.yaw_sin, c.pitch_sin, c.pitch_cos * c.yaw_cos};
  // The eye lies depth_offset behind the camera position along the view axis. With yaw and pitch 0
  // the axis is (0, 0, 1), so an offset of 5 at the origin puts the eye at z = -5.
  return {c.pos_x - c.depth_offset * forward[0], c.pos_y - c.depth_offset * forward[1],
          c.pos_z - c.depth_offset * forward[2]};
}

uint32_t apply_fog(const GfxContext& ctx, uint32_t colour, float depth) {
  const float s = ctx.fog_start, e = ctx.fog_end;
  // Fog is off unless the end is above 0 and beyond the start, which also rules out a zero divisor
  // below. Unfogged colours still lose their top byte, like fogged ones.
  if (!(e > 0.0f) || !(e - s > 0.0f)) return colour & 0xFFFFFFu;
  // With start 10 and end 30, depth 20 gives 0.5, so a channel of 200 under fog of 100 becomes
  // 150.
  const float t = std::clamp((depth - s) / (e - s), 0.0f, 1.0f);
  if (!(t > 0.0f)) return colour & 0xFFFFFFu;
  auto ch = [&](int shift) {
    const float c = channel(colour, shift);
    const float v = c + (channel(ctx.fog_colour, shift) - c) * t;
    return v > 0.0f ? static_cast<uint32_t>(std::min(v, 255.0f)) : 0u;
  };
  return rgb(ch(16), ch(8), ch(0));
}

// Walks the edges, keeping corners strictly beyond near and adding a point wherever an edge
// crosses it. A triangle with one corner cut off yields four points, one with two cut off yields
// three. Output can run ahead of input, so out must not overlap v.
size_t clip_coloured_polygon_near(const PolyVertex* v, size_t count, float near, PolyVertex* out) {
  size_t n = 0;
  for (size_t i = 0; i < count; ++i) {
    const PolyVertex& a = v[i];
    const PolyVertex& b = v[(i + 1) % count];
    const bool in_a = near < a.depth, in_b = near < b.depth;
    if (in_a && n < kMaxClippedPolygon) out[n++] = a;
    if (in_a != in_b && n < kMaxClippedPolygon) {
      // The two ends lie on different sides, so their depths differ and the divisor is not zero.
      // For near 1 and depths 0 and 4, s is 0.25; the new point takes near itself as its depth,
      // free of rounding.
      const float s = (near - a.depth) / (b.depth - a.depth);
      out[n++] = {a.x + s * (b.x - a.x), a.y + s * (b.y - a.y), a.z + s * (b.z - a.z), near,
                  lerp_colour_trunc(a.colour, b.colour, s)};
    }
  }
  return n;
}

void queue_depth_polygon(const ProjectedVertex* v, size_t count, DrawList& list, uint8_t mark) {
  // Fan around corner 0: five corners give (0,1,2), (0,2,3) and (0,3,4), which suits convex
  // polygons. Writing k + 1 < count means fewer than three corners queue nothing, without an
  // unsigned underflow at 0.
  for (size_t k = 1; k + 1 < count; ++k) {
    const QueuedColourVertex a{v[0].x, v[0].y, v[0].depth, v[0].colour};
    const QueuedColourVertex b{v[k].x, v[k].y, v[k].depth, v[k].colour};
    const QueuedColourVertex c{v[k + 1].x, v[k + 1].y, v[k + 1].depth, v[k + 1].colour};
    queue_gouraud_triangle_depths(list, a, b, c, 3, mark);
  }
}

void draw_triangle3d(GfxContext& ctx, const Point3& a, const Point3& b, const Point3& c) {
  const Point3 pts[3] = {a, b, c};
  // The cross product is left at its natural length because the shaders normalise it.
  const Point3 normal = ctx.has_fixed_normal ? ctx.fixed_normal : cross(sub(b, a), sub(c, a));
  uint32_t colours[3];
  light_corners(ctx, pts, 3, normal, colours);
  const ViewCamera& cam = ctx.camera;
  const float near = camera_near_depth(cam);
  PolyVertex in[3];
  for (int i = 0; i < 3; ++i) {
    const float d = camera_view_depth(cam, pts[i][0], pts[i][1], pts[i][2]);
    // With the guard on, one corner closer than guard plus near drops the whole triangle instead
    // of clipping it.
    if (ctx.lens_guard > 0.0f && d < ctx.lens_guard + near) return;
    in[i] = {pts[i][0], pts[i][1], pts[i][2], d, colours[i]};
  }
  PolyVertex out[kMaxClippedPolygon];
  const size_t n = clip_coloured_polygon_near(in, 3, near, out);
  if (n < 3) return;
  project_and_queue(ctx, out, n);
}

void draw_polygon3d(GfxContext& ctx, const Point3* corners, size_t count) {
  // Corners past the eighth are ignored, matching the fixed arrays below.
  count = std::min<size_t>(count, 8);
  if (count < 3) return;
  // The first three corners define the normal for the whole polygon, so they should not be
  // collinear.
  const Point3 normal = cross(sub(corners[1], corners[0]), sub(corners[2], corners[0]));
  uint32_t colours[8];
  light_corners(ctx, corners, count, normal, colours);
  const float near = camera_near_depth(ctx.camera);
  PolyVertex in[8];
  for (size_t i = 0; i < count; ++i) {
    const Point3& p = corners[i];
    in[i] = {p[0], p[1], p[2], camera_view_depth(ctx.camera, p[0], p[1], p[2]), colours[i]};
  }
  PolyVertex out[kMaxClippedPolygon];
  const size_t n = clip_coloured_polygon_near(in, count, near, out);
  if (n < 3) return;
  project_and_queue(ctx, out, n);
}

void draw_baked_mesh(GfxContext& ctx, uint64_t slot, const Point3& pos, const Point3& u, const Point3& v, float scale,
                     bool baked_colours) {
  if (slot >= ctx.mesh_slots.size()) return;
  // The triangles are moved out for the duration of the loop, which avoids a copy and leaves the
  // slot empty until they are moved back at the end.
  std::vector<BakedTriangle> tris = std::move(ctx.mesh_slots[slot]);
  ctx.mesh_slots[slot].clear();
  const uint32_t saved = ctx.colour;
  // The third axis is derived, so u and v should be perpendicular unit vectors if the mesh is to
  // keep its shape. With u = (1,0,0), v = (0,1,0), scale 2 and pos (10,0,0), the point (1,2,3)
  // lands at (12,4,6).
  const Point3 w = cross(u, v);
  auto place = [&](float x, float y, float z) -> Point3 {
    return {(x * u[0] + y * v[0] + z * w[0]) * scale + pos[0], (x * u[1] + y * v[1] + z * w[1]) * scale + pos[1],
            (x * u[2] + y * v[2] + z * w[2]) * scale + pos[2]};
  };
  for (const BakedTriangle& t : tris) {
    // draw_triangle3d takes its colour from the context, so the baked colour is passed through it
    // and the caller's colour is put back after the loop.
    if (baked_colours) ctx.colour = t.colour;
    draw_triangle3d(ctx, place(t.ax, t.ay, t.az), place(t.bx, t.by, t.bz), place(t.cx, t.cy, t.cz));
  }
  ctx.colour = saved;
  ctx.mesh_slots[slot] = std::move(tris);
}

}  // namespace tovu::gfx
