#pragma once
// Ready-made solids as geometry meshes, centred on the origin with y up:
// each writes its own normals and tangents from the shape. Rings close on a
// duplicated seam vertex (u = 1). Counts below a builder's minimum are
// raised to it.
#include <cstdint>

#include "gfx/geometry_mesh.h"

namespace tovu::gfx {

GeometryMesh geometry_cone(float radius, float height, uint32_t segments);                       // min 3
GeometryMesh geometry_cube(float half_size);
GeometryMesh geometry_plane(float half_size, uint32_t subdivisions);                             // 0 as 1
GeometryMesh geometry_torus(float major_radius, float minor_radius, uint32_t major, uint32_t minor);  // min 3, 3
GeometryMesh geometry_uv_sphere(float radius, uint32_t stacks, uint32_t slices);                 // min 2, 3
GeometryMesh geometry_pyramid(float half_base, float height);
GeometryMesh geometry_cylinder(float radius, float height, uint32_t segments);                   // min 3
// Each level splits every face in four; `subdivisions` above 8 is treated
// as 8 (655,362 vertices), since each level quadruples the mesh.
GeometryMesh geometry_icosphere(float radius, uint32_t subdivisions);

}  // namespace tovu::gfx
