// The pattern texture built-ins: argument order, defaults and count
// conversions, what each call leaves on the draw list, and that a failed
// conversion or an oversized count leaves the list untouched.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "builtins/call_table.h"
#include "builtins/gfx/graphics_state.h"
#include "gfx/vector_patterns.h"

using namespace tovu::runtime;
using namespace tovu::runtime::testing;

namespace {

class VtexBuiltins : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("TOVU_HEADLESS", "1", 1);
        in = interp_new();
    }
    void TearDown() override {
        in.reset();
        ::unsetenv("TOVU_HEADLESS");
    }
    tovu::gfx::DrawList& list() { return graphics(*in).ctx.draw_list; }
    // Segments queued by one call (the list is emptied first).
    size_t count(std::string_view name, std::vector<Value> args) {
        list().commands.clear();
        const std::string got = call(*in, name, std::move(args));
        EXPECT_EQ(got, "()") << name;
        return list().commands.size();
    }
    std::unique_ptr<Interpreter> in;
};

// The nine plane numbers in their defaults, then the pattern's own.
std::vector<Value> plane_then(std::vector<Value> own) {
    std::vector<Value> a = {N(0), N(0), N(0), N(1), N(0), N(0), N(0), N(0), N(1)};
    a.insert(a.end(), own.begin(), own.end());
    return a;
}

}  // namespace

TEST_F(VtexBuiltins, DefaultsQueueTheFiguresFullSize) {
    const struct {
        const char* name;
        size_t want;
    } cases[] = {
        {"vtex_rings", 36},         {"vtex_chakra", 64},   {"vtex_spiked_cog", 36 + 36 + 16 + 6},
        {"vtex_star", 12},          {"vtex_lotus", 60},    {"vtex_flower", 168},
        {"vtex_spiral", 120},       {"vtex_yantra", 40},   {"vtex_hyperbolic_uv", 48 * 12 + 18 * 18},
        {"vtex_torii", 25},         {"vtex_pagoda", 33},
        {"vtex_grid", 21},  // 22 lines; the one along z = -5 lies behind the near depth
        {"vtex_halftone", 384},     {"vtex_tessellated", 700},
        {"纹环", 36},  // another name of vtex_rings
        {"motif_étoile", 12},
    };
    for (const auto& c : cases) EXPECT_EQ(count(c.name, {}), c.want) << c.name;
    const size_t rain = count("vtex_letter_rain", {});
    EXPECT_GE(rain, 4u * 16);
    EXPECT_LE(rain, 6u * 16 * 14);
}

TEST_F(VtexBuiltins, DefaultRingsLieOnRow540) {
    ASSERT_EQ(count("vtex_rings", {}), 36u);
    for (const auto& c : list().commands) {
        EXPECT_FLOAT_EQ(c.y[0], 540.0f);
        EXPECT_FLOAT_EQ(c.y[1], 540.0f);
    }
    EXPECT_EQ(list().commands[0].colour, 0x80EE12u);
}

TEST_F(VtexBuiltins, CountArguments) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        std::vector<Value> own;
        size_t want;
    } cases[] = {
        {"vtex_rings", {N(0)}, 0},
        {"vtex_rings", {N(6), N(-3)}, 0},
        {"vtex_rings", {N(nan)}, 0},
        {"vtex_rings", {N(2.9), N(3.9)}, 6},  // truncated toward zero
        {"vtex_spiral", {N(3), N(3), N(-1)}, 0},
        {"vtex_spiral", {N(3), N(3), N(7.99)}, 7},
        {"vtex_star", {N(nan)}, 0},
        {"vtex_halftone", {N(16), N(0)}, 0},
        {"vtex_tessellated", {N(-1)}, 0},
        {"vtex_letter_rain", {N(0)}, 0},
        {"vtex_letter_rain", {N(16), N(nan)}, 0},
        {"vtex_grid", {N(3), N(4)}, 9},
        {"vtex_grid", {N(0), N(0)}, 2},  // two segments of length 0 at the centre
        {"vtex_pagoda", {N(0)}, 3},
        {"vtex_chakra", {N(2), N(0)}, 48},
        {"vtex_lotus", {N(1), N(2), N(0)}, 24},
        {"vtex_spiked_cog", {N(0), N(1), N(1.3), N(0.2), N(0)}, 40},
        {"vtex_yantra", {N(0)}, 16},
    };
    for (const auto& c : cases) EXPECT_EQ(count(c.name, plane_then(c.own)), c.want) << c.name << " " << c.own.size();
}

TEST_F(VtexBuiltins, ExtraArgumentsAreNotConverted) {
    // Rings read 9 + 4 + 2 numbers: a text beyond them is never looked at.
    auto args = plane_then({N(1), N(3), N(1), N(0), N(0), N(0), S("not a number")});
    EXPECT_EQ(count("vtex_rings", args), 3u);
}

TEST_F(VtexBuiltins, FailuresLeaveTheListAlone) {
    call(*in, "vtex_star", {});
    const size_t before = list().commands.size();
    ASSERT_EQ(before, 12u);
    const struct {
        const char* name;
        std::vector<Value> args;
    } cases[] = {
        {"vtex_star", {S("x")}},                              // a plane number
        {"vtex_star", plane_then({N(6), S("x")})},             // an own number
        {"vtex_star", plane_then({N(6), N(2), N(1), N(0), S("t")})},  // the time
        {"vtex_rings", plane_then({N(1e6), N(1e6)})},         // far too many segments
        {"vtex_halftone", plane_then({N(1e300), N(1e300)})},  // no wrap in the size either
    };
    for (const auto& c : cases) {
        EXPECT_EQ(call(*in, c.name, c.args).substr(0, 6), "error:") << c.name;
        EXPECT_EQ(list().commands.size(), before) << c.name;
    }
}

TEST_F(VtexBuiltins, OpacityBlendAndRepeats) {
    call(*in, "set_alpha", {N(0.5)});
    call(*in, "set_blend", {N(1)});
    EXPECT_EQ(count("vtex_torii", {}), 25u);
    for (const auto& c : list().commands) {
        EXPECT_FLOAT_EQ(c.opacity, 0.5f);
        EXPECT_EQ(c.blend, 1);
    }
    list().commands.clear();
    call(*in, "vtex_torii", {});
    call(*in, "vtex_torii", {});
    EXPECT_EQ(list().commands.size(), 50u);  // drawn twice, queued twice
}

TEST_F(VtexBuiltins, CameraIsCopiedAtTheCall) {
    call(*in, "vtex_star", {});
    const float x = list().commands[0].x[0];
    call(*in, "set_camera_pos", {N(1), N(0), N(0)});
    EXPECT_EQ(list().commands[0].x[0], x);  // queued pieces are already projected
    call(*in, "vtex_star", {});
    EXPECT_NE(list().commands[12].x[0], x);
}

TEST_F(VtexBuiltins, TimeAndPhaseComeLast) {
    // Star: 9 plane numbers, 4 own, then time and phase.
    count("vtex_star", plane_then({N(6), N(2), N(1), N(0), N(0), N(1.5)}));
    EXPECT_EQ(list().commands[0].colour, tovu::gfx::rainbow_colour(1.5f));
    count("vtex_star", plane_then({N(6), N(2), N(1), N(0), N(40)}));
    EXPECT_EQ(list().commands[0].colour, tovu::gfx::rainbow_colour(0.025f * 40.0f));
}
