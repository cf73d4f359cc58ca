/*
 * Checks the path from a scalar field on a mesh to crease curves, and from those curves to
 * exported text and surface relief. flat_sheet and radial_field build matching vertex and field
 * arrays, which crease_curves_detect turns into chains of cubic Bezier segments. Other tests skip
 * detection and pass hand-made curves to the sampler, the Blender script and JSON writers, and the
 * displacement code. The expected numbers are simple enough to derive by hand, so a changed
 * constant or axis convention shows up directly.
 */
#include <cmath>
#include <gtest/gtest.h>

#include "body/crease.h"
#include "body/crease_export.h"
#include "body/detail.h"

namespace tovu::body {
namespace {

// A flat n x n grid of vertices in the XZ plane, two triangles a square.
struct Sheet {
    // Three floats a vertex, stored row by row: the vertex at column x and row z has number z * n
    // + x. Field arrays must follow the same order.
    std::vector<float> positions;
    std::vector<std::uint32_t> indices;
};

Sheet flat_sheet(std::uint32_t n, float spacing) {
    Sheet s;
    for (std::uint32_t z = 0; z < n; ++z)
        for (std::uint32_t x = 0; x < n; ++x) s.positions.insert(s.positions.end(), {x * spacing, 0.0f, z * spacing});
    // Written as z + 1 < n because n is unsigned: n - 1 would wrap round for n = 0.
    for (std::uint32_t z = 0; z + 1 < n; ++z)
        for (std::uint32_t x = 0; x + 1 < n; ++x) {
            // For n = 5 the first square has a, b, c, d = 0, 1, 5, 6. The triangles (0, 5, 1) and
            // (1, 5, 6) share the diagonal 1-5 and both face +y.
            std::uint32_t a = z * n + x, b = a + 1, c = a + n, d = c + 1;
            s.indices.insert(s.indices.end(), {a, c, b, b, c, d});
        }
    return s;
}

// Gives one distance for each vertex, measured in x and z only; the height can be ignored because
// the sheet lies at y = 0.
std::vector<float> radial_field(const Sheet& s, float cx, float cz) {
    std::vector<float> v;
    for (std::size_t i = 0; i < s.positions.size(); i += 3)
        v.push_back(std::hypot(s.positions[i] - cx, s.positions[i + 2] - cz));
    return v;
}

TEST(BodyBezier, ReparameterizeEdgeCases) {
    // Evenly spaced control points make x = 3u exactly, so the closest parameter to a point on the
    // line is x / 3: 2.25 gives 0.75, and 9 gives 3, which is clamped to 1.
    BezierD line{{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}};
    // With all control points equal the derivative is zero, so there is no direction to correct u
    // in and it has to stay as given.
    BezierD point{{{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}}};
    struct Case {
        const char* name;
        BezierD seg;
        Vec3d p;
        double u, want;
    } cases[] = {
        {"on the curve keeps u", line, {1.5, 0, 0}, 0.5, 0.5},
        {"all points equal keeps u", point, {5, 5, 5}, 0.3, 0.3},
        {"moves toward the closest point", line, {2.25, 0, 0}, 0.5, 0.75},
        {"clamped at the end", line, {9, 0, 0}, 0.9, 1.0},
    };
    for (const Case& c : cases) {
        auto u = bezier_reparameterize(c.seg, {c.p}, 0, 1, {c.u});
        ASSERT_EQ(u.size(), 1u) << c.name;
        EXPECT_NEAR(u[0], c.want, 1e-9) << c.name;
    }
}

TEST(BodyBezier, LevelQuantiles) {
    std::vector<float> sorted;
    // With the values 0 to 100 in order, the quantile q is simply 100q, so 55 below means the 0.55
    // quantile.
    for (int i = 0; i <= 100; ++i) sorted.push_back(static_cast<float>(i));
    auto one = crease_level_quantiles(1, sorted, 0, 1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].first, 55.0f);
    EXPECT_EQ(one[0].second, 0.5f);
    auto three = crease_level_quantiles(3, sorted, 0, 3);
    ASSERT_EQ(three.size(), 3u);
    // Three levels spread evenly from the 0.55 to the 0.95 quantile while the weight rises from
    // 0.5 to 1. A single level takes the lower end of both ranges.
    EXPECT_EQ(three[0], (std::pair<float, float>{55.0f, 0.5f}));
    EXPECT_EQ(three[1], (std::pair<float, float>{75.0f, 0.75f}));
    EXPECT_EQ(three[2], (std::pair<float, float>{95.0f, 1.0f}));
    EXPECT_TRUE(crease_level_quantiles(3, {}, 0, 3).empty());
}

TEST(BodyCreases, FieldsWithoutIsoLines) {
    Sheet s = flat_sheet(5, 0.1f);
    // One value for each of the 5 x 5 vertices. Neither field changes sign, so the zero line asked
    // for by a final true does not exist.
    std::vector<float> constant(25, 2.0f), negative(25, -1.0f);
    EXPECT_TRUE(crease_curves_detect(s.positions, s.indices, constant, 3, 0.002f, 0.0f, false).empty());
    EXPECT_TRUE(crease_curves_detect(s.positions, s.indices, constant, 3, 0.002f, 0.0f, true).empty());
    EXPECT_TRUE(crease_curves_detect(s.positions, s.indices, negative, 3, 0.002f, 0.0f, true).empty());
    // An empty field has no value for the 25 vertices and must give no curves.
    EXPECT_TRUE(crease_curves_detect(s.positions, s.indices, {}, 3, 0.002f, 0.0f, false).empty());
}

TEST(BodyCreases, ClosedLoopAroundAPeak) {
    // The sheet is 0.2 wide with the circle's centre at its middle, so a radius of 0.05 stays
    // clear of the border and the line can close.
    Sheet s = flat_sheet(21, 0.01f);
    std::vector<float> f = radial_field(s, 0.1f, 0.1f);
    for (float& v : f) v -= 0.05f;  // the zero line is a 5 cm radius circle
    auto curves = crease_curves_detect(s.positions, s.indices, f, 1, 0.001f, 0.0f, true);
    ASSERT_EQ(curves.size(), 1u);
    const CreaseCurve& c = curves[0];
    EXPECT_TRUE(c.closed);
    EXPECT_EQ(c.level, 0.0f);
    EXPECT_EQ(c.weight, 1.0f);
    // The circumference is about 0.314; the tolerance leaves room for tracing a circle over 1 cm
    // squares.
    EXPECT_NEAR(c.length, 2 * M_PI * 0.05, 0.02);
    ASSERT_FALSE(c.segments.empty());
    // A closed curve repeats its start: the last control point of the last segment meets the first
    // one of the first segment.
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(c.segments.front()[0][a], c.segments.back()[3][a], 1e-6);
    // Too short for a 40 cm minimum: dropped.
    EXPECT_TRUE(crease_curves_detect(s.positions, s.indices, f, 1, 0.001f, 0.4f, true).empty());
}

TEST(BodyCreases, OpenLineStartsAtTheBorder) {
    Sheet s = flat_sheet(11, 0.01f);
    std::vector<float> f;
    // Zero falls midway between the columns at 0.04 and 0.05, so the line crosses edges and never
    // runs through a vertex.
    for (std::size_t i = 0; i < s.positions.size(); i += 3) f.push_back(s.positions[i] - 0.045f);
    auto curves = crease_curves_detect(s.positions, s.indices, f, 1, 0.001f, 0.0f, true);
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_FALSE(curves[0].closed);
    float z0 = curves[0].segments.front()[0][2];
    // The line may be traced from either end, so both borders are accepted, and the lengths below
    // use absolute values for the same reason.
    EXPECT_TRUE(z0 == 0.0f || std::fabs(z0 - 0.1f) < 1e-6f) << z0;
    // A straight line is one segment, handles a third of the chord along it.
    ASSERT_EQ(curves[0].segments.size(), 1u);
    const CreaseSegment& seg = curves[0].segments[0];
    float chord = std::fabs(seg[3][2] - seg[0][2]);
    EXPECT_NEAR(std::fabs(seg[1][2] - seg[0][2]), chord / 3, 1e-4);
    EXPECT_NEAR(seg[1][0], 0.045f, 1e-5);
}

TEST(BodyCreases, LevelCountZeroIsOneLevel) {
    Sheet s = flat_sheet(11, 0.01f);
    std::vector<float> f = radial_field(s, 0.05f, 0.05f);
    auto curves = crease_curves_detect(s.positions, s.indices, f, 0, 0.001f, 0.0f, false);
    ASSERT_FALSE(curves.empty());
    // 0.5 is the weight crease_level_quantiles gives to a single level, which shows that a count
    // of 0 was raised to 1.
    for (const CreaseCurve& c : curves) EXPECT_EQ(c.weight, 0.5f);
}

TEST(BodyCreases, SampleCounts) {
    CreaseCurve c;
    c.segments.resize(3);
    // Neighbouring segments share their joint, so 3 segments of 8 steps give 3 * 8 + 1 = 25 points
    // of three floats. A step count of 0 acts as 1 and leaves 4 points.
    EXPECT_EQ(crease_curve_sample(c, 8).size(), 25u * 3);
    EXPECT_EQ(crease_curve_sample(c, 0).size(), 4u * 3);
    EXPECT_TRUE(crease_curve_sample(CreaseCurve{}, 8).empty());
}

// Only the first control point has y and z values, which makes the axis change visible in the
// script: (x, y, z) is written as (x, -z, y), so 0.5 and 0.2 become -0.20000 and 0.50000. Negating
// a zero z is what prints -0.00000.
CreaseSegment seg(float base) {
    return {{{base, 0.5f, 0.2f}, {base + 1, 0, 0}, {base + 2, 0, 0}, {base + 3, 0, 0}}};
}

TEST(BodyCreaseExport, ScriptAnchors) {
    const std::string header_end = "bpy.context.collection.objects.link(ob)\n\n";
    struct Case {
        const char* name;
        std::vector<CreaseCurve> curves;
        std::string want;
    } cases[] = {
        {"no curves", {}, ""},
        {"open one segment",
         {CreaseCurve{{seg(0)}, 0, 1, 1, false}},
         "crease('crease_0', [((0.00000, -0.20000, 0.50000), (0.00000, -0.20000, 0.50000), (1.00000, -0.00000, "
         "0.00000)), ((3.00000, -0.00000, 0.00000), (2.00000, -0.00000, 0.00000), (3.00000, -0.00000, 0.00000)), ], "
         "False)\n"},
        {"closed one segment keeps both anchors",
         {CreaseCurve{{seg(0)}, 0, 1, 1, true}},
         "crease('crease_0', [((0.00000, -0.20000, 0.50000), (0.00000, -0.20000, 0.50000), (1.00000, -0.00000, "
         "0.00000)), ((3.00000, -0.00000, 0.00000), (2.00000, -0.00000, 0.00000), (3.00000, -0.00000, 0.00000)), ], "
         "True)\n"},
    };
    // Each item in the expected text is an anchor, its left handle and its right handle. At an
    // open end the missing handle repeats the anchor.
    for (const Case& c : cases) {
        std::string text = body_crease_script_export(c.curves);
        // The fixed header takes 579 characters and the curves follow it. substr throws when its
        // start is past the end, so the length is asserted first.
        ASSERT_GE(text.size(), 579u) << c.name;
        EXPECT_EQ(text.substr(579 - header_end.size(), header_end.size()), header_end) << c.name;
        EXPECT_EQ(text.substr(579), c.want) << c.name;
    }
}

TEST(BodyCreaseExport, ClosedThreeSegmentsAndSkippedNumbers) {
    CreaseCurve closed{{seg(0), seg(10), seg(20)}, 0, 1, 1, true};
    std::string t = body_crease_script_export({closed});
    std::size_t items = 0;
    // The searched text occurs only between two anchors, never inside one, so two hits mean three
    // anchors.
    for (std::size_t p = t.find("), (("); p != std::string::npos; p = t.find("), ((", p + 1)) ++items;
    EXPECT_EQ(items, 2u);  // three anchors
    // The last segment ends where the loop starts, so it adds no fourth anchor. Its third control
    // point, x = 22, becomes the left handle of the first anchor instead.
    EXPECT_NE(t.find("[((0.00000, -0.20000, 0.50000), (22.00000, -0.00000, 0.00000)"), std::string::npos);
    // The empty curve writes nothing but still uses up its number, so names follow the position in
    // the list.
    std::string two = body_crease_script_export({closed, CreaseCurve{}, closed});
    EXPECT_NE(two.find("crease('crease_0'"), std::string::npos);
    EXPECT_EQ(two.find("crease('crease_1'"), std::string::npos);
    EXPECT_NE(two.find("crease('crease_2'"), std::string::npos);
}

TEST(BodyCreaseExport, Json) {
    EXPECT_EQ(crease_json_export({}),
              "{\n  \"curves\": [],\n  \"format\": \"tovu-body/creases\",\n  \"forward\": \"z\",\n  \"units\": \"m\",\n"
              "  \"up\": \"y\"\n}");
    // JSON has no NaN, so a level that is not a number has to be written as null.
    CreaseCurve c{{seg(0)}, NAN, 0.5f, 2, true};
    std::string j = crease_json_export({c});
    EXPECT_NE(j.find("\"closed\": true"), std::string::npos);
    EXPECT_NE(j.find("\"level\": null"), std::string::npos);
    EXPECT_NE(j.find("\"weight\": 0.5"), std::string::npos);
}

TEST(BodyDetail, Displacement) {
    DetailSettings s{0, 0.0035f, 0.005f, 0, 60};
    // All four control points lie at the origin, so the crease is a single point and distances to
    // it are easy to state.
    CreaseCurve c{{{{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}}, 0, 1, 0, false};
    CreaseSampleGrid g = crease_sample_grid({c}, s.width);
    float on = detail_vertex_displacement({0, 0, 0}, 1, g, s);
    // On the crease itself the groove term is 1. The raised rim, centred 2.2 widths out, still
    // contributes 0.35 * exp(-5.98), about 0.0009, so the result is just short of the full depth,
    // and negative.
    EXPECT_NEAR(on, -(1 - 0.35f * std::exp(-(2.2f / 0.9f) * (2.2f / 0.9f))) * s.depth, 1e-7);
    EXPECT_EQ(detail_vertex_displacement({0.0175f, 0, 0}, 1, g, s), 0.0f);  // 3.5 widths away
    EXPECT_EQ(detail_vertex_displacement({0.01f, 0, 0}, 1, crease_sample_grid({}, s.width), s), 0.0f);
    DetailSettings noisy = s;
    noisy.noise_amp = 0.0012f;
    EXPECT_EQ(detail_vertex_displacement({0.1f, 0.2f, 0.3f}, 0, g, noisy), 0.0f);  // field 0: no noise
    // The point is far from the crease, so what remains is noise alone, bounded by its amplitude.
    float n = detail_vertex_displacement({0.1f, 0.2f, 0.3f}, 5, g, noisy);
    EXPECT_NE(n, 0.0f);
    EXPECT_LE(std::fabs(n), noisy.noise_amp);
}

TEST(BodyDetail, SubdivisionAndGuards) {
    BodyMesh m;
    m.positions = {0, 0, 0, 1, 0, 0, 0, 0, 1};
    m.indices = {0, 2, 1};
    DetailSettings none{0, 0, 0.005f, 0, 60};
    BodyMesh same = mesh_detail_apply(m, {1, 1, 1}, {}, GridGeometry{}, {}, none);
    EXPECT_EQ(same.positions, m.positions);
    EXPECT_EQ(same.triangle_count(), 1u);
    DetailSettings two = none;
    two.subdivisions = 2;
    BodyMesh sub = mesh_detail_apply(m, {1, 1, 1}, {}, GridGeometry{}, {}, two);
    // Each round splits a triangle into four: 1, 4, 16.
    EXPECT_EQ(sub.triangle_count(), 16u);
    // Two rounds cut each side into four edges, giving rows of 5 + 4 + 3 + 2 + 1 = 15 vertices;
    // unshared corners would make 48.
    EXPECT_EQ(sub.vertex_count(), 15u);  // shared midpoints
    EXPECT_EQ(sub.uvs.size(), 30u);
    // A flat distance field has no gradient: midpoints stay plain.
    GridGeometry g;
    // Two samples along each axis need the 8 values passed below.
    g.nx = g.ny = g.nz = 2;
    BodyMesh flat = mesh_detail_apply(m, {1, 1, 1}, std::vector<float>(8, 0.0f), g, {}, two);
    EXPECT_EQ(flat.positions, sub.positions);
}

}  // namespace
}  // namespace tovu::body
