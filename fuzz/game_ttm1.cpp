// The TTM1 mesh reader on any bytes: every kept triangle names vertices of
// its own part, and the vertex lists agree in length.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_input.h"
#include "game/ttm1_mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto r = tovu::game::parse_ttm1(bytes, "fuzz.ttm");
    if (auto* mesh = std::get_if<tovu::game::GameMesh>(&r)) {
        for (const tovu::game::MeshPart& p : mesh->parts) {
            FUZZ_CHECK(p.positions.size() == p.uvs.size() && p.uvs.size() == p.normals.size());
            for (const auto& t : p.triangles)
                for (std::uint32_t i : t) FUZZ_CHECK(i < p.positions.size());
            if (!p.name.empty()) (void)tovu::game::find_part(*mesh, p.name);
        }
    } else {
        FUZZ_CHECK(!std::get<std::string>(r).empty());
    }
    return 0;
}
