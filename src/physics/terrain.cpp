/*
 * Builds square height-field chunks from seeded noise around a viewer and answers height queries.
 * terrain_new settles the parameters the other functions divide and index by. terrain_update picks
 * a detail level by distance, builds what is absent or at another level and drops what is far
 * away. Heights depend only on world position, seed and parameters, so a dropped chunk comes back
 * the same when rebuilt with them at the same level.
 */
#include "physics/terrain.h"

#include <algorithm>
#include <cmath>

#include "platform/number_cast.h"

namespace tovu::physics {

namespace {

// Unsigned products wrap, which the mixing relies on. The result lies in 0..1, and 1 itself can
// occur because the largest values round up as floats.
float lattice_hash(std::uint32_t n) {
    const std::uint32_t a = (n ^ (n >> 17)) * 0xBF324C81u;
    const std::uint32_t b = (a ^ (a >> 31)) * 0x045D9F3Bu;
    return static_cast<float>(b) * 0x1p-32f;
}

}  // namespace

std::uint64_t chunk_key(std::int32_t cx, std::int32_t cz) {
    // Both halves pass through uint32 first; a negative cz would otherwise sign-extend over the cx
    // half. (1, -1) becomes 0x00000001FFFFFFFF.
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(cx)) << 32 | static_cast<std::uint32_t>(cz);
}

// Sums octaves of smoothed lattice values, each at half the amplitude and twice the frequency of
// the one before. Three octaves reach at most 0.5 + 0.25 + 0.125 = 0.875, and zero octaves give 0.
float terrain_noise(float x, float z, std::uint32_t octaves, std::uint32_t seed) {
    float sum = 0, amp = 0.5f, freq = 1.0f;
    std::uint32_t o = seed * 6271u;
    for (std::uint32_t k = 0; k < octaves; ++k) {
        const float fx = x * freq, fz = z * freq;
        const std::int32_t ix = platform::saturate_i32(std::floor(fx)), iz = platform::saturate_i32(std::floor(fz));
        const float tx = fx - static_cast<float>(ix), tz = fz - static_cast<float>(iz);
        // The smoothstep weight has zero slope at both ends, so neighbouring lattice cells join
        // without a crease.
        const float sx = tx * tx * (3 - 2 * tx), sz = tz * tz * (3 - 2 * tz);
        // One step in z adds 1619 to the hash input and one in x adds 1, which is why the four
        // corners use +0, +1, +1619 and +1620. Negative cells wrap as unsigned.
        const std::uint32_t base = o + static_cast<std::uint32_t>(ix) + static_cast<std::uint32_t>(iz) * 1619u;
        const float h00 = lattice_hash(base), h10 = lattice_hash(base + 1);
        const float h01 = lattice_hash(base + 1619), h11 = lattice_hash(base + 1620);
        const float top = h00 + (h10 - h00) * sx, bottom = h01 + (h11 - h01) * sx;
        sum += (top + (bottom - top) * sz) * amp;
        amp *= 0.5f;
        freq *= 2.0f;
        o += 22393741u;
    }
    return sum;
}

Terrain terrain_new(TerrainParams params, std::uint32_t seed) {
    // At least 1, because terrain_update and terrain_height divide by the chunk size.
    params.chunk_size = std::clamp<std::uint32_t>(params.chunk_size, 1, kMaxChunkSize);
    params.lod_levels = std::max<std::uint32_t>(params.lod_levels, 1);
    while (params.lod_levels > 1 && (params.chunk_size >> (params.lod_levels - 1)) == 0) --params.lod_levels;
    Terrain t;
    t.params = params;
    t.seed = seed;
    return t;
}

void terrain_build_chunk(Terrain& t, std::int32_t cx, std::int32_t cz, std::uint32_t lod) {
    const TerrainParams& p = t.params;
    const std::uint32_t level = std::min(p.lod_levels - 1, lod);
    // Each level halves the cells per side and doubles their spacing: size 32 at level 2 has 8
    // cells of width 4, so 81 vertices and 384 indices.
    const std::uint32_t d = p.chunk_size >> level;
    const float s = static_cast<float>(std::uint64_t{1} << level);
    const float ox = static_cast<float>(cx) * static_cast<float>(p.chunk_size);
    const float oz = static_cast<float>(cz) * static_cast<float>(p.chunk_size);
    const std::size_t side = std::size_t{d} + 1;
    TerrainChunk c;
    c.cx = cx;
    c.cz = cz;
    c.lod = level;
    c.heights.resize(side * side);
    c.positions.resize(side * side);
    c.normals.resize(side * side);
    c.indices.resize(std::size_t{6} * d * d);
    for (std::size_t r = 0; r < side; ++r)
        for (std::size_t col = 0; col < side; ++col) {
            // Sampling in world coordinates makes neighbouring chunks of the same level agree
            // along their shared edge.
            const float wx = static_cast<float>(col) * s + ox, wz = static_cast<float>(r) * s + oz;
            const float h =
                p.octaves == 0 ? 0.0f : terrain_noise(wx * p.frequency, wz * p.frequency, p.octaves, t.seed) * p.amplitude;
            c.heights[r * side + col] = h;
            c.positions[r * side + col] = {wx, h, wz};
        }
    for (std::size_t r = 0; r < side; ++r)
        for (std::size_t col = 0; col < side; ++col) {
            const auto at = [&](std::size_t rr, std::size_t cc) { return c.positions[rr * side + cc]; };
            // Differences span both neighbours, or one side only at the chunk's edge, so normals
            // use this chunk's own vertices alone.
            const Vec3 tan = at(r, std::min(col + 1, side - 1)) - at(r, col > 0 ? col - 1 : 0);
            const Vec3 bit = at(std::min(r + 1, side - 1), col) - at(r > 0 ? r - 1 : 0, col);
            // The order bit, tan makes the normal of flat ground point to +y; swapping them would
            // turn it down.
            const Vec3 n = cross(bit, tan);
            const float inv = 1.0f / length(n);
            // A zero-length cross product gives an infinite inv, and the normal is then left zero.
            c.normals[r * side + col] = std::isfinite(inv) && inv > 0 ? n * inv : Vec3{};
        }
    std::size_t k = 0;
    for (std::uint32_t row = 0; row < d; ++row)
        for (std::uint32_t j = 0; j < d; ++j) {
            const std::uint32_t a = row * (d + 1) + j;
            // Two triangles per cell, wound to face +y like the normals. With d = 2, the first
            // cell gives 0, 3, 1 and 1, 3, 4.
            for (std::uint32_t v : {a, a + d + 1, a + 1, a + 1, a + d + 1, a + d + 2}) c.indices[k++] = v;
        }
    // Replaces a chunk already stored under the key, which is how a change of level takes effect.
    t.chunks[chunk_key(cx, cz)] = std::move(c);
}

// Null when the chunk is not built. The pointer leads into t.chunks, so don't keep it across
// terrain_update, which may erase the entry.
const TerrainChunk* terrain_chunk(const Terrain& t, std::int32_t cx, std::int32_t cz) {
    auto it = t.chunks.find(chunk_key(cx, cz));
    return it == t.chunks.end() ? nullptr : &it->second;
}

void terrain_update(Terrain& t, Vec3 viewer, std::int32_t radius) {
    radius = std::clamp(radius, 0, kMaxTerrainRadius);
    const float size = static_cast<float>(t.params.chunk_size);
    const std::int32_t vx = platform::saturate_i32(std::floor(viewer.x / size));
    const std::int32_t vz = platform::saturate_i32(std::floor(viewer.z / size));
    const std::int64_t r = radius;
    // 64-bit counters keep the viewer's cell plus or minus the radius from overflowing; cells
    // outside the int32 range are skipped.
    for (std::int64_t gz = std::int64_t{vz} - r; gz <= std::int64_t{vz} + r && gz <= INT32_MAX; ++gz) {
        if (gz < INT32_MIN) continue;
        for (std::int64_t gx = std::int64_t{vx} - r; gx <= std::int64_t{vx} + r && gx <= INT32_MAX; ++gx) {
            if (gx < INT32_MIN) continue;
            const double dist = std::sqrt(static_cast<double>((gx - vx) * (gx - vx) + (gz - vz) * (gz - vz)));
            // The distance in world units over lod_distance is the level: 10 chunks of size 32
            // with lod_distance 160 give 2, capped at the coarsest level.
            const auto wanted_raw = platform::saturate_u32(static_cast<float>(dist) * size / t.params.lod_distance);
            const std::uint32_t wanted = std::min(t.params.lod_levels - 1, wanted_raw);
            const auto cx = static_cast<std::int32_t>(gx), cz = static_cast<std::int32_t>(gz);
            const TerrainChunk* have = terrain_chunk(t, cx, cz);
            if (have == nullptr || have->lod != wanted) terrain_build_chunk(t, cx, cz, wanted);
        }
    }
    std::erase_if(t.chunks, [&](const auto& entry) {
        const TerrainChunk& c = entry.second;
        // Chunks survive two cells beyond the build radius, so a viewer moving back and forth over
        // a border does not cause constant rebuilding.
        return std::llabs(std::int64_t{c.cx} - vx) > r + 2 || std::llabs(std::int64_t{c.cz} - vz) > r + 2;
    });
}

float chunk_height(const TerrainChunk& c, std::uint32_t chunk_size, float x, float z) {
    const std::uint32_t d = chunk_size >> c.lod;
    // A height array too small for the given chunk_size is not indexed as a grid; its first height
    // is answered, or 0 when it is empty.
    if (d == 0 || c.heights.size() < (std::size_t{d} + 1) * (std::size_t{d} + 1)) return c.heights.empty() ? 0 : c.heights[0];
    const float step = static_cast<float>(chunk_size) / static_cast<float>(d);
    const float ox = static_cast<float>(c.cx) * static_cast<float>(chunk_size);
    const float oz = static_cast<float>(c.cz) * static_cast<float>(chunk_size);
    const float top = static_cast<float>(d - 1);
    const auto local = [&](float v) {
        if (!(v > 0)) return 0.0f;
        return std::min(v, top);
    };
    const float gx = local((x - ox) / step), gz = local((z - oz) / step);
    const auto ix = static_cast<std::size_t>(gx), iz = static_cast<std::size_t>(gz);
    const float fx = gx - static_cast<float>(ix), fz = gz - static_cast<float>(iz);
    const std::size_t side = std::size_t{d} + 1;
    const float h00 = c.heights[iz * side + ix], h10 = c.heights[iz * side + ix + 1];
    const float h01 = c.heights[(iz + 1) * side + ix], h11 = c.heights[(iz + 1) * side + ix + 1];
    // Bilinear blend of the four corners, multiplied out.
    return h00 + (h10 - h00) * fx + (h01 - h00) * fz + (h11 - h10 - h01 + h00) * fx * fz;
}

float terrain_height(const Terrain& t, float x, float z) {
    const float size = static_cast<float>(t.params.chunk_size);
    const std::int32_t cx = platform::saturate_i32(std::floor(x / size));
    const std::int32_t cz = platform::saturate_i32(std::floor(z / size));
    // A built chunk answers from its own grid, so the height at a point can change with its level;
    // without a chunk the noise is evaluated directly.
    if (const TerrainChunk* c = terrain_chunk(t, cx, cz)) return chunk_height(*c, t.params.chunk_size, x, z);
    return terrain_noise(x * t.params.frequency, z * t.params.frequency, t.params.octaves, t.seed) * t.params.amplitude;
}

}  // namespace tovu::physics
