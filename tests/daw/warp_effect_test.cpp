// The time-warp effect: its map and gate tables, the drawn-curve commands,
// the configuration text both ways, and what playback does to a known
// recording (straight through, half speed, slot switching, clamps).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "daw/fx/effect_factory.h"
#include "daw/fx/warp.h"

namespace tovu::daw {

namespace {

std::array<float, 64> warp_default_table() {
    std::array<float, 64> t{};
    for (std::size_t k = 0; k < 64; ++k) t[k] = static_cast<float>(k) / 64.0f;
    return t;
}

// A stereo ramp that is easy to read back: frame i holds i / scale.
std::vector<float> warp_ramp(std::size_t frames, float scale, std::size_t first = 0) {
    std::vector<float> b(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) b[2 * i] = b[2 * i + 1] = static_cast<float>(first + i) / scale;
    return b;
}

}  // namespace

TEST(WarpTables, TimeMapsAndGateShapes) {
    const auto t = warp_default_table();
    struct Case {
        std::uint64_t map;
        double p, want;
    };
    for (const Case c : {Case{0, 0.3, 0.3}, Case{1, 0.5, 0.25}, Case{2, 0.75, 0.625}, Case{3, 0.5, -0.25},
                         Case{4, 0.25, -0.5}, Case{9, 0.3, -0.3}, Case{10, 0.75, 0.25}, Case{11, 0.3, 0.2},
                         Case{12, 0.7, 0.2}, Case{21, 0.3, 0.05}, Case{22, 0.2, -0.3}, Case{23, 0.2, -0.8},
                         Case{24, 0.5, 0.5}, Case{0, 1.5, 0.999999}, Case{9, -1.0, 0.0}})
        EXPECT_NEAR(warp_time_map(c.map, c.p, t), c.want, 1e-9) << "map " << c.map << " at " << c.p;
    // Never ahead of the present, never more than two cycles back.
    for (std::uint64_t m = 0; m <= 24; ++m)
        for (double p = 0.0; p < 1.0; p += 0.01) {
            const double r = warp_time_map(m, p, t);
            ASSERT_LE(r, std::min(p, 0.999999) + 1e-12) << m;
            ASSERT_GE(r, p - 2.0 - 1e-12) << m;
        }
    std::array<float, 64> ones{};
    ones.fill(1.0f);
    struct Gate {
        std::uint64_t shape;
        double x, want;
    };
    for (const Gate g : {Gate{0, 0.4, 1.0}, Gate{5, 0.06, 1.0}, Gate{5, 0.1, 0.0}, Gate{11, 0.3, 0.3},
                         Gate{12, 0.3, 0.7}, Gate{13, 0.5, 1.0}, Gate{14, 0.9, 0.0}, Gate{14, 0.5, 1.0},
                         Gate{7, 0.01, 1.0}, Gate{7, 0.07, 0.0}, Gate{16, 0.5, 1.0}})
        EXPECT_NEAR(warp_gate_shape(g.shape, g.x, ones), g.want, 1e-9) << "shape " << g.shape << " at " << g.x;
}

TEST(WarpCommands, PointsAndConfigText) {
    WarpEffect w(8000.0f);
    EXPECT_EQ(w.query("config"), "");
    EXPECT_EQ(w.query("latency"), "0");
    EXPECT_EQ(w.query("other"), "");
    EXPECT_TRUE(w.command("tpoint", std::vector<double>{10}, "").empty());
    EXPECT_EQ(w.command("tpoint", std::vector<double>{10, 0.5}, ""), std::vector<double>{1.0});
    EXPECT_FLOAT_EQ(w.slot(0).time_table[10], 0.15625f);
    w.command("tpoint", std::vector<double>{99, -7}, "");
    EXPECT_EQ(w.slot(0).time_table[63], -1.0f);
    w.command("tpoint", std::vector<double>{-4, std::numeric_limits<double>::quiet_NaN()}, "");
    EXPECT_EQ(w.slot(0).time_table[0], -1.0f);
    EXPECT_EQ(w.command("gpoint", std::vector<double>{0, 0.5}, ""), std::vector<double>{1.0});
    EXPECT_EQ(w.slot(0).gate_table[0], 0.5f);
    w.command("gpoint", std::vector<double>{1.9, 4}, "");
    EXPECT_EQ(w.slot(0).gate_table[1], 1.0f);
    const std::string cfg = w.query("config");
    EXPECT_EQ(cfg.rfind("{\"slots\":[{\"t\":[-1.0000,0.0156,", 0), 0u) << cfg.substr(0, 60);
    EXPECT_NE(cfg.find("],\"g\":[0.5000,1.0000,"), std::string::npos);
    EXPECT_EQ(std::count(cfg.begin(), cfg.end(), '{'), 9);
    EXPECT_EQ(cfg.find(' '), std::string::npos);

    WarpEffect back(8000.0f);
    EXPECT_TRUE(back.command("load_config", {}, cfg).empty());
    EXPECT_EQ(back.query("config"), cfg);
    // Text that is not JSON, or has no slot array, changes nothing; a short
    // array sets only its own points; odd members read as their fallbacks.
    for (const char* bad : {"", "{", "[1,2]", "{\"slots\":4}"}) {
        back.command("load_config", {}, bad);
        EXPECT_EQ(back.query("config"), cfg) << bad;
    }
    back.command("load_config", {}, "{\"slots\":[{\"t\":[0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,\"x\"],\"g\":[9,null]}]}");
    EXPECT_EQ(back.slot(0).time_table[8], 0.5f);
    EXPECT_EQ(back.slot(0).time_table[9], 0.0f);
    EXPECT_FLOAT_EQ(back.slot(0).time_table[10], 0.1562f);  // as the text held it
    EXPECT_EQ(back.slot(0).gate_table[0], 1.0f);
    EXPECT_EQ(back.slot(0).gate_table[1], 1.0f);
    // from_time draws the slot's map: slot 1 defaults to half speed.
    EXPECT_EQ(back.command("from_time", {}, ""), std::vector<double>{1.0});
    EXPECT_FLOAT_EQ(back.slot(0).time_table[32], 0.25f);
    EXPECT_EQ(back.command("from_gate", {}, ""), std::vector<double>{1.0});
    EXPECT_EQ(back.slot(0).gate_table[5], 1.0f);
    EXPECT_TRUE(back.command("nothing", {}, "").empty());
}

TEST(WarpProcess, StraightThroughWithoutWarp) {
    WarpEffect w(8000.0f);
    w.set_param("warp", 0.0f);
    w.set_param("depth", 0.0f);
    auto b = warp_ramp(4000, 1000.0f);
    const auto in = b;
    w.process(b);
    for (std::size_t i = 0; i < b.size(); ++i) ASSERT_FLOAT_EQ(b[i], in[i]) << i;
}

TEST(WarpProcess, DefaultSlotPlaysAtHalfSpeed) {
    // Four beats at 120 BPM are 16000 frames at 8 kHz; halfway through the
    // cycle it plays what came a quarter of the way in.
    WarpEffect w(8000.0f);
    auto b = warp_ramp(8001, 100000.0f);
    w.process(b);
    EXPECT_NEAR(b[2 * 8000], 4000.0f / 100000.0f, 1e-4f);
    EXPECT_NEAR(w.meters()[128 + 5], 0.5f, 1e-6f);  // speed
    EXPECT_EQ(w.meters().size(), 135u);
    EXPECT_EQ(w.meters()[134], 4.0f);
}

TEST(WarpProcess, SlotSwitchModesAndClamps) {
    struct Case {
        float mode;
        std::size_t frames_before_switch;  // frames for the new slot to become current
    };
    for (const Case c : {Case{0.1f, 1}, Case{0.5f, 4000}, Case{0.9f, 16000}}) {
        WarpEffect w(8000.0f);
        w.set_param("switch", c.mode);
        auto warm = warp_ramp(100, 1000.0f);
        w.process(warm);
        w.set_param("slot", 0.3f);
        EXPECT_EQ(w.current_slot(), 0u);
        if (c.frames_before_switch > 100) {
            std::vector<float> before(2 * (c.frames_before_switch - 110), 0.0f);
            w.process(before);
            EXPECT_EQ(w.current_slot(), 0u) << c.mode;
        }
        // The running beat adds up in steps, so allow it a frame or two.
        std::vector<float> one(40, 0.0f);
        w.process(one);
        EXPECT_EQ(w.current_slot(), 2u) << c.mode;
    }
    WarpEffect w(8000.0f);
    w.set_param("warp", 0.0f);
    w.set_param("depth", 0.0f);
    std::vector<float> loud = {20.0f, -20.0f, std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN(), 1.0f};
    w.process(loud);
    EXPECT_EQ(loud[0], 8.0f);
    EXPECT_EQ(loud[1], -8.0f);
    EXPECT_EQ(loud[2], 0.0f);
    EXPECT_EQ(loud[3], 0.0f);
    EXPECT_EQ(loud[4], 1.0f);
    w.set_tempo(1e300, 1e300);
    std::vector<float> more(200, 0.5f);
    w.process(more);
    for (float v : more) ASSERT_TRUE(std::isfinite(v));
    // A tempo at the top of the range runs the clock past the largest
    // double within a frame; the effect goes on from beat 0 and keeps
    // playing what it hears.
    WarpEffect top(8000.0f);
    top.set_tempo(1.7e308, 1.79e308);
    std::vector<float> past(8000);
    for (std::size_t i = 0; i < past.size(); ++i) past[i] = std::sin(0.05f * static_cast<float>(i / 2));
    top.process(past);
    for (float v : past) ASSERT_TRUE(std::isfinite(v));
    EXPECT_TRUE(std::any_of(past.begin() + 4000, past.end(), [](float v) { return std::fabs(v) > 0.01f; }));
}

TEST(WarpProcess, VaryStartsAFillEveryFourthCycle) {
    WarpEffect w(8000.0f);
    w.set_param("vary", 1.0f);
    w.set_param("s1 len", 0.0f);  // one-beat cycles of 4000 frames
    std::vector<float> b(2 * (3 * 4000 + 20), 0.1f);
    w.process(b);
    const auto m = w.meters();
    EXPECT_EQ(m[131], 1.0f);  // fill active in cycle 3
    EXPECT_LT(m[132], 1.0f);  // with its threshold
    for (float v : b) ASSERT_TRUE(std::isfinite(v));
    WarpEffect calm(8000.0f);
    calm.set_param("s1 len", 0.0f);
    std::vector<float> c(2 * (3 * 4000 + 20), 0.1f);
    calm.process(c);
    EXPECT_EQ(calm.meters()[131], 0.0f);
    EXPECT_EQ(calm.meters()[132], 1.0f);
}

TEST(WarpFactory, BuiltByNameWithItsDefaults) {
    auto fx = make_effect("Tovu Warp", 48000.0f);
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->name(), "Tovu Warp");
    EXPECT_EQ(fx->query("config"), "");
    EXPECT_EQ(fx->command("gpoint", std::vector<double>{0, 0.5}, ""), std::vector<double>{1.0});
    EXPECT_EQ(fx->query("config").rfind("{\"slots\":[{\"t\":[0.0000,0.0156,", 0), 0u);
}

}  // namespace tovu::daw
