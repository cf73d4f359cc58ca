// Body mesh files from outside bytes: a header, a triangle count and that
// many records. The size check comes before any storage is made, so a
// count the bytes cannot hold is refused whatever its value; a read mesh
// has three corners and one colour per triangle.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "gfx/shape_draw.h"

using namespace tovu::gfx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    LoadedMesh mesh;
    const MeshReadError r = read_mesh_file(bytes, mesh);
    if (r != MeshReadError::kNone) {
        FUZZ_CHECK(mesh.vertices.empty() && mesh.colours.empty());
        return 0;
    }
    FUZZ_CHECK(size >= 16);
    FUZZ_CHECK(mesh.vertices.size() == 3 * mesh.colours.size());
    FUZZ_CHECK(16 + 39 * static_cast<std::uint64_t>(mesh.colours.size()) <= size);
    return 0;
}
