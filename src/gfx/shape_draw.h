#pragma once
// Drawing meshes onto the draw list: the named shapes (lit faces, edges or
// both) with the banded point-light shading, and loaded body meshes bent
// into a simple walking pose.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/context.h"
#include "gfx/shape_mesh.h"

namespace tovu::gfx {

// Banded diffuse light with optional rim light and sky fill; channels 0..1
// in, capped at 1 out (no lower limit).
std::array<float, 3> shade_toon_lights(const std::array<float, 3>& base, const std::array<float, 3>& normal,
                                       const std::array<float, 3>& position, const std::array<float, 3>& eye,
                                       const std::vector<PointLight>& lights, const ShadeSettings& settings);

// Mode 0 faces, 1 edges, 2 faces then edges; any other mode draws nothing.
void draw_shape_mesh(GfxContext& ctx, const ShapeMesh& mesh, int32_t mode);

// A triangle soup with one colour per triangle, read from a mesh file.
struct LoadedMesh {
  std::vector<std::array<float, 3>> vertices;  // three per triangle
  std::vector<std::array<uint8_t, 3>> colours;  // one per triangle
  float height = 0.0f;
};

// Reads the bytes of a mesh file: "TMSH", four bytes not read, the height
// (f32), the triangle count n (u32), then n records of nine f32 and three
// colour bytes, little-endian. The size is checked in 64 bits before
// anything is allocated.
enum class MeshReadError { kNone, kBadHeader, kTruncated };
MeshReadError read_mesh_file(const std::string& bytes, LoadedMesh& out);

struct MeshPose {
  float x = 0, y = 0, z = 0, scale = 1, yaw = 0, lean = 0, swing = 0, bow = 0, stride = 0, crouch = 0;
};
// Queues the loaded mesh posed and placed, recoloured by the context's
// mesh hue rotation.
void draw_loaded_mesh(GfxContext& ctx, const LoadedMesh& mesh, const MeshPose& pose);

}  // namespace tovu::gfx
