/*
 * Checks the whole path from a model to drawable parts: read_glb starts from a file,
 * read_glb_bytes from bytes and a base folder, and both give either a list of parts or an error
 * text. Larger models come from the data folder, while the rules for single nodes, primitives and
 * materials use small JSON documents, most built by tri_doc. Positions are compared after the node
 * transforms are applied, and vertices are numbered in the order the triangles first use them.
 * parts_of and error_of unwrap the result for the two kinds of test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "gfx/image.h"
#include "gltf/model.h"
#include "json/value.h"
#include "platform/file_read.h"

namespace tovu::gltf {
namespace {

const std::string kData = std::string(TOVU_TESTDATA_DIR) + "/gltf/data";

// Options with a working image decoder. Plain ReadOptions{} has none, and textured triangles then
// take their base colour.
ReadOptions with_images() {
    ReadOptions o;
    o.decode_image = [](std::string_view bytes) -> std::optional<Texture> {
        gfx::ImageResult r = gfx::decode_image(bytes);
        if (!r.image) return std::nullopt;
        // The size is read first and the pixels are then moved out, since the decoder's result
        // ends with this call.
        return Texture{r.image->width, r.image->height, std::move(r.image->rgba)};
    };
    return o;
}

// An error becomes a test failure plus an empty list, so callers that index into the parts should
// assert their number first.
std::vector<Part> parts_of(const ReadResult& r) {
    if (auto* err = std::get_if<std::string>(&r)) ADD_FAILURE() << *err;
    auto* parts = std::get_if<std::vector<Part>>(&r);
    return parts != nullptr ? *parts : std::vector<Part>{};
}

std::string error_of(const ReadResult& r) {
    auto* err = std::get_if<std::string>(&r);
    return err != nullptr ? *err : "(read)";
}

// For documents that carry their data in the uri, so the base folder "." plays no part.
ReadResult read_text(const std::string& doc) { return read_glb_bytes(doc, ".", ReadOptions{}); }

TEST(GltfModel, FixturesGiveTheManifestsTriangles) {
    platform::FileReadResult m = platform::read_file(kData + "/manifest.json", 1 << 20);
    ASSERT_TRUE(m.ok());
    json::Value manifest = json::parse(m.bytes);
    const json::Value* models = manifest.find("models");
    // Stops the test here, because the loop below dereferences the pointer.
    ASSERT_NE(models, nullptr);
    for (const auto& [name, facts] : models->members()) {
        std::vector<Part> parts = parts_of(read_glb(kData + "/" + name, with_images()));
        std::size_t triangles = 0;
        for (const Part& p : parts) {
            // One file can give several parts, so the triangles are summed. Uvs are kept per
            // corner and colours per triangle: 6 indices go with 12 uv floats and 2 colours.
            triangles += p.indices.size() / 3;
            EXPECT_EQ(p.corner_uvs.size(), p.indices.size() * 2) << name;
            EXPECT_EQ(p.face_colors.size(), p.indices.size() / 3) << name;
        }
        EXPECT_EQ(triangles, static_cast<std::size_t>(facts.find("triangles")->as_double())) << name;
    }
}

TEST(GltfModel, DataUriAndFileBesideReadTheSameTriangle) {
    for (const char* name : {"triangle_data_uri.gltf", "triangle_beside.gltf"}) {
        std::vector<Part> parts = parts_of(read_glb(kData + "/" + name, ReadOptions{}));
        ASSERT_EQ(parts.size(), 1u) << name;
        const Part& p = parts[0];
        EXPECT_EQ(p.name, "Tri");
        EXPECT_EQ(p.ys, (std::vector<float>{2, 2, 3}));  // lifted by the node's translation
        EXPECT_EQ(p.face_colors, (std::vector<std::uint32_t>{0xFF0000}));
    }
}

TEST(GltfModel, MirroredNodeReversesCornersAndParentMovesBoth) {
    std::vector<Part> parts = parts_of(read_glb(kData + "/quad_two_nodes.glb", ReadOptions{}));
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].name, "Quad");
    EXPECT_EQ(parts[1].name, "Quad");
    EXPECT_EQ(parts[0].indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
    // A mirror flips the winding, so (0,1,2) and (0,2,3) are reversed to (0,2,1) and (0,3,2).
    // Renumbered by first use, old 2 becomes 1 and old 1 becomes 2, which gives 0 1 2 and 0 3 1.
    EXPECT_EQ(parts[1].indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 3, 1}));
    EXPECT_EQ(parts[1].xs, (std::vector<float>{0, -1, -1, 0}));  // a, c, b order of first use
    // The parentheses build four values of -5: both quads get the parent's shift along z on top of
    // their own transforms.
    for (const Part& p : parts) EXPECT_EQ(p.zs, (std::vector<float>(4, -5)));
}

TEST(GltfModel, TextureColourIsSampledAtTheTriangleMean) {
    std::vector<Part> parts = parts_of(read_glb(kData + "/textured.glb", with_images()));
    ASSERT_EQ(parts.size(), 1u);
    // Mean uv (2/3, 1/3): column round(2/3) = 1, row round(1/3) = 0: green.
    EXPECT_EQ(parts[0].face_colors, (std::vector<std::uint32_t>{0x00FF00}));
    // The corners are (0,1), (1,1) and (1,0), so the mean u is (0 + 1 + 1) / 3 and the mean v is
    // (1 + 1 + 0) / 3.
    EXPECT_EQ(parts[0].corner_uvs, (std::vector<float>{0, 1, 1, 1, 1, 0}));
    // Without a decoder the base colour (white) stands in.
    EXPECT_EQ(parts_of(read_glb(kData + "/textured.glb", ReadOptions{}))[0].face_colors,
              (std::vector<std::uint32_t>{0xFFFFFF}));
}

// A document with one buffer of three float positions (0,0,0 1,0,0 0,1,0)
// plus whatever the case adds.
std::string tri_doc(const std::string& extra, const std::string& prim_extra = "", int count = 3) {
    // `extra` adds top-level keys and `prim_extra` keys of the primitive, so both must start with
    // a comma. With no componentType the positions read as floats. A count of 4 asks for 48 bytes
    // where the buffer has 36.
    return R"({"buffers":[{"uri":"data:;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA"}],
        "bufferViews":[{"buffer":0}],
        "accessors":[{"bufferView":0,"count":)" + std::to_string(count) + R"(,"type":"VEC3"}],
        "meshes":[{"name":"M","primitives":[{"attributes":{"POSITION":0})" + prim_extra + R"(}]}])" +
           extra + "}";
}

// Nodes without a mesh, or with a mesh number that does not exist, are passed over; the read fails
// only because nothing is left at the end. A missing accessor, in contrast, is named in the error.
// The blended material drops its triangles because its alpha of 0.3 is under 0.35.
TEST(GltfModel, Failures) {
    struct Case {
        const char* what;
        std::string doc;
        std::string error;
    } cases[] = {
        {"no nodes", tri_doc(""), "the file has no triangle meshes"},
        {"nodes without meshes", tri_doc(R"(,"nodes":[{},{"mesh":4}])"), "the file has no triangle meshes"},
        {"lines only", tri_doc(R"(,"nodes":[{"mesh":0}])", R"(,"mode":1)"), "the file has no triangle meshes"},
        {"positions accessor missing", R"({"nodes":[{"mesh":0}],"meshes":[{"primitives":[{"attributes":{"POSITION":2}}]}]})",
         "accessor 2 missing"},
        {"indices buffer missing", tri_doc(R"(,"nodes":[{"mesh":0}])", R"(,"indices":1)"),
         "accessor 1 missing"},
        {"blend below 0.35 drops all",
         tri_doc(R"(,"nodes":[{"mesh":0}],"materials":[{"alphaMode":"BLEND","pbrMetallicRoughness":{"baseColorFactor":[1,1,1,0.3]}}])",
                 R"(,"material":0)"),
         "the file has no triangle meshes"},
    };
    for (const Case& c : cases) EXPECT_EQ(error_of(read_text(c.doc)), c.error) << c.what;
    // Only the start is compared, as the rest is the wording of the parser or the system.
    EXPECT_EQ(error_of(read_text("")).rfind("not a glTF file: ", 0), 0u);
    EXPECT_EQ(error_of(read_glb(kData + "/no such.glb", ReadOptions{})).rfind("cannot read " + kData + "/no such.glb: ", 0),
              0u);
}

TEST(GltfModel, PrimitiveRules) {
    // Mode 4.0 is not an index: taken as triangles; opaque keeps low alpha.
    EXPECT_EQ(parts_of(read_text(tri_doc(R"(,"nodes":[{"mesh":0}])", R"(,"mode":4.0)"))).size(), 1u);
    std::vector<Part> opaque = parts_of(read_text(tri_doc(
        R"(,"nodes":[{"mesh":0}],"materials":[{"pbrMetallicRoughness":{"baseColorFactor":[0.5,2,-1,0.3]}}])",
        R"(,"material":0)")));
    ASSERT_EQ(opaque.size(), 1u);
    // 0.5 × 255 = 127.5 rounds up to 0x80, 2 is clamped to 0xFF and -1 to 0.
    EXPECT_EQ(opaque[0].face_colors, (std::vector<std::uint32_t>{0x80FF00}));
    // A skinned node ignores its own transform; two unnamed nodes give two
    // parts named after the mesh.
    std::vector<Part> two = parts_of(read_text(tri_doc(R"(,"nodes":[{"mesh":0,"skin":0,"translation":[5,5,5]},{"mesh":0}])")));
    ASSERT_EQ(two.size(), 2u);
    // With the translation applied the xs would be 5, 6, 5.
    EXPECT_EQ(two[0].xs, (std::vector<float>{0, 1, 0}));
    EXPECT_EQ(two[1].name, "M");
    // An index equal to the vertex count skips only that triangle.
    std::string with_indices = R"({"buffers":[{"uri":"data:;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAAAAECAAED"}],
        "bufferViews":[{"buffer":0},{"buffer":0,"byteOffset":36}],
        "accessors":[{"bufferView":0,"count":3,"type":"VEC3"},{"bufferView":1,"count":6,"componentType":5121}],
        "nodes":[{"mesh":0,"name":"N"}],"meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}]})";
    std::vector<Part> skip = parts_of(read_text(with_indices));
    ASSERT_EQ(skip.size(), 1u);
    // The second triangle uses vertex 3 of a mesh that has 0 to 2. body_gltf_read fails the whole
    // read for this, with "index out of range".
    EXPECT_EQ(skip[0].indices, (std::vector<std::uint32_t>{0, 1, 2}));
    // The single primitive takes its node's name; the mesh has none.
    EXPECT_EQ(skip[0].name, "N");
}

TEST(GltfModel, FourVerticesWithoutIndicesGiveOneTriangle) {
    std::vector<Part> p = parts_of(read_text(tri_doc(R"(,"nodes":[{"mesh":0}])", "", 4)));
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].indices.size(), 3u);
    // Just the vertices that a triangle uses are kept, so the fourth one, which lies past the end
    // of the buffer, does not appear.
    EXPECT_EQ(p[0].xs.size(), 3u);
}

TEST(GltfModel, TwoPrimitivesAreNamedAfterTheirMaterials) {
    // The delimiter J is needed because "Skin (Instance)" contains the sequence that would close a
    // plain raw string.
    std::string doc = R"J({"buffers":[{"uri":"data:;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA"}],
        "bufferViews":[{"buffer":0}],"accessors":[{"bufferView":0,"count":3,"type":"VEC3"}],
        "materials":[{"name":"Skin (Instance)"},{"name":"Eyes"}],"nodes":[{"mesh":0,"name":"Body"}],
        "meshes":[{"primitives":[{"attributes":{"POSITION":0},"material":0},{"attributes":{"POSITION":0},"material":1}]}]})J";
    std::vector<Part> p = parts_of(read_text(doc));
    ASSERT_EQ(p.size(), 2u);
    // With two primitives the node's name "Body" could not tell the parts apart, so the materials
    // name them, and the " (Instance)" ending is dropped.
    EXPECT_EQ(p[0].name, "Skin");
    EXPECT_EQ(p[1].name, "Eyes");
}

TEST(GltfModel, ParentCyclesEndAfterABoundedWalk) {
    // The two nodes are each other's parent, so a climb from node 0 to the top would not end by
    // itself.
    std::vector<Part> p = parts_of(read_text(tri_doc(
        R"(,"nodes":[{"mesh":0,"children":[1],"translation":[1,0,0]},{"children":[0],"translation":[1,0,0]}])")));
    ASSERT_EQ(p.size(), 1u);
    // Finite is all that is asked: each step up adds 1 to x, so the exact value would depend on
    // how far the walk goes.
    EXPECT_TRUE(std::isfinite(p[0].xs[0]));
}

}  // namespace
}  // namespace tovu::gltf

namespace tovu::gltf {
namespace {

// The same triangle read from a file beside the model works; the same bytes
// above the model's folder, or named by an absolute path, are never read,
// so a model cannot show another file's bytes as its positions.
TEST(GltfModel, BufferFilesComeFromTheModelsFolderOnly) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tovu-gltf-model-XXXXXX").string();
    const std::filesystem::path top = ::mkdtemp(tmpl.data());
    std::filesystem::create_directory(top / "model");
    const float tri[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const std::string bytes(reinterpret_cast<const char*>(tri), sizeof tri);
    std::ofstream(top / "model" / "tri.bin", std::ios::binary) << bytes;
    // The same valid triangle as the file inside, so if this one were read the model would load
    // and the test would notice.
    std::ofstream(top / "outside.bin", std::ios::binary) << bytes;
    const std::pair<std::string, bool> cases[] = {
        {"tri.bin", true},
        {"../outside.bin", false},
        {"../../../../../../../../" + (top / "outside.bin").relative_path().string(), false},
        {(top / "outside.bin").string(), false},
    };
    for (const auto& [uri, read] : cases) {
        const std::string doc = R"({"buffers":[{"uri":")" + uri + R"("}],"bufferViews":[{"buffer":0}],
            "accessors":[{"bufferView":0,"count":3,"type":"VEC3"}],
            "meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],"nodes":[{"mesh":0}]})";
        // Rewritten for each case, and closed at the end of the statement, so read_glb sees the
        // complete new document.
        std::ofstream(top / "model" / "m.gltf", std::ios::binary) << doc;
        const ReadResult r = read_glb((top / "model" / "m.gltf").string(), ReadOptions{});
        if (read) {
            const std::vector<Part> parts = parts_of(r);
            ASSERT_EQ(parts.size(), 1u) << uri;
            EXPECT_EQ(parts[0].xs, (std::vector<float>{0, 1, 0})) << uri;
        } else {
            // Just the presence of an error matters here; its text is left open.
            EXPECT_TRUE(std::holds_alternative<std::string>(r)) << uri << " was read";
        }
    }
    std::filesystem::remove_all(top);
}

}  // namespace
}  // namespace tovu::gltf
