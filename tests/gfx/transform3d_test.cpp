// Transforms, quaternions, the scene graph, the 3-D camera and its
// frustum: the worked examples and the edges that catch wrong orders.
#include <gtest/gtest.h>

#include <cmath>

#include "gfx/camera3d.h"
#include "gfx/scene_graph.h"
#include "gfx/transform3d.h"

using namespace tovu::gfx;

namespace {

void expect_vec(const Vec3& got, const Vec3& want, const char* what, float tol = 1e-5f) {
  EXPECT_NEAR(got[0], want[0], tol) << what;
  EXPECT_NEAR(got[1], want[1], tol) << what;
  EXPECT_NEAR(got[2], want[2], tol) << what;
}

Quat about(const Vec3& axis, float angle) {
  const Vec3 a = vec3_normalise(axis);
  const float s = std::sin(angle / 2);
  return {a[0] * s, a[1] * s, a[2] * s, std::cos(angle / 2)};
}

}  // namespace

TEST(Transform3d, MatrixScalesRotatesThenTranslates) {
  Transform t;
  t.translation = {1, 2, 3};
  t.scale = {2, 2, 2};
  expect_vec(mat4_transform_point(transform_matrix(t), {1, 0, 0}), {3, 2, 3}, "the worked example");
  // A quarter turn about +Y takes +X to -Z; the scale applies before it.
  t.rotation = about({0, 1, 0}, static_cast<float>(M_PI / 2));
  t.scale = {2, 1, 1};
  expect_vec(mat4_transform_point(transform_matrix(t), {1, 0, 0}), {1, 2, 1}, "scale, turn, move");
  expect_vec(transform_forward(t), {-1, 0, 0}, "forward is -Z turned");
  expect_vec(transform_right(t), {0, 0, -1}, "right");
  expect_vec(transform_up(t), {0, 1, 0}, "up");
  // Under a parent: the parent applies last.
  Transform parent;
  parent.translation = {10, 0, 0};
  const Mat4 under = transform_matrix_under(t, transform_matrix(parent));
  expect_vec(mat4_transform_point(under, {1, 0, 0}), {11, 2, 1}, "parent last");
}

TEST(Transform3d, SlerpAndLerp) {
  const Quat q = about({1, 2, 3}, 0.7f);
  const Quat neg{-q.x, -q.y, -q.z, -q.w};
  for (float t : {0.0f, 0.3f, 1.0f}) {
    const Quat r = quat_slerp(q, neg, t);
    EXPECT_NEAR(r.x, q.x, 1e-6f);
    EXPECT_NEAR(r.w, q.w, 1e-6f);
  }
  const Quat mid = quat_slerp(Quat{}, about({0, 0, 1}, 1.0f), 0.5f);
  const Quat want = about({0, 0, 1}, 0.5f);
  EXPECT_NEAR(mid.z, want.z, 1e-6f);
  EXPECT_NEAR(mid.w, want.w, 1e-6f);
  Transform a, b;
  b.translation = {4, 0, -2};
  b.scale = {3, 1, 1};
  const Transform l = transform_lerp(a, b, 1.5f);  // not clamped
  expect_vec(l.translation, {6, 0, -3}, "extrapolated");
  expect_vec(l.scale, {4, 1, 1}, "scale");
}

TEST(Transform3d, LookAt) {
  Transform t;
  t.translation = {0, 0, 5};
  transform_look_at(t, {5, 0, 5}, {0, 1, 0});
  expect_vec(transform_forward(t), {1, 0, 0}, "forward faces the target");
  expect_vec(transform_up(t), {0, 1, 0}, "up kept");
  expect_vec(t.translation, {0, 0, 5}, "eye unchanged");
  const Quat before = t.rotation;
  transform_look_at(t, {0, 0, 5.00001f}, {0, 1, 0});
  EXPECT_EQ(t.rotation, before);  // target at the eye
  // Straight down (-Y) with +Z as up, the branch where the matrix's z column is small.
  transform_look_at(t, {0, -3, 5}, {0, 0, 1});
  expect_vec(transform_forward(t), {0, -1, 0}, "down");
  expect_vec(transform_up(t), {0, 0, 1}, "up along +Z");
  transform_look_at(t, {0, 0, 9}, {0, 1, 0});
  expect_vec(transform_forward(t), {0, 0, 1}, "turned right round");
}

TEST(Transform3d, InverseUndoesTheMatrix) {
  Transform t;
  t.rotation = about({0.3f, -1, 0.5f}, 2.1f);
  t.translation = {3, -4, 7};
  t.scale = {2, 0.5f, 3};
  const Mat4 m = transform_matrix(t);
  const Mat4 id = mat4_mul(m, mat4_inverse(m));
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(id.at(r, c), r == c ? 1.0f : 0.0f, 1e-5f) << r << "," << c;
}

TEST(SceneGraph, DrawListOrderVisibilityAndMatrices) {
  auto mesh = std::make_shared<const GeometryMesh>();
  Scene s;
  auto node = [&](float x, bool with_mesh, bool visible = true) {
    SceneNode n;
    n.transform.translation = {x, 0, 0};
    n.visible = visible;
    if (with_mesh) n = node_with_mesh(std::move(n), mesh);
    return scene_add_node(s, std::move(n));
  };
  const size_t a = node(1, true), hidden = node(2, true, false), below_hidden = node(4, true);
  const size_t bare = node(8, false), below_bare = node(16, true), b = node(32, true);
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 5u);
  scene_add_child(s, a, hidden);
  scene_add_child(s, hidden, below_hidden);
  scene_add_child(s, a, bare);
  scene_add_child(s, bare, below_bare);
  scene_add_root(s, b);
  scene_add_root(s, a);
  scene_add_root(s, b);  // twice: walked twice
  scene_add_root(s, 99);  // no such node: refused
  const auto list = scene_draw_list(s);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].first, b);
  EXPECT_EQ(list[1].first, a);
  EXPECT_EQ(list[2].first, below_bare);  // the bare node is absent, its child is not
  EXPECT_EQ(list[3].first, b);
  EXPECT_FLOAT_EQ(list[2].second.at(0, 3), 25.0f);
  EXPECT_FLOAT_EQ(scene_world_matrix(s, below_hidden).at(0, 3), 7.0f);
  EXPECT_EQ(scene_world_matrix(s, 1000), Mat4{});
  // A link that would loop the parents is refused; bad indices change nothing.
  scene_add_child(s, below_bare, a);
  EXPECT_FALSE(s.nodes[a].parent.has_value());
  scene_add_child(s, a, 77);
  EXPECT_EQ(s.nodes[a].children.size(), 2u);
  // The children may still loop (a node moved to a second parent): the walk ends.
  scene_add_child(s, b, hidden);        // hidden's parent is now b, a still lists it
  scene_add_child(s, hidden, a);        // a under hidden: parents a <- hidden <- b, no loop
  EXPECT_EQ(s.nodes[a].parent, hidden);
  s.nodes[hidden].visible = true;
  const auto looped = scene_draw_list(s);
  EXPECT_FALSE(looped.empty());
}

TEST(Camera3d, ProjectionAndRays) {
  Camera3D cam;
  const Ray centre = camera3d_screen_ray(cam, 0, 0);
  expect_vec(centre.direction, {0, 0, -1}, "centre ray");
  // A point on the near plane maps to depth 0, one on the far plane to 1.
  const Mat4 vp = camera3d_view_projection(cam);
  const Vec4 n = mat4_mul_vec4(vp, {0, 0, -0.01f, 1});
  const Vec4 f = mat4_mul_vec4(vp, {0, 0, -100, 1});
  EXPECT_NEAR(n[2] / n[3], 0.0f, 1e-4f);
  EXPECT_NEAR(f[2] / f[3], 1.0f, 1e-4f);
  // The top edge of the view (fov 60 degrees) at y = 1 in device coordinates.
  const Vec4 top = mat4_mul_vec4(vp, {0, std::tan(1.0471976f / 2) * 10, -10, 1});
  EXPECT_NEAR(top[1] / top[3], 1.0f, 1e-5f);
  cam.projection = OrthographicProjection{4, 0.1f, 50};
  cam.position = {1, 2, 3};
  camera3d_look_at(cam, {-3, 0, -1}, {0, 1, 0});
  const Vec3 fwd = camera3d_forward(cam);
  for (auto [x, y] : {std::pair{0.0f, 0.0f}, {0.9f, -0.4f}, {-1.0f, 1.0f}}) {
    const Ray r = camera3d_screen_ray(cam, x, y);
    expect_vec(r.direction, fwd, "orthographic rays are parallel", 1e-4f);
  }
  const Ray corner = camera3d_screen_ray(cam, 1, 0);
  EXPECT_NEAR(vec3_dot(vec3_sub(corner.origin, cam.position), camera3d_right(cam)), 4.0f, 1e-3f);
}

TEST(Camera3d, MovesAndOrbits) {
  Camera3D cam;
  cam.position = {0, 0, 10};
  camera3d_orbit(cam, {0, 0, 0}, 0, 0);
  expect_vec(cam.position, {0, 0, 10}, "zero orbit keeps the place");
  expect_vec(camera3d_forward(cam), {0, 0, -1}, "and faces the target");
  cam.position = {3, 0, 0};
  camera3d_orbit(cam, {0, 0, 0}, 0, 0);
  expect_vec(camera3d_forward(cam), {-1, 0, 0}, "turned toward the target");
  camera3d_orbit(cam, {0, 0, 0}, static_cast<float>(M_PI / 2), 0);
  expect_vec(cam.position, {0, 0, -3}, "a quarter turn about +Y");
  camera3d_move_forward(cam, 1);
  expect_vec(cam.position, {0, 0, -2}, "forward");
  camera3d_move_right(cam, 2);
  camera3d_move_up(cam, -1);
  expect_vec(cam.position, {-2, -1, -2}, "right and down");
}

TEST(Frustum, PlanesPointsAndSpheres) {
  // The device box itself: planes x = +-1, y = +-1, z = -1 and z = 1.
  const Frustum f = frustum_from_matrix(Mat4{});
  EXPECT_TRUE(frustum_contains_point(f, {1, 0, 0}));  // on a plane counts as inside
  EXPECT_FALSE(frustum_contains_point(f, {1.01f, 0, 0}));
  EXPECT_TRUE(frustum_contains_point(f, {0, 0, -1}));
  EXPECT_TRUE(frustum_intersects_sphere(f, {3, 0, 0}, 2));  // touching from outside
  EXPECT_FALSE(frustum_intersects_sphere(f, {3.01f, 0, 0}, 2));
  const Camera3D cam;
  const Frustum view = frustum_from_matrix(camera3d_view_projection(cam));
  EXPECT_TRUE(frustum_contains_point(view, {0, 0, -5}));
  EXPECT_FALSE(frustum_contains_point(view, {0, 0, 5}));  // behind
  EXPECT_FALSE(frustum_contains_point(view, {0, 0, -200}));  // past far
  for (const Vec4& p : view.planes) EXPECT_NEAR(p[0] * p[0] + p[1] * p[1] + p[2] * p[2], 1.0f, 1e-5f);
}
