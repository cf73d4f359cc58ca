// The game family through the dispatcher: which names it takes, how its
// arms read loose arguments and mesh, part, set and texture numbers, and
// the neutral answers of numbers out of range. Meshes are written as TTM1
// files with known geometry.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "builtins/call_table.h"
#include "builtins/gfx/graphics_state.h"
#include "runtime/test_support.h"

using namespace tovu::runtime;
using namespace tovu::runtime::testing;

namespace {

// One part as the test describes it, before it is turned into bytes. The indices in tris count
// from 0 within this part's own at list, not across the whole mesh.
struct GfPart {
    std::string name;
    std::vector<std::array<float, 3>> at;
    std::vector<std::array<std::uint32_t, 3>> tris;
};

// Lowest byte first, whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
std::string gf_u32(std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
    return s;
}

// Copies the bit pattern instead of converting the value: 1.0f is 0x3F800000 and is written as 00
// 00 80 3F.
std::string gf_f32(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return gf_u32(bits);
}

// Every vertex has uv (x, y) and the normal (0, 0, -1).
std::string gf_mesh_bytes(const std::vector<GfPart>& parts) {
    // The part count follows the four-letter mark directly. For kGfArms the file comes to 8 + 125
    // + 176 = 309 bytes.
    std::string b = "TTM1" + gf_u32(static_cast<std::uint32_t>(parts.size()));
    for (const GfPart& p : parts) {
        // The name length is a single byte, so 255 is the longest name that can be written; 256
        // would wrap to 0 and shift all that follows.
        b += static_cast<char>(p.name.size());
        // Both counts come before the vertex data, so a reader knows the size of the part's
        // remaining data at this point.
        b += p.name + gf_u32(static_cast<std::uint32_t>(p.at.size())) + gf_u32(static_cast<std::uint32_t>(p.tris.size()));
        for (const auto& v : p.at)
            for (float f : {v[0], v[1], v[2], v[0], v[1], 0.0f, 0.0f, -1.0f}) b += gf_f32(f);
        // A triangle takes 12 bytes and a vertex 32 (eight floats), so left_arm is 1 + 8 + 8 +
        // 3*32 + 12 = 125 bytes. Indices are written unchecked, which lets a test store one that
        // is out of range.
        for (const auto& t : p.tris) b += gf_u32(t[0]) + gf_u32(t[1]) + gf_u32(t[2]);
    }
    return b;
}

// Mesh "arms": part 0 left_arm, one triangle; part 1 arm, a quad of two
// triangles beside it and a third triangle naming vertex 4 of 4, dropped.
const std::vector<GfPart> kGfArms = {
    {"left_arm", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}},
    {"arm", {{2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {2, 1, 0}}, {{0, 1, 2}, {0, 2, 3}, {0, 1, 4}}},
};
// Mesh "sides": three parts, the last named by 255 bytes.
const std::vector<GfPart> kGfSides = {
    {"left_arm", {}, {}}, {"right_arm", {}, {}}, {std::string(255, 'n'), {}, {}}};

// Gives each test a fresh interpreter and folder, so mesh and set numbers start at 0 again and the
// expected numbers below can be written as constants.
class GameFamily : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("TOVU_HEADLESS", "1", 1);
        in = interp_new();
        // The process id keeps test processes running side by side out of each other's files.
        dir = std::filesystem::temp_directory_path() / ("tovu_game_family_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        // Sets up the canvas by hand. Width, height and the pixel count must agree (64 * 64 =
        // 4096), and the camera is fitted to the same size so that tm_draw has a view to project
        // into.
        auto& ctx = graphics(*in).ctx;
        ctx.canvas.width = 64;
        ctx.canvas.height = 64;
        ctx.canvas.pixels.assign(64 * 64, 0);
        ctx.camera.fit_canvas(64, 64);
    }
    void TearDown() override {
        in.reset();
        std::filesystem::remove_all(dir);
        ::unsetenv("TOVU_HEADLESS");
    }
    // Replaces a file of the same name, and closes it before returning, so the path can be loaded
    // at once.
    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string c(std::string_view name, std::vector<Value> args = {}) { return call(*in, name, std::move(args)); }
    // Gives the length of the list a call returns. A failed call or a result that is no list gives
    // SIZE_MAX, which cannot be mistaken for one of the expected lengths.
    std::size_t length(std::string_view name, std::vector<Value> args) {
        BuiltinResult r = call_builtin(*in, name, args);
        return r.ok() && r.value().is_list() ? r.value().as_list().size() : SIZE_MAX;
    }
    // Loads arms (mesh 0), sides (mesh 1) and a mesh without parts (mesh 2).
    void load_three() {
        // The expected numbers hold only if nothing was loaded before in this interpreter. A
        // failed ASSERT leaves this helper but not the test that called it.
        ASSERT_EQ(c("tm_load", {S(write("arms.ttm", gf_mesh_bytes(kGfArms)))}), "0");
        ASSERT_EQ(c("tm_load", {S(write("sides.ttm", gf_mesh_bytes(kGfSides)))}), "1");
        ASSERT_EQ(c("tm_load", {S(write("none.ttm", gf_mesh_bytes({})))}), "2");
    }
    std::unique_ptr<Interpreter> in;
    std::filesystem::path dir;
};

// The prefixes tm_, pfx_ and coll_ claim whatever follows them, so a bad name there gets the
// family's own error. Without the underscore a name falls through to the general "unknown
// function". rand_seed is matched whole, so one letter less or more is not taken.
TEST_F(GameFamily, NamesTakenAndDeclined) {
    const CallCase cases[] = {
        {"tm_", {}, "error: unknown game3d builtin 'tm_'"},
        {"pfx_", {}, "error: unknown game3d builtin 'pfx_'"},
        {"coll_", {}, "error: unknown game3d builtin 'coll_'"},
        {"tm_nope", {}, "error: unknown game3d builtin 'tm_nope'"},
        {"coll_box", {N(1)}, "error: unknown game3d builtin 'coll_box'"},
        {"rand_seed", {}, "()"},
        {"tm", {}, "error: unknown function 'tm'"},
        {"coll", {}, "error: unknown function 'coll'"},
        {"pfx", {}, "error: unknown function 'pfx'"},
        {"rand_see", {}, "error: unknown function 'rand_see'"},
        {"rand_seeds", {}, "error: unknown function 'rand_seeds'"},
    };
    expect_calls(*in, cases);
}

// Mesh numbers are cut toward zero: 1.9 becomes 1 and answers mesh 1's three parts. Negative
// numbers, NaN, lists and texts that are no number become 0, so they answer for mesh 0. A huge
// number stays out of range and does not wrap. Texts are trimmed of Unicode white space before
// they are read.
TEST_F(GameFamily, MeshNumbersAndLooseArguments) {
    load_three();
    const double nan = std::nan("");
    // Mesh 0 has two parts, mesh 1 three, mesh 2 none.
    const CallCase cases[] = {
        {"tm_groups", {}, "2"},
        {"tm_groups", {N(-1)}, "2"},
        {"tm_groups", {N(nan)}, "2"},
        {"tm_groups", {N(1e30)}, "0"},
        {"tm_groups", {N(1.9)}, "3"},
        {"tm_groups", {N(2)}, "0"},
        {"tm_groups", {B(true)}, "3"},
        {"tm_groups", {S(" 1.5 ")}, "3"},
        {"tm_groups", {S("\t1\r\n")}, "3"},
        {"tm_groups", {S("\xC2\xA0" "1" "\xC2\xA0")}, "3"},          // no-break space
        {"tm_groups", {S("\xE2\x80\x83" "1" "\xE3\x80\x80")}, "3"},  // em space, ideographic space
        {"tm_groups", {S("\xC2\x85" "1" "\xE2\x80\xA8")}, "3"},      // next line, line separator
        {"tm_groups", {S("\xE2\x80\x8B" "1")}, "2"},                 // a zero-width space is no white space
        {"tm_groups", {S("one")}, "2"},
        {"tm_groups", {S("")}, "2"},
        {"tm_groups", {L({N(1)})}, "2"},
        {"tm_group", {N(0), S("arm")}, "1"},  // the exact name wins
        {"tm_group", {N(1), S("arm")}, "0"},  // else the first containing it
        {"tm_group", {N(1), S("")}, "0"},
        {"tm_group", {N(0), S("leg")}, "-1"},
        {"tm_group", {N(2), S("arm")}, "-1"},
        {"tm_group", {N(9), S("arm")}, "-1"},
        {"tm_group_name", {N(0), N(-1)}, "left_arm"},
        {"tm_group_name", {N(0), S(" 1 ")}, "arm"},
        {"tm_group_name", {N(0), N(2)}, ""},
        {"tm_group_name", {N(1), N(2)}, std::string(255, 'n')},
        {"tm_group_tris", {N(0), N(1)}, "2"},
        {"tm_group_tris", {N(0), N(5)}, "0"},
        {"tm_group_tris", {N(1e30), N(0)}, "0"},
        {"tm_bounds", {N(2)}, "[inf, inf, inf, -inf, -inf, -inf]"},
        {"tm_bounds", {N(0), N(1)}, "[2, 0, 0, 3, 1, 0]"},
    };
    // Part 1 of arms has two triangles, not three, since index 4 is past its four vertices. Empty
    // bounds stay at the starting values of a minimum and maximum search, with no vertex to narrow
    // them. An empty name is contained in any name, so the first part matches.
    expect_calls(*in, cases);
}

TEST_F(GameFamily, LoadingAndItsFailures) {
    const std::string arms = write("arms.ttm", gf_mesh_bytes(kGfArms));
    EXPECT_EQ(c("tm_load", {S(arms)}), "0");
    EXPECT_EQ(c("tm_load", {S(arms)}), "1");  // the same file twice: two meshes
    // A relative path missing from the working folder is looked up in the
    // module's folder.
    in->base_dir = dir.string();
    // Works because the bare name is not found in the working folder and base_dir now points to
    // where the file was written.
    EXPECT_EQ(c("tm_load", {S("arms.ttm")}), "2");
    // Bytes after the last part are ignored, and the mesh takes the next number.
    EXPECT_EQ(c("tm_load", {S(write("tail.ttm", gf_mesh_bytes(kGfArms) + "extra bytes"))}), "3");
    // The length bytes are separate literals because a hex escape takes all the hex digits that
    // follow: "\x05ab" would be one oversized character. The {path} mark stands for a path known
    // only at run time.
    struct Case {
        std::string bytes;
        std::string message;  // after "tm_load: "
    } cases[] = {
        {"TTM", "{path}: not an TTM1 mesh"},
        {"TTMX" + gf_u32(0), "{path}: not an TTM1 mesh"},
        {"TTM1" + gf_u32(1), "truncated"},
        {"TTM1" + gf_u32(1) + "\x05" + "ab", "truncated"},  // a name cut short ends at the vertex count
        {"TTM1" + gf_u32(1) + "\x01" + "a" + gf_u32(1000) + gf_u32(0), "truncated"},
    };
    for (const Case& k : cases) {
        const std::string path = write("bad.ttm", k.bytes);
        std::string want = k.message;
        if (want.starts_with("{path}")) want.replace(0, 6, path);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(c("tm_load", {S(path)}), "-1") << want;
        // Compares the whole captured text, so a failed load must print exactly one line.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "tm_load: " + want + "\n");
    }
    // The four good loads took numbers 0 to 3, so 4 is where a failed load would have left a mesh.
    EXPECT_EQ(c("tm_groups", {N(4)}), "0");  // nothing was added
}

TEST_F(GameFamily, DrawAndEdgesTakeNaNAsNumberZero) {
    load_three();
    const double nan = std::nan("");
    // Keeps the other arguments equal, so two results differ only through mesh, part or texture.
    // Texture -1 draws without one.
    auto draw = [&](Value mesh, Value part, double texture = -1) {
        return c("tm_draw", {mesh, part, N(texture), N(0), N(0), N(9)});
    };
    // The results are taken from live calls and not written as constants; the NaN rows below are
    // compared with them. Part -1 is the whole mesh and NaN is part 0, so the two must differ for
    // those rows to prove anything.
    const std::string all = draw(N(0), N(-1)), first = draw(N(0), N(0));
    EXPECT_NE(all, "0");
    EXPECT_NE(first, "0");
    EXPECT_NE(all, first);
    const CallCase cases[] = {
        {"tm_draw", {}, "0"},
        {"tm_draw", {N(-1), N(-1), N(-1), N(0), N(0), N(9)}, "0"},
        {"tm_draw", {N(3), N(-1), N(-1), N(0), N(0), N(9)}, "0"},
        {"tm_draw", {N(0), N(-1), N(0), N(0), N(0), N(9)}, "0"},  // no texture 0 yet
        {"tm_draw", {N(0), N(2), N(-1), N(0), N(0), N(9)}, "0"},
        {"tm_draw", {N(nan), N(-1), N(-1), N(0), N(0), N(9)}, all},
        {"tm_draw", {N(0), N(nan), N(-1), N(0), N(0), N(9)}, first},
        {"tm_edges", {}, "[]"},
        {"tm_edges", {N(3)}, "[]"},
        {"tm_edges", {N(2)}, "[]"},
    };
    // Unlike tm_groups, which reads -1 as mesh 0, tm_draw draws nothing for a negative mesh.
    expect_calls(*in, cases);
    // An edge is six numbers, two end points of three coordinates. The quad's diagonal belongs to
    // both of its triangles and is not open, so the quad gives 4 * 6 = 24, part 0 gives 3 * 6 =
    // 18, and together they make 42.
    struct EdgeCase {
        std::vector<Value> args;
        std::size_t numbers;
    } edges[] = {
        {{N(0)}, 42},                 // three open edges of part 0, four of the quad
        {{N(0), N(0)}, 18},
        {{N(0), N(1)}, 24},
        {{N(0), N(-1), N(1)}, 6},     // at most one edge
        {{N(0), N(-1), N(-4)}, 6},    // below 1 counts as 1
        {{N(nan), N(0)}, 18},
        {{N(0), N(nan)}, 18},
        {{S(" 0 "), S("1")}, 24},
    };
    for (const EdgeCase& k : edges) EXPECT_EQ(length("tm_edges", k.args), k.numbers) << k.args.size();
}

// The rows build on one another: each successful coll_build takes the next set number, and later
// rows query sets 0 to 3. A NaN mesh is refused here, while a NaN set number in coll_ray is read
// as set 0.
TEST_F(GameFamily, CollisionSetNumbers) {
    load_three();
    const double nan = std::nan("");
    const CallCase cases[] = {
        {"coll_tris", {}, "0"},  // no set yet
        {"coll_build", {}, "-1"},
        {"coll_build", {N(nan)}, "-1"},
        {"coll_build", {N(3)}, "-1"},
        {"coll_build", {N(0)}, "0"},
        {"coll_build", {S("0")}, "1"},
        {"coll_build", {N(0), N(2)}, "2"},    // a part number at the part count: an empty set
        {"coll_build", {N(0), N(nan)}, "3"},  // NaN takes every part
        {"coll_tris", {}, "3"},
        {"coll_tris", {N(-1)}, "3"},
        {"coll_tris", {N(2)}, "0"},
        {"coll_tris", {N(3)}, "3"},
        {"coll_tris", {N(9)}, "0"},
        {"coll_ray", {}, "[-1, 0, 0, 0]"},
        {"coll_ray", {N(-1), N(0.2), N(0.2), N(-5), N(0), N(0), N(1)}, "[-1, 0, 0, 0]"},
        {"coll_ray", {N(nan), N(0.2), N(0.2), N(-5), N(0), N(0), N(1)}, "[5, 0, 0, 1]"},
        {"coll_ray", {N(2), N(0.2), N(0.2), N(-5), N(0), N(0), N(1)}, "[-1, 0, 0, 0]"},
        {"coll_ray", {N(0), N(0.2), N(0.2), N(-5), N(0), N(0), N(1), N(5)}, "[-1, 0, 0, 0]"},  // at the max distance
        {"coll_sphere", {N(-1), N(1), N(2), N(3)}, "[1, 2, 3, 0, 0, 0, 0, 0]"},
        {"coll_sphere", {N(9), N(1), N(2), N(3)}, "[1, 2, 3, 0, 0, 0, 0, 0]"},
    };
    // The ray starts at z = -5 and meets part 0 in the plane z = 0, so the distance is 5. The
    // hit's (0, 0, 1) equals the cross product of the triangle's edges, not the (0, 0, -1) stored
    // in the file. A maximum distance of 5 excludes a hit at exactly 5. With an unknown set the
    // sphere's centre comes back unmoved.
    expect_calls(*in, cases);
}

// Counts carry over from row to row: 16 by default, then 16 + 2000 = 2016, then 2019. A particle
// with life 0 is still counted until pfx_step removes it, which takes the count from 2 to 1.
// Counts of zero or less add nothing.
TEST_F(GameFamily, ParticleCountsAndCap) {
    const CallCase cases[] = {
        {"pfx_count", {}, "0"},
        {"pfx_burst", {}, "()"},
        {"pfx_count", {}, "16"},
        {"pfx_rain", {N(0), N(0), N(10), N(10), N(0), N(3000)}, "()"},
        {"pfx_count", {}, "2016"},  // at most 2000 a call
        {"pfx_burst", {N(0), N(0), N(0), S(" 3 ")}, "()"},
        {"pfx_count", {}, "2019"},
        {"pfx_clear", {}, "()"},
        {"pfx_max", {N(5)}, "()"},  // the cap becomes 16
        {"pfx_burst", {N(0), N(0), N(0), N(20)}, "()"},
        {"pfx_count", {}, "16"},
        {"pfx_clear", {}, "()"},
        {"pfx_emit", {N(0), N(0), N(0), N(0), N(0), N(0), N(0)}, "()"},  // life 0
        {"pfx_emit", {}, "()"},
        {"pfx_count", {}, "2"},
        {"pfx_step", {}, "()"},
        {"pfx_count", {}, "1"},
        {"pfx_burst", {N(0), N(0), N(0), N(-4)}, "()"},
        {"pfx_rain", {N(0), N(0), N(1), N(1), N(0), N(0)}, "()"},
        {"pfx_count", {}, "1"},
    };
    expect_calls(*in, cases);
}

TEST_F(GameFamily, TextAndRandomUtilities) {
    // Two digits stand for one byte. The byte count is held between 1 and 256, so -3 gives 2
    // digits and 1000 gives 512; a missing count or a text that is no number gives 32 bytes.
    struct HexCase {
        std::vector<Value> args;
        std::size_t digits;
    } hex[] = {
        {{}, 64}, {{N(0)}, 2}, {{N(-3)}, 2}, {{N(1000)}, 512}, {{S(" 3 ")}, 6}, {{S("x")}, 64}, {{B(true)}, 2},
    };
    for (HexCase& k : hex) {
        BuiltinResult r = call_builtin(*in, "random_hex", k.args);
        ASSERT_TRUE(r.ok() && r.value().is_str());
        const std::string& s = r.value().as_str();
        EXPECT_EQ(s.size(), k.digits);
        EXPECT_EQ(s.find_first_not_of("0123456789abcdef"), std::string::npos) << s;
    }
    const CallCase cases[] = {
        {"str_to_hex", {S("\xC3\xA9")}, "c3a9"},
        {"str_to_hex", {}, ""},
        {"str_to_hex", {N(12)}, "3132"},
        {"hex_to_str", {S("c3a9")}, "\xC3\xA9"},
        {"hex_to_str", {S("414")}, "A"},
        {"hex_to_str", {S("zz41")}, "A"},
        {"hex_to_str", {S("+741")}, "\x07" "A"},
        {"hex_to_str", {S("ff")}, "\xEF\xBF\xBD"},
    };
    // Hex is read in pairs: a last single digit is dropped and a pair that is no number is
    // skipped. "+7" does pass as a number and gives byte 7. A result that is not valid UTF-8, such
    // as the lone byte ff, comes back as the replacement character U+FFFD.
    expect_calls(*in, cases);
    c("rand_seed", {N(0)});
    // The state always has its lowest bit set, so seed 0 becomes 1.
    EXPECT_EQ(in->rng_state, 1u);
    c("rand_seed", {S("x")});
    EXPECT_EQ(in->rng_state, 0x9E3779B97F4A7C15ull | 1u);
    auto other = interp_new();
    c("rand_seed", {N(7)});
    call(*other, "rand_seed", {N(7)});
    // The two interpreters take turns, so equal numbers also show that each keeps its own random
    // state.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c("rand"), call(*other, "rand", {}));
}

}  // namespace
