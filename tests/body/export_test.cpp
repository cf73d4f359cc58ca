/*
 * Writes tiny meshes as OBJ, STL and binary glTF and checks the result down to single characters
 * and byte offsets. The meshes are filled by hand, and the optional normals and texture
 * coordinates are added step by step because their presence decides what the writers emit. A
 * humanoid skeleton supplies the joints for the skin weights and for the skinned glTF document,
 * which is parsed back as JSON.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <set>

#include "body/mesh_export.h"
#include "json/value.h"

namespace tovu::body {
namespace {

std::string export_text(const Bytes& b) { return std::string(b.begin(), b.end()); }

TEST(BodyExport, ObjForms) {
    BodyMesh m;
    EXPECT_EQ(export_text(mesh_obj_write(m)), "# tovu-body\no body\n");
    // The tiny negative y rounds to zero in the text but keeps its sign, hence -0.000000 below.
    m.positions = {0, -0.0000001f, 1, 2, 0, 0, 0, 3, 0};
    // The fourth index starts a triangle that is never completed, so only one face is written. OBJ
    // counts vertices from 1.
    m.indices = {0, 1, 2, 0};
    EXPECT_EQ(export_text(mesh_obj_write(m)),
              "# tovu-body\no body\nv 0.000000 -0.000000 1.000000\nv 2.000000 0.000000 0.000000\n"
              "v 0.000000 3.000000 0.000000\nf 1 2 3\n");
    // Normals alone give the v//vn face form; once texture coordinates exist too, it becomes
    // v/vt/vn.
    mesh_compute_normals(m);
    std::string with_n = export_text(mesh_obj_write(m));
    EXPECT_NE(with_n.find("\nf 1//1 2//2 3//3\n"), std::string::npos);
    mesh_compute_uvs(m);
    std::string all = export_text(mesh_obj_write(m));
    EXPECT_NE(all.find("\nvt 0.000000 0.000000\n"), std::string::npos);
    EXPECT_NE(all.find("\nf 1/1/1 2/2/2 3/3/3\n"), std::string::npos);
    BodyMesh up;
    up.positions = {NAN, INFINITY, -INFINITY};
    up.normals = {0, 1, 0};
    EXPECT_EQ(export_text(mesh_obj_write(up)), "# tovu-body\no body\nv NaN inf -inf\nvn 0.00000 1.00000 0.00000\n");
}

TEST(BodyExport, StlRecords) {
    BodyMesh m;
    // A binary STL with no triangles is still 80 header bytes plus a 4-byte count.
    EXPECT_EQ(mesh_stl_write(m).size(), 84u);
    m.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 5, 5, 5};
    // Seven indices make two triangles and one leftover. The second triangle uses vertex 3 three
    // times, so it has no area and no direction for a normal.
    m.indices = {0, 1, 2, 3, 3, 3, 1};
    Bytes s = mesh_stl_write(m);
    ASSERT_EQ(s.size(), 84u + 2 * 50);
    EXPECT_EQ(std::string(s.begin(), s.begin() + 9), "tovu-body");
    EXPECT_EQ(get_u32(s.data() + 80), 2u);
    EXPECT_EQ(get_f32(s.data() + 84 + 8), 1.0f);  // +z normal
    // Records are 50 bytes, so the second starts at 84 + 50 = 134 with its normal. Zeros are
    // expected there, not the NaN that normalising a zero vector could give.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(get_f32(s.data() + 134 + 4 * i), 0.0f);  // degenerate: zero normal
}

TEST(BodyExport, SkinWeights) {
    BodySkeleton s = body_humanoid_figure(1.7f, 1, 1, 1);
    std::vector<float> pos = {s.joints[6].position[0], s.joints[6].position[1], s.joints[6].position[2]};
    pos[0] -= 0.01f;  // on the upper arm, which belongs to l_shoulder
    SkinWeights w = mesh_skin_weights(s, pos);
    ASSERT_EQ(w.weights.size(), 1u);
    EXPECT_EQ(w.joints[0] & 0xFF, 5u);
    float sum = w.weights[0][0] + w.weights[0][1] + w.weights[0][2] + w.weights[0][3];
    EXPECT_NEAR(sum, 1.0f, 1e-5);
    // Four joint numbers are packed into one word, a byte each, and no joint may fill two slots.
    std::uint32_t j = w.joints[0];
    std::set<std::uint32_t> distinct = {j & 0xFF, j >> 8 & 0xFF, j >> 16 & 0xFF, j >> 24};
    EXPECT_EQ(distinct.size(), 4u);
    // Two floats do not make up a whole vertex, so there is nothing to weight.
    EXPECT_TRUE(mesh_skin_weights(s, {1, 2}).weights.empty());
    // Both ends coincide, so the distance is measured to that point: a 3-4-5 triangle.
    EXPECT_FLOAT_EQ(segment_point_distance({3, 4, 0}, {0, 0, 0}, {0, 0, 0}), 5.0f);
}

TEST(BodyExport, GlbContainerAndDocument) {
    BodyMesh m;
    m.positions = {0, 0, 0, 1, 0, 0, 0, 1.7f, 0};
    m.indices = {0, 1, 2};
    BodySkeleton s = body_humanoid_figure(1.7f, 1, 1, 1);
    for (bool skin : {false, true}) {
        Bytes b = body_gltf_write(m, skin ? &s : nullptr);
        // 12 bytes of file header plus 8 for each of the two chunk headers is the least a file can
        // have.
        ASSERT_GE(b.size(), 28u);
        EXPECT_EQ(get_u32(b.data()), 0x46546C67u);
        EXPECT_EQ(get_u32(b.data() + 8), b.size());
        // The length of the JSON chunk is at byte 12 and its text starts at 20. Chunks must be
        // padded to 4 bytes.
        std::uint32_t jl = get_u32(b.data() + 12);
        EXPECT_EQ(jl % 4, 0u);
        std::string text(b.begin() + 20, b.begin() + 20 + jl);
        json::Value doc = json::parse(text);
        EXPECT_EQ(text.rfind("{\"accessors\":", 0), 0u);
        const json::Value* attrs = doc.find("meshes")->items()[0].find("primitives")->items()[0].find("attributes");
        EXPECT_EQ(attrs->find("NORMAL"), nullptr);
        EXPECT_EQ(doc.find("scenes")->items()[0].find("nodes")->items().size(), skin ? 2u : 1u);
        EXPECT_EQ(doc.find("skins") != nullptr, skin);
        // The skeleton adds 21 nodes to the single mesh node, which shifts joint numbers by one:
        // joint 6 is node 7.
        EXPECT_EQ(doc.find("nodes")->items().size(), skin ? 22u : 1u);
        if (skin) {
            EXPECT_NE(attrs->find("JOINTS_0"), nullptr);
            EXPECT_NE(text.find("\"name\":\"t_pose\""), std::string::npos);
            // l_elbow relative to l_shoulder
            const json::Value& elbow = doc.find("nodes")->items()[7];
            EXPECT_EQ(elbow.find("name")->as_string(), "l_elbow");
        }
        // 1.7 is stored as a float, and these are the digits of that float once widened to double.
        EXPECT_NE(text.find("\"max\":[1.0,1.7000000476837158,0.0]"), std::string::npos) << text;
        std::uint32_t bl = get_u32(b.data() + 20 + jl);
        EXPECT_EQ(get_u32(b.data() + 24 + jl), 0x004E4942u);
        // The binary chunk's data starts at 28 + jl, so this sum shows that nothing follows it.
        EXPECT_EQ(28 + jl + bl, b.size());
    }
    // no triangles still has an indices accessor with count 0
    BodyMesh empty;
    Bytes e = body_gltf_write(empty, nullptr);
    std::string t(e.begin() + 20, e.begin() + 20 + get_u32(e.data() + 12));
    EXPECT_NE(t.find("\"count\":0,\"type\":\"SCALAR\""), std::string::npos) << t;
}

}  // namespace
}  // namespace tovu::body
