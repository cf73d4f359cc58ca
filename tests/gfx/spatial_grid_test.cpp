#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

#include "gfx/spatial_grid.h"

namespace tovu::gfx {
namespace {

// Items 0..count-1; cells filled by the caller.
CollisionGrid grid_of(std::size_t count, float cell = 1.0f) {
  CollisionGrid g;
  g.cell_size = cell;
  g.item_count = count;
  g.stamps.assign(count, 0);
  return g;
}

std::vector<std::uint32_t> query(CollisionGrid& g, std::array<float, 3> lo, std::array<float, 3> hi) {
  std::vector<std::uint32_t> out{99, 98};  // stale contents must go
  spatial_grid_query(g, lo, hi, out);
  return out;
}

TEST(SpatialGrid, ListsEachItemOnceInCellOrder) {
  CollisionGrid g = grid_of(4);
  g.cells[{0, 0, 0}] = {2, 2, 0};  // an item listed twice in one cell
  g.cells[{1, 0, 0}] = {0, 1};
  g.cells[{0, 0, 1}] = {3};
  g.cells[{5, 5, 5}] = {1};
  EXPECT_EQ(query(g, {0.2f, 0.2f, 0.2f}, {0.8f, 0.8f, 0.8f}), (std::vector<std::uint32_t>{2, 0}));
  // i outermost, k innermost: (0,0,0), (0,0,1), (1,0,0).
  EXPECT_EQ(query(g, {0, 0, 0}, {1.5f, 0.5f, 1.5f}), (std::vector<std::uint32_t>{2, 0, 3, 1}));
  EXPECT_EQ(g.query_counter, 2);
  EXPECT_TRUE(query(g, {2, 2, 2}, {3, 3, 3}).empty());
  EXPECT_TRUE(query(g, {1, 1, 1}, {0, 0, 0}).empty()) << "inverted box";
  EXPECT_EQ(query(g, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}), (std::vector<std::uint32_t>{2, 0}));
}

TEST(SpatialGrid, LargeBoxesAnswerEveryItem) {
  CollisionGrid g = grid_of(3);
  g.cells[{16, 16, 16}] = {1};
  // Differences 16 x 16 x 16 = 4096 still visit the cells...
  EXPECT_EQ(query(g, {0, 0, 0}, {16.5f, 16.5f, 16.5f}), (std::vector<std::uint32_t>{1}));
  // ...17 x 17 x 17 lists every item in order.
  EXPECT_EQ(query(g, {0, 0, 0}, {17.5f, 17.5f, 17.5f}), (std::vector<std::uint32_t>{0, 1, 2}));
  CollisionGrid empty = grid_of(2);
  EXPECT_TRUE(query(empty, {0, 0, 0}, {1, 1, 1}).empty());
}

// A box one cell thick but billions of cells long has a zero spread; its
// answer must come from the grid's few cells, not from walking the box.
TEST(SpatialGrid, ThinEndlessBoxesAndOutsideNumbers) {
  CollisionGrid g = grid_of(3);
  g.cells[{-7, 0, 0}] = {2};
  g.cells[{1000000, 0, 0}] = {0};
  g.cells[{3, 1, 0}] = {1};
  const float big = 3e9f;
  EXPECT_EQ(query(g, {-big, 0.5f, 0.5f}, {big, 0.5f, 0.5f}), (std::vector<std::uint32_t>{2, 0}));
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(query(g, {-inf, 0, 0}, {inf, 0, 0}), (std::vector<std::uint32_t>{2, 0}));
  // NaN bounds count as cell 0.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(query(g, {nan, nan, nan}, {nan, nan, nan}).empty());
  // A cell naming an item the grid has no stamp for is skipped, not written.
  g.cells[{0, 0, 0}] = {7, 1};
  EXPECT_EQ(query(g, {0, 0, 0}, {0.5f, 0.5f, 0.5f}), (std::vector<std::uint32_t>{1}));
}

TEST(SpatialGrid, CounterWrapsWithoutOverflow) {
  CollisionGrid g = grid_of(1);
  g.cells[{0, 0, 0}] = {0};
  g.query_counter = std::numeric_limits<std::int32_t>::max();
  EXPECT_EQ(query(g, {0, 0, 0}, {0, 0, 0}), (std::vector<std::uint32_t>{0}));
  EXPECT_EQ(g.query_counter, std::numeric_limits<std::int32_t>::min());
}

}  // namespace
}  // namespace tovu::gfx

#include "gfx/depth_query.h"

namespace tovu::gfx {
namespace {

TEST(DepthQuery, StopsJustPastTheFirstNearerPoint) {
  const std::vector<std::array<float, 3>> pts = {{0, 0, 5}, {0, 0, 2}, {0, 0, 1}, {0, 0, 0.5f}};
  auto depth = [](const std::array<float, 3>& p) { return p[2]; };
  auto it = pts.begin();
  EXPECT_TRUE(any_point_nearer(it, pts.end(), depth, 2.5f));
  EXPECT_EQ(it - pts.begin(), 2) << "left just after the point at depth 2";
  EXPECT_TRUE(any_point_nearer(it, pts.end(), depth, 2.5f));
  EXPECT_EQ(it - pts.begin(), 3);
  auto again = pts.begin();
  EXPECT_FALSE(any_point_nearer(again, pts.end(), depth, 0.5f)) << "a depth equal to the threshold does not count";
  EXPECT_EQ(again, pts.end());
  const float nan = std::numeric_limits<float>::quiet_NaN();
  auto nan_depth = [nan](const std::array<float, 3>&) { return nan; };
  auto third = pts.begin();
  EXPECT_FALSE(any_point_nearer(third, pts.end(), nan_depth, 1.0f));
}

}  // namespace
}  // namespace tovu::gfx
