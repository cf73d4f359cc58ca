// The three built-ins that read glTF models (glb_read, gltf_load and
// body_model_load) read the files a model names only from the model's own
// folder: a model whose buffer climbs out of it, or names an absolute path,
// cannot show another file's bytes as its triangle.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/test_support.h"

namespace tovu::runtime::testing {
namespace {

namespace fs = std::filesystem;

// Builds a glTF model whose single buffer is the given uri. The 36 bytes are three vertices of
// three 4-byte floats (component type 5126), used in order since there is no index list. The uri
// is pasted in unescaped, so it must not hold a quote or a backslash.
std::string one_triangle_model(const std::string& uri) {
    return R"({"asset":{"version":"2.0"},"buffers":[{"uri":")" + uri + R"(","byteLength":36}],
        "bufferViews":[{"buffer":0,"byteLength":36}],
        "accessors":[{"bufferView":0,"count":3,"type":"VEC3","componentType":5126}],
        "meshes":[{"name":"tri","primitives":[{"attributes":{"POSITION":0}}]}],
        "nodes":[{"mesh":0,"name":"tri"}],"scenes":[{"nodes":[0]}],"scene":0})";
}

TEST(ModelUris, ModelReadersStayInsideTheModelsFolder) {
    // mkdtemp writes the unique name over the six X characters, hence a string that can be
    // changed.
    std::string tmpl = (fs::temp_directory_path() / "tovu-model-uri-XXXXXX").string();
    const fs::path top = ::mkdtemp(tmpl.data());
    fs::create_directory(top / "model");
    const float tri[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const std::string bytes(reinterpret_cast<const char*>(tri), sizeof tri);
    std::ofstream(top / "model" / "tri.bin", std::ios::binary) << bytes;
    // Holds the same valid triangle as tri.bin, so a refusal can only come from where the file
    // lies, not from what is in it.
    std::ofstream(top / "secret.bin", std::ios::binary) << bytes;
    // The data: row carries its bytes inside the model and needs no file. The deep row climbs
    // towards the root and comes down again by the full path; the last row names a folder.
    const struct {
        const char* file;
        std::string uri;
        bool read;
    } cases[] = {
        {"good.gltf", "tri.bin", true},
        {"data.gltf", "data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA", true},
        {"up.gltf", "../secret.bin", false},
        {"deep.gltf", "../../../../../../../.." + (top / "secret.bin").string(), false},
        {"absolute.gltf", (top / "secret.bin").string(), false},
        {"folder.gltf", ".", false},
    };
    auto in = interp_new();
    for (const auto& c : cases) {
        const std::string path = (top / "model" / c.file).string();
        std::ofstream(path, std::ios::binary) << one_triangle_model(c.uri);
        const std::string parts = call(*in, "glb_read", {S(path)});
        EXPECT_EQ(parts != "[]", c.read) << "glb_read " << c.file << ": " << parts;
        const std::string model = call(*in, "gltf_load", {S(path)});
        // gltf_load answers -1 on failure, which is counted as no triangles. Otherwise its number
        // is passed on, as one interpreter serves all rows and the numbers are not fixed.
        const std::string tris = model == "-1" ? "0" : call(*in, "gltf_tris", {N(std::stod(model))});
        EXPECT_EQ(tris, c.read ? "1" : "0") << "gltf_load " << c.file << ": " << model;
        // body_message is called only if the check fails, since gtest evaluates the streamed text
        // just then.
        const std::string body = call(*in, "body_model_load", {S(path)});
        EXPECT_EQ(body != "-1", c.read) << "body_model_load " << c.file << ": " << body << " "
                                        << call(*in, "body_message", {});
    }
    fs::remove_all(top);
}

}  // namespace
}  // namespace tovu::runtime::testing
