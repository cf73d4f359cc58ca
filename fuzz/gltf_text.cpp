// The model reader on a text glTF document: buffers only from data uris,
// no file beside the model is ever opened.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_input.h"
#include "gltf/model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    tovu::gltf::ReadOptions options;
    options.read_file = nullptr;
    tovu::gltf::ReadResult r = tovu::gltf::read_glb_bytes(text, ".", options);
    if (auto* parts = std::get_if<std::vector<tovu::gltf::Part>>(&r)) {
        for (const tovu::gltf::Part& p : *parts) {
            FUZZ_CHECK(p.corner_uvs.size() == 2 * p.indices.size());
            for (std::uint32_t i : p.indices) FUZZ_CHECK(i < p.xs.size());
        }
    } else {
        FUZZ_CHECK(!std::get<std::string>(r).empty());
    }
    return 0;
}
