// The detail pass: subdivision pulled onto the body's distance field,
// grooves with a raised lip along the crease curves and fractal value
// noise, each vertex moved along its normal by their sum.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "body/crease.h"
#include "body/grid.h"
#include "body/mesh.h"

namespace tovu::body {

struct DetailSettings {
    std::uint64_t subdivisions = 0;
    float depth = 0, width = 0, noise_amp = 0, noise_freq = 0;
};

struct CreaseSample {
    float x, y, z, weight;
};

struct CreaseSampleGrid {
    float cell = 1e-4f;
    std::unordered_map<std::uint64_t, std::vector<CreaseSample>> cells;
    static std::uint64_t key(std::int32_t x, std::int32_t y, std::int32_t z);
};

CreaseSampleGrid crease_sample_grid(const std::vector<CreaseCurve>& curves, float width);
float detail_vertex_displacement(const std::array<float, 3>& p, float value, const CreaseSampleGrid& grid,
                                 const DetailSettings& s);
BodyMesh mesh_detail_apply(const BodyMesh& mesh, const std::vector<float>& values, const std::vector<float>& sdf,
                           const GridGeometry& g, const std::vector<CreaseCurve>& curves, const DetailSettings& s);

}  // namespace tovu::body
