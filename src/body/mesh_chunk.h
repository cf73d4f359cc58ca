// The compact binary form of a body mesh (the TBMS chunk of body WAV
// files): a 36-byte header with counts and bounds, then a zlib stream of
// zigzag varint deltas of 16-bit quantised coordinates and of the indices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "body/bytes_le.h"
#include "body/mesh.h"

namespace tovu::body {

Bytes mesh_chunk_encode(const BodyMesh& m);
// The mesh with normals and texture coordinates recomputed, or the error.
std::variant<BodyMesh, std::string> mesh_chunk_decode(std::span<const std::uint8_t> chunk);
// One varint at the cursor, zigzag-decoded; "truncated mesh chunk" or "bad varint".
std::variant<std::int32_t, std::string> read_zigzag_varint(std::span<const std::uint8_t> data, std::size_t& cursor);

}  // namespace tovu::body
