// The simulation import of the glTF reader's shape fixtures: strips and fans
// unrolled into triangles, the cube's edge lines left out, and documents it
// cannot read refused by name.
#include <gtest/gtest.h>

#include <string>

#include "physics/gltf_model.h"

namespace tovu::physics {
namespace {

std::string shape_fixture(const char* name) { return std::string(TOVU_TESTDATA_DIR) + "/gltf/data/" + name; }

TEST(GltfImportShapes, TrianglesOnly) {
    const struct {
        const char* file;
        std::size_t triangles;
    } cases[] = {{"strip.glb", 2}, {"fan_indexed.glb", 3}, {"edges_and_faces.glb", 2}, {"quad_two_nodes.glb", 2},
                 // Two primitives of one mesh, each with a trailing partial triangle.
                 {"partial_triangles.glb", 2}};
    for (const auto& c : cases) {
        GltfImport r = gltf_import_mesh(shape_fixture(c.file));
        ASSERT_TRUE(std::holds_alternative<GltfModel>(r)) << c.file << ": " << std::get<std::string>(r);
        std::size_t indices = 0;
        for (const auto& m : std::get<GltfModel>(r).meshes) indices += m.indices.size();
        EXPECT_EQ(indices, 3 * c.triangles) << c.file;
    }
}

TEST(GltfImportShapes, DocumentsThatCannotBeReadSaySo) {
    const struct {
        const char* file;
        const char* error;
    } cases[] = {
        {"version_one.gltf", "not a glTF 2.0 file (version 1.0)"},
        {"draco_required.gltf",
         "the file needs the glTF extension KHR_draco_mesh_compression, which this reader does not support"},
        {"lost_bin.gltf", "buffer 0 missing"},
        {"points.glb", "the file has no triangle meshes (its primitives are points or lines)"},
    };
    for (const auto& c : cases) {
        GltfImport r = gltf_import_mesh(shape_fixture(c.file));
        ASSERT_TRUE(std::holds_alternative<std::string>(r)) << c.file;
        EXPECT_EQ(std::get<std::string>(r), c.error) << c.file;
    }
}

}  // namespace
}  // namespace tovu::physics
