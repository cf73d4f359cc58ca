// The game runtime's 3-D drawing onto the rasteriser's draw list: textured
// world triangles (clipped at the near plane, culled by winding, carrying the
// lights and ripples that can reach them), meshes, wire and solid shapes,
// quads, camera-facing billboards, particles and canvas sprites.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "game/game_state.h"
#include "gfx/context.h"

namespace tovu::game {

using ScenePoint = std::array<float, 3>;
using SceneUv = std::array<float, 2>;

// What per-pixel effects a triangle may carry: lights (used while
// `lights_on`), ripple entries and fog; `light_level` is the base light the
// lights add to.
struct SceneEffects {
    std::vector<gfx::PointLight> lights;
    std::vector<gfx::Ripple> ripples;
    float light_level = 0.0f;
    float fog_start = 0.0f, fog_end = 0.0f;
    std::uint32_t fog_colour = 0;
    bool lights_on = false;
};

// Queues one world triangle as 0, 1 or 2 image-sampled commands (a corner
// at or behind view distance 0.05 is clipped away; cull 1 drops a positive
// screen winding, 2 a negative one) and answers how many. The draw list's
// current opacity and blend are copied into the commands.
int draw_scene_triangle(gfx::GfxContext& ctx, const std::array<ScenePoint, 3>& corners,
                        const std::array<SceneUv, 3>& uvs, const std::shared_ptr<const GameImage>& texture,
                        std::uint32_t colour, const gfx::SeeThroughHole& hole, bool opaque, std::uint8_t cull,
                        const SceneEffects* effects);

// The hole (x, y, z, radius) seen from the camera; all zeros without one.
gfx::SeeThroughHole project_hole(const gfx::ViewCamera& cam, const float hole[4]);

// A colour darkened by the fixed light on a face of normal `n` (unit),
// `shading` 0..1 of the way.
std::uint32_t shade_face_colour(std::uint32_t colour, const ScenePoint& n, float shading);

struct MeshDraw {
    std::int64_t part = -1;  // negative: every part
    ScenePoint at{0, 0, 0};
    float scale = 1.0f;
    std::array<float, 9> rotation{1, 0, 0, 0, 1, 0, 0, 0, 1};  // row-major
    std::uint32_t colour = 0xFFFFFF;
    float opacity = 1.0f;
    SceneUv uv_offset{0, 0}, uv_scale{1, 1};
    float shading = 0.0f;
    std::uint8_t blend = 0, cull = 0;
    float light = -1.0f;  // 0 or more: point lights on
};

// Draws a mesh through draw_scene_triangle with the game state's hole and
// the given ripple entries; answers the commands queued. Leaves the draw
// list's opacity and blend at the context's defaults.
std::uint64_t draw_mesh(gfx::GfxContext& ctx, const GameMesh& mesh, const std::shared_ptr<const GameImage>& texture,
                        const MeshDraw& how, const float hole[4], std::vector<gfx::Ripple> ripples);

struct ShapePlace {
    ScenePoint at{0, 0, 0};
    float scale = 1.0f;
    ScenePoint angles{0, 0, 0};  // about x, then y, then z
};
ScenePoint place_shape_point(const ShapePlace& place, const ScenePoint& p);

// Unlit fogged segments of a wire shape; `thick` draws each three times.
void draw_wire(gfx::GfxContext& ctx, std::int32_t kind, std::int32_t segments, const ShapePlace& place,
               std::uint32_t colour, bool thick);
// Flat-lit fogged faces of a solid shape; answers the faces queued.
std::size_t draw_solid(gfx::GfxContext& ctx, std::int32_t kind, const ShapePlace& place, std::uint32_t colour,
                       float opacity, std::uint8_t blend, float stretch);

struct QuadDraw {
    ScenePoint centre{0, 0, 0}, u{1, 0, 0}, v{0, 0, 1};
    std::uint32_t colour = 0xFFFFFF;
    float opacity = 1.0f;
    std::uint8_t blend = 0;
    float depth_bias = 0.0f;
    SceneUv uv0{0, 0}, uv_extent{0.999f, 0.999f};
};
// Two scene triangles; answers the commands queued.
int draw_quad(gfx::GfxContext& ctx, const std::shared_ptr<const GameImage>& texture, const QuadDraw& q);

struct WaveGrid {
    float x0 = 0, z0 = 0, size = 64;
    std::uint32_t cells = 32;  // per side, 1..128
    float time = 0;
    std::vector<float> waves;  // (kx, kz, kt, amplitude, phase) groups
    float base = 0, height_scale = -1;
    std::uint32_t colour = 0xFFFFFF;
    float opacity = 1.0f;
    std::uint8_t blend = 0;
    SceneUv uv_offset{0, 0}, uv_scale{1, 1};
};
// A textured height field of travelling sine waves, two scene triangles a
// cell; answers the commands queued.
std::uint64_t draw_wave_grid(gfx::GfxContext& ctx, const std::shared_ptr<const GameImage>& texture, const WaveGrid& w);

// A camera-facing square of `size` world units at a point; queues 0 or 2
// commands.
int draw_billboard(gfx::GfxContext& ctx, const std::shared_ptr<const GameImage>& image, const ScenePoint& at,
                   float size, float rotation, std::uint32_t colour, float opacity, bool additive);
// The near fade of a billboard while the lens guard is on (1 while off).
float billboard_near_fade(const gfx::GfxContext& ctx, const ScenePoint& at, float size);

// Every particle, oldest first: dots and streak glows additive with the
// falloff sprite, sprites with their texture (none when out of range).
void draw_particles(gfx::GfxContext& ctx, const std::vector<Particle>& particles,
                    const std::vector<std::shared_ptr<const GameImage>>& textures);

// A rotated, tinted image rectangle straight onto the canvas, in row bands
// filled in parallel.
void draw_canvas_sprite(gfx::GfxContext& ctx, const GameImage& image, float cx, float cy, float w, float h,
                        float rotation, std::uint32_t colour, float opacity, std::uint8_t blend);

// The process-wide 64 x 64 white disc with a smooth round alpha.
std::shared_ptr<const GameImage> default_sprite();

}  // namespace tovu::game
