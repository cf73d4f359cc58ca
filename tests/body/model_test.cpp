#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

#include "body/model.h"

namespace tovu::body {
namespace {

// One triangle held by a node under a rig whose joints sit at known offsets.
const char* kRiggedScene = R"({
  "asset": {"version": "2.0"},
  "buffers": [{"byteLength": 36, "uri": "data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA"}],
  "bufferViews": [{"buffer": 0, "byteLength": 36}],
  "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"}],
  "meshes": [{"name": "Body", "primitives": [{"attributes": {"POSITION": 0}}]}],
  "nodes": [
    {"name": "J_Bip_C_Hips", "translation": [0, 1, 0], "children": [1, 2, 3]},
    {"name": "Rig_Bip01_Spine", "translation": [0, 0.5, 0]},
    {"name": "j_bip_c_hips", "translation": [2, 0, 0]},
    {"name": "Torso", "mesh": 0},
    {"name": "J_Bi"}
  ],
  "scenes": [{"nodes": [0, 4]}]
})";

TEST(BodyModel, GltfRigJoints) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("body-model-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string path = (dir / "rig.GLTF").string();
    std::ofstream(path) << kRiggedScene;
    auto r = body_model_load_file(path);
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(std::holds_alternative<BodyModel>(r)) << std::get<std::string>(r);
    const BodyModel& m = std::get<BodyModel>(r);
    ASSERT_EQ(m.joints.size(), 2u);
    EXPECT_EQ(m.joints[0].name, "J_Bip_C_Hips");
    EXPECT_EQ(m.joints[0].position, (std::array<float, 3>{0, 1, 0}));
    EXPECT_EQ(m.joints[1].name, "Rig_Bip01_Spine");
    EXPECT_EQ(m.joints[1].position, (std::array<float, 3>{0, 1.5f, 0}));  // world, through its parent
    ASSERT_EQ(m.parts.size(), 1u);
    EXPECT_TRUE(m.parts[0].is_body);
    EXPECT_EQ(m.parts[0].positions.size(), 9u);
    EXPECT_FLOAT_EQ(m.parts[0].positions[1], 1.0f);  // the triangle moved with the hips
}

// The same triangle under three nodes (the last one in a see-through
// material, which is still shape), and a scene in which no node places a mesh.
TEST(BodyModel, GltfPropsByNodeOrMeshNameAndScenesWithoutTriangles) {
    const std::string head = R"({"asset": {"version": "2.0"},
  "buffers": [{"byteLength": 36, "uri": "data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA"}],
  "bufferViews": [{"buffer": 0, "byteLength": 36}],
  "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"}],
  "materials": [{"alphaMode": "BLEND", "pbrMetallicRoughness": {"baseColorFactor": [1, 1, 1, 0.2]}}],
  "meshes": [{"name": "Body", "primitives": [{"attributes": {"POSITION": 0}}]},
             {"name": "studio light", "primitives": [{"attributes": {"POSITION": 0}}]},
             {"name": "Skin", "primitives": [{"attributes": {"POSITION": 0}, "material": 0}]}],
  "nodes": )";
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("body-props-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string scene = (dir / "scene.glTF").string(), bare = (dir / "bare.gltf").string();
    std::ofstream(scene) << head << R"([{"name": "Ground_Plane", "mesh": 0}, {"name": "Lamp", "mesh": 1}, {"name": "Torso", "mesh": 2}]})";
    std::ofstream(bare) << head << R"([{"name": "Torso"}]})";
    auto r = body_model_load_file(scene);
    auto none = body_model_load_file(bare);
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(std::holds_alternative<BodyModel>(r)) << std::get<std::string>(r);
    const BodyModel& m = std::get<BodyModel>(r);
    ASSERT_EQ(m.parts.size(), 3u);
    EXPECT_EQ(body_part_flags(m.parts), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(m.parts[2].positions.size(), 9u);
    ASSERT_TRUE(std::holds_alternative<std::string>(none));
    EXPECT_EQ(std::get<std::string>(none), bare + ": no triangles");
}

// One node per mesh, placed by the world matrix walked down from the scene:
// a node outside the scene stays where its mesh puts it, a rotation is
// normalised first, a mirroring node keeps the file's winding, and two
// primitives make one part named after the node.
TEST(BodyModel, GltfPartsFollowTheNodeTree) {
    const std::string doc = R"({"asset": {"version": "2.0"},
  "buffers": [{"uri": "data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA"}],
  "bufferViews": [{"buffer": 0}],
  "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"}],
  "materials": [{"name": "skin"}, {"name": "cloth"}],
  "meshes": [{"name": "Body", "primitives": [{"attributes": {"POSITION": 0}, "material": 0},
                                             {"attributes": {"POSITION": 0}, "material": 1}]}],
  "nodes": [{"name": "Turned", "mesh": 0, "rotation": [0, 0, 2, 0]},
            {"name": "Mirror", "mesh": 0, "scale": [-1, 1, 1]},
            {"name": "Away", "mesh": 0, "translation": [9, 9, 9]}],
  "scenes": [{"nodes": [0, 1]}]})";
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("body-tree-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "tree.gltf").string();
    std::ofstream(path) << doc;
    auto r = body_model_load_file(path);
    auto missing = body_model_load_file((dir / "none.glb").string());
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(std::holds_alternative<BodyModel>(r)) << std::get<std::string>(r);
    const BodyModel& m = std::get<BodyModel>(r);
    ASSERT_EQ(m.parts.size(), 3u);
    EXPECT_EQ(m.parts[0].name, "Turned");
    ASSERT_EQ(m.parts[0].positions.size(), 18u);  // both primitives in the node's one part
    // Half a turn about z: the corner (1, 0, 0) goes to (-1, 0, 0).
    EXPECT_NEAR(m.parts[0].positions[3], -1.0f, 1e-6f);
    EXPECT_NEAR(m.parts[0].positions[4], 0.0f, 1e-6f);
    // Mirrored, the corners stay in the file's order.
    EXPECT_EQ(m.parts[1].positions[3], -1.0f);
    EXPECT_EQ(m.parts[1].positions[7], 1.0f);
    // Outside the scene: no translation.
    EXPECT_EQ(m.parts[2].positions[3], 1.0f);
    EXPECT_EQ(m.parts[2].positions[0], 0.0f);
    ASSERT_TRUE(std::holds_alternative<std::string>(missing));
    EXPECT_EQ(std::get<std::string>(missing), (dir / "none.glb").string() + ": No such file or directory");
}

TEST(BodyModel, PartSummariesAndFlags) {
    std::vector<BodyModelPart> parts = {
        {"torso", std::vector<float>(18, 0.0f), true},   // two triangles
        {"sword", std::vector<float>(17, 0.0f), false},  // a partial second triangle counts not
        {"empty", {}, true},
    };
    auto s = body_part_summaries(parts);
    ASSERT_EQ(s.size(), 3u);
    std::size_t tris[] = {2, 1, 0};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(s[i].name, parts[i].name);
        EXPECT_EQ(s[i].triangles, tris[i]) << parts[i].name;
        EXPECT_EQ(s[i].is_body, parts[i].is_body) << parts[i].name;
    }
    EXPECT_EQ(body_part_flags(parts), (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(body_part_summaries({}).empty());
    EXPECT_TRUE(body_part_flags({}).empty());
}

TEST(BodyModel, RigJointNames) {
    struct Case {
        const char* name;
        bool joint;
    } cases[] = {{"J_Bip_C_Hips", true}, {"J_Bip", true}, {"J_Bi", false}, {"j_bip_c_hips", false},
                 {"Rig_Bip01_Spine", true}, {"BIP01 Head", true}, {"", false}, {"Torso", false}};
    for (const Case& c : cases) EXPECT_EQ(is_rig_joint_name(c.name), c.joint) << c.name;
}

}  // namespace
}  // namespace tovu::body
