#pragma once
// The scene library's 3-D camera (perspective or orthographic, depth mapped
// to 0..1, right-handed), its rays through the image, and the view frustum
// with point and sphere tests.
#include <array>
#include <variant>

#include "gfx/transform3d.h"

namespace tovu::gfx {

struct PerspectiveProjection {
  float fov_y = 1.0471976f;  // vertical field of view, radians
  float near = 0.01f;
  float far = 100.0f;
};

struct OrthographicProjection {
  float half_width = 1.0f;  // half the visible width in world units
  float near = 0.01f;
  float far = 100.0f;
};

using Projection = std::variant<PerspectiveProjection, OrthographicProjection>;

struct Camera3D {
  Projection projection = PerspectiveProjection{};
  Quat rotation;
  Vec3 position{0, 0, 0};
  float aspect = 1.7777778f;  // image width / height
};

struct Ray {
  Vec3 origin{0, 0, 0};
  Vec3 direction{0, 0, -1};  // unit length
};

// Planes left, right, bottom, top, near, far; p is inside a plane (a, b, c, d)
// when a p.x + b p.y + c p.z + d >= 0.
struct Frustum {
  std::array<Vec4, 6> planes{};
};

Mat4 camera3d_view_matrix(const Camera3D& c);
Mat4 camera3d_projection_matrix(const Camera3D& c);
Mat4 camera3d_view_projection(const Camera3D& c);
Vec3 camera3d_forward(const Camera3D& c);
Vec3 camera3d_right(const Camera3D& c);
Vec3 camera3d_up(const Camera3D& c);
void camera3d_move_forward(Camera3D& c, float distance);
void camera3d_move_right(Camera3D& c, float distance);
void camera3d_move_up(Camera3D& c, float distance);
void camera3d_look_at(Camera3D& c, const Vec3& target, const Vec3& up);
// Turns the position about the target (yaw about world Y after pitch about
// world X), then looks at the target with +Y up.
void camera3d_orbit(Camera3D& c, const Vec3& target, float yaw, float pitch);
// The ray through normalised device coordinates (x, y), -1..1, +y up.
Ray camera3d_screen_ray(const Camera3D& c, float x, float y);

Frustum frustum_from_matrix(const Mat4& m);
bool frustum_contains_point(const Frustum& f, const Vec3& p);
bool frustum_intersects_sphere(const Frustum& f, const Vec3& centre, float radius);

}  // namespace tovu::gfx
