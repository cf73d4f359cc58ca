/*
 * Loads small glTF fixtures and compares the resulting model, or the error text, with values known
 * in advance. The later tests follow the model onwards: gltf_autorig fits bones to a mesh's
 * bounding box and binds the vertices to them, and gltf_pose_apply then moves the vertices by
 * per-bone angles. Posing needs the bones, so rigging comes first; without them the positions come
 * back as they were. Animation sampling and spine binding use a hand-built quad instead of a file,
 * so that each expected number can be worked out from the test itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "physics/gltf_model.h"

namespace tovu::physics {
namespace {

std::string gltf_fixture(const char* name) { return std::string(TOVU_TESTDATA_DIR) + "/physics/data/" + name; }

// A failed import is recorded and an empty model returned, so the calling test runs on. Callers
// that index into meshes or nodes should first assert their sizes.
GltfModel gltf_load_ok(const char* name) {
    GltfImport r = gltf_import_mesh(gltf_fixture(name));
    if (auto* err = std::get_if<std::string>(&r)) ADD_FAILURE() << name << ": " << *err;
    return std::holds_alternative<GltfModel>(r) ? std::get<GltfModel>(r) : GltfModel{};
}

TEST(GltfImport, TwoPrimitivesMergeAndTheOneWithoutPositionIsSkipped) {
    const GltfModel m = gltf_load_ok("two_primitives.gltf");
    ASSERT_EQ(m.meshes.size(), 1u);
    const GltfMesh& mesh = m.meshes[0];
    EXPECT_EQ(mesh.name, "Parts");
    ASSERT_EQ(mesh.vertices.size(), 7u);
    // The second primitive's last index makes no whole triangle: it is left
    // out, as the drawing reader leaves it out.
    EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{0, 2, 1, 3, 4, 5}));
    EXPECT_EQ(gltf_triangle_count(m), 2u);
    EXPECT_EQ(mesh.material, std::optional<std::uint64_t>(3));
    EXPECT_EQ(mesh.vertices[0].normal.y, 1.0f);  // no NORMAL
    EXPECT_EQ(mesh.vertices[4].normal.z, 1.0f);
    EXPECT_EQ(mesh.vertices[4].uv[0], 0.0f);
    EXPECT_EQ(mesh.vertices[6].weights[0], 1.0f);
    // No default scene: the first scene's nodes.
    EXPECT_EQ(m.roots, (std::vector<std::uint64_t>{1}));
    ASSERT_EQ(m.nodes.size(), 2u);
    // Node 1 is both a child of node 0 and the only root, so roots are copied from the scene's
    // list and not worked out from which nodes lack a parent.
    EXPECT_EQ(m.nodes[0].children, (std::vector<std::uint64_t>{1}));
    EXPECT_EQ(m.nodes[1].matrix[0], 2.0f);   // scale
    // Matrices are stored by column, with the translation in elements 12 to 14.
    EXPECT_EQ(m.nodes[1].matrix[13], 2.0f);  // translation y
    EXPECT_TRUE(m.skins.empty() && m.animations.empty() && m.bones.empty());
}

TEST(GltfImport, SkinnedGlbKeepsTheMeshAndNormalisedTextureCoordinates) {
    const GltfModel m = gltf_load_ok("figure.glb");
    ASSERT_EQ(m.meshes.size(), 1u);
    EXPECT_EQ(m.meshes[0].vertices.size(), 8u);
    EXPECT_EQ(gltf_triangle_count(m), 12u);
    EXPECT_EQ(m.meshes[0].vertices[1].uv[0], 1.0f);
    // Normalised 16-bit values are divided by 65535, not 65536. The result differs from 0.5 by
    // about 7.6e-6, which the tolerance of 1e-6 can tell apart.
    EXPECT_NEAR(m.meshes[0].vertices[1].uv[1], 32768.0f / 65535.0f, 1e-6f);
    EXPECT_EQ(m.roots, (std::vector<std::uint64_t>{0, 1}));
    EXPECT_EQ(m.nodes[2].name, "chest");
    EXPECT_EQ(gltf_mesh_colour(m.meshes[0].name), 0x4A86E0u);  // "top"
}

TEST(GltfImport, ReaderFailuresAreTexts) {
    const auto error = [](const std::string& path) {
        GltfImport r = gltf_import_mesh(path);
        // A successful import yields "loaded", so the comparison fails with a readable text
        // instead of an exception.
        return std::holds_alternative<std::string>(r) ? std::get<std::string>(r) : std::string("loaded");
    };
    EXPECT_EQ(error("missing.gltf"), "cannot read missing.gltf: No such file or directory");
    EXPECT_EQ(error(gltf_fixture("lost_buffer.gltf")), "buffer 0 missing");
    // rfind with position 0 tests for a prefix; the words after it are the JSON parser's own and
    // are left open.
    EXPECT_EQ(std::get<std::string>(gltf_import_bytes("{", ".")).rfind("not a glTF file: ", 0), 0u);
    const GltfModel none = gltf_load_ok("no_scene.gltf");
    // Without any scene there are no roots, yet the nodes are still read.
    EXPECT_TRUE(none.roots.empty());
    EXPECT_EQ(none.nodes[0].matrix[12], 5.0f);
    // A count larger than its buffer could hold is refused before allocation.
    const std::string huge =
        R"({"meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],"buffers":[{"uri":"data:;base64,AAAA","byteLength":3}],)"
        R"("bufferViews":[{"buffer":0,"byteLength":3}],"accessors":[{"bufferView":0,"count":4000000000,"type":"VEC3","componentType":5126}]})";
    // Four billion elements of 12 bytes would need 48 GB, while the buffer holds 3 bytes.
    EXPECT_NE(std::get<std::string>(gltf_import_bytes(huge, ".")).find("more elements"), std::string::npos);
}

TEST(GltfAutorig, FitsTheBipedToTheBox) {
    GltfModel m = gltf_load_ok("figure.glb");
    ASSERT_EQ(gltf_autorig(m), 20u);
    ASSERT_EQ(m.bones.size(), 20u);
    EXPECT_FLOAT_EQ(m.bones[1].head.y, 1.0f);
    EXPECT_NEAR(m.bones[9].tail.x, 1.02f, 1e-6f);
    EXPECT_NEAR(m.bones[9].tail.y, 1.24f, 1e-6f);
    EXPECT_NEAR(m.bones[16].tail.x, 0.18f, 1e-6f);
    EXPECT_NEAR(m.bones[16].tail.z, 0.275f, 1e-6f);
    EXPECT_EQ(m.bones[16].name, "Bip01 L Foot");
    for (const SkinVertex& v : m.meshes[0].vertices) {
        EXPECT_NEAR(v.weights[0] + v.weights[1] + v.weights[2] + v.weights[3], 1.0f, 1e-5f);
        // Bone 0 is never a vertex's first joint.
        EXPECT_NE(v.joints[0], 0);
    }
    const GltfModel once = m;
    // Rigging a model that already has bones must give the same count and binding again, not add a
    // second set.
    EXPECT_EQ(gltf_autorig(m), 20u);
    EXPECT_EQ(m.meshes[0].vertices[3].joints, once.meshes[0].vertices[3].joints);
    GltfModel empty;
    // With no vertices there is no box to fit, so no bones are made.
    EXPECT_EQ(gltf_autorig(empty), 0u);
}

TEST(GltfAutorig, SpineVertexBindsToTheSpine) {
    GltfModel m = quad_test_model();
    // The first two vertices span the box from (-1, 0, -0.5) to (1, 2, 0.5), and the other two lie
    // within it. Its height of 2 turns y = 1.26 into the fraction 0.63.
    m.meshes[0].vertices[0].position = {-1, 0, -0.5f};
    m.meshes[0].vertices[1].position = {1, 2, 0.5f};
    m.meshes[0].vertices[2].position = {0, 1.26f, 0};  // height 0.63 on the spine line
    m.meshes[0].vertices[3].position = {0, 0, 0};
    ASSERT_EQ(gltf_autorig(m), 20u);
    EXPECT_EQ(m.meshes[0].vertices[2].joints[0], 2);
    EXPECT_GT(m.meshes[0].vertices[2].weights[0], 0.95f);
}

TEST(GltfPose, ZeroPoseKeepsPositionsAndQuarterTurnAboutX) {
    GltfModel m = gltf_load_ok("figure.glb");
    EXPECT_EQ(gltf_pose_apply(m, {1, 2, 3})[0][5].x, m.meshes[0].vertices[5].position.x);  // no bones
    gltf_autorig(m);
    const auto rest = gltf_pose_apply(m, {});
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_NEAR(rest[0][i].x, m.meshes[0].vertices[i].position.x, 1e-5f);
        EXPECT_NEAR(rest[0][i].y, m.meshes[0].vertices[i].position.y, 1e-5f);
    }
    // Every vertex bound to bone 5 alone turns a quarter about x through its head.
    GltfModel q = m;
    for (SkinVertex& v : q.meshes[0].vertices) {
        // The unused slots also name bone 0, but their weight of 0 keeps it from having any
        // effect.
        v.joints = {5, 0, 0, 0};
        v.weights = {1, 0, 0, 0};
    }
    // The pose holds three angles for each of the 20 bones, so bone 5's x angle is at 5 * 3 = 15.
    std::vector<float> pose(60, 0.0f);
    pose[15] = std::numbers::pi_v<float> / 2;
    const auto posed = gltf_pose_apply(q, pose);
    const Vec3 head = q.bones[5].head;
    const Vec3 p = q.meshes[0].vertices[6].position;  // (1, 2, 0.5)
    EXPECT_NEAR(posed[0][6].x, p.x, 1e-5f);
    // With cosine 0 and sine 1, the offset from the head (y, z) becomes (-z, y); x stays.
    EXPECT_NEAR(posed[0][6].y, head.y - (p.z - head.z), 1e-5f);
    EXPECT_NEAR(posed[0][6].z, head.z + (p.y - head.y), 1e-5f);
}

TEST(GltfChannels, SamplingWrapsAndStepsAndAnimatedLocals) {
    GltfChannel c;
    c.times = {0, 1, 2};
    c.values = {{0, 0, 0, 0}, {10, 0, 0, 0}, {20, 0, 0, 0}};
    // Time wraps at the last key, 2: 2.5 becomes 0.5, halfway from 0 to 10, and -0.5 becomes 1.5,
    // halfway from 10 to 20.
    EXPECT_FLOAT_EQ(channel_sample(c, 2.5f)[0], 5.0f);
    EXPECT_FLOAT_EQ(channel_sample(c, -0.5f)[0], 15.0f);
    c.interpolation = 1;
    // Interpolation 1 holds the previous key: 1.5 gives the value at 1, not 15.
    EXPECT_FLOAT_EQ(channel_sample(c, 1.5f)[0], 10.0f);
    EXPECT_EQ(channel_sample(GltfChannel{}, 1)[0], 0.0f);
    GltfModel m = quad_test_model();
    m.nodes[0].matrix = mat4_compose({1, 2, 3}, {}, {4, 4, 4});
    GltfAnimation a;
    GltfChannel t;
    t.times = {0, 1};
    t.values = {{0, 0, 0, 0}, {2, 0, 0, 0}};
    a.channels.push_back(t);
    m.animations.push_back(a);
    const Mat4 local = node_animated_local(m, 0, 0, 0.5f);
    EXPECT_FLOAT_EQ(local[12], 1.0f);
    EXPECT_FLOAT_EQ(local[0], 1.0f);  // the node's own scale is not kept
    // Index 9 names no animation, so the node's own matrix with x = 1 comes back; the channel
    // would give 0 at time 0.
    EXPECT_FLOAT_EQ(node_animated_local(m, 0, 9, 0)[12], 1.0f);
    EXPECT_TRUE(skin_joint_matrices(m, 0, {}).empty());
}

TEST(GltfTestModel, OneQuad) {
    const GltfModel m = quad_test_model();
    EXPECT_EQ(m.meshes[0].name, "Cube");
    EXPECT_EQ(gltf_triangle_count(m), 2u);
    EXPECT_EQ(m.roots, (std::vector<std::uint64_t>{0}));
    EXPECT_EQ(gltf_mesh_colour("Long Hair"), 0x7A4A28u);
    EXPECT_EQ(gltf_mesh_colour("WINGS"), 0xE6ECF5u);
    EXPECT_EQ(gltf_mesh_colour("Star"), 0xFFD24Du);
    EXPECT_EQ(gltf_mesh_colour("body"), 0xF2D6B8u);
}

}  // namespace
}  // namespace tovu::physics
