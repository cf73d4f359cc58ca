/*
 * Follows a model from file bytes to numbers: split_container separates the JSON text from the
 * binary chunk, resolve_uri and load_buffers produce the buffers' bytes, and read_accessor turns
 * those into doubles. Most inputs are built in memory, with le32, chunk and glb_of stacked on each
 * other to make containers. The uri tests need real files and links, which ModelFolder creates and
 * removes. These functions are lenient: a refused uri gives empty bytes and a short buffer reads
 * as zeros, so many tests check for an empty or zero result rather than an error.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "gltf/accessor.h"
#include "gltf/container.h"
#include "json/value.h"

namespace tovu::gltf {
namespace {

// Lowest byte first whatever the machine's own order, since the bytes come from shifts: 258 gives
// 02 01 00 00.
std::string le32(std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
    return s;
}

// The length counts the data alone, not the eight bytes of length and type. Nothing is padded, so
// chunks may start at odd offsets.
std::string chunk(std::string_view type, std::string_view data) { return le32(data.size()) + std::string(type) + std::string(data); }

// The total includes the 12-byte header itself: one JSON chunk holding "{}" is 10 bytes, so the
// field says 22.
std::string glb_of(const std::string& chunks) { return "glTF" + le32(2) + le32(12 + chunks.size()) + chunks; }

// Lets byte vectors be compared with string literals and printed readably when a test fails.
std::string as_text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// The empty JSON chunk makes a file of exactly 12 + 8 = 20 bytes, which already counts as a
// container here, whereas body_gltf_read takes 20 bytes as JSON text.
TEST(GltfContainer, SplitsChunksKeepingLastJsonAndFirstNonEmptyBin) {
    // Appending the character keeps the zero byte; a literal "BIN\0" passed as a C string would
    // lose it and leave a three-byte type.
    const std::string bin0 = std::string("BIN") + '\0';
    struct Case {
        const char* what;
        std::string file;
        std::string json;
        std::string bin;
    } cases[] = {
        {"empty json chunk", glb_of(chunk("JSON", "")), "", ""},
        {"first bin empty, second kept", glb_of(chunk("JSON", "{}") + chunk(bin0, "") + chunk(bin0, "xy")), "{}", "xy"},
        {"two non-empty bins keep the first", glb_of(chunk(bin0, "ab") + chunk(bin0, "cd")), "", "ab"},
        {"later json replaces", glb_of(chunk("JSON", "1") + chunk("JSON", "2")), "2", ""},
        {"unknown chunk skipped", glb_of(chunk("XTRA", "zz") + chunk("JSON", "[]")), "[]", ""},
        {"length past the end is cut", "glTF" + le32(2) + le32(0) + le32(1000) + "JSON" + "{\"a\":1}", "{\"a\":1}", ""},
        {"short file is text", "glTF{}", "glTF{}", ""},
        {"other magic is text", "{\"asset\":{}} padding padding", "{\"asset\":{}} padding padding", ""},
    };
    for (const Case& c : cases) {
        // In the cut case the chunk declares 1000 bytes and 7 remain, so those 7 are the text. Its
        // total length field is 0, which does not stop the walk.
        Source s = split_container(c.file);
        EXPECT_EQ(s.json_text, c.json) << c.what;
        EXPECT_EQ(as_text(s.bin), c.bin) << c.what;
    }
}

TEST(GltfContainer, LengthNearFourGigabytesDoesNotWrapTheWalk) {
    // The last chunk starts at offset 22 and its data at 30. In 32 bits, 30 + 0xFFFFFFF8 wraps
    // back to 22, and the walk would meet the same chunk for ever. Cut to the file's end instead,
    // its text is "x", which replaces the earlier "{}".
    std::string file = glb_of(chunk("JSON", "{}")) + le32(0xFFFFFFF8u) + "JSON" + "x";
    EXPECT_EQ(split_container(file).json_text, "x");
}

TEST(GltfContainer, BaseFolder) {
    // Backslashes separate folders too and come back as slashes. A file in the root keeps "/",
    // which simply cutting at the last slash would turn into an empty folder.
    const std::pair<const char*, const char*> cases[] = {
        {"model.glb", "."}, {"a/b/model.glb", "a/b"}, {"a\\b\\model.glb", "a/b"}, {"/model.glb", "/"}};
    for (auto [path, folder] : cases) EXPECT_EQ(base_folder(path), folder) << path;
}

// A model's folder in the temporary folder, removed afterwards.
class ModelFolder {
public:
    // mkdtemp writes the final name over the X's, so it needs the string's own writable buffer.
    // The model sits one level down, which leaves room for files outside its folder but still
    // inside the temporary one.
    ModelFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "tovu-gltf-XXXXXX").string();
        top_ = ::mkdtemp(tmpl.data());
        std::filesystem::create_directories(top_ / "model");
    }
    // The error_code form reports a failure through ec instead of throwing, since an exception
    // leaving a destructor would end the program.
    ~ModelFolder() {
        std::error_code ec;
        std::filesystem::remove_all(top_, ec);
    }
    // A copy would remove the same folder a second time, while the other object still uses it.
    ModelFolder(const ModelFolder&) = delete;
    ModelFolder& operator=(const ModelFolder&) = delete;
    std::string model() const { return (top_ / "model").string(); }
    std::string top() const { return top_.string(); }
    // Takes a full path, not a name inside the folder. The temporary stream closes at the end of
    // the statement, so the file is complete when the call returns.
    void put(const std::string& path, const std::string& bytes) const { std::ofstream(path, std::ios::binary) << bytes; }

private:
    std::filesystem::path top_;
};

TEST(GltfContainer, ResolvesDataUrisAndFilesBeside) {
    ModelFolder m;
    // The braces make a string of two bytes, 7 and 8; parentheses would make seven characters of
    // value 8.
    m.put(m.model() + "/my file.bin", std::string{7, 8});
    std::string asked;
    // Notes the path before reading, so the test sees both what was opened and whether the reader
    // was called at all.
    FileReader files = [&](const std::string& p) {
        asked = p;
        return read_beside(p);
    };
    EXPECT_EQ(resolve_uri("data:application/octet-stream;base64,AAAA", m.model(), files), (Bytes{0, 0, 0}));
    // No "data:" in front: the "base64," marker is enough for the rest to be decoded.
    EXPECT_EQ(resolve_uri("whatever base64,AAAA", m.model(), files), (Bytes{0, 0, 0}));
    EXPECT_TRUE(resolve_uri("data:x;base64,A!==", m.model(), files).empty());
    EXPECT_EQ(resolve_uri("my%20file.bin", m.model(), files), (Bytes{7, 8}));
    // The reader gets the canonical path, with links resolved and %20 already turned into a space.
    EXPECT_EQ(asked, std::filesystem::canonical(m.model() + "/my file.bin").string());
    // Cleared so that an empty string afterwards proves the reader was not called again.
    asked.clear();
    EXPECT_TRUE(resolve_uri("my%41file.bin", m.model(), files).empty());
    EXPECT_EQ(asked, "");  // no such file: nothing is opened
}

// A uri names a file inside the model's folder or nothing: the reader is
// never handed a file above it, an absolute one, or one that is no regular
// file, whichever way the name or a link leads there.
TEST(GltfContainer, UrisStayInsideTheModelsFolder) {
    ModelFolder m;
    m.put(m.top() + "/secret.bin", "secret");
    m.put(m.model() + "/good.bin", "good");
    std::filesystem::create_directory(m.model() + "/sub");
    // This link's target is absolute and lies above the model's folder. The next one's is
    // relative, so it resolves against the folder that holds the link.
    std::filesystem::create_symlink(m.top() + "/secret.bin", m.model() + "/link_out.bin");
    std::filesystem::create_symlink("good.bin", m.model() + "/link_in.bin");
    const struct {
        std::string uri;
        std::string want;
    } cases[] = {
        {"good.bin", "good"},
        {"sub/../good.bin", "good"},
        {"link_in.bin", "good"},
        {"data:application/octet-stream;base64,Z29vZA==", "good"},
        {"../secret.bin", ""},
        {"../../../../../../../../etc/passwd", ""},
        {"/etc/passwd", ""},
        {m.top() + "/secret.bin", ""},
        {"link_out.bin", ""},
        {"sub", ""},
        {"sub/..%20", ""},
    };
    std::vector<std::string> asked;
    FileReader files = [&](const std::string& p) {
        asked.push_back(p);
        return read_beside(p);
    };
    for (const auto& c : cases) {
        EXPECT_EQ(as_text(resolve_uri(c.uri, m.model(), files)), c.want) << c.uri;
        // The same uri goes through load_buffers as well, which must give the same answer. A
        // refused buffer keeps its place as an empty entry, so the numbers of later buffers do not
        // shift.
        const json::Value doc = json::parse("{\"buffers\":[{\"uri\":\"" + c.uri + "\"}]}");
        const std::vector<Bytes> b = load_buffers(doc, {}, m.model(), files);
        ASSERT_EQ(b.size(), 1u) << c.uri;
        EXPECT_EQ(as_text(b[0]), c.want) << c.uri;
    }
    // For link_in.bin too, the path handed over is the link's target, so links are resolved before
    // the reader is called.
    for (const std::string& p : asked) EXPECT_NE(p.find("/model/good.bin"), std::string::npos) << p;
}

TEST(GltfContainer, BuffersWithoutUriShareOneBinaryChunk) {
    json::Value doc = json::parse(R"({"buffers":[{},{},{"uri":"data:;base64,AQ=="}]})");
    // A null reader will do because no buffer here names a file. The second buffer without a uri
    // is left empty, where body_gltf_read would fail the whole model.
    std::vector<Bytes> b = load_buffers(doc, Bytes{1, 2, 3}, ".", nullptr);
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0], (Bytes{1, 2, 3}));
    EXPECT_TRUE(b[1].empty());
    EXPECT_EQ(b[2], (Bytes{1}));
}

// On an error this records a failure and returns empty data, so the test goes on. Callers must
// assert the size before they index into the values.
AccessorData values_of(const std::string& doc_text, const std::vector<Bytes>& buffers, std::uint64_t index = 0) {
    json::Value doc = json::parse(doc_text);
    auto got = read_accessor(doc, buffers, index);
    if (auto* err = std::get_if<std::string>(&got)) ADD_FAILURE() << *err;
    auto* data = std::get_if<AccessorData>(&got);
    return data != nullptr ? *data : AccessorData{};
}

std::string error_of(const std::string& doc_text, const std::vector<Bytes>& buffers, std::uint64_t index = 0) {
    json::Value doc = json::parse(doc_text);
    auto got = read_accessor(doc, buffers, index);
    auto* err = std::get_if<std::string>(&got);
    return err != nullptr ? *err : "(no error)";
}

TEST(GltfAccessor, StridedNormalizedShorts) {
    Bytes buf(24, 0);
    const std::uint16_t v[6] = {65535, 0, 32768, 1, 2, 3};
    // Each element takes 6 bytes but starts 8 after the last, so bytes 6 and 7 are a gap. A reader
    // that ignored the stride would take its fourth value from offset 6.
    const std::size_t at[6] = {0, 2, 4, 8, 10, 12};
    for (int i = 0; i < 6; ++i) {
        buf[at[i]] = static_cast<std::uint8_t>(v[i]);
        buf[at[i] + 1] = static_cast<std::uint8_t>(v[i] >> 8);
    }
    AccessorData d = values_of(R"({"accessors":[{"bufferView":0,"count":2,"type":"VEC3","componentType":5123,
        "normalized":true}],"bufferViews":[{"buffer":0,"byteStride":8}]})", {buf});
    ASSERT_EQ(d.values.size(), 6u);
    EXPECT_EQ(d.components, 3u);
    for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(d.values[i], v[i] / 65535.0) << i;
}

TEST(GltfAccessor, ComponentTypesAndNormalisation) {
    struct Case {
        int type;
        bool normalized;
        Bytes bytes;
        double want;
    } cases[] = {
        {5121, true, {255}, 1.0},
        {5120, true, {0x80}, -1.0},
        {5120, false, {0xFE}, -2.0},
        {5122, true, {0x00, 0x80}, -1.0},
        {5122, false, {0xFF, 0xFF}, -1.0},
        {5125, false, {1, 0, 0, 1}, 16777217.0},
        {5126, false, {0, 0, 0xC0, 0x3F}, 1.5},
        {9999, false, {0xFF, 1, 1, 1}, -1.0},  // unknown: first byte, signed
    };
    // Signed minimums clamp to -1 when normalised. 16777217 is 2^24 + 1, which a float cannot
    // hold, so the value must reach the double without passing through one. The empty view stands
    // for buffer 0 from its first byte.
    for (const Case& c : cases) {
        std::string doc = R"({"accessors":[{"bufferView":0,"count":1,"componentType":)" + std::to_string(c.type) +
                          R"(,"normalized":)" + (c.normalized ? "true" : "false") + R"(}],"bufferViews":[{}]})";
        AccessorData d = values_of(doc, {c.bytes});
        ASSERT_EQ(d.values.size(), 1u) << c.type;
        EXPECT_DOUBLE_EQ(d.values[0], c.want) << c.type;
    }
}

TEST(GltfAccessor, ComponentCountsByType) {
    const std::pair<const char*, unsigned> cases[] = {{"\"VEC2\"", 2}, {"\"VEC3\"", 3}, {"\"VEC4\"", 4}, {"\"MAT2\"", 4},
                                                      {"\"MAT3\"", 9}, {"\"MAT4\"", 16}, {"\"SCALAR\"", 1},
                                                      {"\"vec3\"", 1}, {"7", 1}};
    // The type strings carry their own JSON quotes, so that 7 can go in as a bare number. An
    // unknown name, wrong case or non-string counts as one component.
    for (auto [type, n] : cases) {
        AccessorData d = values_of(std::string(R"({"accessors":[{"count":2,"type":)") + type + "}]}", {});
        EXPECT_EQ(d.components, n) << type;
        EXPECT_EQ(d.values.size(), 2u * n) << type;
    }
}

TEST(GltfAccessor, ShortBufferReadsZerosPastItsEnd) {
    AccessorData d = values_of(R"({"accessors":[{"bufferView":0,"count":2,"type":"VEC2","componentType":5121}],
        "bufferViews":[{"byteOffset":1}]})", {Bytes{9, 1, 2, 3}});
    // The view skips the 9, leaving three bytes for four components. body_gltf_read calls the same
    // situation "accessor out of range".
    EXPECT_EQ(d.values, (std::vector<double>{1, 2, 3, 0}));
    // A count beyond what the bytes hold still reads: the rest are zeros.
    AccessorData more = values_of(R"({"accessors":[{"bufferView":0,"count":3,"type":"VEC2","componentType":5121}],
        "bufferViews":[{}]})", {Bytes{4, 5}});
    EXPECT_EQ(more.values, (std::vector<double>{4, 5, 0, 0, 0, 0}));
}

TEST(GltfAccessor, CountsAndIndicesMustBePlainIntegers) {
    // Written as 3.0 or 3e0 the count reads as 0, with no error: values_of would have reported
    // one.
    EXPECT_TRUE(values_of(R"({"accessors":[{"count":3.0}]})", {}).values.empty());
    EXPECT_TRUE(values_of(R"({"accessors":[{"count":3e0}]})", {}).values.empty());
    EXPECT_EQ(values_of(R"({"accessors":[{"count":3}]})", {}).values.size(), 3u);
}

TEST(GltfAccessor, Failures) {
    const std::string seven = R"({"accessors":[{},{},{},{},{},{},{}]})";
    // Seven accessors are numbered 0 to 6, so 7 is the first number past the end.
    EXPECT_EQ(error_of(seven, {}, 7), "accessor 7 missing");
    EXPECT_EQ(error_of(R"({"accessors":[{"bufferView":0}],"bufferViews":[{"buffer":3}]})", {Bytes{}, Bytes{}}),
              "buffer missing");
    // A tiny file cannot ask for terabytes: the count is checked first.
    EXPECT_EQ(error_of(R"({"accessors":[{"bufferView":0,"count":1000000000000,"type":"MAT4"}],"bufferViews":[{}]})",
                       {Bytes(200, 0)}),
              "accessor 0 asks for more elements than its buffer holds");
    // This count is 2^64 - 1, so multiplying it by the 16 components of a MAT4 would overflow 64
    // bits. It is refused even though there is no buffer view.
    EXPECT_EQ(error_of(R"({"accessors":[{"count":18446744073709551615,"type":"MAT4"}]})", {}),
              "accessor 0 asks for more elements than its buffer holds");
}

TEST(GltfAccessor, HugeOffsetsReadAsZerosWithoutWrapping) {
    AccessorData d = values_of(R"({"accessors":[{"bufferView":0,"count":1,"byteOffset":18446744073709551615,
        "componentType":5121}],"bufferViews":[{"byteOffset":2}]})", {Bytes{5, 6, 7}});
    // In 64 bits the two offsets add up to 2^64 + 1, which wraps to 1 and would read the byte 6.
    EXPECT_EQ(d.values, (std::vector<double>{0}));
}

}  // namespace
}  // namespace tovu::gltf
