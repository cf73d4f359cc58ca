// What the game built-ins keep for one interpreter: loaded meshes and
// textures, collision sets and particles. Entries are never removed, so a
// number handed out stays valid.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "game/collision.h"
#include "game/dialog_pages.h"
#include "game/particles.h"
#include "game/ripples.h"
#include "game/terrain_jobs.h"
#include "game/ttm1_mesh.h"
#include "gfx/textured.h"

namespace tovu::game {

// 0xAARRGGBB texels row by row; the rasteriser samples the same record, so
// queued draw commands share a texture instead of copying it.
using GameImage = gfx::SampledImage;

struct GameState {
    std::vector<std::shared_ptr<const GameImage>> textures;
    std::vector<GameMesh> meshes;
    std::vector<CollisionSet> colliders;
    ParticlePool particles;
    RippleSet ripples;
    bool ripples_on = false;
    float hole[4] = {0, 0, 0, 0};  // x, y, z, radius; radius 0 or less: no hole
    std::vector<std::uint32_t> trail_buffer;  // the accumulated trail image
    std::vector<std::uint32_t> lens_buffer;   // the frame before the last lens
    std::optional<DialogBox> dialog;          // the typewriter box on show
    std::unique_ptr<TerrainJobs> terrain;     // made at the first terrain job
};

}  // namespace tovu::game
