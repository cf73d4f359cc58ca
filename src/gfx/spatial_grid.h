// The collision grid of the game runtime and its box query: items are listed
// under every cell (cubes of one size) their bounds touch, and a query
// gathers the items of the cells a box overlaps, each once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace tovu::gfx {

struct GridCell {
  std::int32_t i = 0, j = 0, k = 0;
  bool operator==(const GridCell&) const = default;
};

struct GridCellHash {
  std::size_t operator()(const GridCell& c) const noexcept;
};

struct CollisionGrid {
  float cell_size = 1.0f;
  std::unordered_map<GridCell, std::vector<std::uint32_t>, GridCellHash> cells;
  std::size_t item_count = 0;
  std::vector<std::int32_t> stamps;  // one per item: the last query that listed it
  std::int32_t query_counter = 0;
};

// Boxes spanning more cells than this (by the product of the three index
// differences) answer every item instead of visiting cells.
inline constexpr double kGridQueryCellLimit = 4096.0;

// Fills `out` with the indices of the items in the cells that the box from
// `lo` to `hi` overlaps, cells in i, j, k order, each item once.
void spatial_grid_query(CollisionGrid& grid, const std::array<float, 3>& lo, const std::array<float, 3>& hi,
                        std::vector<std::uint32_t>& out);

}  // namespace tovu::gfx
