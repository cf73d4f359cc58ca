#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/scene_draw.h"
#include "game/scene_shapes.h"
#include "gfx/flush.h"
#include "gfx/light_shapes.h"

namespace tovu::game {
namespace {

// A camera at the origin looking along +z with no distance offset, so a
// point's view depth is its z.
gfx::GfxContext flat_camera_context() {
    gfx::GfxContext ctx;
    ctx.camera.depth_offset = 0.0f;
    ctx.camera.focal = 100.0f;
    ctx.camera.centre_x = 50.0f;
    ctx.camera.centre_y = 50.0f;
    return ctx;
}

std::shared_ptr<const GameImage> sprite() { return gfx::sprite_falloff_table(); }

int draw(gfx::GfxContext& ctx, const std::array<ScenePoint, 3>& p, std::uint8_t cull = 0, bool opaque = true,
         const SceneEffects* fx = nullptr) {
    return draw_scene_triangle(ctx, p, {SceneUv{0, 0}, SceneUv{1, 0}, SceneUv{0, 1}}, sprite(), 0xFFFFFF, {}, opaque,
                               cull, fx);
}

TEST(SceneTriangle, NearPlaneClipGivesNoneOneOrTwoCommands) {
    struct Case {
        const char* what;
        std::array<ScenePoint, 3> p;
        int want;
    };
    const Case cases[] = {
        {"all at the near plane", {ScenePoint{0, 0, 0.05f}, {1, 0, 0.05f}, {0, 1, 0.05f}}, 0},
        {"all in front", {ScenePoint{0, 0, 2}, {1, 0, 2}, {0, 1, 2}}, 1},
        {"one behind", {ScenePoint{0, 0, -1}, {1, 0, 2}, {0, 1, 2}}, 2},
        {"two behind", {ScenePoint{0, 0, -1}, {1, 0, -1}, {0, 1, 2}}, 1},
    };
    for (const Case& c : cases) {
        gfx::GfxContext ctx = flat_camera_context();
        EXPECT_EQ(draw(ctx, c.p), c.want) << c.what;
        EXPECT_EQ(ctx.draw_list.commands.size(), static_cast<std::size_t>(c.want)) << c.what;
    }
    // The clipped corners lie on the near plane (camera warp off).
    gfx::GfxContext ctx = flat_camera_context();
    draw(ctx, {ScenePoint{0, 0, -1}, {1, 0, 2}, {0, 1, 2}});
    const gfx::DrawCmd& first = ctx.draw_list.commands[0];
    EXPECT_NEAR(first.tex[0].z, 0.05f, 1e-6f);
    EXPECT_NEAR(1.0f / first.tex[0].q, 0.05f, 1e-5f);
}

TEST(SceneTriangle, WindingCullAndSortDepth) {
    const std::array<ScenePoint, 3> tri{ScenePoint{0, 0, 2}, {1, 0, 2}, {0, 1, 2}};
    const std::array<ScenePoint, 3> swapped{tri[0], tri[2], tri[1]};
    int kept[3][2];
    for (std::uint8_t mode = 0; mode < 3; ++mode) {
        gfx::GfxContext a = flat_camera_context(), b = flat_camera_context();
        kept[mode][0] = draw(a, tri, mode);
        kept[mode][1] = draw(b, swapped, mode);
    }
    EXPECT_EQ(kept[0][0] + kept[0][1], 2);
    EXPECT_EQ(kept[1][0] + kept[1][1], 1);
    EXPECT_EQ(kept[2][0] + kept[2][1], 1);
    EXPECT_NE(kept[1][0], kept[2][0]);

    gfx::GfxContext ctx = flat_camera_context();
    draw(ctx, tri, 0, false);
    draw(ctx, tri, 0, true);
    EXPECT_FLOAT_EQ(ctx.draw_list.commands[0].sort_depth, 2.0f - 1000000.0f);
    EXPECT_FLOAT_EQ(ctx.draw_list.commands[1].sort_depth, 2.0f);
}

TEST(SceneTriangle, EffectsCarryOnlyWhatCanReachTheTriangle) {
    // A triangle of radius ~0 at (0, _, 2): three nearly equal corners.
    const std::array<ScenePoint, 3> tiny{ScenePoint{0, 0, 2}, {0.0001f, 0, 2}, {0, 0.0001f, 2}};
    struct RippleCase {
        float centre_x;
        bool gathered;
    };
    // Ring radius 10, envelope width 1: gathered between 7 and 13 away.
    const RippleCase ripples[] = {{-6.9f, false}, {-7.5f, true}, {-12.5f, true}, {-13.1f, false}};
    for (const RippleCase& r : ripples) {
        SceneEffects fx;
        fx.ripples.push_back(gfx::Ripple{r.centre_x, 2, 10, 1, 5, 1});
        gfx::GfxContext ctx = flat_camera_context();
        ASSERT_EQ(draw(ctx, tiny, 0, true, &fx), 1);
        ASSERT_TRUE(ctx.draw_list.commands[0].environment);
        EXPECT_EQ(ctx.draw_list.commands[0].environment->ripples.size(), r.gathered ? 1u : 0u) << r.centre_x;
    }
    // A light of range 0 reaches only a triangle whose radius covers it.
    SceneEffects fx;
    fx.lights_on = true;
    fx.lights.push_back(gfx::PointLight{0.5f, 0, 2});
    gfx::GfxContext ctx = flat_camera_context();
    draw(ctx, tiny, 0, true, &fx);
    draw(ctx, {ScenePoint{-2, 0, 2}, {2, 0, 2}, {0, 2, 2}}, 0, true, &fx);
    EXPECT_EQ(ctx.draw_list.commands[0].environment->lights.size(), 0u);
    EXPECT_EQ(ctx.draw_list.commands[1].environment->lights.size(), 1u);
    // Without a bundle nothing is attached.
    gfx::GfxContext plain = flat_camera_context();
    draw(plain, tiny);
    EXPECT_FALSE(plain.draw_list.commands[0].environment);
}

TEST(SceneShading, FacingTheLightKeepsTheColourPerpendicularGivesAThird) {
    const ScenePoint toward{0.3562906f, -0.81437856f, -0.45808792f};
    // Within one step of each channel (the unit vector's light is 1 to f32 rounding).
    const std::uint32_t lit = shade_face_colour(0xC86432, toward, 1.0f);
    EXPECT_GE(lit >> 16, 0xC7u);
    EXPECT_GE((lit >> 8) & 0xFF, 0x63u);
    EXPECT_GE(lit & 0xFF, 0x31u);
    // (0.81437856, 0.3562906, 0) is perpendicular to the light direction.
    const float len = std::hypot(0.81437856f, 0.3562906f);
    const ScenePoint side{0.81437856f / len, 0.3562906f / len, 0};
    EXPECT_EQ(shade_face_colour(0xC86432, side, 1.0f), (70u << 16) | (35u << 8) | 17u);
    EXPECT_EQ(shade_face_colour(0xC86432, side, 0.0f), 0xC86432u);
}

TEST(SceneShapes, WireAndSolidCounts) {
    EXPECT_EQ(wire_shape(0, 12).edges.size(), 12u);
    EXPECT_EQ(wire_shape(9, 12).edges.size(), 12u);
    EXPECT_EQ(wire_shape(1, 12).edges.size(), 6u);
    EXPECT_EQ(wire_shape(2, 12).edges.size(), 12u);
    EXPECT_EQ(wire_shape(3, 12).edges.size(), 30u);
    EXPECT_EQ(wire_shape(5, 6).vertices.size(), 12u);  // 3 rings: 2 vertex rings of 6
    EXPECT_EQ(wire_shape(6, 7).edges.size(), 7u);
    EXPECT_EQ(wire_shape(7, 12).edges.size(), 30u);
    EXPECT_EQ(wire_shape(8, 4).edges.size(), 10u);
    const std::pair<int, std::size_t> solids[] = {{0, 12}, {1, 4}, {2, 8}, {3, 20}, {9, 8}, {4, 0}, {10, 0}};
    for (auto [kind, faces] : solids) EXPECT_EQ(solid_shape(kind).triangles.size(), faces) << kind;
}

GameMesh mesh_of(std::vector<std::array<float, 3>> positions, std::vector<std::array<std::uint32_t, 3>> tris) {
    MeshPart p;
    p.positions = std::move(positions);
    p.uvs.assign(p.positions.size(), {0, 0});
    p.normals.assign(p.positions.size(), {0, 1, 0});
    p.triangles = std::move(tris);
    GameMesh m;
    m.parts.push_back(std::move(p));
    return m;
}

TEST(SceneShapes, OpenEdgesAndBounds) {
    const GameMesh one = mesh_of({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    EXPECT_EQ(mesh_open_edges(one, -1, 4000).size(), 18u);
    EXPECT_EQ(mesh_open_edges(one, -1, 1).size(), 6u);
    EXPECT_EQ(mesh_open_edges(one, -1, 0).size(), 6u);
    EXPECT_EQ(mesh_open_edges(one, 1, 4000).size(), 0u);
    const GameMesh tetra = mesh_of({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}});
    EXPECT_TRUE(mesh_open_edges(tetra, -1, 4000).empty());
    // A shared edge whose ends differ by less than the 1/20 grid is shared.
    const GameMesh near = mesh_of({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1.001f, 0, 0}, {0, 0.999f, 0}, {1, 1, 0}},
                                  {{0, 1, 2}, {3, 5, 4}});
    EXPECT_EQ(mesh_open_edges(near, -1, 4000).size(), 4u * 6u);

    const std::array<float, 6> box = mesh_bounds(tetra, -1);
    EXPECT_EQ(box, (std::array<float, 6>{0, 0, 0, 1, 1, 1}));
    const std::array<float, 6> empty = mesh_bounds(GameMesh{}, -1);
    EXPECT_TRUE(std::isinf(empty[0]) && empty[0] > 0 && std::isinf(empty[5]) && empty[5] < 0);
}

TEST(SceneBillboard, NearLimitAndScreenRadius) {
    gfx::GfxContext ctx = flat_camera_context();
    EXPECT_EQ(draw_billboard(ctx, sprite(), {0, 0, 0.05f}, 1, 0, 0xFFFFFF, 1, false), 0);
    EXPECT_EQ(draw_billboard(ctx, sprite(), {0, 0, 0.06f}, 1, 0, 0xFFFFFF, 1, false), 2);
    // Radius = size * focal * 0.5 / depth: 100 * 0.5 * s / 10.
    EXPECT_EQ(draw_billboard(ctx, sprite(), {0, 0, 10}, 0.058f, 0, 0xFFFFFF, 1, false), 0);
    EXPECT_EQ(draw_billboard(ctx, sprite(), {0, 0, 10}, 800.0f, 0, 0xFFFFFF, 1, false), 2);
    EXPECT_EQ(draw_billboard(ctx, sprite(), {0, 0, 10}, 801.0f, 0, 0xFFFFFF, 1, false), 0);
    // Fog at or past its end: additive goes black, normal takes the fog colour.
    ctx.fog_start = 1;
    ctx.fog_end = 5;
    ctx.fog_colour = 0x336699;
    ctx.draw_list.commands.clear();
    draw_billboard(ctx, sprite(), {0, 0, 6}, 1, 0, 0xFFFFFF, 1, true);
    draw_billboard(ctx, sprite(), {0, 0, 6}, 1, 0, 0xFFFFFF, 1, false);
    EXPECT_EQ(ctx.draw_list.commands[0].colour, 0u);
    EXPECT_EQ(ctx.draw_list.commands[2].colour, 0x336699u);
    EXPECT_EQ(ctx.draw_list.commands[0].blend, 1);
    EXPECT_EQ(ctx.draw_list.blend, 0);  // put back to the canvas's own setting
}

TEST(SceneMesh, DrawsEveryTriangleAndRestoresTheDrawSettings) {
    const GameMesh quad = mesh_of({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}, {{0, 1, 2}, {0, 2, 3}});
    gfx::GfxContext ctx = flat_camera_context();
    ctx.user_opacity = 0.5f;
    MeshDraw how;
    how.at = {0, 0, 4};
    how.opacity = 0.98f;
    const float no_hole[4] = {0, 0, 0, 0};
    EXPECT_EQ(draw_mesh(ctx, quad, sprite(), how, no_hole, {}), 2u);
    EXPECT_EQ(ctx.draw_list.commands[0].depth_write, 1);  // opacity 0.98 with blend 0 is opaque
    EXPECT_FLOAT_EQ(ctx.draw_list.opacity, 0.5f);
    how.opacity = 0.97f;
    draw_mesh(ctx, quad, sprite(), how, no_hole, {});
    EXPECT_EQ(ctx.draw_list.commands[2].depth_write, 0);
    how.part = 1;
    EXPECT_EQ(draw_mesh(ctx, quad, sprite(), how, no_hole, {}), 0u);
}

}  // namespace
}  // namespace tovu::game

namespace tovu::game {
namespace {

TEST(SceneWaveGrid, TwoTrianglesACellAndWavesLiftTheSurface) {
    gfx::GfxContext ctx = flat_camera_context();
    WaveGrid w;
    w.x0 = -2;
    w.z0 = 2;
    w.size = 4;
    w.cells = 4;
    EXPECT_EQ(draw_wave_grid(ctx, sprite(), w), 32u);
    EXPECT_EQ(ctx.draw_list.commands.front().depth_write, 0);
    w.cells = 0;  // 0 cells is one
    EXPECT_EQ(draw_wave_grid(ctx, sprite(), w), 2u);
    // A flat grid and a waved one project to different rows.
    gfx::GfxContext flat = flat_camera_context(), waved = flat_camera_context();
    w.cells = 2;
    draw_wave_grid(flat, sprite(), w);
    w.waves = {0, 0, 0, 0.5f, 1.5707964f, 9, 9};  // one whole wave, two left-over numbers
    draw_wave_grid(waved, sprite(), w);
    EXPECT_NE(flat.draw_list.commands[0].tex[0].y, waved.draw_list.commands[0].tex[0].y);
}

TEST(SceneSprite, SoftDiscIsBuiltOnceAndFadesToTheRim) {
    const auto a = default_sprite();
    const auto b = default_sprite();
    ASSERT_EQ(a.get(), b.get());
    ASSERT_EQ(a->width, 64u);
    ASSERT_EQ(a->height, 64u);
    ASSERT_EQ(a->pixels.size(), 4096u);
    const auto at = [&](std::size_t row, std::size_t col) { return a->pixels[row * 64 + col]; };
    struct Case {
        std::size_t row, col;
        std::uint32_t want;
    };
    const Case cases[] = {
        {0, 0, 0x00FFFFFFu},   {0, 63, 0x00FFFFFFu},  {63, 0, 0x00FFFFFFu},  {63, 63, 0x00FFFFFFu},
        {31, 31, 0xFEFFFFFFu}, {31, 32, 0xFEFFFFFFu}, {32, 31, 0xFEFFFFFFu}, {32, 32, 0xFEFFFFFFu},
    };
    for (const Case& c : cases) EXPECT_EQ(at(c.row, c.col), c.want) << c.row << "," << c.col;
    // Every texel follows the smoothstep of 1 - r, in single precision.
    for (std::size_t i = 0; i < 64; ++i)
        for (std::size_t j = 0; j < 64; ++j) {
            const float x = (static_cast<float>(j) + 0.5f) / 64.0f * 2.0f - 1.0f;
            const float y = (static_cast<float>(i) + 0.5f) / 64.0f * 2.0f - 1.0f;
            const float d = std::clamp(1.0f - std::sqrt(x * x + y * y), 0.0f, 1.0f);
            const auto alpha = static_cast<std::uint32_t>((3.0f - 2.0f * d) * d * d * 255.0f);
            ASSERT_EQ(at(i, j), (alpha << 24) | 0xFFFFFFu) << i << "," << j;
        }
    // The alpha falls from the centre outwards along a row.
    for (std::size_t j = 32; j < 63; ++j) EXPECT_GE(at(32, j) >> 24, at(32, j + 1) >> 24);
}

// A small frame through the rasteriser's flush: an opaque red triangle and
// a half-transparent blue one, in either order of depth, with the depth
// test on. Translucent game triangles are drawn after every opaque one and
// tested against their depth, so they never cover a nearer opaque surface.
TEST(SceneFrame, TranslucentTrianglesRespectNearerOpaqueOnes) {
    auto solid = std::make_shared<GameImage>();
    solid->width = solid->height = 4;
    solid->pixels.assign(16, 0xFFFFFFFFu);
    struct Case {
        float red_depth, blue_depth;
        std::uint32_t centre, blue_only;
    };
    const Case cases[] = {
        {2, 4, 0xFF0000, 0x00007F},  // red in front: the centre stays red
        {4, 2, 0x7F007F, 0x00007F},  // blue in front: blended over red
    };
    for (const Case& c : cases) {
        gfx::GfxContext ctx = flat_camera_context();
        ctx.canvas.width = ctx.canvas.height = 100;
        ctx.canvas.pixels.assign(100 * 100, 0);
        ctx.depth_test = true;
        const float r = c.red_depth, b = c.blue_depth;
        // Red covers the centre only; blue also covers (75, 50).
        const auto red = std::array<ScenePoint, 3>{ScenePoint{-0.1f * r, -0.1f * r, r},
                                                   ScenePoint{0.1f * r, -0.1f * r, r}, ScenePoint{0, 0.1f * r, r}};
        const auto blue = std::array<ScenePoint, 3>{ScenePoint{-0.45f * b, -0.3f * b, b},
                                                    ScenePoint{0.45f * b, -0.3f * b, b}, ScenePoint{0, 0.45f * b, b}};
        const std::array<SceneUv, 3> uv{SceneUv{0, 0}, SceneUv{1, 0}, SceneUv{0, 1}};
        // Queued translucent first, so the draw order comes from the flush.
        ctx.draw_list.opacity = 0.5f;
        ASSERT_EQ(draw_scene_triangle(ctx, blue, uv, solid, 0x0000FF, {}, false, 0, nullptr), 1);
        ctx.draw_list.opacity = 1.0f;
        ASSERT_EQ(draw_scene_triangle(ctx, red, uv, solid, 0xFF0000, {}, true, 0, nullptr), 1);
        gfx::flush_sequence(ctx);
        EXPECT_EQ(ctx.canvas.pixels[50 * 100 + 50] & 0xFFFFFFu, c.centre) << r << " " << b;
        EXPECT_EQ(ctx.canvas.pixels[50 * 100 + 75] & 0xFFFFFFu, c.blue_only) << r << " " << b;
        EXPECT_EQ(ctx.canvas.pixels[5 * 100 + 5], 0u);
    }
}

}  // namespace
}  // namespace tovu::game
