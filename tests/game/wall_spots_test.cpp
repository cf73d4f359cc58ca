/*
 * Checks find_wall_spots on meshes of single right triangles, whose spots can be worked out by
 * hand. add_wall and add_floor each append one triangle to a part, and the result comes back as
 * six floats a spot, position then facing. The tests vary the drop, the spacing and the part
 * number.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/wall_spots.h"

namespace tovu::game {
namespace {

// A wall triangle in the x-y plane, 10 wide and 10 tall, at x offset `x`;
// its vertex normals face -z.
void add_wall(MeshPart& part, float x) {
    // Read before the vertices go in, so the indices point at this triangle: a second wall in the
    // same part gets 3, 4 and 5.
    const auto base = static_cast<std::uint32_t>(part.positions.size());
    part.positions.insert(part.positions.end(), {{x, 0, 0}, {x + 10, 0, 0}, {x, 10, 0}});
    part.normals.insert(part.normals.end(), 3, {0, 0, -1});
    part.uvs.insert(part.uvs.end(), 3, {0, 0});
    part.triangles.push_back({base, base + 1, base + 2});
}

void add_floor(MeshPart& part) {
    const auto base = static_cast<std::uint32_t>(part.positions.size());
    part.positions.insert(part.positions.end(), {{0, 0, 0}, {0, 0, 10}, {10, 0, 0}});
    part.normals.insert(part.normals.end(), 3, {0, 1, 0});
    part.uvs.insert(part.uvs.end(), 3, {0, 0});
    part.triangles.push_back({base, base + 1, base + 2});
}

TEST(WallSpots, SitDropBelowTheTopAndFaceTheVertexNormals) {
    GameMesh mesh;
    add_wall(mesh.parts.emplace_back(), 0);
    const std::vector<float> spots = find_wall_spots(mesh, -1, 30, 6);
    ASSERT_EQ(spots.size(), 6u);
    // x is the centroid, (0 + 10 + 0) / 3, while y is the top at 10 less the drop of 6.
    EXPECT_FLOAT_EQ(spots[0], 10.0f / 3);
    EXPECT_FLOAT_EQ(spots[1], 4);
    EXPECT_FLOAT_EQ(spots[2], 0);
    EXPECT_FLOAT_EQ(spots[3], 0);
    EXPECT_FLOAT_EQ(spots[4], 0);
    EXPECT_FLOAT_EQ(spots[5], -1);  // the face's own normal is +z, turned to the vertex side
}

TEST(WallSpots, FacesTooShortForTheDropOrHorizontalGiveNone) {
    GameMesh mesh;
    add_wall(mesh.parts.emplace_back(), 0);
    // The height needed is 1.2 times the drop, so a wall of 10 fails for 9 and passes for 8.
    EXPECT_TRUE(find_wall_spots(mesh, -1, 30, 9).empty());  // needs 10.8
    EXPECT_EQ(find_wall_spots(mesh, -1, 30, 8).size(), 6u);  // needs 9.6
    GameMesh floor;
    add_floor(floor.parts.emplace_back());
    EXPECT_TRUE(find_wall_spots(floor, -1, 30, 0).empty());
}

TEST(WallSpots, SpacingKeepsEarlierSpotsApart) {
    GameMesh mesh;
    MeshPart& part = mesh.parts.emplace_back();
    add_wall(part, 0);
    add_wall(part, 20);
    const struct {
        float spacing;
        std::size_t spots;
    } cases[] = {{30, 1}, {15, 2}, {20, 2}, {20.5f, 1}, {0, 2}, {NAN, 2}};
    // The two spots lie exactly 20 apart, so a spacing of 20 keeps both and 20.5 drops the later
    // one; 0 and NAN reject nothing.
    for (const auto& c : cases) EXPECT_EQ(find_wall_spots(mesh, -1, c.spacing, 6).size(), 6 * c.spots) << c.spacing;
}

TEST(WallSpots, APartNumberPicksOnePart) {
    GameMesh mesh;
    add_floor(mesh.parts.emplace_back());
    add_wall(mesh.parts.emplace_back(), 5);
    add_wall(mesh.parts.emplace_back(), 100);
    EXPECT_EQ(find_wall_spots(mesh, -1, 30, 6).size(), 12u);
    const std::vector<float> one = find_wall_spots(mesh, 2, 30, 6);
    ASSERT_EQ(one.size(), 6u);
    EXPECT_FLOAT_EQ(one[0], 100 + 10.0f / 3);
    EXPECT_TRUE(find_wall_spots(mesh, 0, 30, 6).empty());
    // One past the last part gives an empty list, not an error.
    EXPECT_TRUE(find_wall_spots(mesh, 3, 30, 6).empty());
}

}  // namespace
}  // namespace tovu::game
