// The body session's glTF read on model bytes (GLB or text): the chunk walk,
// data uris, accessors, indices and the node tree, then the world matrices.
// The model sits in a folder that does not exist, so no buffer file is read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "gltf/body_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    auto r = tovu::gltf::body_gltf_read_bytes(bytes, "/nonexistent-tovu-fuzz/model.glb");
    if (auto* g = std::get_if<tovu::gltf::BodyGltf>(&r)) {
        for (const tovu::gltf::BodyGltfMesh& m : g->meshes) FUZZ_CHECK(m.positions.size() % 9 == 0);
        for (std::uint64_t root : g->roots) (void)root;
        const auto world = tovu::gltf::body_gltf_world_matrices(g->nodes, g->roots);
        FUZZ_CHECK(world.size() == g->nodes.size());
    }
    return 0;
}
