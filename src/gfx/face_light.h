#pragma once
// Lighting of 3-D faces and the two ways a lit face reaches the draw list:
// the triangle pipeline (lighting, near-plane clip, projection, fog, one or
// two per-vertex-colour commands) and the convex polygon path. Baked meshes
// go through the same triangle pipeline.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/camera.h"
#include "gfx/context.h"
#include "gfx/scene_records.h"

namespace tovu::gfx {

// Point-light colour of a face at `point`: ambient plus every light in
// reach, faces lit from both sides. The mesh form quantises the light into
// three bands. The normal need not be unit length; 0xRRGGBB out.
uint32_t shade_polygon_colour(uint32_t colour, const Point3& normal, const Point3& point,
                              const std::vector<PointLight>& lights, float ambient);
uint32_t shade_mesh_colour(uint32_t colour, const Point3& normal, const Point3& point,
                           const std::vector<PointLight>& lights, float ambient);

// The material model; `view` points from the shaded point towards the eye.
uint32_t shade_material_colour(const ShadingMaterial& m, const Point3& normal, const Point3& view,
                               const Point3& point, const std::vector<PointLight>& lights, float ambient);

// Several points at once, for callers that light whole triangles: three
// points sharing one normal, three with their own normals, three vertices
// under the material with the eye at `eye`, and the points of lists (as
// many as the shortest of normals, points and out holds).
std::array<uint32_t, 3> shade_polygon_colour_3(uint32_t colour, const Point3& normal, const std::array<Point3, 3>& points,
                                               const std::vector<PointLight>& lights, float ambient);
std::array<uint32_t, 3> shade_polygon_colour_3n(uint32_t colour, const std::array<Point3, 3>& normals,
                                                const std::array<Point3, 3>& points,
                                                const std::vector<PointLight>& lights, float ambient);
std::array<uint32_t, 3> shade_material_3(const ShadingMaterial& m, const std::array<Point3, 3>& normals,
                                         const std::array<Point3, 3>& points, const Point3& eye,
                                         const std::vector<PointLight>& lights, float ambient);
void shade_material_points(const ShadingMaterial& m, const std::vector<Point3>& normals,
                           const std::vector<Point3>& points, const Point3& eye, const std::vector<PointLight>& lights,
                           float ambient, std::vector<uint32_t>& out);

// The eye in world units: the camera distance back from the camera position
// along the view axis.
Point3 camera_eye_point(const ViewCamera& cam);

// The context's fog applied to a colour at a relative view depth.
uint32_t apply_fog(const GfxContext& ctx, uint32_t colour, float depth);

// One lit world triangle onto the draw list (zero, one or two commands).
void draw_triangle3d(GfxContext& ctx, const Point3& a, const Point3& b, const Point3& c);

// A polygon vertex before clipping (world position, relative view depth,
// colour) and after projection (canvas position, depth, colour).
struct PolyVertex {
  float x, y, z, depth;
  uint32_t colour;
};
struct ProjectedVertex {
  float x, y, depth;
  uint32_t colour;
};
constexpr size_t kMaxClippedPolygon = 9;

// Clips a polygon against depth > near; writes at most 9 vertices to `out`.
size_t clip_coloured_polygon_near(const PolyVertex* v, size_t count, float near, PolyVertex* out);

// A fan of per-vertex-colour commands around the first vertex (3..9 vertices).
void queue_depth_polygon(const ProjectedVertex* v, size_t count, DrawList& list, uint8_t mark);

// A lit convex world polygon of 3 to 8 corners (extra corners ignored).
void draw_polygon3d(GfxContext& ctx, const Point3* corners, size_t count);

// Draws baked slot `slot` moved to `pos`, its model axes mapped to u, v and
// u x v, times `scale`, in the current colour or each triangle's own.
void draw_baked_mesh(GfxContext& ctx, uint64_t slot, const Point3& pos, const Point3& u, const Point3& v, float scale,
                     bool baked_colours);

}  // namespace tovu::gfx
