// The body session's glTF read: the GLB walk, data uris and buffer files,
// accessors and indices with their failure texts, primitive modes, node
// matrices, roots and world matrices.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "gltf/body_reader.h"

namespace tovu::gltf {
namespace {

namespace fs = std::filesystem;

// Four corners of a unit square (floats) and then seven byte indices.
constexpr const char* kSquare =
    "data:application/octet-stream;base64,"
    "AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAAAACAPwAAgD8AAAAAAAECAwIBAAA=";

// Gives each test a folder to write into, because body_gltf_read takes a path and looks for buffer
// files relative to the document's own folder.
class BodyGltfRead : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time out of each other's folder.
        // A folder that already exists is no failure for create_directories.
        dir_ = fs::temp_directory_path() / ("body-gltf-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // The stream is a temporary that closes at the end of its statement, so the bytes are on disk
    // before the path is returned. A name with ".." lands outside dir_, where TearDown does not
    // reach.
    std::string write(const std::string& name, const std::string& bytes) {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    // Each call overwrites the same model.gltf, so a test can call this in a loop. Failure texts
    // that carry the model's path name this file.
    std::variant<BodyGltf, std::string> read_text(const std::string& json) {
        return body_gltf_read(write("model.gltf", json));
    }
    fs::path dir_;
};

// A document with one buffer, the square's views and accessors, and one mesh
// whose single primitive is `prim`.
std::string square_doc(const std::string& prim, const std::string& extra_accessor = "",
                       const std::string& buffer = std::string("\"") + kSquare + "\"") {
    // `buffer` is pasted in as a JSON value and must bring its own quotes, and `extra_accessor`
    // must start with a comma. Accessors 0 and 1 are taken, so the first added one is number 2.
    // The second view starts at 48 because four corners of three 4-byte floats come before the
    // indices.
    return R"({"asset": {"version": "2.0"}, "buffers": [{"uri": )" + buffer + R"(}],
      "bufferViews": [{"buffer": 0, "byteOffset": 0}, {"buffer": 0, "byteOffset": 48}],
      "accessors": [{"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3"},
                    {"bufferView": 1, "componentType": 5121, "count": 7})" +
           extra_accessor + R"(],
      "meshes": [{"name": "m", "primitives": [)" + prim + R"(]}],
      "nodes": [{"mesh": 0}]})";
}

// The corner numbers of a soup over the square's four corners.
std::vector<int> corners(const std::vector<float>& soup) {
    std::vector<int> out;
    // x + 2y numbers the corners: (0,0) is 0, (1,0) is 1, (0,1) is 2 and (1,1) is 3. The bound k +
    // 3 <= size leaves out an incomplete last triple.
    for (std::size_t k = 0; k + 3 <= soup.size(); k += 3) out.push_back(static_cast<int>(soup[k] + 2 * soup[k + 1]));
    return out;
}

// Builds a container from (type, data) pairs. Types must be four characters long, data is not
// padded, and `tail` follows the last chunk without a header of its own.
std::string glb(const std::vector<std::pair<std::string, std::string>>& chunks, const std::string& tail = "") {
    std::string out = "glTF";
    // Version 2 and a total length of 0, both little-endian. The explicit size 8 is needed because
    // the literal holds zero bytes, which would otherwise end the string early. Files built this
    // way still read, so the total length is not relied on.
    out += std::string("\x02\0\0\0\0\0\0\0", 8);
    for (const auto& [type, data] : chunks) {
        const std::uint32_t n = static_cast<std::uint32_t>(data.size());
        // Writes the length lowest byte first. The shift binds tighter than the mask, so b = 1
        // gives (n >> 8) & 0xFF.
        for (int b = 0; b < 4; ++b) out += static_cast<char>(n >> (8 * b) & 0xFF);
        out += type;
        out += data;
    }
    return out + tail;
}

// Folds both outcomes into one string, so a single EXPECT_EQ covers success, as "(read)", and the
// exact failure text.
std::string body_error(const std::variant<BodyGltf, std::string>& r) {
    const std::string* e = std::get_if<std::string>(&r);
    return e ? *e : "(read)";
}

// A primitive that adds no triangles is not a failure: its mesh stays in the result with empty
// positions, which is why the mesh count is asserted as 1 for all cases.
TEST_F(BodyGltfRead, PrimitiveModesGiveTheirTriangles) {
    struct Case {
        const char* prim;
        std::vector<int> corners;
    } cases[] = {
        {R"({"attributes": {"POSITION": 0}, "indices": 1})", {0, 1, 2, 3, 2, 1}},  // 7 indices, 2 triangles
        {R"({"attributes": {"POSITION": 0}, "indices": 1, "mode": 4.0})", {0, 1, 2, 3, 2, 1}},
        {R"({"attributes": {"POSITION": 0}, "indices": 2, "mode": 5})", {0, 1, 2, 2, 1, 3}},
        {R"({"attributes": {"POSITION": 0}, "indices": 2, "mode": 6})", {0, 1, 2, 0, 2, 3}},
        {R"({"attributes": {"POSITION": 0}, "indices": 1, "mode": 1})", {}},  // lines add nothing
        {R"({"attributes": {"POSITION": 0}})", {0, 1, 2}},                    // 0, 1, 2, 3: one triangle
        {R"({"attributes": {"NORMAL": 0}, "indices": 1})", {}},               // no POSITION: skipped
    };
    // Becomes accessor 2: the first four of the seven indices, 0 1 2 3. As a strip the second
    // triangle is 2 1 3, its corners swapped to keep the winding; as a fan it is 0 2 3.
    const std::string strip = R"(, {"bufferView": 1, "componentType": 5121, "count": 4})";
    for (const Case& c : cases) {
        auto r = read_text(square_doc(c.prim, strip));
        ASSERT_TRUE(std::holds_alternative<BodyGltf>(r)) << c.prim << ": " << body_error(r);
        const BodyGltf& g = std::get<BodyGltf>(r);
        ASSERT_EQ(g.meshes.size(), 1u);
        EXPECT_EQ(g.meshes[0].name, "m");
        EXPECT_EQ(corners(g.meshes[0].positions), c.corners) << c.prim;
    }
}

// Each case puts one primitive in square_doc, with at most one accessor of its own, and compares
// the whole text. The cases that expect "(read)" mark the limits of what is still accepted.
TEST_F(BodyGltfRead, EveryFailureHasItsText) {
    const std::string pos = R"("attributes": {"POSITION": 3})";
    struct Case {
        std::string prim, accessor, want;
    } cases[] = {
        {pos, R"({"bufferView": 0, "componentType": 5126, "type": "VEC3"})", "accessor count"},
        {pos, R"({"bufferView": 0, "componentType": 5126, "count": 1.0, "type": "VEC3"})", "accessor count"},
        {pos, R"({"bufferView": 0, "componentType": 5126, "count": 1, "type": "MAT4"})", "unsupported accessor type"},
        {pos, R"({"bufferView": 0, "count": 1, "type": "VEC3"})", "componentType"},
        {pos, R"({"bufferView": 0, "componentType": 5124, "count": 1, "type": "VEC3"})", "unsupported component type"},
        {pos, R"({"bufferView": "0", "componentType": 5126, "count": 1, "type": "VEC3"})", "accessor without bufferView"},
        {pos, R"({"bufferView": 2, "componentType": 5126, "count": 1, "type": "VEC3"})", "(read)"},  // empty view: buffer 0
        {pos, R"({"bufferView": 0, "componentType": 5126, "count": 5, "type": "VEC3"})", "accessor out of range"},
        {R"("attributes": {"POSITION": 0}, "indices": 3)", R"({"bufferView": 1, "componentType": 5122, "count": 3})",
         "unsupported index type"},
        {R"("attributes": {"POSITION": 0}, "indices": 3)", R"({"componentType": 5121, "count": 3})",
         "accessor without bufferView"},
        {R"("attributes": {"POSITION": 0}, "indices": 3)", R"({"bufferView": 1, "componentType": 5121, "count": 9})",
         "index accessor out of range"},
        {R"("attributes": {"POSITION": 0}, "indices": 3)",
         R"({"bufferView": 1, "byteOffset": 3, "componentType": 5121, "count": 3})", "(read)"},  // 3, 2, 1
        {R"("attributes": {"POSITION": 0}, "indices": 3)",
         R"({"bufferView": 1, "byteOffset": 7, "componentType": 5123, "count": 1})", "index accessor out of range"},
        {R"("attributes": {"POSITION": 3}, "indices": 1)", R"({"bufferView": 0, "componentType": 5126, "count": 1, "type": "VEC3"})",
         "index out of range"},
        {R"("attributes": {"POSITION": 9})", "", "accessor count"},  // past the accessors: no keys
        {R"("attributes": {"POSITION": 0}, "extensions": {"KHR_draco_mesh_compression": {}})", "", "draco"},
    };
    for (const Case& c : cases) {
        // The empty object fills slot 2, so the case's accessor is number 3, the number the
        // primitives refer to. The ranges follow from the buffer's 48 + 7 = 55 bytes: five VEC3
        // floats need 60, and a two-byte index at 48 + 7 would end at 57.
        const std::string extra = c.accessor.empty() ? "" : ", {}, " + c.accessor;
        auto r = read_text(square_doc("{" + c.prim + "}", extra));
        // "draco" is a marker, not the text itself: that message begins with the model's path,
        // which depends on the process id.
        const std::string want = c.want == "draco" ? (dir_ / "model.gltf").string() + ": Draco-compressed meshes are not supported" : c.want;
        EXPECT_EQ(body_error(r), want) << c.prim << " " << c.accessor;
    }
    // The view's buffer must be one of the loaded buffers.
    std::string doc = square_doc(R"({"attributes": {"POSITION": 0}})");
    // Must match square_doc's first view character for character. If it did not, find would return
    // npos and replace would throw.
    const std::string first = R"({"buffer": 0, "byteOffset": 0})";
    doc.replace(doc.find(first), first.size(), R"({"buffer": 1, "byteOffset": 0})");
    EXPECT_EQ(body_error(read_text(doc)), "buffer index");
}

TEST_F(BodyGltfRead, DataUrisAndBufferFiles) {
    // A position accessor of n unsigned bytes reads when the buffer holds n.
    const auto fits = [&](const std::string& uri, int n) {
        // The accessor has no type and so counts one component per element, which makes n elements
        // need n bytes. There are no nodes; the meshes alone make the reader load the buffer.
        const std::string doc = R"({"buffers": [{"uri": ")" + uri + R"("}], "bufferViews": [{"buffer": 0}],
          "accessors": [{"bufferView": 0, "componentType": 5121, "count": )" + std::to_string(n) + R"(}],
          "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}]})";
        return body_error(read_text(doc));
    };
    EXPECT_EQ(fits("data:application/octet-stream;base64,AAAA", 3), "(read)");
    EXPECT_EQ(fits("data:application/octet-stream;base64,AAAA", 4), "accessor out of range");
    // The payload is decoded as base64 even when the uri does not say so: "QQ==" is one byte here,
    // not four characters. The next cases show that the padding may be missing.
    EXPECT_EQ(fits("data:,QQ==", 1), "(read)");
    EXPECT_EQ(fits("data:,QQ==", 2), "accessor out of range");
    EXPECT_EQ(fits("data:,QQ", 1), "(read)");
    EXPECT_EQ(fits("data:,Q", 1), "accessor out of range");  // one character: no byte
    EXPECT_EQ(fits("data:,-_-_", 3), "(read)");              // the url alphabet too
    // The doubled backslash reaches the JSON as \n, so the uri holds a real line break, which is
    // refused rather than skipped.
    EXPECT_EQ(fits("data:,AA\\nAA", 1), "invalid base64 in glTF buffer");
    EXPECT_EQ(fits("data:nocomma", 1), "bad data URI");
    write("my mesh.bin", "abc");
    // The file's name holds a literal "%41". Had the reader decoded it to "A", it would look for
    // myA.bin and fail.
    write("my%41.bin", "abcd");
    EXPECT_EQ(fits("my%20mesh.bin", 3), "(read)");
    EXPECT_EQ(fits("my%41.bin", 4), "(read)");  // only %20 is decoded
    EXPECT_EQ(fits("lost.bin", 1), (dir_ / "lost.bin").string() + ": No such file or directory");
    // The model names its buffer files: one outside its folder is not read.
    write("../body-gltf-outside.bin", "abc");
    EXPECT_EQ(fits("../body-gltf-outside.bin", 1),
              (dir_ / "../body-gltf-outside.bin").string() + ": path leaves the document's folder");
    // This file lies beside dir_, not in it, so TearDown would leave it behind.
    fs::remove(dir_.parent_path() / "body-gltf-outside.bin");
    // Joining an absolute path with / discards the left side, so the expected text starts with
    // plain /etc/hostname.
    EXPECT_EQ(fits("/etc/hostname", 1), (dir_ / "/etc/hostname").string() + ": absolute path in document");
    // Buffers without a uri take the binary chunk, the first one only.
    const std::string two = R"({"buffers": [{"byteLength": 3}, {"byteLength": 3}]})";
    // The first buffer takes the chunk and the second finds nothing left, which fails the whole
    // read. The size 4 keeps the zero byte in the chunk type.
    EXPECT_EQ(body_error(body_gltf_read(write("two.glb", glb({{"JSON", two}, {std::string("BIN\0", 4), "abc"}})))),
              "buffer without data");
    const std::string one = R"({"buffers": [{}]})";
    EXPECT_EQ(body_error(body_gltf_read(write("one.glb", glb({{"JSON", one}, {std::string("BIN\0", 4), "abc"}})))), "(read)");
    EXPECT_EQ(body_error(body_gltf_read(write("nobin.glb", glb({{"JSON", one}})))), "buffer without data");
}

TEST_F(BodyGltfRead, GlbChunks) {
    const std::string a = R"({"meshes": [{"name": "a"}]})", b = R"({"meshes": [{"name": "b"}]})";
    const std::string bin(std::string("BIN\0", 4));
    // 20 bytes starting "glTF" are JSON text (which does not parse); 21 are a container.
    const std::string p20 = write("short.glb", std::string("glTF") + std::string(16, '\0'));
    // rfind with position 0 tests for a prefix, so the parser's own wording after the path is not
    // pinned.
    EXPECT_EQ(body_error(body_gltf_read(p20)).rfind(p20 + ": ", 0), 0u);
    // The header is 12 bytes and a chunk header 8, so 21 is the first size with a byte to spare.
    // The zero bytes make an empty chunk whose type is not JSON.
    EXPECT_EQ(body_error(body_gltf_read(write("s21.glb", std::string("glTF") + std::string(17, '\0')))), "GLB without JSON chunk");
    EXPECT_EQ(body_error(body_gltf_read(write("bins.glb", glb({{bin, "abcd"}})))), "GLB without JSON chunk");
    // The later JSON chunk wins. The seven bytes at the end are one short of a chunk header and
    // are ignored, not reported as truncated.
    auto two = body_gltf_read(write("two.glb", glb({{"JSON", a}, {"JSON", b}}, "1234567")));
    ASSERT_TRUE(std::holds_alternative<BodyGltf>(two)) << body_error(two);
    EXPECT_EQ(std::get<BodyGltf>(two).meshes[0].name, "b");
    std::string cut = glb({{"JSON", a}, {bin, "abcd"}});
    // The last chunk now declares four bytes and holds three. This reader fails there, while
    // split_container shortens such a chunk.
    cut.resize(cut.size() - 1);
    EXPECT_EQ(body_error(body_gltf_read(write("cut.glb", cut))), "truncated GLB chunk");
    EXPECT_EQ(body_error(body_gltf_read((dir_ / "none.glb").string())), (dir_ / "none.glb").string() + ": No such file or directory");
}

TEST_F(BodyGltfRead, AccessorValues) {
    // Normalised signed bytes: -128 reads as -1, 127 as 1.
    const std::string doc = R"({"buffers": [{"uri": "data:,gH8AAAAAAAAA"}], "bufferViews": [{"buffer": 0}],
      "accessors": [{"bufferView": 0, "componentType": 5120, "normalized": true, "count": 3, "type": "VEC3"},
                    {"componentType": 5126, "count": 3, "type": "VEC3"}],
      "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}, {"attributes": {"POSITION": 1}}]}]})";
    // -128 / 127 is about -1.008, so the expected -1 needs a clamp as well as the division.
    auto r = read_text(doc);
    ASSERT_TRUE(std::holds_alternative<BodyGltf>(r)) << body_error(r);
    const std::vector<float>& p = std::get<BodyGltf>(r).meshes[0].positions;
    // Both primitives go into one soup: two times three vertices times three floats. Entries 9 to
    // 17 belong to the second primitive.
    ASSERT_EQ(p.size(), 18u);
    EXPECT_EQ(p[0], -1.0f);
    EXPECT_EQ(p[1], 1.0f);
    for (std::size_t k = 9; k < 18; ++k) EXPECT_EQ(p[k], 0.0f);  // no bufferView: zeros at the origin
}

TEST_F(BodyGltfRead, NodeMatricesRootsAndWorlds) {
    const std::string doc = R"({"nodes": [
      {"name": "root", "translation": [1, 0, 0], "children": [1, 2, 1, 7, -1]},
      {"name": "kid", "translation": [0, 1, 0], "children": [2, 1]},
      {"name": "shared", "rotation": [0, 0, 0, 2], "scale": [2, "x", 2]},
      {"name": "outside", "translation": [5, 5, 5]},
      {"matrix": [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 9, 9, "nine", 1], "translation": [0, 0, 3]}],
      "scenes": [{"nodes": [0]}]})";
    auto r = read_text(doc);
    ASSERT_TRUE(std::holds_alternative<BodyGltf>(r)) << body_error(r);
    const BodyGltf& g = std::get<BodyGltf>(r);
    ASSERT_EQ(g.nodes.size(), 5u);
    // The -1 is dropped because children are unsigned, while the repeated 1 and the 7 past the
    // last node stay. The world walk below has to cope with both, and with node 1 naming itself as
    // a child.
    EXPECT_EQ(g.nodes[0].children, (std::vector<std::uint64_t>{1, 2, 1, 7}));
    EXPECT_EQ(g.roots, (std::vector<std::uint64_t>{0}));
    const BodyMatrix shared = g.nodes[2].local;  // unit rotation, a non-number scale entry read as 1
    EXPECT_EQ(shared, (BodyMatrix{2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}));
    EXPECT_EQ(g.nodes[4].local[14], 3.0f);  // 15 numbers in the matrix: translation, rotation, scale
    // Matrices are stored by columns, so entries 12 to 14 hold the translation. The result has an
    // entry for each node, reached or not.
    const std::vector<BodyMatrix> w = body_gltf_world_matrices(g.nodes, g.roots);
    EXPECT_EQ(w[0][12], 1.0f);
    EXPECT_EQ(w[1][12], 1.0f);
    EXPECT_EQ(w[1][13], 1.0f);
    // Node 2 is a child of both the root and the kid. A depth-first walk in child order would come
    // through the kid and give 1.
    EXPECT_EQ(w[2][13], 0.0f);  // reached from the root first, not through the kid
    EXPECT_EQ(w[2][0], 2.0f);
    EXPECT_EQ(w[3][12], 0.0f);  // outside the scene: the identity, not its translation
    // A scene with no nodes: the parentless nodes are the roots.
    auto bare = read_text(R"({"scenes": [{"nodes": []}], "nodes": [{"children": [1]}, {}, {"children": [9]}]})");
    ASSERT_TRUE(std::holds_alternative<BodyGltf>(bare)) << body_error(bare);
    // Node 1 is left out because node 0 lists it. The child 9 names no node and does no harm.
    EXPECT_EQ(std::get<BodyGltf>(bare).roots, (std::vector<std::uint64_t>{0, 2}));
    // A 16-number matrix is taken as it stands.
    BodyMatrix m = body_gltf_node_local(nullptr);
    // A null node gives the identity: no translation, no rotation and a scale of 1.
    EXPECT_EQ(m, (BodyMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
}

}  // namespace
}  // namespace tovu::gltf
