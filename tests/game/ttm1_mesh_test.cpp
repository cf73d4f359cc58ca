/*
 * Builds TTM1 mesh files byte by byte and checks what the parser accepts, repairs or rejects, then
 * how a part is looked up by name. The small writers nest: numbers go into a part record, and
 * records follow a header holding the magic and the part count. The counts in a file are written
 * independently of the bytes that follow, which lets the failure cases claim more than they
 * contain.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/ttm1_mesh.h"

namespace tovu::game {
namespace {

std::string ttm_u32(std::uint32_t v) {
    std::string s(4, '\0');
    // The low byte goes first on any host: 3 becomes 03 00 00 00.
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
    return s;
}

std::string ttm_f32(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return ttm_u32(bits);
}

// A part record: name, V vertices (vertex k at x = k, uv (k, 0), normal up)
// and the given triangles.
std::string ttm_part(const std::string& name, std::uint32_t v, const std::vector<std::array<std::uint32_t, 3>>& tris) {
    // The name length is a single byte, so a name can have at most 255 bytes.
    std::string s(1, static_cast<char>(name.size()));
    s += name + ttm_u32(v) + ttm_u32(static_cast<std::uint32_t>(tris.size()));
    for (std::uint32_t k = 0; k < v; ++k)
        for (float f : {static_cast<float>(k), 0.0f, 0.0f, static_cast<float>(k), 0.0f, 0.0f, 1.0f, 0.0f}) s += ttm_f32(f);
    // Indices are written unchecked, so a test can name a vertex that doesn't exist.
    for (const auto& t : tris) s += ttm_u32(t[0]) + ttm_u32(t[1]) + ttm_u32(t[2]);
    return s;
}

std::string ttm_file(std::uint32_t parts, const std::string& body) { return "TTM1" + ttm_u32(parts) + body; }

GameMesh ttm_ok(const std::string& bytes) {
    auto r = parse_ttm1(bytes, "m.ttm");
    // A parse error is reported without stopping the test, and the caller then gets an empty mesh.
    if (auto* e = std::get_if<std::string>(&r)) ADD_FAILURE() << *e;
    auto* m = std::get_if<GameMesh>(&r);
    return m != nullptr ? *m : GameMesh{};
}

std::string ttm_error(const std::string& bytes) {
    auto r = parse_ttm1(bytes, "m.ttm");
    auto* e = std::get_if<std::string>(&r);
    return e != nullptr ? *e : "(parsed)";
}

TEST(Ttm1Mesh, ReadsPartsAndDropsTrianglesPastTheVertexCount) {
    // Index 3 is one past the last of three vertices, so only that triangle goes and the part
    // stays. Bytes after the last declared part are ignored.
    GameMesh m = ttm_ok(ttm_file(2, ttm_part("body", 3, {{0, 1, 2}, {0, 1, 3}}) + ttm_part("", 0, {})) + "trailing");
    ASSERT_EQ(m.parts.size(), 2u);
    EXPECT_EQ(m.parts[0].name, "body");
    EXPECT_EQ(m.parts[0].triangles.size(), 1u);
    EXPECT_EQ(m.parts[0].positions[2][0], 2.0f);
    EXPECT_EQ(m.parts[0].uvs[1][0], 1.0f);
    EXPECT_EQ(m.parts[0].normals[0][1], 1.0f);
    EXPECT_TRUE(m.parts[1].name.empty());
    EXPECT_TRUE(ttm_ok(ttm_file(0, "")).parts.empty());
}

TEST(Ttm1Mesh, LongAndInvalidNames) {
    const std::string long_name(255, 'n');
    EXPECT_EQ(ttm_ok(ttm_file(1, ttm_part(long_name, 0, {}))).parts[0].name, long_name);
    // 0xFF can't occur in UTF-8; it is replaced by U+FFFD, whose encoding is EF BF BD.
    EXPECT_EQ(ttm_ok(ttm_file(1, ttm_part("a\xFF", 0, {}))).parts[0].name, "a\xEF\xBF\xBD");
}

TEST(Ttm1Mesh, Failures) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string error;
    } cases[] = {
        {"short", "TTM1", "m.ttm: not an TTM1 mesh"},
        {"magic", "TTM2" + ttm_u32(0), "m.ttm: not an TTM1 mesh"},
        {"no part bytes", ttm_file(1, ""), "truncated"},
        {"name cut by the end", ttm_file(1, std::string(1, '\x09') + "abc"), "truncated"},
        {"vertex count beyond the file", ttm_file(1, std::string(1, '\0') + ttm_u32(1000000000) + ttm_u32(0)), "truncated"},
        {"triangle count beyond the file", ttm_file(1, std::string(1, '\0') + ttm_u32(0) + ttm_u32(0xFFFFFFFF)), "truncated"},
        {"part count beyond the file", ttm_file(0xFFFFFFFF, ttm_part("a", 0, {})), "truncated"},
        {"vertex data cut", ttm_file(1, ttm_part("a", 2, {}).substr(0, 20)), "truncated"},
    };
    // The huge counts must fail against the bytes left: a vertex takes 8 floats, 32 bytes, so
    // 1000000000 of them would need 32 GB. In the last case the header takes 10 bytes, leaving 10
    // of the 64 needed for two vertices.
    for (const Case& c : cases) EXPECT_EQ(ttm_error(c.bytes), c.error) << c.what;
}

TEST(Ttm1Mesh, FindPartPrefersExactThenContaining) {
    GameMesh m;
    m.parts.resize(2);
    struct Case {
        std::vector<std::string> names;
        std::string query;
        std::int64_t want;
    } cases[] = {
        {{"left_arm", "arm"}, "arm", 1},
        {{"left_arm", "right_arm"}, "arm", 0},
        {{"left_arm", "right_arm"}, "leg", -1},
        {{"a", ""}, "", 1},
        {{"a", "b"}, "", 0},
    };
    // An exact match wins even at a later index; otherwise the first name containing the query
    // does. Every name contains the empty string, so an empty query falls back to part 0.
    for (const Case& c : cases) {
        m.parts[0].name = c.names[0];
        m.parts[1].name = c.names[1];
        EXPECT_EQ(find_part(m, c.query), c.want) << c.query;
    }
}

}  // namespace
}  // namespace tovu::game
