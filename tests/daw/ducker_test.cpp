/*
 * Exercises the ducker's gain envelope, the curve computed from its settings, and the key lists
 * and note counts used to choose its triggers. The audio tests share one path: set_points() or
 * trigger() requests a duck, process() then scales an interleaved stereo buffer in place, and the
 * samples are read back. The input is mostly a constant 1.0, so a left sample at index 2 * i is
 * the gain at frame i. The request has to come before the process() call that is meant to act on
 * it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "daw/fx/ducker.h"
#include "daw/fx/effect_factory.h"
#include "daw/project/duck_routes.h"
#include "signal_check.h"

namespace tovu::daw {
namespace {

using test::kRate;

TEST(Ducker, FactorySettings) {
    auto fx = test::made<Ducker>("Ducker");
    EXPECT_NEAR(fx->settings().depth_db, 13.5f, 1e-5f);
    EXPECT_NEAR(fx->settings().attack, 0.000756f, 1e-8f);
    EXPECT_NEAR(fx->settings().hold, 0.03f, 1e-7f);
    EXPECT_NEAR(fx->settings().release, 0.0768f, 1e-6f);
    EXPECT_NEAR(fx->settings().curve, 1.66f, 1e-5f);
    // The threshold is held as a linear level, not in decibels: -28 dB is about 0.0398.
    EXPECT_NEAR(fx->threshold(), std::pow(10.0f, -28.0f / 20.0f), 1e-6f);
    EXPECT_EQ(fx->mix(), 1.0f);
    // Neither a NaN nor an out-of-range value may stick: after both calls the depth sits at its 30
    // dB ceiling. On that scale 0.45 gives the 13.5 dB used in later tests.
    fx->set_param("depth", test::kNaN);
    fx->set_param("depth", 5.0f);
    EXPECT_EQ(fx->settings().depth_db, 30.0f);
}

TEST(Ducker, IdleBlocksPassBitIdentical) {
    Ducker fx(kRate);
    // The values would expose any arithmetic on an idle block: 1e-40 is a denormal that a flush to
    // zero would lose, and 3.0 and -7.5 would be changed by a clamp to full scale.
    std::vector<float> audio = {0.1f, -0.2f, 1e-40f, 3.0f, -7.5f};
    const auto before = audio;
    fx.process(audio);
    EXPECT_EQ(audio, before);
    EXPECT_EQ(fx.current_gain(), 1.0f);
}

// Four kicks a bar at 120 BPM: the level dips after each and recovers.
TEST(Ducker, DipsOnEachKick) {
    auto fx = test::made<Ducker>("Ducker");
    const std::size_t block = 512;
    const std::size_t beat = 24000;
    std::vector<float> gains;
    for (std::size_t at = 0; at < 4 * beat; at += block) {
        // Point frames count from the start of the block, not of the song. The second kick, at
        // 24000, falls in the block starting at 23552 and so gets frame 448.
        std::vector<TriggerPoint> points;
        for (std::size_t k = 0; k < 4; ++k)
            if (k * beat >= at && k * beat < at + block) points.push_back({static_cast<std::uint32_t>(k * beat - at), 1.0f});
        fx->set_points(points);
        std::vector<float> audio(2 * block, 1.0f);
        fx->process(audio);
        for (std::size_t i = 0; i < block; ++i) gains.push_back(audio[2 * i]);
    }
    const float bottom = std::pow(10.0f, -13.5f / 20.0f);
    for (std::size_t k = 0; k < 4; ++k) {
        const std::size_t kick = k * beat;
        EXPECT_EQ(gains[kick], 1.0f);  // the attack starts from unity
        EXPECT_NEAR(gains[kick + 480], bottom, 1e-4f);  // inside the hold
        // At 48 kHz the attack, hold and release take about 36, 1440 and 3686 frames, so the duck
        // is over some 5200 frames after the kick, well inside the 24000-frame beat.
        EXPECT_EQ(gains[kick + 23999], 1.0f);  // recovered before the next
    }
}

TEST(Ducker, SoftNotesDuckLessAndTheLastPointOfAFrameDecides) {
    struct Case {
        std::vector<TriggerPoint> points;
        // The share is 0.55 + 0.45 * velocity, so velocity 0 still ducks by 7.425 dB and velocity
        // 0.2 gives 0.64, or 8.64 dB.
        float depth_share;  // of 13.5 dB
    };
    const Case cases[] = {
        {{{0, 0.0f}}, 0.55f},
        {{{0, 1.0f}}, 1.0f},
        {{{0, 0.2f}, {0, 1.0f}}, 1.0f},
        {{{0, 1.0f}, {0, 0.2f}}, 0.55f + 0.45f * 0.2f},
        {{{5, 0.0f}, {0, 1.0f}}, 0.55f},  // sorted by frame: the soft point at frame 5 retriggers
    };
    for (const Case& c : cases) {
        Ducker fx(kRate);
        fx.set_param("depth", 0.45f);
        // With no attack and a long hold, frame 1000 lies on the flat floor, so the reading
        // depends on depth alone.
        fx.set_param("attack", 0.0f);
        fx.set_param("hold", 1.0f);
        fx.set_points(c.points);
        std::vector<float> audio(2 * 2000, 1.0f);
        fx.process(audio);
        EXPECT_NEAR(audio[2 * 1000], std::pow(10.0f, -c.depth_share * 13.5f / 20.0f), 1e-4f);
    }
}

TEST(Ducker, ThresholdCrossingArmsOnceAndMixZeroPasses) {
    Ducker fx(kRate);
    fx.trigger(1, 0.5f);  // above the 0.1 threshold: armed
    std::vector<float> audio(2 * 200, 1.0f);
    fx.process(audio);
    EXPECT_TRUE(fx.active());
    EXPECT_LT(audio[2 * 199], 0.5f);
    // Still above: no new duck; the envelope runs out and the block is left alone.
    for (int i = 0; i < 100; ++i) {
        fx.trigger(1, 0.5f);
        std::vector<float> b(2 * 200, 1.0f);
        fx.process(b);
    }
    EXPECT_FALSE(fx.active());
    // A level below the threshold has to be seen before a new crossing counts. The next trigger()
    // only arms the duck, so active() stays false until process() runs.
    fx.trigger(0, 0.0f);
    fx.trigger(1, 0.5f);
    EXPECT_FALSE(fx.active());
    std::vector<float> c(2 * 10, 1.0f);
    fx.process(c);
    EXPECT_TRUE(fx.active());

    Ducker quiet(kRate);
    quiet.set_param("mix", 0.0f);
    const TriggerPoint p{0, 1.0f};
    quiet.set_points(std::span<const TriggerPoint>(&p, 1));
    std::vector<float> d(2 * 100, 0.5f);
    quiet.process(d);
    // The envelope runs even at zero mix; only its effect on the output is removed.
    EXPECT_TRUE(quiet.active());
    for (float v : d) EXPECT_EQ(v, 0.5f);
}

// A retrigger has to continue from the gain already reached. Restarting its attack from unity
// would lift the level abruptly in the middle of a release.
TEST(Ducker, ARetriggerDuringTheReleaseNeverJumpsUp) {
    Ducker fx(kRate);
    fx.set_param("depth", 0.45f);
    fx.set_param("release", 0.5f);
    const TriggerPoint p{0, 1.0f};
    fx.set_points(std::span<const TriggerPoint>(&p, 1));
    std::vector<float> first(2 * 4800, 1.0f);
    fx.process(first);  // 100 ms: in the release
    const float reached = first[2 * 4799];
    const TriggerPoint soft{0, 0.0f};
    fx.set_points(std::span<const TriggerPoint>(&soft, 1));
    std::vector<float> second(2 * 100, 1.0f);
    fx.process(second);
    for (std::size_t i = 0; i < 100; ++i) EXPECT_LE(second[2 * i], reached + 1e-6f);
}

// Beyond twenty points the sort is a merge: it must agree with a stable
// sort of the same points.
TEST(Ducker, ManyPointsSortStably) {
    std::vector<TriggerPoint> points;
    // Since 37 and 23 share no factor, the 45 points cover 23 frames, 22 of them twice. Points i
    // and i + 23 share a frame but differ in velocity, so swapping such a pair changes which one
    // decides and therefore the audio.
    for (std::uint32_t i = 0; i < 45; ++i) points.push_back({(i * 37u) % 23u, static_cast<float>(i % 7) / 6.0f});
    auto sorted = points;
    std::stable_sort(sorted.begin(), sorted.end(), [](const TriggerPoint& a, const TriggerPoint& b) {
        return a.frame < b.frame;
    });
    Ducker a(kRate), b(kRate);
    a.set_points(points);
    b.set_points(sorted);
    std::vector<float> x(2 * 64, 1.0f), y = x;
    a.process(x);
    b.process(y);
    EXPECT_EQ(x, y);
    EXPECT_TRUE(a.active());
}

TEST(DuckGainCurve, ShapeOfOneDuck) {
    DuckerSettings s;
    s.depth_db = 12.0f;
    s.attack = 0.01f;
    s.hold = 0.05f;
    s.release = 0.2f;
    s.curve = 2.2f;
    // Requests for fewer than two points still return two, both at full gain.
    EXPECT_EQ(duck_gain_curve(s, 0), (std::vector<float>{1.0f, 1.0f}));
    EXPECT_EQ(duck_gain_curve(s, 2), (std::vector<float>{1.0f, 1.0f}));
    const auto c = duck_gain_curve(s, 64);
    ASSERT_EQ(c.size(), 64u);
    EXPECT_EQ(c.front(), 1.0f);
    EXPECT_EQ(c.back(), 1.0f);
    // The 50 ms hold spans several of the 64 points, so at least one sample lands on the exact
    // floor.
    EXPECT_NEAR(*std::min_element(c.begin(), c.end()), std::pow(10.0f, -12.0f / 20.0f), 1e-6f);
    Ducker fx(kRate);
    EXPECT_EQ(fx.meters().size(), 64u);
    // A release shorter than the recovery's floor of 1 ms has still ended
    // by the last point: the curve closes at full gain.
    s.attack = 0.0005f;
    s.hold = 0.0f;
    s.release = 0.0001f;
    EXPECT_EQ(duck_gain_curve(s, 16).back(), 1.0f);
}

TEST(TriggerKeys, TextForms) {
    struct Case {
        const char* text;
        std::vector<std::uint8_t> keys;
        const char* written;
    };
    // Commas, semicolons and spaces all separate entries, and the result is sorted without
    // duplicates. A reversed range is accepted, and a range with an unreadable end keeps its first
    // key. One that passes 127 is dropped whole rather than cut short, and "3-1-2" yields nothing.
    const Case cases[] = {
        {"35, 36", {35, 36}, "35,36"},
        {"47-44", {44, 45, 46, 47}, "44,45,46,47"},
        {"60-abc", {60}, "60"},
        {"120-130", {}, ""},
        {"200", {}, ""},
        {"", {}, ""},
        {"+5;5 3-1-2 x 0036", {5, 36}, "5,36"},
        {"127,0", {0, 127}, "0,127"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto keys = parse_trigger_keys(c.text);
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(trigger_keys_text(keys), c.written);
    }
}

TEST(TriggerKeys, PresetsAndNoteCounts) {
    Track drums;
    drums.instrument_kind = "drums";
    EXPECT_EQ(trigger_presets(drums).size(), 7u);
    EXPECT_EQ(trigger_presets(drums)[0].keys, "35,36");
    Track bass;
    ASSERT_EQ(trigger_presets(bass).size(), 3u);
    EXPECT_EQ(trigger_presets(bass)[1].label, "Low notes (below C3)");

    Clip c = clip_new("a", 0.0, 8.0);
    // An 8-long clip looping every 2 plays its notes four times.
    c.loop_len = 2.0;
    for (std::uint8_t k : {36, 36, 38, 42}) {
        Note n;
        n.key = k;
        c.notes.push_back(n);
    }
    drums.clips.push_back(c);
    Clip plain = clip_new("b", 8.0, 4.0);
    plain.notes.push_back(Note{});
    drums.clips.push_back(plain);
    EXPECT_EQ(count_trigger_notes(drums, parse_trigger_keys("35,36")), 8u);  // two kicks, four passes
    // An empty key list matches every note: 4 notes * 4 passes, plus the single note of the
    // unlooped clip, make 17.
    EXPECT_EQ(count_trigger_notes(drums, {}), 17u);
    drums.effects.push_back(*fx_slot_new("EQ", kRate));
    EXPECT_FALSE(find_ducker_index(drums).has_value());
    drums.effects.push_back(*fx_slot_new("Ducker", kRate));
    EXPECT_EQ(find_ducker_index(drums), 1u);
}

}  // namespace
}  // namespace tovu::daw
