#include "gfx/spatial_grid.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "platform/number_cast.h"

namespace tovu::gfx {

std::size_t GridCellHash::operator()(const GridCell& c) const noexcept {
  std::uint64_t h = static_cast<std::uint32_t>(c.i);
  h = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(c.j);
  h = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(c.k);
  return static_cast<std::size_t>(h ^ (h >> 29));
}

namespace {

void take_items(CollisionGrid& grid, const std::vector<std::uint32_t>& items, std::vector<std::uint32_t>& out) {
  for (std::uint32_t item : items) {
    // An index the grid holds no stamp for cannot be told apart from a
    // repeat; it is skipped rather than written out of bounds.
    if (item >= grid.stamps.size()) continue;
    if (grid.stamps[item] == grid.query_counter) continue;
    grid.stamps[item] = grid.query_counter;
    out.push_back(item);
  }
}

}  // namespace

void spatial_grid_query(CollisionGrid& grid, const std::array<float, 3>& lo, const std::array<float, 3>& hi,
                        std::vector<std::uint32_t>& out) {
  out.clear();
  grid.query_counter = static_cast<std::int32_t>(static_cast<std::uint32_t>(grid.query_counter) + 1u);
  std::array<std::int32_t, 3> a{}, b{};
  for (int axis = 0; axis < 3; ++axis) {
    a[axis] = platform::saturate_i32(std::floor(static_cast<double>(lo[axis]) / grid.cell_size));
    b[axis] = platform::saturate_i32(std::floor(static_cast<double>(hi[axis]) / grid.cell_size));
  }
  const double spread = (double(b[0]) - a[0]) * (double(b[1]) - a[1]) * (double(b[2]) - a[2]);
  if (spread > kGridQueryCellLimit) {
    for (std::size_t n = 0; n < grid.item_count; ++n) out.push_back(static_cast<std::uint32_t>(n));
    return;
  }
  if (grid.cells.empty() || b[0] < a[0] || b[1] < a[1] || b[2] < a[2]) return;
  // A box one cell thin can still be billions of cells long; when it holds
  // more cells than the grid, walking the grid's own cells in the same order
  // gives the same answer without the long walk.
  const double count = (double(b[0]) - a[0] + 1) * (double(b[1]) - a[1] + 1) * (double(b[2]) - a[2] + 1);
  if (count > static_cast<double>(grid.cells.size())) {
    std::vector<const std::pair<const GridCell, std::vector<std::uint32_t>>*> inside;
    for (const auto& entry : grid.cells) {
      const GridCell& c = entry.first;
      if (c.i >= a[0] && c.i <= b[0] && c.j >= a[1] && c.j <= b[1] && c.k >= a[2] && c.k <= b[2])
        inside.push_back(&entry);
    }
    std::sort(inside.begin(), inside.end(), [](const auto* x, const auto* y) {
      return std::tie(x->first.i, x->first.j, x->first.k) < std::tie(y->first.i, y->first.j, y->first.k);
    });
    for (const auto* entry : inside) take_items(grid, entry->second, out);
    return;
  }
  for (std::int64_t i = a[0]; i <= b[0]; ++i)
    for (std::int64_t j = a[1]; j <= b[1]; ++j)
      for (std::int64_t k = a[2]; k <= b[2]; ++k) {
        auto it = grid.cells.find(
            GridCell{static_cast<std::int32_t>(i), static_cast<std::int32_t>(j), static_cast<std::int32_t>(k)});
        if (it != grid.cells.end()) take_items(grid, it->second, out);
      }
}

}  // namespace tovu::gfx
