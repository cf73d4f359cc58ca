#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "daw/fx/articulator.h"
#include "daw/fx/effect_factory.h"
#include "daw/fx/granular_cloud.h"
#include "daw/fx/stutter.h"
#include "daw/fx/volume_shaper.h"
#include "signal_check.h"

namespace tovu::daw {
namespace {

using test::kRate;

std::vector<float> rhythm_tone(std::size_t frames, double freq = 220.0) {
    std::vector<float> out(2 * frames);
    for (std::size_t i = 0; i < frames; ++i)
        out[2 * i] = out[2 * i + 1] = 0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * freq * i / kRate));
    return out;
}

TEST(Stutter, PatternsChanceAndTrigger) {
    struct Case {
        float grid, pattern, chance;
        bool held;
        std::vector<int> fires;  // steps 0..7
    };
    const Case cases[] = {
        {0.3f, 0.3f, 1.0f, false, {0, 0, 0, 1, 0, 0, 0, 1}},  // 1 beat, last step of each bar
        {0.3f, 0.5f, 1.0f, false, {0, 1, 0, 1, 0, 1, 0, 1}},  // beats two and four
        {0.5f, 0.5f, 1.0f, false, {0, 0, 0, 0, 0, 0, 0, 0}},  // 2 beats: never on two or four
        {0.3f, 0.7f, 1.0f, false, {1, 1, 0, 0, 1, 1, 0, 0}},  // first half of the bar
        {0.3f, 0.0f, 0.0f, false, {0, 0, 0, 0, 0, 0, 0, 0}},  // chance 0
        {0.5f, 0.5f, 0.0f, true, {1, 1, 1, 1, 1, 1, 1, 1}},   // held: everything fires
    };
    for (const Case& c : cases) {
        Stutter fx(kRate);
        fx.set_param("grid", c.grid);
        fx.set_param("pattern", c.pattern);
        fx.set_param("chance", c.chance);
        fx.set_param("trigger", c.held ? 1.0f : 0.0f);
        for (int n = 0; n < 8; ++n) EXPECT_EQ(fx.gate_step(n).fire, c.fires[n] == 1) << "step " << n;
    }
    // The same seed always decides the same way; mode 4 picks treatments.
    Stutter a(kRate), b(kRate);
    for (Stutter* s : {&a, &b}) {
        s->set_param("seed", 0.3f);
        s->set_param("chance", 0.5f);
        s->set_param("mode", 1.0f);
    }
    bool some_fire = false, some_rest = false;
    for (int n = -20; n < 200; ++n) {
        const GateStep x = a.gate_step(n), y = b.gate_step(n);
        EXPECT_EQ(x.fire, y.fire);
        EXPECT_EQ(x.treatment, y.treatment);
        some_fire = some_fire || x.fire;
        some_rest = some_rest || !x.fire;
    }
    EXPECT_TRUE(some_fire && some_rest);
}

TEST(Stutter, SliceFadeAndClock) {
    Stutter fx(kRate);
    fx.set_param("rate", 5.0f / 11.0f + 0.01f);  // 1/16 beat
    EXPECT_EQ(fx.slice_samples(), 1500u);
    EXPECT_EQ(fx.fade_samples(), 72u);
    EXPECT_EQ(fx.buffer_length(), 6u * 48000u);
    // A stopped transport repeats the same beat: the clock runs on.
    std::vector<float> block(2 * 480, 0.0f);
    fx.set_tempo(120.0, 8.0);
    fx.process(block);
    fx.set_tempo(120.0, 8.0);
    fx.process(block);
    EXPECT_NEAR(fx.position(), 8.0 + 2 * 480 * (2.0 / kRate), 1e-9);
    fx.set_tempo(15.0, 2.0);  // too slow a tempo is ignored, the new beat is taken
    EXPECT_EQ(fx.tempo(), 120.0);
    EXPECT_EQ(fx.position(), 2.0);
    EXPECT_EQ(fx.meters().size(), 17u);
    Stutter huge(1.0e6f);
    EXPECT_EQ(huge.buffer_length(), 6u * 192000u);  // bounded at 192 kHz
}

// Repeat on every step: after the first slice the output repeats it.
TEST(Stutter, RepeatsTheSlice) {
    Stutter fx(kRate);
    fx.set_param("chance", 1.0f);
    fx.set_param("pattern", 0.0f);
    fx.set_param("mode", 0.0f);
    fx.set_param("rate", 0.4f);  // index 4: 1/8 beat = 3000 samples at 120 BPM
    fx.set_param("grid", 0.3f);
    fx.set_tempo(120.0, 0.0);
    auto audio = rhythm_tone(24000, 333.0);
    const auto dry = audio;
    test::run_blocks(fx, audio);
    // Samples 500 and 3500 of the step: same point of the slice, away from fades.
    const std::size_t env_settled = 2000;
    EXPECT_NEAR(audio[2 * (env_settled + 3000)], audio[2 * env_settled], 1e-3f);
    EXPECT_GT(std::fabs(audio[2 * (env_settled + 3000)] - dry[2 * (env_settled + 3000)]), 0.01f);
}

TEST(TapeStop, SlowsToSilenceAndComesBack) {
    auto fx = test::made<TapeStop>("Tape Stop");
    fx->set_param("time", 0.0f);  // stops within 0.05 s
    fx->set_param("stop", 1.0f);
    auto audio = rhythm_tone(12000);
    test::run_blocks(*fx, audio);
    EXPECT_EQ(fx->speed(), 0.0f);
    // Held stopped: output x (1 - mix) = silence at mix 1.
    std::vector<float> tail(audio.end() - 2000, audio.end());
    EXPECT_LT(test::peak(tail), 1e-6f);
    // Slowing down: a 1 kHz tone drops in pitch during the stop (zero
    // crossings get rarer) before it fades.
    fx->set_param("stop", 0.0f);
    fx->set_param("start", 0.0f);  // 20 ms spin-up
    auto again = rhythm_tone(12000);
    test::run_blocks(*fx, again);
    EXPECT_EQ(fx->speed(), 1.0f);
    EXPECT_EQ(fx->meters(), std::vector<float>{1.0f});
    const auto live = rhythm_tone(12000);
    EXPECT_NEAR(again[2 * 11000], live[2 * 11000], 1e-6f);  // back on the live signal
}

TEST(TapeStop, PitchFallsWhileStopping) {
    TapeStop fx(kRate);
    fx.set_param("time", 1.0f);  // 4 s stop
    fx.set_param("filter", 0.0f);
    fx.set_param("stop", 1.0f);
    auto audio = rhythm_tone(static_cast<std::size_t>(kRate) * 4, 1000.0);
    test::run_blocks(fx, audio);
    auto crossings = [&](std::size_t from, std::size_t n) {
        int c = 0;
        for (std::size_t i = from + 1; i < from + n; ++i) c += (audio[2 * i - 2] < 0) != (audio[2 * i] < 0);
        return c;
    };
    const int early = crossings(2400, 4800);
    const int late = crossings(static_cast<std::size_t>(kRate) * 3, 4800);
    EXPECT_GT(early, late);
}

TEST(GranularCloud, SpawnsGrainsDeterministically) {
    GranularCloud a(kRate), b(kRate);
    EXPECT_EQ(a.buffer_length(), 4u * 48000u);
    for (GranularCloud* g : {&a, &b}) {
        g->set_param("density", 1.0f);
        g->set_param("mix", 1.0f);
    }
    auto x = rhythm_tone(48000), y = x;
    test::run_blocks(a, x, 64);
    test::run_blocks(b, y, 1000);
    EXPECT_EQ(x, y);  // block size does not matter
    EXPECT_GT(a.meters()[0], 0.0f);
    EXPECT_GT(test::rms(x), 0.01);
    // Frozen on silence the cloud keeps reading the held buffer.
    a.set_param("freeze", 1.0f);
    std::vector<float> silence(2 * 48000, 0.0f);
    test::run_blocks(a, silence);
    EXPECT_GT(test::rms(std::vector<float>(silence.begin() + 48000, silence.end())), 0.005);
}

TEST(VolumeShaper, CurvesTableAndConfig) {
    const float none[32] = {};
    struct Case {
        unsigned shape;
        float phase, want;
    };
    for (const Case c : {Case{0, 0.0f, 0.0f}, Case{0, 0.55f, 1.0f}, Case{0, 0.9925f, 0.5f}, Case{4, 0.25f, 0.25f},
                         Case{5, 0.25f, 0.75f}, Case{3, 0.5f, 1.0f}, Case{6, 0.6f, 0.0f}, Case{6, 0.25f, 1.0f},
                         Case{9, 0.0625f + 0.01f, 0.0f}, Case{9, 0.5f + 0.01f / 16.0f, 0.3333333f}}) {
        EXPECT_NEAR(shaper_curve_value(c.shape, c.phase, none), c.want, 1e-5f) << c.shape << " " << c.phase;
    }
    VolumeShaper fx(kRate);
    EXPECT_EQ(fx.query("config"), "");
    EXPECT_EQ(fx.command("point", std::vector<double>{3, 0.5}, ""), std::vector<double>{1.0});
    const std::string cfg = fx.query("config");
    EXPECT_EQ(cfg.rfind("{\"points\":[", 0), 0u);
    EXPECT_NE(cfg.find(",0.5000,"), std::string::npos);
    fx.command("point", std::vector<double>{40, 0.25}, "");
    fx.command("point", std::vector<double>{-2, 0.75}, "");
    auto points = fx.command("points", {}, "");
    ASSERT_EQ(points.size(), 32u);
    EXPECT_EQ(points[31], 0.25);
    EXPECT_EQ(points[0], 0.75);
    EXPECT_TRUE(fx.command("point", std::vector<double>{1}, "").empty());
    fx.command("load_config", {}, "{\"points\":[0,1]}");
    points = fx.command("points", {}, "");
    EXPECT_EQ(points[0], 0.0);
    EXPECT_EQ(points[1], 1.0);
    EXPECT_EQ(points[3], 0.5);  // beyond a short array: kept
    fx.command("load_config", {}, "{\"points\":[\"x\"]}");
    EXPECT_EQ(fx.command("points", {}, "")[0], 1.0);
    EXPECT_FALSE(fx.load_state("not json"));
    EXPECT_FALSE(fx.load_state("{\"other\":1}"));
    fx.set_param("shape", 0.95f);
    EXPECT_EQ(fx.shape(), 11u);
    fx.set_param("rate", 1.0f);
    EXPECT_EQ(fx.rate_index(), 14u);
    EXPECT_EQ(fx.meters().size(), 65u);
}

TEST(VolumeShaper, PumpsWithTheBeatAndDepthZeroPasses) {
    VolumeShaper fx(kRate);
    fx.set_param("smooth", 0.0f);
    fx.set_tempo(120.0, 0.0);
    std::vector<float> ones(2 * 24000, 1.0f);
    test::run_blocks(fx, ones);
    // One beat is 24000 frames: ducked at the start, open by 55 %.
    EXPECT_LT(ones[2 * 100], 0.3f);
    EXPECT_NEAR(ones[2 * 15000], 1.0f, 1e-4f);
    VolumeShaper flat(kRate);
    flat.set_param("depth", 0.0f);
    std::vector<float> audio = rhythm_tone(4000);
    const auto dry = audio;
    test::run_blocks(flat, audio);
    for (std::size_t i = 2000; i < audio.size(); ++i) ASSERT_NEAR(audio[i], dry[i], 1e-5f);
}

TEST(Articulator, PatternsQueriesAndSteps) {
    Articulator fx(kRate);
    EXPECT_EQ(fx.query("pattern"), "Trance 3-3-2");
    const std::string all = fx.query("patterns");
    EXPECT_EQ(all.rfind("Chop 16ths|Eighths|", 0), 0u);
    EXPECT_EQ(all.substr(all.size() - 9), "Half time");
    fx.set_param("mode", 0.9f);
    EXPECT_EQ(fx.mode(), 4u);
    fx.set_param("pattern", 1.0f);
    EXPECT_EQ(fx.query("pattern"), "Half time");
    const auto m = fx.meters();
    ASSERT_EQ(m.size(), 22u);
    EXPECT_EQ(m[6], 1.0f);
    EXPECT_EQ(m[7], 0.0f);
    EXPECT_EQ(m[14], 1.0f);
    // The same beat twice does not move the position; a new beat jumps.
    fx.set_tempo(120.0, 1.0);
    std::vector<float> block(2 * 480, 0.0f);
    fx.process(block);
    fx.set_tempo(120.0, 1.0);
    EXPECT_GT(fx.position(), 1.0);
    fx.set_tempo(120.0, 1.5);
    EXPECT_EQ(fx.position(), 1.5);
}

// "Half time" at 1/4-beat steps: the gate opens on steps 1 and 9 only, so
// the level drops between them.
TEST(Articulator, GateChopsASustainedTone) {
    Articulator fx(kRate);
    fx.set_param("pattern", 1.0f);
    fx.set_param("gate", 1.0f);
    fx.set_param("cutoff", 1.0f);
    fx.set_tempo(120.0, 0.0);
    auto audio = rhythm_tone(96000);
    test::run_blocks(fx, audio);
    auto level = [&](std::size_t from) {
        return test::rms(std::vector<float>(audio.begin() + 2 * from, audio.begin() + 2 * (from + 2000)));
    };
    EXPECT_GT(level(1000), 10.0 * level(12000));  // step 1 open, step 3 closed
    EXPECT_GT(level(48000 + 1000), 10.0 * level(60000 + 1000));  // step 9 open, step 11 closed
}

// Every effect of this family gives the same samples whatever the block size.
TEST(CreativeEffects, BlockSizeDoesNotChangeTheResult) {
    for (const char* name : {"Hyper Chorus", "Flanger", "Phaser", "Comb", "Freq Shifter", "Granular Cloud",
                             "Stutter", "Tape Stop", "Volume Shaper", "Articulator", "Digitize", "Colour Bass",
                             "Ducker"}) {
        SCOPED_TRACE(name);
        auto a = make_effect(name, kRate), b = make_effect(name, kRate);
        auto x = rhythm_tone(20000, 310.0);
        for (std::size_t i = 0; i < x.size(); i += 7) x[i] += 0.2f * static_cast<float>((i * 2654435761u) % 1000) / 1000.0f;
        auto y = x;
        test::run_blocks(*a, x, 64);
        test::run_blocks(*b, y, 997);
        ASSERT_EQ(x, y);
        for (float v : x) ASSERT_TRUE(std::isfinite(v));
    }
}

}  // namespace
}  // namespace tovu::daw
