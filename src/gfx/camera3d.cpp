/*
 * Builds the matrices, movement, picking rays and culling tests of the scene camera. Position and
 * rotation are the only stored pose; view and projection matrices are computed afresh on each
 * call, so there is no cached state to refresh after a change. Rays come from inverting the
 * combined matrix, and frustum planes are read from the rows of whatever matrix is passed in.
 */
#include "gfx/camera3d.h"

#include <cmath>

namespace tovu::gfx {
namespace {

float plane_side(const Vec4& pl, const Vec3& p) { return pl[0] * p[0] + pl[1] * p[1] + pl[2] * p[2] + pl[3]; }

}  // namespace

// The view matrix is the inverse of the camera's own placement in the world.
Mat4 camera3d_view_matrix(const Camera3D& c) { return mat4_inverse(mat4_from_rotation_translation(c.rotation, c.position)); }

Mat4 camera3d_projection_matrix(const Camera3D& c) {
  Mat4 m;
  if (const auto* p = std::get_if<PerspectiveProjection>(&c.projection)) {
    const float rf = 1.0f / (p->far - p->near);
    const float h = std::cos(p->fov_y / 2.0f) / std::sin(p->fov_y / 2.0f);
    // Depth runs from 0 at near to 1 at far, with w the distance ahead. For near 1 and far 3, a
    // point at z = -3 gets 4.5 - 1.5 = 3, and dividing by w = 3 gives 1.
    m.m = {h / c.aspect, 0, 0, 0, 0, h, 0, 0, 0, 0, -p->far * rf, -1, 0, 0, -p->near * p->far * rf, 0};
  } else {
    const auto& o = std::get<OrthographicProjection>(c.projection);
    const float rf = 1.0f / (o.far - o.near);
    const float s = o.half_width;
    // No perspective divide here, as w stays 1. The half height is half_width / aspect.
    m.m = {1.0f / s, 0, 0, 0, 0, c.aspect / s, 0, 0, 0, 0, -rf, 0, 0, 0, -o.near * rf, 1};
  }
  return m;
}

Mat4 camera3d_view_projection(const Camera3D& c) { return mat4_mul(camera3d_projection_matrix(c), camera3d_view_matrix(c)); }

Vec3 camera3d_forward(const Camera3D& c) { return quat_rotate(c.rotation, {0, 0, -1}); }
Vec3 camera3d_right(const Camera3D& c) { return quat_rotate(c.rotation, {1, 0, 0}); }
Vec3 camera3d_up(const Camera3D& c) { return quat_rotate(c.rotation, {0, 1, 0}); }

// Moves along the camera's own axes, not the world's; a negative distance goes backwards.
void camera3d_move_forward(Camera3D& c, float d) { c.position = vec3_add(c.position, vec3_scale(camera3d_forward(c), d)); }
void camera3d_move_right(Camera3D& c, float d) { c.position = vec3_add(c.position, vec3_scale(camera3d_right(c), d)); }
void camera3d_move_up(Camera3D& c, float d) { c.position = vec3_add(c.position, vec3_scale(camera3d_up(c), d)); }

void camera3d_look_at(Camera3D& c, const Vec3& target, const Vec3& up) {
  Quat q;
  // When look_rotation reports failure the old rotation is kept.
  if (look_rotation(c.position, target, up, q)) c.rotation = q;
}

// The angles are steps added to the current position, not absolute headings. Only the offset from
// the target is rotated, so the distance to it stays the same.
void camera3d_orbit(Camera3D& c, const Vec3& target, float yaw, float pitch) {
  const Quat qy{0, std::sin(yaw / 2.0f), 0, std::cos(yaw / 2.0f)};
  const Quat qx{std::sin(pitch / 2.0f), 0, 0, std::cos(pitch / 2.0f)};
  const Quat q = quat_mul(qy, qx);
  c.position = vec3_add(target, quat_rotate(q, vec3_sub(c.position, target)));
  camera3d_look_at(c, target, {0, 1, 0});
}

Ray camera3d_screen_ray(const Camera3D& c, float x, float y) {
  const Mat4 inv = mat4_inverse(camera3d_view_projection(c));
  const Vec4 n = mat4_mul_vec4(inv, {x, y, -1, 1});
  const Vec4 f = mat4_mul_vec4(inv, {x, y, 1, 1});
  // Dividing by w brings each unprojected point back to world space.
  const Vec3 near{n[0] / n[3], n[1] / n[3], n[2] / n[3]};
  const Vec3 far{f[0] / f[3], f[1] / f[3], f[2] / f[3]};
  return {near, vec3_normalise(vec3_sub(far, near))};
}

Frustum frustum_from_matrix(const Mat4& m) {
  auto row = [&](int k) { return Vec4{m.at(k, 0), m.at(k, 1), m.at(k, 2), m.at(k, 3)}; };
  const Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  auto plane = [](const Vec4& a, const Vec4& b, float sign) {
    Vec4 p{a[0] + sign * b[0], a[1] + sign * b[1], a[2] + sign * b[2], a[3] + sign * b[3]};
    const float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    // Unit normals make plane_side a true distance, which the sphere test compares with the
    // radius.
    for (float& v : p) v /= len;
    return p;
  };
  // The left plane, for example, is x >= -w rewritten as row 3 plus row 0; the right one
  // subtracts.
  return {{plane(r3, r0, 1), plane(r3, r0, -1), plane(r3, r1, 1), plane(r3, r1, -1), plane(r3, r2, 1),
           plane(r3, r2, -1)}};
}

bool frustum_contains_point(const Frustum& f, const Vec3& p) {
  for (const Vec4& pl : f.planes)
    if (!(plane_side(pl, p) >= 0.0f)) return false;
  return true;
}

// A sphere just outside a corner can still pass, so true means it may be visible while false means
// it is outside some plane.
bool frustum_intersects_sphere(const Frustum& f, const Vec3& centre, float radius) {
  for (const Vec4& pl : f.planes)
    if (!(plane_side(pl, centre) >= -radius)) return false;
  return true;
}

}  // namespace tovu::gfx
