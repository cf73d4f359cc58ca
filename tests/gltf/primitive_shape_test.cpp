// Primitive modes and unreadable documents: strips and fans unrolled into
// triangles with one winding, points and lines left out, and the documents
// refused by name (another version, a required extension, a lost buffer)
// instead of read as something else.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gltf/model.h"
#include "gltf/primitive_shape.h"

namespace tovu::gltf {
namespace {

const std::string kShapeData = std::string(TOVU_TESTDATA_DIR) + "/gltf/data/";
using Order = std::vector<std::uint32_t>;

TEST(PrimitiveShape, ModesBecomeTriangleLists) {
    const struct {
        std::optional<std::uint64_t> mode;
        Order in;
        std::optional<Order> out;
    } cases[] = {
        // A list keeps its whole triangles only.
        {std::nullopt, {0, 1, 2, 3}, Order{0, 1, 2}},
        {4, {5, 6, 7}, Order{5, 6, 7}},
        {4, {5, 6, 7, 8, 9}, Order{5, 6, 7}},
        {4, {5, 6}, Order{}},
        // Strip: (0 1 2), then (1 3 2) so the second keeps the first's winding.
        {5, {0, 1, 2, 3, 4}, Order{0, 1, 2, 1, 3, 2, 2, 3, 4}},
        // Fan: each triangle ends at the first vertex.
        {6, {9, 1, 2, 3}, Order{1, 2, 9, 2, 3, 9}},
        {5, {0, 1}, Order{}},
        {6, {}, Order{}},
        {0, {0, 1, 2}, std::nullopt},
        {1, {0, 1, 2, 3}, std::nullopt},
        {2, {0, 1, 2}, std::nullopt},
        {3, {0, 1, 2}, std::nullopt},
        {7, {0, 1, 2}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(triangle_list(c.mode, c.in), c.out) << (c.mode ? std::to_string(*c.mode) : "none");
        EXPECT_EQ(mode_is_triangles(c.mode), c.out.has_value());
    }
}

std::string glb_error_of(const char* name) {
    ReadResult r = read_glb(kShapeData + name, ReadOptions{});
    auto* err = std::get_if<std::string>(&r);
    return err != nullptr ? *err : "(read)";
}

TEST(PrimitiveShape, DocumentsThatCannotBeReadSaySo) {
    const struct {
        const char* file;
        const char* error;
    } cases[] = {
        {"version_one.gltf", "not a glTF 2.0 file (version 1.0)"},
        {"draco_required.gltf",
         "the file needs the glTF extension KHR_draco_mesh_compression, which this reader does not support"},
        {"lost_bin.gltf", "buffer missing"},
        {"points.glb", "the file has no triangle meshes"},
    };
    for (const auto& c : cases) EXPECT_EQ(glb_error_of(c.file), c.error) << c.file;
}

}  // namespace
}  // namespace tovu::gltf
