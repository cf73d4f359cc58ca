// The body WAV reader on any bytes: the chunk walk, the parameters chunk and
// the mesh chunk. A decoded mesh keeps every index below its vertex count.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "body/mesh_chunk.h"
#include "body/wav_file.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    auto chunks = tovu::body::wav_chunks_read(bytes);
    if (auto* list = std::get_if<std::vector<tovu::body::WavChunkView>>(&chunks))
        for (const auto& c : *list) FUZZ_CHECK(c.data.data() >= data && c.data.data() + c.data.size() <= data + size);
    // The mesh chunk alone, as the TBMS payload of a file.
    auto mesh = tovu::body::mesh_chunk_decode(bytes);
    if (auto* m = std::get_if<tovu::body::BodyMesh>(&mesh)) {
        for (std::uint32_t i : m->indices) FUZZ_CHECK(i < m->vertex_count());
        FUZZ_CHECK(m->normals.size() == m->positions.size());
    } else {
        FUZZ_CHECK(!std::get<std::string>(mesh).empty());
    }
    auto r = tovu::body::body_wav_decode(bytes);
    if (auto* c = std::get_if<tovu::body::BodyWavContents>(&r)) {
        FUZZ_CHECK(c->left.size() == c->right.size());
        if (c->mesh)
            for (std::uint32_t i : c->mesh->indices) FUZZ_CHECK(i < c->mesh->vertex_count());
    }
    return 0;
}
