// The model reader on GLB bytes: the input is everything after the 12-byte
// header, so mutations reach the chunk walk, the document and the binary
// chunk the accessors read. No file beside the model is ever opened.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "gltf/model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string file = std::string("glTF\x02\0\0\0\0\0\0\0", 12);
    file.append(reinterpret_cast<const char*>(data), size);
    tovu::gltf::ReadOptions options;
    options.read_file = nullptr;
    tovu::gltf::ReadResult r = tovu::gltf::read_glb_bytes(file, ".", options);
    if (auto* parts = std::get_if<std::vector<tovu::gltf::Part>>(&r)) {
        FUZZ_CHECK(!parts->empty());
        for (const tovu::gltf::Part& p : *parts) {
            FUZZ_CHECK(p.indices.size() % 3 == 0 && !p.indices.empty());
            FUZZ_CHECK(p.corner_uvs.size() == 2 * p.indices.size());
            FUZZ_CHECK(p.face_colors.size() * 3 == p.indices.size());
            FUZZ_CHECK(p.xs.size() == p.ys.size() && p.ys.size() == p.zs.size());
            for (std::uint32_t i : p.indices) FUZZ_CHECK(i < p.xs.size());
        }
    }
    return 0;
}
