// The level lane of an a-cappella track: on and off by section with ramps at
// the boundaries, and holes where another layer takes the line.
#include <gtest/gtest.h>

#include <vector>

#include "medley/acap_gate.h"

namespace tovu::medley {
namespace {

using Spans = std::vector<std::pair<double, double>>;
using Points = std::vector<GatePoint>;

TEST(AcapGate, PointsBySection) {
    const Spans three{{0, 16}, {16, 32}, {32, 48}};
    struct Case {
        const char* what;
        std::vector<std::uint8_t> on;
        double fade_in;
        Spans holes;
        Points points;
    } cases[] = {
        {"on, off, on", {1, 0, 1}, 0.5, {}, {{0, 0.8f}, {15.75, 0.8f}, {16, 0}, {32, 0}, {32.5, 0.8f}, {48, 0.8f}}},
        {"no fade-in is raised to 0.02", {0, 1, 1}, 0, {}, {{0, 0}, {16, 0}, {16.02, 0.8f}, {48, 0.8f}}},
        {"two on sections give no boundary", {1, 1, 1}, 0.5, {}, {{0, 0.8f}, {48, 0.8f}}},
        {"a short list: the first missing section is off",
         {1},
         0.5,
         {},
         {{0, 0.8f}, {15.75, 0.8f}, {16, 0}, {48, 0}}},
        {"a hole in an on section",
         {1, 1, 1},
         0.5,
         {{20, 21}},
         {{0, 0.8f}, {19.95, 0.8f}, {20, 0}, {21, 0}, {21.05, 0.8f}, {48, 0.8f}}},
        {"a hole removes a nearby boundary point",
         {1, 0, 1},
         0.5,
         {{15.7, 15.72}},
         {{0, 0.8f}, {15.65, 0.8f}, {15.7, 0}, {15.72, 0}, {15.77, 0.8f}, {16, 0}, {32, 0}, {32.5, 0.8f}, {48, 0.8f}}},
        {"a hole in an off section changes nothing",
         {1, 0, 1},
         0.5,
         {{20, 21}},
         {{0, 0.8f}, {15.75, 0.8f}, {16, 0}, {32, 0}, {32.5, 0.8f}, {48, 0.8f}}},
        {"a hole at a section's end belongs to the next",
         {1, 0, 1},
         0.5,
         {{16, 17}},
         {{0, 0.8f}, {15.75, 0.8f}, {16, 0}, {32, 0}, {32.5, 0.8f}, {48, 0.8f}}},
        {"a hole outside every section", {1, 1, 1}, 0.5, {{60, 61}}, {{0, 0.8f}, {48, 0.8f}}},
    };
    for (const Case& c : cases) {
        const Points got = vocal_gate_points(three, c.on, 0.8f, c.fade_in, c.holes);
        ASSERT_EQ(got.size(), c.points.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].beat, c.points[i].beat, 1e-9) << c.what << " " << i;
            EXPECT_EQ(got[i].value, c.points[i].value) << c.what << " " << i;
        }
    }
}

TEST(AcapGate, EdgesAndCoincidentPoints) {
    EXPECT_TRUE(vocal_gate_points({}, {1}, 0.9f, 0.5, {{0, 1}}).empty());
    // One off section: its two ends at 0.
    EXPECT_EQ(vocal_gate_points({{4, 8}}, {}, 0.9f, 0.5, {}), (Points{{4, 0}, {8, 0}}));
    // An empty section makes the first and last point coincide: one is kept.
    EXPECT_EQ(vocal_gate_points({{4, 4}}, {1}, 0.9f, 0.5, {}), (Points{{4, 0.9f}}));
    // Points stay sorted whatever order the holes come in.
    const Points p = vocal_gate_points({{0, 32}}, {1}, 1.0f, 0.5, {{20, 21}, {4, 5}});
    for (std::size_t i = 1; i < p.size(); ++i) EXPECT_LT(p[i - 1].beat, p[i].beat);
    EXPECT_EQ(p.size(), 10u);
}

}  // namespace
}  // namespace tovu::medley
