/*
 * Packs a mesh into a compact binary chunk and reads it back, checking both the values and the
 * error texts. A chunk is a 36-byte header with version, counts and bounding box, followed by a
 * zlib stream of zigzag varints for positions and indices. Decoding gives either a mesh or a
 * string, so the tests look at which one is held before taking it. Broken chunks are built by hand
 * or by damaging an encoded one, each failing at a different stage.
 */
#include <cmath>
#include <gtest/gtest.h>

#include "body/mesh_chunk.h"
#include "codec/inflate.h"

namespace tovu::body {
namespace {

// Success is reported as an empty string, so one comparison covers both outcomes.
std::string chunk_error(const Bytes& b) {
    auto r = mesh_chunk_decode(b);
    return std::holds_alternative<std::string>(r) ? std::get<std::string>(r) : "";
}

// Writes a valid header around any payload, so the counts can disagree with the data. Three 4-byte
// integers and six floats make the 36 bytes, and the box runs from 0 to 1 on each axis.
Bytes chunk_with_payload(std::uint32_t nv, std::uint32_t nt, const Bytes& payload) {
    Bytes out;
    put_u32(out, 1);
    put_u32(out, nv);
    put_u32(out, nt);
    for (int i = 0; i < 3; ++i) put_f32(out, 0);
    for (int i = 0; i < 3; ++i) put_f32(out, 1);
    Bytes z = codec::zlib_deflate(payload);
    out.insert(out.end(), z.begin(), z.end());
    return out;
}

TEST(BodyMeshChunk, RoundTripWithinHalfAStep) {
    BodyMesh m;
    m.positions = {0, 0, 0.25f, 1.5f, -2, 0.25f, 0.3f, 7, 0.25f, NAN, 1, 0.25f};
    m.indices = {0, 1, 2, 3, 2, 0};
    Bytes c = mesh_chunk_encode(m);
    EXPECT_EQ(get_u32(c.data() + 4), 4u);
    EXPECT_EQ(get_u32(c.data() + 8), 2u);
    auto r = mesh_chunk_decode(c);
    ASSERT_TRUE(std::holds_alternative<BodyMesh>(r)) << std::get<std::string>(r);
    const BodyMesh& d = std::get<BodyMesh>(r);
    EXPECT_EQ(d.indices, m.indices);
    float range[3] = {1.5f, 9, 0};
    // Positions are stored in 65535 steps across each axis range, so rounding costs at most half a
    // step, about 0.00007 on y with its range of 9. The loop stops before the fourth vertex, whose
    // x is NaN.
    for (std::size_t i = 0; i < 9; ++i) EXPECT_NEAR(d.positions[i], m.positions[i], range[i % 3] / 65535 / 2 + 1e-6) << i;
    EXPECT_EQ(d.positions[9], 0.0f);   // NaN decodes to its axis minimum
    EXPECT_EQ(d.positions[2], 0.25f);  // a flat axis comes back exactly
    // The source mesh had neither normals nor texture coordinates, yet the decoded one has both.
    EXPECT_EQ(d.normals.size(), d.positions.size());
    EXPECT_EQ(d.uvs.size(), 8u);
}

TEST(BodyMeshChunk, EmptyMesh) {
    Bytes c = mesh_chunk_encode(BodyMesh{});
    // Offset 24 is the upper x of the box, which is 1 although there are no points to measure.
    EXPECT_EQ(get_f32(c.data() + 24), 1.0f);
    auto r = mesh_chunk_decode(c);
    ASSERT_TRUE(std::holds_alternative<BodyMesh>(r));
    EXPECT_TRUE(std::get<BodyMesh>(r).positions.empty());
}

TEST(BodyMeshChunk, Errors) {
    // One byte less than the header needs.
    EXPECT_EQ(chunk_error(Bytes(35, 0)), "mesh chunk too short");
    Bytes v2 = mesh_chunk_encode(BodyMesh{});
    v2[0] = 2;
    EXPECT_EQ(chunk_error(v2), "unsupported mesh chunk version 2");
    // A vertex needs three varints and just two are present.
    EXPECT_EQ(chunk_error(chunk_with_payload(1, 0, {0, 0})), "truncated mesh chunk");
    // The fifth byte still announces another one, but a 32-bit value never needs more than five.
    EXPECT_EQ(chunk_error(chunk_with_payload(1, 0, {0x80, 0x80, 0x80, 0x80, 0x80})), "bad varint");
    // index deltas 0, 0, +1 (zigzag 2) reach the vertex count 1
    EXPECT_EQ(chunk_error(chunk_with_payload(1, 1, {0, 0, 0, 0, 0, 2})), "mesh index out of range");
    // Zigzag 1 means -1, so the last index falls below zero instead of past the end.
    EXPECT_EQ(chunk_error(chunk_with_payload(1, 1, {0, 0, 0, 0, 0, 1})), "mesh index out of range");
    Bytes junk = mesh_chunk_encode(BodyMesh{});
    // Keeps the header alone, then adds a byte that can't begin a zlib stream. Only the prefix is
    // compared, leaving the inflater's own wording free.
    junk.resize(36);
    junk.push_back(0x42);
    EXPECT_EQ(chunk_error(junk).rfind("mesh inflate: ", 0), 0u);
    // a stream that would inflate past 15 bytes per counted value fails
    EXPECT_EQ(chunk_error(chunk_with_payload(1, 0, Bytes(100, 0))), "mesh inflate: inflated data too large");
}

TEST(BodyMeshChunk, VarintReader) {
    Bytes five = {0xFF, 0xFF, 0xFF, 0xFF, 0x0F};
    std::size_t cur = 0;
    auto r = read_zigzag_varint(five, cur);
    ASSERT_TRUE(std::holds_alternative<std::int32_t>(r));
    // Four groups of 7 bits and 4 more give 32 set bits, which zigzag maps to the lowest 32-bit
    // integer.
    EXPECT_EQ(std::get<std::int32_t>(r), INT32_MIN);
    EXPECT_EQ(cur, 5u);
    cur = 0;
    Bytes empty;
    EXPECT_EQ(std::get<std::string>(read_zigzag_varint(empty, cur)), "truncated mesh chunk");
}

}  // namespace
}  // namespace tovu::body
