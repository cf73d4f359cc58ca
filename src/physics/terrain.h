// An endless value-noise height field cut into square chunks, built around
// a moving viewer with fewer vertices the farther a chunk lies. x and z span
// the ground, y is up; chunk (cx, cz) covers x from cx * chunk_size to
// (cx + 1) * chunk_size and z likewise.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "physics/vec.h"

namespace tovu::physics {

struct TerrainParams {
    std::uint32_t chunk_size = 32;
    float amplitude = 10;
    float frequency = 0.05f;
    std::uint32_t octaves = 4;
    std::uint32_t lod_levels = 3;
    float lod_distance = 64;
};

struct TerrainChunk {
    std::vector<float> heights;
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<std::uint32_t> indices;
    std::int32_t cx = 0, cz = 0;
    std::uint32_t lod = 0;
};

struct ChunkKeyHash {
    std::size_t operator()(std::uint64_t k) const { return std::hash<std::uint64_t>{}(k * 0x9E3779B97F4A7C15ull); }
};

struct Terrain {
    std::unordered_map<std::uint64_t, TerrainChunk, ChunkKeyHash> chunks;  // by chunk_key(cx, cz)
    TerrainParams params;
    std::uint32_t seed = 0;
};

// Largest chunk side and largest viewer radius in chunks: settings above
// them are lowered to them, so a chunk stays under 17 million vertices and
// an update under 66 thousand chunks.
inline constexpr std::uint32_t kMaxChunkSize = 4096;
inline constexpr std::int32_t kMaxTerrainRadius = 128;

std::uint64_t chunk_key(std::int32_t cx, std::int32_t cz);

// Settings that would leave a chunk without cells are mended here:
// chunk_size is raised to 1 (and lowered to kMaxChunkSize), lod_levels to
// 1, and lowered so that the coarsest level still has one cell a side.
Terrain terrain_new(TerrainParams params, std::uint32_t seed);
void terrain_update(Terrain& terrain, Vec3 viewer, std::int32_t radius);
void terrain_build_chunk(Terrain& terrain, std::int32_t cx, std::int32_t cz, std::uint32_t lod);
const TerrainChunk* terrain_chunk(const Terrain& terrain, std::int32_t cx, std::int32_t cz);
float terrain_height(const Terrain& terrain, float x, float z);
float chunk_height(const TerrainChunk& chunk, std::uint32_t chunk_size, float x, float z);
float terrain_noise(float x, float z, std::uint32_t octaves, std::uint32_t seed);

}  // namespace tovu::physics
