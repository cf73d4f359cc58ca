// The small list-building steps of the body code: JSON records and number
// lists, OBJ and TMSH reading steps, rig and glTF helpers, grid sampling
// and slices, mesh utilities, the distance-transform row pass and the
// membrane's band sweeps.
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

#include "body/bytes_le.h"
#include "body/crease.h"
#include "body/json_records.h"
#include "body/membrane.h"
#include "body/mesh.h"
#include "body/mesh_export.h"
#include "body/model.h"
#include "body/sdf.h"
#include "body/signature.h"
#include "body/skeleton.h"
#include "body/wave_grid.h"
#include "json/value.h"

namespace tovu::body {
namespace {

TEST(BodyJsonRecords, SourcesParamsAndCurves) {
    // Fields left unset keep their defaults, so the text below also fixes those: freq 220, a zero
    // position and a duration of 0.02. The duration is a float widened to double, hence the long
    // tail in 0.019999999552965164.
    BodySource s;
    s.name = "mouth";
    // JSON has no form for NaN, so the writer is expected to put null and keep the key instead of
    // dropping it.
    s.amp = NAN;
    s.waveform = 1;
    std::vector<json::Value> o = source_json_objects({s});
    ASSERT_EQ(o.size(), 1u);
    EXPECT_EQ(json_sorted_text(o[0], json::Layout::Compact),
              "{\"amp\":null,\"duration\":0.019999999552965164,\"freq\":220.0,\"name\":\"mouth\",\"phase\":0.0,"
              "\"pos\":[0.0,0.0,0.0],\"start\":0.0,\"waveform\":\"sine_burst\"}");
    ParamMap m;  // nothing set: every entry is the row's default
    m["build"] = 1.2;
    auto entries = param_json_entries(m);
    auto defaults = param_default_pairs();
    ASSERT_EQ(entries.size(), kParamCount);
    ASSERT_EQ(defaults.size(), kParamCount);
    // Entries come out in row order, not in the map's key order: height stays first although build
    // is the one key set in the map.
    EXPECT_EQ(entries[0], (std::pair<std::string, double>{"height", 1.7}));
    EXPECT_EQ(entries[1], (std::pair<std::string, double>{"build", 1.2}));
    EXPECT_EQ(defaults[1], (std::pair<std::string, double>{"build", 1.0}));
    // Pins a row's position, so inserting or reordering rows before it makes this line fail even
    // when all the values are right.
    EXPECT_EQ(defaults[46].first, "sig_excite");
    CreaseCurve c;
    c.segments.push_back({{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}});
    c.closed = true;
    // Infinity follows the same rule as NaN above and becomes null, while the finite level and
    // weight defaults are written as numbers.
    c.length = INFINITY;
    std::vector<json::Value> curves = crease_json_objects({c});
    EXPECT_EQ(json_sorted_text(curves[0], json::Layout::Compact),
              "{\"closed\":true,\"length\":null,\"level\":0.0,\"segments\":[[[0.0,0.0,0.0],[1.0,0.0,0.0],[2.0,0.0,0.0],"
              "[3.0,0.0,0.0]]],\"weight\":1.0}");
}

TEST(BodyJsonRecords, NumberLists) {
    // One list mixes every kind of item. The index reader keeps just 0 and 4, dropping the
    // negative, the fraction and the non-numbers; the float reader keeps all four numbers. Neither
    // converts the string "3" or the boolean, and dropped items leave no gap in the result.
    json::Value a = json::parse("[0, -1, 2.5, \"3\", 4, null, true]");
    EXPECT_EQ(json_numbers_collect(a.items()), (std::vector<std::uint64_t>{0, 4}));
    EXPECT_EQ(json_floats_collect(a.items()), (std::vector<float>{0, -1, 2.5f, 4}));
    const float defaults[] = {9, 8, 7, 6, 5, 4, 3, 2};
    // Reads positions 2 to 7, each falling back to the default at the same position. Item 3 is a
    // string, so it gives 6; items 5 and 6 are null and true, giving 4 and 3; position 7 is past
    // the seven-item list and gives 2.
    EXPECT_EQ(json_floats_with_defaults(a.items(), defaults, 2, 8), (std::vector<float>{2.5f, 6, 4, 4, 3, 2}));
    json::Value pos = json::parse("[1, \"x\", 3]");
    // Unlike the collecting readers, this one keeps positions: the bad middle item turns into its
    // default 0, so 3 stays third. A short list is filled up from the defaults to their full
    // length.
    EXPECT_EQ(json_numbers_or_defaults(pos.items(), std::vector<float>{0, 0, 0}), (std::vector<float>{1, 0, 3}));
    EXPECT_EQ(json_numbers_or_defaults(json::parse("[2]").items(), std::vector<float>{0, 5}), (std::vector<float>{2, 5}));
}

TEST(BodyModelSteps, ObjWordsAndTmshCorners) {
    std::vector<std::string_view> face = {"1/2/3", "-1", "x", "4//7", "0", "-11"};
    // OBJ indices count from 1, and negative ones count back from the 10 vertices read so far:
    // "1/2/3" gives 0 and "-1" gives 10 - 1 = 9. "x" is skipped, but "0" and "-11" both end at -1,
    // which wraps to the largest unsigned value, so a caller must range-check before using an
    // index.
    EXPECT_EQ(obj_face_indices(face, 10), (std::vector<std::uint64_t>{0, 9, 3, UINT64_MAX, std::uint64_t(-1)}));
    std::vector<std::string_view> nums = {"1.5", "abc", "-2e1", "3,0"};
    // A word must be a number in full to count. "3,0" is dropped whole instead of being read as 3,
    // and a dropped word shortens the list.
    EXPECT_EQ(text_floats_collect(nums), (std::vector<float>{1.5f, -20}));
    // Sixteen zero bytes take the place of a header, so the nine floats start at offset 16, the
    // value passed as the second argument.
    Bytes rec(16, 0);
    for (float f : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f}) put_f32(rec, f);
    std::string_view bytes(reinterpret_cast<const char*>(rec.data()), rec.size());
    EXPECT_EQ(tmesh_read_corner(bytes, 16, 0), (std::array<float, 3>{1, -2, 3}));
    // A corner is three 4-byte floats, so corner 2 starts at 16 + 2 * 12 = 40 and holds 7, 8, 9.
    // The reader negates y, which both expectations fix.
    EXPECT_EQ(tmesh_read_corner(bytes, 16, 2), (std::array<float, 3>{7, -8, 9}));
}

TEST(BodyModelSteps, FitAndBodyTriangles) {
    BodyModel m;
    m.parts.push_back({"torso", std::vector<float>(18 + 4, 0), true});  // two triangles and a partial one
    m.parts.push_back({"ground_plane", std::vector<float>(9, 0), false});
    // The 22 floats of the first part give 22 / 9 = 2 whole triangles, and the complete triangle
    // of the second part is left out of the body count.
    EXPECT_EQ(body_model_body_triangles(m), 2u);
    // A soup spanning y from 2 to 4 and height 1.7: scale 0.85, lowest point at 0.
    std::vector<float> pts = {-1, 2, 0, 1, 4, 2, 3, 3, 4};
    // Joints must go through the same move and scale as the points, or the skeleton would slip out
    // of the mesh. This one ends at y (3 - 2) * 0.85 = 0.85.
    std::vector<BodyModelJoint> joints = {{"J_Bip_C_Hips", {1, 3, 2}}};
    EXPECT_FLOAT_EQ(body_model_fit(pts, joints, true, 1.7f), 0.85f);
    EXPECT_NEAR(pts[0], -1.7f, 1e-6);  // x centred on the middle of -1..3
    EXPECT_NEAR(pts[1], 0.0f, 1e-6);
    EXPECT_NEAR(pts[4], 1.7f, 1e-6);
    EXPECT_NEAR(pts[8], 1.7f, 1e-6);  // z centred on the middle of 0..4
    EXPECT_NEAR(joints[0].position[0], 0.0f, 1e-6);
    EXPECT_NEAR(joints[0].position[1], 0.85f, 1e-6);
    std::vector<float> none;
    // With no points there is no height to divide by, so the scale returned is 1.
    EXPECT_EQ(body_model_fit(none, joints, true, 1.7f), 1.0f);
    std::vector<float> two = {0, 1, 0, 2, 3, 4};
    EXPECT_EQ(body_model_fit(two, joints, false, 9), 1.0f);  // moved, not scaled
    // The middle of x is 1, the lowest y is 1 and the middle of z is 2. Subtracting these gives
    // the list below, and the height of 9 has no effect because the flag is false.
    EXPECT_EQ(two, (std::vector<float>{-1, 0, -2, 1, 2, 2}));
}

TEST(BodyRigHelpers, SegmentsChildrenAndOffsets) {
    std::vector<BodyJoint> j = {{std::nullopt, "hips", {0, 1, 0}}, {0, "spine", {0, 1.2f, 0}}, {1, "neck", {0, 1.5f, 0}},
                                {0, "l_hip", {0.1f, 0.9f, 0}}};
    // A joint with a parent yields one segment, running from the parent's position to its own. The
    // root has no parent, so four joints give three segments, and segment 2 belongs to joint 3.
    std::vector<BoneSegment> b = bone_segments(j);
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0].parent, 0u);
    EXPECT_EQ(b[1].parent, 1u);
    EXPECT_EQ(b[2].a, j[0].position);
    EXPECT_EQ(b[2].b, j[3].position);
    // The last argument is added to each index found: the children of joint 0 are 1 and 3,
    // reported as 2 and 4. This lets joints be numbered after other nodes that come first in a
    // list.
    EXPECT_EQ(child_joint_indices(j, 0, 1), (std::vector<std::uint64_t>{2, 4}));
    EXPECT_TRUE(child_joint_indices(j, 2, 1).empty());
    // The child comes first and its parent second; the result is child minus parent, 1.5 - 1.2 =
    // 0.3 on y. Swapping the arguments would flip the sign.
    Vec3 d = joint_offset(j[2], j[1]);
    EXPECT_FLOAT_EQ(d[1], 0.3f);
    EXPECT_EQ(d[0], 0.0f);
}

TEST(BodyCreaseHelpers, WeightedSumConversionsAndGather) {
    // Twelve doubles hold four points of three coordinates, one after another. The weights are
    // powers of two or zero, so the sums are exact and can be compared with plain equality.
    std::array<double, 12> m = {1, 2, 3, 10, 20, 30, 100, 200, 300, 1000, 2000, 3000};
    Vec3d p = weighted_point_sum4(m, {1, 0.5, 0.25, 0});
    EXPECT_EQ(p, (Vec3d{1 + 5 + 25, 2 + 10 + 50, 3 + 15 + 75}));
    std::array<float, 12> f = doubles_to_floats_12({0.1, 1e30, -2, 0, 0, 0, 0, 0, 0, 0, 0, 0.5});
    EXPECT_EQ(f[0], 0.1f);
    EXPECT_EQ(f[1], 1e30f);
    // 0.5 has an exact float form, so it survives the way to float and back. A value such as 0.1
    // would not return as the same double.
    EXPECT_EQ(floats_to_doubles_12(f)[11], 0.5);
    std::vector<Vec3d> items = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}};
    // The index list alone decides order and length, so an item may appear twice and another, here
    // item 1, not at all.
    EXPECT_EQ(gather_by_index(items, {2, 0, 2}), (std::vector<Vec3d>{items[2], items[0], items[2]}));
}

GridSpec grid_345() {
    GridSpec g;
    // The three sizes differ on purpose of the checks that use them: with equal sizes, swapped
    // axes or strides could still give right-looking results. The grid has 3 * 4 * 5 = 60 points.
    g.nx = 3;
    g.ny = 4;
    g.nz = 5;
    g.cell = 0.5f;
    g.origin[0] = -1;
    return g;
}

TEST(BodyGridHelpers, SlicesFollowTheirAxes) {
    GridSpec g = grid_345();
    std::vector<float> f(g.points());
    // Each node stores its own flat index, so a wrong value in a slice tells exactly which node
    // was read. The index runs fastest along x, then y, then z.
    for (std::size_t i = 0; i < f.size(); ++i) f[i] = static_cast<float>(i);
    auto node = [&](std::uint64_t x, std::uint64_t y, std::uint64_t z) { return f[x + 3 * (y + 4 * z)]; };
    // The expected width and height differ by axis: a slice across x has z along its rows and y
    // down its columns, 5 by 4, while one across y has x along its rows and z down its columns, 3
    // by 5.
    struct Case {
        GridSlice s;
        std::uint64_t w, h;
        std::function<float(std::uint64_t, std::uint64_t)> at;  // row, column
    } cases[] = {
        {grid_slice_at_x(3, 4, 5, f, 1), 5, 4, [&](auto r, auto c) { return node(1, r, c); }},
        {grid_slice_at_y(3, 4, 5, f, 2), 3, 5, [&](auto r, auto c) { return node(c, 2, r); }},
        {grid_slice_at_z(3, 4, 5, f, 0), 3, 4, [&](auto r, auto c) { return node(c, r, 0); }},
    };
    for (const Case& c : cases) {
        // The sizes are asserted, not just expected, because the loops below index the values by
        // them and would otherwise read out of range.
        ASSERT_EQ(c.s.w, c.w);
        ASSERT_EQ(c.s.h, c.h);
        ASSERT_EQ(c.s.values.size(), c.w * c.h);
        for (std::uint64_t r = 0; r < c.h; ++r)
            for (std::uint64_t col = 0; col < c.w; ++col) EXPECT_EQ(c.s.values[r * c.w + col], c.at(r, col));
    }
}

TEST(BodyGridHelpers, StencilsSourcesSamplingAndClamp) {
    GridSpec g = grid_345();
    // A point on an interior node puts all weight on its first corner.
    std::vector<TrilinearStencil> st = grid_stencils_build({{-0.5f, 0.5f, 1.0f}, {0.0f, 0, 0}}, g);
    ASSERT_EQ(st.size(), 2u);
    // The point lies (-0.5 + 1) / 0.5 = 1 cell along x, 1 along y and 2 along z, so its flat index
    // is 1 + 3 * (1 + 4 * 2) = 28.
    EXPECT_EQ(st[0].index[0], 1u + 3 * (1 + 4 * 2));
    EXPECT_FLOAT_EQ(st[0].weight[0], 1.0f);
    // The last node on x is clamped to n - 1 - 0.001: 0.999 on the upper corner.
    EXPECT_NEAR(st[1].weight[1], 0.999f, 1e-4);
    BodySource s;
    // A frequency below 1 is raised to 1 when the source is built for the grid. The other values
    // are chosen so that each must arrive unchanged and in its own field.
    s.freq = 0.25f;
    s.amp = 0.5f;
    s.phase = 1;
    s.start = 0.1f;
    s.dur = 0.3f;
    s.waveform = 2;
    std::vector<GridSource> src = grid_sources_build({s}, g);
    ASSERT_EQ(src.size(), 1u);
    EXPECT_EQ(src[0].freq, 1.0f);
    EXPECT_EQ(src[0].amp, 0.5f);
    EXPECT_EQ(src[0].phase, 1.0f);
    EXPECT_EQ(src[0].start, 0.1f);
    EXPECT_EQ(src[0].duration, 0.3f);
    EXPECT_EQ(src[0].kind, 2);
    std::vector<float> field(g.points(), 2.0f);
    // The second and third points lie outside the grid on either side. They are sampled at the
    // nearest edge, so a constant field of 2 times the gain 0.5 gives 1 for all three.
    std::vector<float> pts = {-1, 0, 0, 5, 5, 5, -9, -9, -9};
    EXPECT_EQ(grid_field_at_points(pts, g, field, 0.5f), (std::vector<float>{1, 1, 1}));
    EXPECT_EQ(grid_field_at_points(pts, g, field, 0.0f), (std::vector<float>{0, 0, 0}));
    // On z the box is inverted, with its high bound below its low one. The low bound wins, so both
    // 3 and -5 give 0. std::clamp is undefined for such bounds and can't simply replace this
    // function.
    std::array<float, 3> lo{0, 0, 0}, hi{1, 1, -1};
    EXPECT_EQ(clamp_point_to_box({0.5f, 2, 3}, lo, hi), (std::array<float, 3>{0.5f, 1, 0}));
    EXPECT_EQ(clamp_point_to_box({-1, 0.25f, -5}, lo, hi), (std::array<float, 3>{0, 0.25f, 0}));
}

TEST(BodyMeshUtilities, WatertightTransformAndPushes) {
    BodyMesh tri;
    tri.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    tri.indices = {0, 1, 2};
    // A mesh counts as watertight when no edge is open. The lone triangle has three open edges and
    // the tetrahedron none; an empty mesh has none either but still answers false.
    EXPECT_FALSE(mesh_is_watertight(tri));
    BodyMesh tet;
    tet.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    tet.indices = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
    EXPECT_TRUE(mesh_is_watertight(tet));
    EXPECT_FALSE(mesh_is_watertight(BodyMesh{}));
    std::vector<float> soup;
    const float a[3] = {1, 2, 3}, b[3] = {4, 5, 6}, c[3] = {7, 8, 9};
    push_triangle_vertices(soup, a, b, c);
    EXPECT_EQ(soup, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    const float off[3] = {1, 0, -1};
    // Scaling comes before the offset: the first x is 1 * 2 + 1 = 3, where adding first would give
    // (1 + 1) * 2 = 4.
    mesh_transform(soup, 2, off);
    EXPECT_EQ(soup, (std::vector<float>{3, 4, 5, 9, 10, 11, 15, 16, 17}));
    // The winding follows the direction: +z keeps a, b, c; -z swaps.
    std::vector<std::uint32_t> idx;
    push_oriented_triangle(tri.positions, idx, 0, 1, 2, {0, 0, 1});
    push_oriented_triangle(tri.positions, idx, 0, 1, 2, {0, 0, -1});
    EXPECT_EQ(idx, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 1}));
}

TEST(BodyMeshUtilities, BoundsAndCubeCorners) {
    EXPECT_FALSE(mesh_bounds({}).has_value());
    // NaN is skipped by component, not by vertex: the first vertex still supplies x = 1 and z = 3,
    // while y comes from the second vertex alone.
    auto b = mesh_bounds({1, NAN, 3, -1, 2, 5, 9});  // the trailing partial triple is ignored
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->first, (std::array<float, 3>{-1, 2, 3}));
    EXPECT_EQ(b->second, (std::array<float, 3>{1, 2, 5}));
    // A list that isn't empty but has no full triple still returns bounds, left at their infinite
    // start values. Having a value therefore doesn't mean that the box is finite.
    auto open = mesh_bounds({1, 2});
    ASSERT_TRUE(open.has_value());
    EXPECT_TRUE(std::isinf(open->first[0]) && open->first[0] > 0);
    std::vector<std::array<float, 3>> c = cube_corners(0.5f, 0, 8);
    ASSERT_EQ(c.size(), 8u);
    EXPECT_EQ(c[0], (std::array<float, 3>{-0.5f, -0.5f, -0.5f}));
    // The bits of the corner number choose the signs, with bit 0 for x, bit 1 for y and bit 2 for
    // z. Number 5 is binary 101, so x and z are positive and y is negative.
    EXPECT_EQ(c[5], (std::array<float, 3>{0.5f, -0.5f, 0.5f}));
    EXPECT_EQ(cube_corners(1, 6, 7), (std::vector<std::array<float, 3>>{{-1, 1, 1}}));
    EXPECT_TRUE(cube_corners(1, 3, 3).empty());
}

TEST(BodyDistanceRows, RowPassTransformsWholeRows) {
    SdfRowScratch s;
    // The pass takes no length argument; the size of this buffer sets the row length, so ten
    // values are handled as two rows of five.
    s.out.resize(5);
    std::vector<float> rows = {1e20f, 1e20f, 0, 1e20f, 1e20f, 1e20f, 1e20f, 1e20f, 1e20f, 1e20f};
    sdf_row_pass(s, rows);
    // The results are squared distances in cells to the seed at position 2. The second row has no
    // seed and must keep 1e20, which also shows that nothing leaks over from the first row.
    EXPECT_EQ(std::vector<float>(rows.begin(), rows.begin() + 5), (std::vector<float>{4, 1, 0, 1, 4}));
    for (std::size_t i = 5; i < 10; ++i) EXPECT_EQ(rows[i], 1e20f);
    std::vector<float> none;
    EXPECT_EQ(&sdf_row_pass(s, none), &s);
}

TEST(BodyMembraneSweeps, FrozenCellsKeepTheirValues) {
    GridSpec g;
    g.nx = g.ny = g.nz = 6;
    g.cell = 0.1f;
    std::vector<float> plane(g.points());
    for (std::size_t i = 0; i < plane.size(); ++i) plane[i] = (static_cast<float>(i % 6) - 2.5f) * 0.1f;  // x - 0.25
    MembraneState m = membrane_new(g, plane);
    // A plane's exact distance function is already reinitialised.
    for (std::size_t i = 0; i < plane.size(); ++i) EXPECT_NEAR(m.field[i], plane[i], 1e-6) << i;
    // The fill value -7 occurs nowhere in the field, so a cell that the chunk failed to write
    // would show up in the comparison.
    std::vector<float> slice(36, -7);
    std::vector<float> far = plane;
    far[2 + 6 * (2 + 6 * 2)] = 5;  // beyond the band
    MembraneReinitContext rc{g, far.data(), far.data(), 0.8f, 0.03f};
    membrane_reinit_chunk(rc, 0, slice);  // z = 0: every cell lies on the border
    // Border cells lack a neighbour on one side, so they are copied through from the input.
    for (std::size_t i = 0; i < 36; ++i) EXPECT_EQ(slice[i], far[i]);
    membrane_reinit_chunk(rc, 2, slice);
    EXPECT_EQ(slice[2 + 6 * 2], 5.0f);
    // Drive equal to the threshold, field at rest: the update changes nothing.
    MembraneParams p;
    std::vector<float> drive(g.points(), p.threshold);
    // The band is kept in cells in the parameters, and the context wants it as a length, hence the
    // product with the cell size.
    MembraneUpdateContext uc{m, p, g, drive, 0.01f, 0.001f, 1, p.band * g.cell};
    for (std::size_t k = 0; k < 6; ++k) {
        membrane_update_chunk(uc, k, slice);
        // The slice is overwritten by each layer, so it has to be compared before the next call.
        // Layer k starts at 36 * k in the full field.
        for (std::size_t i = 0; i < 36; ++i) EXPECT_NEAR(slice[i], m.field[i + 36 * k], 1e-7);
    }
}

TEST(BodySignatureSteps, NotesAndHeadTop) {
    SpectralPeak ref{10, 440, 4, 0.1f}, half{20, 880.4f, 1, 0.1f};
    std::vector<std::string> notes = {"first"};
    // Levels are relative to the reference peak and are square roots of the power ratio: sqrt(1 /
    // 4) = 0.50. Lines are added after those already in the list, and 880.4 is printed as 880.
    resonance_notes_extend({ref, half}, {ref}, notes);
    EXPECT_EQ(notes, (std::vector<std::string>{"first", "resonance 440 Hz  level 1.00", "resonance 880 Hz  level 0.50"}));
    std::vector<float> v = {0, 1.0f, 0, 0.1f, 1.65f, 0, 0.5f, 1.7f, 0, -0.2f, 1.69f, 0.3f};
    // The result holds vertex numbers, not offsets into the float list. Vertex 0 at height 1.0 is
    // below the range, while vertices 1 and 3 at 1.65 and 1.69 are kept.
    EXPECT_EQ(head_top_vertices(v, 1.5f, 1.7f, 1.7f), (std::vector<std::size_t>{1, 3}));
    EXPECT_TRUE(head_top_vertices(v, 1.8f, 2.0f, 1.7f).empty());
    EXPECT_EQ(resonance_lines({}), (std::vector<std::string>{"signature: 0 resonances"}));
    // One heading line plus one line for each peak; with no peaks the heading still appears.
    EXPECT_EQ(resonance_lines({ref, half}).size(), 3u);
    std::vector<float> buzz = buzz_excitation(1000);
    ASSERT_EQ(buzz.size(), 600u);
    EXPECT_EQ(buzz[0], 0.0f);  // faded in from silence
    float peak = 0;
    for (float x : buzz) peak = std::max(peak, std::fabs(x));
    EXPECT_GT(peak, 0.1f);
    EXPECT_LT(peak, 2.0f);
    EXPECT_LT(std::fabs(buzz[599]), 0.01f);  // faded out at the end
    std::vector<float> w = hann_window(16);
    EXPECT_EQ(w.size(), 16u);
    // The window divides by its length, 16, so the peak falls exactly on sample 8. Dividing by 15
    // would put it between two samples.
    EXPECT_FLOAT_EQ(w[8], 1.0f);
}

TEST(BodyGlbAccessors, BlocksAreAlignedAndIndexed) {
    json::Value views = json::Value::array(), acc = json::Value::array();
    Bytes buffer;
    json::Value lo = json::Value::array();
    lo.push_back(json::Value::number(0));
    // Each call appends one view and one accessor and returns the accessor's index. The view
    // records the true length of 3, while the pad byte up to offset 4 belongs to no view. A
    // missing target and null bounds leave their keys out.
    EXPECT_EQ(gltf_add_accessor(views, acc, buffer, Bytes{1, 2, 3}, 34963, 5121, 3, "SCALAR", &lo, &lo), 0);
    EXPECT_EQ(gltf_add_accessor(views, acc, buffer, Bytes(8, 9), std::nullopt, 5126, 2, "SCALAR", nullptr, nullptr), 1);
    EXPECT_EQ(buffer.size(), 12u);  // the second block starts on a 4-byte boundary
    EXPECT_EQ(json_sorted_text(views, json::Layout::Compact),
              "[{\"buffer\":0,\"byteLength\":3,\"byteOffset\":0,\"target\":34963},"
              "{\"buffer\":0,\"byteLength\":8,\"byteOffset\":4}]");
    EXPECT_EQ(json_sorted_text(acc, json::Layout::Compact),
              "[{\"bufferView\":0,\"componentType\":5121,\"count\":3,\"max\":[0.0],\"min\":[0.0],\"type\":\"SCALAR\"},"
              "{\"bufferView\":1,\"componentType\":5126,\"count\":2,\"type\":\"SCALAR\"}]");
}

}  // namespace
}  // namespace tovu::body
