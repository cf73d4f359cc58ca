// The 3-D camera, primitive, shading and mesh built-ins on a headless
// canvas: worked values of the camera, the queue each primitive leaves, the
// settings each setter stores, bakes and the mesh cache, mesh files, and the
// shape-name fallback drawing a shape.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "builtins/call_table.h"
#include "builtins/gfx/graphics_state.h"
#include "builtins/core/std_output.h"
#include "game/scene_draw.h"
#include "gfx/flush.h"
#include "runtime/test_support.h"

using namespace tovu::runtime;
using namespace tovu::runtime::testing;

namespace {

// Fixture that runs built-ins by name through a fresh headless interpreter and then inspects the
// graphics context they changed. A call returns its result as printed text, so a test can compare
// that text and also read queue sizes, settings or pixels straight from the context. State builds
// up from call to call within one test, and later expectations count on what earlier calls left
// behind.
class Scene3dBuiltins : public ::testing::Test {
protected:
    // The environment variable has to be set before the interpreter is created, so that the
    // graphics state comes up without a real window.
    void SetUp() override {
        ::setenv("TOVU_HEADLESS", "1", 1);
        in = interp_new();
        // The process id in the directory name keeps test processes that run at the same time from
        // sharing or deleting each other's mesh files.
        dir = std::filesystem::temp_directory_path() / ("tovu_scene3d_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    // The interpreter goes first, while the headless setting and the scratch directory it ran with
    // are still in place.
    void TearDown() override {
        in.reset();
        std::filesystem::remove_all(dir);
        ::unsetenv("TOVU_HEADLESS");
    }
    tovu::gfx::GfxContext& ctx() { return graphics(*in).ctx; }
    // Failures come back as text starting with "error:" rather than as exceptions, which is why
    // tests compare prefixes.
    std::string c(std::string_view name, std::vector<Value> args = {}) { return call(*in, name, std::move(args)); }
    size_t queued() { return ctx().draw_list.commands.size(); }
    // Sizes the canvas without opening a window. The pixels are zeroed, so a non-zero pixel later
    // means something was drawn, and the camera is refitted because projection depends on the
    // canvas size.
    void canvas(size_t w, size_t h) {
        ctx().canvas.width = w;
        ctx().canvas.height = h;
        ctx().canvas.pixels.assign(w * h, 0);
        ctx().camera.fit_canvas(w, h);
    }
    std::unique_ptr<Interpreter> in;
    std::filesystem::path dir;
};

// Builds a mesh file in memory: a 16-byte header (magic, four zero bytes, height, count) followed
// by 39-byte records of nine floats and three colour bytes. The count in the header and the number
// of records written are separate arguments, so a test can make a header that promises more than
// the file holds.
std::string scene3d_mesh_file(uint32_t count, uint32_t records, float height = 1.5f) {
    std::string b = "TMSH";
    b.append(4, '\0');
    char f[4];
    std::memcpy(f, &height, 4);
    b.append(f, 4);
    // The count is written low byte first and starts at offset 12, after three four-byte fields.
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((count >> (8 * i)) & 0xFF));
    for (uint32_t r = 0; r < records; ++r) {
        const float v[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        b.append(reinterpret_cast<const char*>(v), sizeof v);
        // The three bytes read back as the colour 0x102030, which is 1056816 in decimal.
        b += "\x10\x20\x30";
    }
    return b;
}

}  // namespace

// The table runs on the default camera, so its rows must come before the setters below. The origin
// lands at the centre of a 1920 by 1080 view and one unit to the right moves 216 pixels. A point
// that cannot be projected gives -99999 for both screen coordinates but still reports its depth.
TEST_F(Scene3dBuiltins, CameraAndProjection) {
    const CallCase cases[] = {
        {"project_3d", {N(0), N(0), N(0)}, "[960, 540, 0]"},
        {"project_3d", {N(1), N(0), N(0)}, "[1176, 540, 0]"},
        {"project_3d", {N(0), N(0), N(-5)}, "[-99999, -99999, -5]"},
        {"project_3d", {S("x")}, "error: cannot convert \"x\" to a number"},
        {"cam_lift", {}, "0"},
        {"mouse_ray", {}, "[0, 0, 0, 0, 0, 1]"},
        {"set_camera_hyper", {N(-3)}, "()"},
    };
    for (const CallCase& cs : cases) {
        const std::string got = c(cs.name, cs.args);
        // For error rows just the prefix is compared, so the message after it may be reworded
        // without breaking the test.
        if (cs.want.rfind("error:", 0) == 0)
            EXPECT_EQ(got.substr(0, 6), "error:") << cs.name;
        else
            EXPECT_EQ(got, cs.want) << cs.name;
    }
    // The last table row passed -3; a negative radius is stored as zero.
    EXPECT_EQ(ctx().camera.warp_radius, 0.0f);
    // The angle is pi cut to eight decimals, so the result is compared with a tolerance.
    EXPECT_NEAR(std::stod(c("cam_lift", {N(3.14159265), N(2)})), 2.0, 1e-5);
    // Sets centre (100, 50), focal length 200 and depth offset 10. With the camera at x = 1 and
    // then moved by 1, the point x = 3 is one unit off axis: 100 + 1 x 200 / 10 = 120.
    c("set_projection", {N(100), N(50), N(200), N(10)});
    c("set_camera_pos", {N(1), N(0), N(0)});
    c("move_camera", {N(1)});
    EXPECT_EQ(c("project_3d", {N(3), N(0), N(0)}), "[120, 50, 0]");
    c("set_zdist", {N(4)});
    EXPECT_EQ(ctx().camera.depth_offset, 4.0f);
    // The roll is given as an angle, so zero stores a cosine of 1, whereas set_camera below takes
    // the cosine and sine themselves.
    c("camera_roll", {N(0)});
    EXPECT_EQ(ctx().camera.roll_cos, 1.0f);
    c("set_camera", {N(0), N(1)});
    EXPECT_EQ(ctx().camera.yaw_sin, 1.0f);
    EXPECT_EQ(c("设镜", {N(1), N(0), N(1), N(0)}), "()");  // another name of the same built-in
    EXPECT_EQ(ctx().camera.yaw_cos, 1.0f);
}

// Follows the queue length through a run of calls. The counts are cumulative, so inserting a call
// early in the test shifts the numbers after it.
TEST_F(Scene3dBuiltins, PrimitivesQueue) {
    c("line3d", {N(0), N(0), N(0), N(1), N(1), N(1)});
    c("line3d", {N(1), N(1), N(1), N(0), N(0), N(0)});       // the same segment reversed
    // 1.001 x 64 is 64.064, which rounds to 64, the same grid step as 1.0, so the segment counts
    // as already drawn.
    c("line3d", {N(0), N(0), N(0), N(1), N(1), N(1.001)});   // rounds onto the same 1/64 grid
    EXPECT_EQ(queued(), 1u);
    c("line3d", {N(0), N(0), N(-9), N(1), N(1), N(-9)});     // behind the camera
    EXPECT_EQ(queued(), 1u);
    c("fill", {N(0), N(0), N(0)});
    c("line3d", {N(0), N(0), N(0), N(1), N(1), N(1)});       // a clear forgets drawn segments
    EXPECT_EQ(queued(), 2u);
    c("triangle3d", {N(0), N(0), N(0), N(1), N(0), N(0), N(0), N(1), N(0)});
    EXPECT_EQ(queued(), 3u);
    // Each row gives the arguments, the printed result and how many triangles the polygon adds.
    // Coordinates are taken in threes and the polygon is cut into a fan, so n corners give n - 2
    // triangles: 9 numbers make 1, 12 make 2, and 7 make none because they hold just two whole
    // corners. Thirty numbers are ten corners but add 6 triangles, what a fan over eight corners
    // gives. A single argument must be a list, while several plain numbers are read as the
    // coordinates themselves.
    struct Poly {
        std::vector<Value> args;
        std::string want;
        size_t added;
    } polys[] = {
        {{L({N(0), N(0), N(0), N(1), N(0), N(0), N(1)})}, "()", 0},
        {{L({N(0), N(0), N(0), N(1), N(0), N(0), N(1), N(1), N(0)})}, "()", 1},
        {{L(std::vector<Value>(30, N(0)))}, "()", 6},
        {{N(5)}, "error: draw_polygon_3d: expected list", 0},
        {{N(1), N(2)}, "()", 0},
        {{N(0), N(0), N(0), N(1), N(0), N(0), N(1), N(1), N(0), N(0), N(1), N(0)}, "()", 2},
    };
    for (const Poly& p : polys) {
        // Measured as a difference because earlier rows and calls leave their commands in the
        // queue.
        const size_t before = queued();
        EXPECT_EQ(c("draw_polygon_3d", p.args), p.want);
        EXPECT_EQ(queued() - before, p.added) << p.args.size();
    }
    EXPECT_EQ(c("depth_triangle", {N(0), N(0), N(10), N(0), N(0), N(10), N(3)}), "()");
    // The argument is cut to a whole number, so 0.9 means off; with no argument the test is
    // switched on.
    c("set_depth_test", {N(0.9)});
    EXPECT_FALSE(ctx().depth_test);
    c("set_depth_test");
    EXPECT_TRUE(ctx().depth_test);
    // Lowered by hand first, so the check below can pass only if clear_depth itself raises the
    // flag.
    ctx().clear_depth_pending = false;
    c("clear_depth");
    EXPECT_TRUE(ctx().clear_depth_pending);
}

// Checks how setters turn loose script numbers into stored values: clamping, truncation, scaling
// and defaults for missing arguments. It reads the context directly, as these calls draw nothing.
TEST_F(Scene3dBuiltins, ShadingSettings) {
    // Light colours are accepted in two scales. The first light, in 0 to 255, is divided by 255,
    // so 128 becomes about 0.502. The second has small values and is kept as given, so a channel
    // may exceed 1 for a brighter light.
    c("add_light", {N(0), N(5), N(0), N(255), N(128), N(0)});
    c("add_light", {N(0), N(5), N(0), N(1.5), N(1), N(1)});
    ASSERT_EQ(ctx().lights.size(), 2u);
    EXPECT_FLOAT_EQ(ctx().lights[0].green, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(ctx().lights[1].red, 1.5f);
    c("clear_lights");
    EXPECT_TRUE(ctx().lights.empty());
    // Two bands is the lower limit, for 1 as well as for negative input.
    c("set_cel_bands", {N(1)});
    EXPECT_EQ(ctx().shading.bands, 2u);
    c("set_cel_bands", {N(-7)});
    EXPECT_EQ(ctx().shading.bands, 2u);
    // The mode is held to 255 rather than wrapped; 300 would otherwise become 44.
    c("set_shade_mode", {N(300)});
    EXPECT_EQ(ctx().shade_mode, 255u);
    // The colour channels are clamped one by one before packing: 300 becomes FF, -4 becomes 00 and
    // 16 is hex 10, giving 0xFF0010. The last argument is the end distance.
    c("set_fog", {N(300), N(-4), N(16), N(2), N(9)});
    EXPECT_EQ(ctx().fog_colour, 0xFF0010u);
    EXPECT_EQ(ctx().fog_end, 9.0f);
    // The first set_material call creates the material. This property leaves the roughness at 0.8.
    c("set_material", {S("gloss"), N(1)});
    ASSERT_TRUE(ctx().material);
    EXPECT_EQ(ctx().material->roughness, 0.8f);
    // Fractions are cut off rather than rounded, so 2.7 bands become 2.
    c("set_material", {S("toon_bands"), N(2.7)});
    EXPECT_EQ(ctx().material->toon_bands, 2u);
    c("set_material", {S("albedo"), N(-5)});
    EXPECT_EQ(ctx().material->albedo, 0u);
    c("reset_material");
    EXPECT_FALSE(ctx().material);
    // Without arguments a material is still created, which undoes the reset just above.
    c("set_material");
    EXPECT_TRUE(ctx().material);
    // With no arguments the fixed normal has -1 as its y component.
    c("set_normal_override");
    EXPECT_TRUE(ctx().has_fixed_normal);
    EXPECT_EQ(ctx().fixed_normal[1], -1.0f);
    c("reset_normal_override");
    EXPECT_FALSE(ctx().has_fixed_normal);
    c("set_flat_shade", {N(0.4)});
    EXPECT_EQ(ctx().flat_shade, 0u);
    // One argument replaces the base radius alone; the growth factor stays at 0.6.
    c("shadow_params", {N(20)});
    EXPECT_EQ(ctx().shadows.base_radius, 20.0f);
    EXPECT_EQ(ctx().shadows.radius_growth, 0.6f);
    // A negative strength becomes 0, and the threshold is held at 0.99, just short of full
    // brightness.
    c("set_bloom", {N(-1), N(3)});
    EXPECT_EQ(ctx().post.bloom_strength, 0.0f);
    EXPECT_EQ(ctx().post.bloom_threshold, 0.99f);
    // The strength is capped at 1. Radius and range have lower bounds, 1 and 0.001, so a script
    // passing zero cannot store a zero.
    c("set_ssao", {N(2), N(0), N(0)});
    EXPECT_EQ(ctx().post.occlusion_strength, 1.0f);
    EXPECT_EQ(ctx().post.occlusion_radius, 1.0f);
    EXPECT_EQ(ctx().post.occlusion_range, 0.001f);
    // Fine depth ranges below a hundredth are kept as given.
    c("set_ssao", {N(0.5), N(6), N(0.005)});
    EXPECT_EQ(ctx().post.occlusion_range, 0.005f);
    EXPECT_EQ(c("toon_highlight", {S("x")}).substr(0, 6), "error:");
    // Shadow colour channels are divided by 255: 51 / 255 = 0.2.
    EXPECT_EQ(c("set_shadow_color", {N(255), N(0), N(51)}), "()");
    EXPECT_FLOAT_EQ(ctx().shading.shadow_b, 0.2f);
}

// Follows mesh slots through baking, drawing, caching and freeing. Slot numbers are handed out in
// order and a freed one is used again, so each expected number depends on the bakes before it.
TEST_F(Scene3dBuiltins, BakesAndTheMeshCache) {
    EXPECT_EQ(c("mesh_bake_begin"), "()");
    // Between begin and end the drawing calls record into the mesh: one triangle plus a square cut
    // in two makes the three expected in slot 0.
    c("triangle3d", {N(0), N(0), N(0), N(1), N(0), N(0), N(0), N(1), N(0)});
    c("draw_polygon_3d", {L({N(0), N(0), N(0), N(1), N(0), N(0), N(1), N(1), N(0), N(0), N(1), N(0)})});
    EXPECT_EQ(queued(), 0u);  // recorded, not drawn
    EXPECT_EQ(c("mesh_bake_end"), "0");
    EXPECT_EQ(ctx().mesh_slots[0].size(), 3u);
    EXPECT_EQ(c("mesh_bake_end"), "1");  // no bake open: an empty mesh
    c("mesh_bake_draw", {N(0), N(0), N(0), N(1)});
    EXPECT_EQ(queued(), 3u);
    // Drawing in colour has to work with a colour of its own and then put the current one back, so
    // a distinctive value is set first to show that it survives.
    ctx().colour = 0x123456;
    c("mesh_bake_draw_col", {N(0)});
    EXPECT_EQ(ctx().colour, 0x123456u);
    c("mesh_bake_draw", {N(99)});  // no such slot
    // Slot 0 was drawn twice, at three triangles a time; the missing slot 99 added nothing.
    EXPECT_EQ(queued(), 6u);
    // Keys may be negative, so -1 as the answer for a missing key speaks about the slot and not
    // about the key.
    c("mesh_cache_put", {N(-7), N(1)});
    EXPECT_EQ(c("mesh_cache_get", {N(-7)}), "1");
    EXPECT_EQ(c("mesh_cache_get", {N(8)}), "-1");
    // Clearing the cache frees the slots it refers to. Slot 1 was cached and becomes available,
    // while slot 0 was never put in and keeps its mesh.
    c("mesh_cache_clear");
    EXPECT_EQ(c("mesh_cache_get", {N(-7)}), "-1");
    EXPECT_EQ(c("mesh_bake_end"), "1");  // the freed slot comes back
    // 256 puts of slots that were never made, then more: the flush hands
    // none of them out, and the next bake ends safely.
    for (int k = 0; k < 300; ++k) c("mesh_cache_put", {N(k), N(1000 + k)});
    // Slots 0 and 1 are taken, so 2 is next. Had the flush put the cached numbers on the free
    // list, a number from 1000 up would come back instead.
    EXPECT_EQ(c("mesh_bake_end"), "2");
    // 1e30 is far beyond any integer slot number, so the conversion must not turn it into a slot
    // that could be freed or handed out.
    for (int k = 0; k < 300; ++k) c("mesh_cache_put", {N(k), N(1e30)});
    c("mesh_cache_clear");
    EXPECT_EQ(c("mesh_bake_end"), "3");
}

// Covers loading from disk: one good file, then one per kind of failure. A failure answers -1 and
// writes a message, so both the return value and the captured text are checked.
TEST_F(Scene3dBuiltins, MeshFilesLoadOrReport) {
    std::string err;
    // The capture points at a local string, so it has to be switched off before the test returns.
    set_stderr_capture(&err);
    // The stream is a temporary that closes at the end of its statement, so the file is complete
    // on disk before its path is returned. Binary mode keeps the bytes as they are.
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    };
    EXPECT_EQ(c("mesh_load", {S(write("good.tmsh", scene3d_mesh_file(2, 2)))}), "0");
    EXPECT_NE(err.find("(2 tris, h=1.50)"), std::string::npos) << err;
    // Three records need 3 x 39 = 117 bytes after the header, and the file holds 78.
    EXPECT_EQ(c("mesh_load", {S(write("short.tmsh", scene3d_mesh_file(3, 2)))}), "-1");
    EXPECT_NE(err.find("mesh_load: truncated ("), std::string::npos);
    // A count whose byte size wraps 32 bits is still refused.
    EXPECT_EQ(c("mesh_load", {S(write("huge.tmsh", scene3d_mesh_file(0xFFFFFFFFu, 1)))}), "-1");
    EXPECT_EQ(c("mesh_load", {S(write("bad.tmsh", "TMSX0000"))}), "-1");
    EXPECT_NE(err.find("mesh_load: bad header ("), std::string::npos);
    EXPECT_EQ(c("mesh_load", {S((dir / "none.tmsh").string())}), "-1");
    EXPECT_NE(err.find("mesh_load failed ("), std::string::npos);
    set_stderr_capture(nullptr);
    // The two triangles queued here are the two records of the good file, so slot 0 was not
    // disturbed by the failed loads.
    c("mesh_draw", {N(0), N(0), N(0), N(0)});
    EXPECT_EQ(queued(), 2u);
    c("mesh_draw", {N(5)});  // beyond the table
    EXPECT_EQ(queued(), 2u);
    // A negative gain is stored as zero.
    c("mesh_hue", {N(1), N(-2)});
    EXPECT_EQ(ctx().mesh_tint_gain, 0.0f);
}

// The binary mesh reader answers lists: shared corners merge by their exact
// bytes (-0.0 is a corner of its own), a count beyond the records reads the
// whole records only, and a bad file answers the empty list.
TEST_F(Scene3dBuiltins, BinaryMeshReadMergesCorners) {
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    };
    // Two records of the same three corners, then one with a -0.0 corner.
    std::string b = scene3d_mesh_file(3, 2, 2.25f);
    const float v[9] = {-0.0f, 0, 0, 1, 0, 0, 0, 1, 0};
    b.append(reinterpret_cast<const char*>(v), sizeof v);
    // The length is passed explicitly because the middle byte is zero and would otherwise end the
    // string after one character.
    b += std::string("\xff\x00\x01", 3);
    // The lists are height, x, y and z of the merged corners, three indices per triangle, and
    // colours. Nine corners shrink to four: the second record reuses 0, 1, 2, and the third needs
    // a new corner 3 for its -0.0, which prints as 0. Its colour bytes FF 00 01 make 16711681.
    EXPECT_EQ(c("tmesh_bin_read", {S(write("m.tmsh", b))}),
              "[2.25, [0, 1, 0, 0], [0, 0, 1, 0], [0, 0, 0, 0], [0, 1, 2, 0, 1, 2, 3, 1, 2], "
              "[1056816, 1056816, 16711681]]");
    // The count says five, the file holds three whole records and a part.
    std::string counted = b;
    // Byte 12 is the low byte of the count. The seven bytes added below are far short of a 39-byte
    // record, so the result has to equal that of the untouched file.
    counted[12] = 5;
    counted += "partial";
    EXPECT_EQ(c("tmesh_bin_read", {S(write("c.tmsh", counted))}), c("tmesh_bin_read", {S((dir / "m.tmsh").string())}));
    // Backslashes are path separators.
    std::string back = (dir / "m.tmsh").string();
    std::replace(back.begin(), back.end(), '/', '\\');
    EXPECT_EQ(c("tmesh_bin_read", {S(back)}), c("tmesh_bin_read", {S((dir / "m.tmsh").string())}));
    // A header cut short, a wrong magic, a missing file and a directory in place of a file, in
    // that order.
    for (const std::string& bad : {write("short.tmsh", "TMSH0000"), write("magic.tmsh", "TMSX" + b.substr(4)),
                                   (dir / "none.tmsh").string(), dir.string()})
        EXPECT_EQ(c("tmesh_bin_read", {S(bad)}), "[]") << bad;
    EXPECT_EQ(c("tmesh_bin_read"), "[]");
}

// Checks meshes passed as plain lists, where a script can supply wrong indices or types, and the
// projection that hands its results back as lists.
TEST_F(Scene3dBuiltins, ListMeshesAndProjection) {
    const Value verts = L({N(0), N(0), N(0), N(1), N(0), N(0), N(0), N(1), N(0)});
    // With three vertices the valid indices are 0 to 2, so index 9 drops its own triangle while
    // the first is still drawn.
    c("draw_mesh", {verts, L({N(0), N(1), N(2), N(0), N(1), N(9)})});  // the second triple is out of range
    EXPECT_EQ(queued(), 1u);
    c("draw_mesh", {verts, L({N(0), N(1), N(2)}), N(0), N(0), N(-20)});  // behind the camera
    EXPECT_EQ(queued(), 1u);
    // A number where the vertex list belongs draws nothing and leaves the queue as it was.
    c("draw_mesh", {N(1), L({})});
    EXPECT_EQ(queued(), 1u);
    // Three rows of four with the translation in the last column. The point (1, 2, 0) moves to (1,
    // 2, -5), so its depth is 5, x becomes 1 x 100 / 5 = 20, and y becomes -40 because screen y
    // grows downwards.
    const Value m = L({N(1), N(0), N(0), N(0), N(0), N(1), N(0), N(0), N(0), N(0), N(1), N(-5)});
    EXPECT_EQ(c("mesh3d_project", {L({N(1)}), L({N(2)}), L({N(0)}), m, N(1), N(100)}),
              "[[20], [-40], [5], [1], [2], [-5], 7924.65]");  // 7919 + 1.31 + 2 x 2.17
    // No points, together with a matrix that is too short, gives an empty list instead of an
    // error.
    EXPECT_EQ(c("mesh3d_project", {L({}), L({}), L({}), L({N(1)})}), "[]");
}

// Calls a shape by its bare name, then draws the queue and measures the painted area, so the
// default size and position are checked as pixels.
TEST_F(Scene3dBuiltins, ShapeNameFallbackDrawsTheShape) {
    canvas(64, 64);
    EXPECT_EQ(c("cube"), "()");
    // Six faces of two triangles each.
    EXPECT_EQ(queued(), 12u);
    tovu::gfx::flush_sequence(ctx());
    // The limits start inverted, so if nothing were painted they would stay at 64 and 0 and the
    // checks would fail.
    size_t lo_x = 64, hi_x = 0, lo_y = 64, hi_y = 0;
    for (size_t y = 0; y < 64; ++y)
        for (size_t x = 0; x < 64; ++x)
            if (ctx().canvas.pixels[y * 64 + x] != 0) {
                lo_x = std::min(lo_x, x);
                hi_x = std::max(hi_x, x);
                lo_y = std::min(lo_y, y);
                hi_y = std::max(hi_y, y);
            }
    // Columns and rows 16 to 47 are 32 pixels, half the canvas and centred on it.
    EXPECT_EQ(lo_x, 16u);
    EXPECT_EQ(hi_x, 47u);
    EXPECT_EQ(lo_y, 16u);
    EXPECT_EQ(hi_y, 47u);
    EXPECT_EQ(c("立方体", {N(0), N(0), N(5), N(2)}), "()");  // another spelling
    EXPECT_EQ(c("cube", {S("x")}).substr(0, 6), "error:");
    // A value that does not convert is an error among the first arguments but passes unnoticed
    // after the thirteenth.
    EXPECT_EQ(c("cube", {N(0), N(0), N(0), N(1), N(1), N(1), N(0), N(0), N(0), N(1), N(0), N(0), N(0), S("x")}),
              "()");  // a 14th argument is ignored
    // Shape names are matched with their case.
    EXPECT_EQ(c("Cube").substr(0, 6), "error:");
}

TEST_F(Scene3dBuiltins, ToneRampSettings) {
    // A reference into the context, so each check sees what the latest call stored.
    const auto& p = ctx().post;
    c("tone_ramp_clear");
    c("tone_stop", {N(0.5), N(0.2)});
    c("tone_stop", {N(0.1), N(0.9)});
    // Position and level are both clamped to 0..1, so this stop becomes (0, 1) and moves to the
    // front. The bands are kept sorted by position, whatever the order of the calls.
    c("tone_stop", {N(-2), N(7)});
    // A stop without a level gets level 1.
    c("tone_stop", {N(0.5)});
    ASSERT_EQ(p.bands.size(), 4u);
    EXPECT_EQ(p.bands[0].threshold, 0.0f);
    EXPECT_EQ(p.bands[0].level, 1.0f);
    EXPECT_EQ(p.bands[1].level, 0.9f);
    EXPECT_EQ(p.bands[2].level, 0.2f);  // equal positions keep their order
    EXPECT_EQ(p.bands[3].level, 1.0f);
    c("tone_soft", {N(0.9), N(0.1)});
    EXPECT_EQ(p.softness, 0.9f);
    EXPECT_EQ(p.highlight_keep, 0.1f);
    c("tone_smooth", {N(1)});
    EXPECT_EQ(p.linear, 1u);
    // The switch is on at 1, while 0.5 counts as off.
    c("tone_smooth", {N(0.5)});
    EXPECT_EQ(p.linear, 0u);
    c("tone_bezier", {N(2), N(-1)});
    EXPECT_EQ(p.curve_on, 1u);
    EXPECT_EQ(p.curve_c2, -1.0f);
    c("tone_bezier_off");
    // Resetting brings back the default ramp of four bands and the softness of 0.32, undoing the
    // 0.9 set above.
    c("tone_ramp_reset");
    EXPECT_EQ(p.curve_on, 0u);
    EXPECT_EQ(p.bands.size(), 4u);
    EXPECT_EQ(p.softness, 0.32f);
    EXPECT_EQ(c("tone_stop", {S("x")}).substr(0, 6), "error:");
}

TEST_F(Scene3dBuiltins, PostPassRunsWithAndWithoutTheDepthTest) {
    canvas(16, 16);
    // Under the default ramp the grey level 100 (0x64) comes out as 127 (0x7F). The pass works on
    // the canvas in place, so the canvas is refilled before every run.
    std::fill(ctx().canvas.pixels.begin(), ctx().canvas.pixels.end(), 0x646464u);
    c("post_now");
    EXPECT_EQ(ctx().canvas.pixels[0], 0x7F7F7Fu);  // no depth buffer: toned all the same
    std::fill(ctx().canvas.pixels.begin(), ctx().canvas.pixels.end(), 0x646464u);
    c("set_depth_test");
    // The small triangle sits near the centre of the canvas, so the corner pixel checked below is
    // background and must be toned the same as before.
    c("triangle3d", {N(0), N(0), N(0), N(0.5), N(0), N(0), N(0), N(0.5), N(0)});
    c("post_now");
    EXPECT_EQ(ctx().canvas.pixels[0], 0x7F7F7Fu);
    c("tone_ramp_clear");
    std::fill(ctx().canvas.pixels.begin(), ctx().canvas.pixels.end(), 0x646464u);
    c("post_now");
    EXPECT_EQ(ctx().canvas.pixels[0], 0x646464u);  // an empty ramp keeps every colour
}

TEST_F(Scene3dBuiltins, LightShapes) {
    c("light_beam", {N(0), N(-1), N(3), N(1), N(1)});
    EXPECT_EQ(queued(), 28u);
    // The pool adds 60 commands to the beam's 28, which gives 88.
    c("light_pool", {N(0), N(0), N(3), N(1)});
    EXPECT_EQ(queued(), 88u);
    c("light_pool", {N(0), N(0), N(3), N(0.01)});  // too small
    EXPECT_EQ(queued(), 88u);
    EXPECT_EQ(c("light_beam", {S("x")}).substr(0, 6), "error:");
}

// Counts what the orb shapes queue, emptying the queue between calls so each count stands alone.
// The counts hold when the whole orb lies in front of the camera, as segments behind it are
// dropped.
TEST_F(Scene3dBuiltins, Orbs) {
    canvas(200, 200);
    // Two directions x 2 meridians x 96 steps, all in front of the camera.
    c("orb_shell", {N(0), N(0), N(0), N(1), N(0), N(0), N(2)});
    EXPECT_EQ(queued(), 2u * 2u * 96u);
    ctx().draw_list.commands.clear();
    c("orb_shell", {N(0), N(0), N(0), N(1), N(0), N(0), N(500)});  // meridians clamped to 48
    EXPECT_EQ(queued(), 2u * 48u * 96u);
    ctx().draw_list.commands.clear();
    // Each particle becomes one segment, so the count asked for is the count queued.
    c("orb_particles", {N(0), N(0), N(0), N(1), N(50)});
    EXPECT_EQ(queued(), 50u);
    for (const auto& d : ctx().draw_list.commands) EXPECT_EQ(d.kind, tovu::gfx::kSegment);
    ctx().draw_list.commands.clear();
    c("orb_particles", {N(0), N(0), N(-20), N(1), N(50)});  // behind the camera
    EXPECT_EQ(queued(), 0u);
    EXPECT_EQ(c("orb_shell", {S("x")}).substr(0, 6), "error:");
}

// Fills faces that were already projected by the script, first straight onto the canvas and then
// through the collecting backend. The same square is used throughout, with its winding, the cull
// flag and the collect switch changed in turn.
TEST_F(Scene3dBuiltins, ProgramSideFacesAndTheBackend) {
    canvas(32, 32);
    EXPECT_EQ(c("gpu_name"), "CPU");
    EXPECT_EQ(c("gpu_active"), "false");
    // One square face seen from behind (its Newell normal points away from
    // the eye at the origin) and one face whose count would wrap.
    Value idx = L({N(0), N(1), N(2), N(3)});
    const Value sx = L({N(4), N(20), N(20), N(4)}), sy = L({N(4), N(4), N(20), N(20)});
    const Value vx = L({N(-1), N(1), N(1), N(-1)}), vy = L({N(1), N(1), N(-1), N(-1)});
    const Value vz = L({N(-5), N(-5), N(-5), N(-5)}), dep = L({N(5), N(5), N(5), N(5)});
    // Wraps the long argument list so that a test varies just the flags, the collect switch and
    // the face table. The answer lists the faces kept, their depths and the value 7 passed in.
    auto fill = [&](double flags, double collect, Value starts, Value counts) {
        return c("mesh3d_fill", {idx, starts, counts, sx, sy, vx, vy, vz, dep, L({}), L({}), N(0xFF8040), N(flags),
                                 N(0), N(0), N(7), N(collect)});
    };
    // The second face claims 1.8e19 corners and is left out, while the first is still drawn.
    EXPECT_EQ(fill(0, 0, L({N(0), N(1)}), L({N(4), N(1.8e19)})), "[[0], [5], [7]]");
    EXPECT_NE(ctx().canvas.pixels[10 * 32 + 10], 0u);
    EXPECT_EQ(fill(1, 0, L({N(0)}), L({N(4)})), "[[], [], []]");  // back faces culled
    // Reversing the corners turns the normal towards the eye, so the flag that removed the face
    // before now keeps it.
    idx = L({N(3), N(2), N(1), N(0)});
    EXPECT_EQ(fill(1, 0, L({N(0)}), L({N(4)})), "[[0], [5], [7]]");  // the same face wound the other way
    // Collect mode hands the fan to the backend; nothing reaches the canvas
    // before the collector is drawn.
    canvas(32, 32);
    EXPECT_EQ(c("gpu_raster_begin"), "true");
    // Ending with nothing collected gives 0, and the collector takes faces afterwards without
    // another begin.
    EXPECT_EQ(c("gpu_raster_end", {N(0), N(0), N(100), N(100)}), "0");
    fill(0, 1, L({N(0)}), L({N(4)}));
    EXPECT_EQ(ctx().canvas.pixels[10 * 32 + 10], 0u);
    // The square reaches the backend as a fan of two triangles, and they are painted at this
    // point. Pixel (10, 10) lies inside the square from 4 to 20, pixel (0, 0) outside.
    EXPECT_EQ(c("gpu_raster_end", {N(0), N(0), N(100), N(100)}), "2");
    EXPECT_NE(ctx().canvas.pixels[10 * 32 + 10], 0u);
    EXPECT_EQ(ctx().canvas.pixels[0], 0u);
    // Leaves a collector open on purpose of the teardown, which then destroys the interpreter in
    // that state.
    c("gpu_raster_begin");
}

// The focal length is half the width over the tangent of half the angle: 400 / tan 45° = 400 for
// 90 degrees. A second argument replaces the canvas width, so 60 degrees over 1000 gives 500 / tan
// 30° = 866.03.
TEST_F(Scene3dBuiltins, FieldOfViewSetsTheFocalLength) {
    canvas(800, 600);
    struct Case {
        std::vector<Value> args;
        float focal;
    } cases[] = {
        {{N(90)}, 400.0f},
        {{N(1)}, 600.0f},  // the ends of the range give the canvas height
        {{N(179)}, 600.0f},
        {{}, 600.0f},
        {{N(60), N(1000)}, 866.0254f},
    };
    for (const Case& k : cases) {
        // Set to a value none of the cases expects, so every row has to store its own result.
        ctx().camera.focal = 1;
        c("tm_fov", k.args);
        EXPECT_NEAR(ctx().camera.focal, k.focal, 0.01f) << k.args.size();
    }
}

TEST_F(Scene3dBuiltins, QuadTextureMinusTwoIsTheSoftDisc) {
    canvas(64, 64);
    struct Case {
        double texture;
        bool disc;
    };
    for (const Case k : {Case{-2, true}, Case{-1.5, true}, Case{-1.4, false}, Case{-1, false}}) {
        ctx().draw_list.commands.clear();
        c("tm_quad", {N(k.texture), N(0), N(0), N(9), N(2), N(0), N(0), N(0), N(0), N(2)});
        // Has to stop the test when the queue is empty, as the next line reads its first command.
        ASSERT_FALSE(ctx().draw_list.commands.empty()) << k.texture;
        const bool disc = ctx().draw_list.commands[0].image == tovu::game::default_sprite();
        EXPECT_EQ(disc, k.disc) << k.texture;
    }
    ctx().draw_list.commands.clear();
}

// Full strength turns on both the linear ramp and the curve, with control values 0.033 either side
// of one half. At 0.05 both switches go off.
TEST_F(Scene3dBuiltins, ShadowSmoothSetsTheToneCurve) {
    const auto& p = ctx().post;
    c("shadow_smooth", {N(1)});
    EXPECT_EQ(p.linear, 1u);
    EXPECT_EQ(p.curve_on, 1u);
    EXPECT_FLOAT_EQ(p.curve_c1, 0.533f);
    EXPECT_FLOAT_EQ(p.curve_c2, 0.467f);
    c("shadow_smooth", {N(0.05)});
    EXPECT_EQ(p.linear, 0u);
    EXPECT_EQ(p.curve_on, 0u);
    EXPECT_FLOAT_EQ(p.curve_c1, 0.533f);  // the control values stay
}
