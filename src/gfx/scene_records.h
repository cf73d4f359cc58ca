#pragma once
// Plain records the graphics context keeps for 3-D faces: point lights, the
// optional shading material and baked mesh triangles.
#include <cstdint>

namespace tovu::gfx {

struct PointLight {
  float x = 0.0f, y = 0.0f, z = 0.0f;  // world position
  float red = 1.0f, green = 1.0f, blue = 1.0f;  // multipliers of the face colour's channels
  float intensity = 1.0f;
  float range = 0.0f;  // 0 or less: no fall-off with distance
};

// The surface description that takes over face lighting while one is set.
// Fields marked "kept" are stored and reported back but shade nothing.
struct ShadingMaterial {
  uint32_t albedo = 0xFFFFFF;
  float roughness = 0.8f;
  float metallic = 0.0f;
  uint32_t emission = 0x000000;
  float emission_strength = 0.0f;
  float specular = 0.04f;
  float specular_tint = 0.0f;
  float subsurface = 0.0f;
  uint32_t subsurface_color = 0xFFC8A0;
  float clearcoat = 0.0f;
  float clearcoat_roughness = 0.03f;
  float transmission = 0.0f;  // kept
  float ior = 1.5f;           // kept
  float iridescence = 0.0f;
  float sheen = 0.0f;
  float anisotropy = 0.0f;        // kept
  float anisotropy_angle = 0.0f;  // kept
  uint32_t toon_bands = 3;
  float shadow_softness = 0.04f;       // kept
  float outline_px = 0.0f;             // kept
  uint32_t outline_color = 0x000000;   // kept
  uint32_t highlight_color = 0xFFFFFF;  // kept
};

// One triangle of a baked mesh, in model space, with the colour that was
// current when it was baked.
struct BakedTriangle {
  float ax = 0, ay = 0, az = 0;
  float bx = 0, by = 0, bz = 0;
  float cx = 0, cy = 0, cz = 0;
  uint32_t colour = 0;
};

}  // namespace tovu::gfx
