// What the game built-ins keep for one interpreter: loaded meshes and
// textures, collision sets and particles. Entries are never removed, so a
// number handed out stays valid.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/collision.h"
#include "game/particles.h"
#include "game/ttm1_mesh.h"

namespace tovu::game {

struct GameImage {
    std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, row by row
    std::uint32_t width = 0, height = 0;
};

struct GameState {
    std::vector<std::shared_ptr<const GameImage>> textures;
    std::vector<GameMesh> meshes;
    std::vector<CollisionSet> colliders;
    ParticlePool particles;
};

}  // namespace tovu::game
