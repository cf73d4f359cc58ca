/*
 * Checks how a preset's automation rules become parameter lanes, how lanes that move too much are
 * calmed, and how a song variant of a preset is made. Small presets built from default values and
 * a few rules go through the lane maker with hand-written sections, and the points are compared
 * with worked numbers. The variant tests build from factory presets and a context with genre and
 * seed, then use the result to get lanes or final values. Equal input must give equal output, so
 * some calls run twice.
 */
#include <algorithm>
#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "daw/inst/nova_layout.h"
#include "zori/section_automation.h"
#include "zori/song_variant.h"

namespace z = tovu::zori;
using tovu::daw::AutoLane;
using tovu::daw::NovaPreset;
using tovu::daw::SectionSpan;

namespace {

// Starts from the default value list, so presets built here differ in nothing but their rules.
NovaPreset auto_preset(std::vector<tovu::daw::NovaAutoRule> rules) {
    NovaPreset p;
    p.values.assign(tovu::daw::nova_default_values().begin(), tovu::daw::nova_default_values().end());
    p.autos = std::move(rules);
    return p;
}

// Looks for a stored point within 1e-9 of the beat and does not interpolate, so tests can ask only
// for beats where a point exists. A miss records a failure without stopping the test, and the NAN
// fails the caller's comparison too.
float lane_at(const AutoLane& lane, double beat) {
    for (const auto& p : lane.points)
        if (std::abs(p.beat - beat) < 1e-9) return p.value;
    ADD_FAILURE() << "no point at " << beat;
    return NAN;
}

}  // namespace

TEST(ZoriAutomation, MacroWordsPerSection) {
    EXPECT_FLOAT_EQ(z::macro_word_level("high", 0.3f), 0.92f);
    // Both hold and an unknown word give the second argument back, while numeric text is read as
    // the level itself.
    EXPECT_FLOAT_EQ(z::macro_word_level("hold", 0.3f), 0.3f);
    EXPECT_FLOAT_EQ(z::macro_word_level("0.7", 0.3f), 0.7f);
    EXPECT_FLOAT_EQ(z::macro_word_level("loud", 0.3f), 0.3f);
    const SectionSpan secs[] = {{"intro", 0, 8}, {"verse", 8, 16}, {"build", 16, 24}, {"drop", 24, 32}, {"outro", 32, 40}};
    // The words serve the build, the drop and the rest: the build climbs from 0.1 to 0.95, the
    // drop sits at 0.92 and the outro ends at 0.1.
    const NovaPreset p = auto_preset({{0, {"rise", "high", "low"}}});
    const auto lanes = z::nova_macro_lanes(p, secs, 1);
    ASSERT_EQ(lanes.size(), 1u);
    EXPECT_EQ(lanes[0].param, "m1");
    EXPECT_FLOAT_EQ(lane_at(lanes[0], 0), 0.1f);
    // A verse sits four tenths of the way from the low level to the drop level.
    EXPECT_NEAR(lane_at(lanes[0], 8), 0.1f + 0.4f * (0.92f - 0.1f), 1e-6);  // 0.428
    EXPECT_FLOAT_EQ(lane_at(lanes[0], 16), 0.1f);
    // Halfway through the build the value has covered 0.3 of the climb, not 0.5, so the rise is no
    // straight line: 0.1 + 0.255 = 0.355.
    EXPECT_NEAR(lane_at(lanes[0], 20), 0.1f + 0.3f * 0.85f, 1e-6);
    // A section closes 0.01 beat before its end, which leaves beat 24 to the drop's own first
    // point.
    EXPECT_FLOAT_EQ(lane_at(lanes[0], 23.99), 0.95f);
    EXPECT_FLOAT_EQ(lane_at(lanes[0], 24), 0.92f);
    EXPECT_FLOAT_EQ(lane_at(lanes[0], 39.99), 0.1f);
    EXPECT_TRUE(z::nova_macro_lanes(p, {}, 1).empty());

    const NovaPreset wob = auto_preset({{1, {"rise", "wob8", "low"}}});
    const SectionSpan verse[] = {{"verse", 0, 8}};
    EXPECT_NEAR(lane_at(z::nova_macro_lanes(wob, verse, 1)[0], 0), 0.1f + 0.4f * 0.5f, 1e-6);
}

TEST(ZoriAutomation, StepPatterns) {
    const NovaPreset p = auto_preset({{0, {"low", "step16", "low"}}});
    const SectionSpan long_drop[] = {{"drop", 0, 16}};
    const auto lanes = z::nova_macro_lanes(p, long_drop, 7);
    ASSERT_EQ(lanes.size(), 1u);
    const auto& pts = lanes[0].points;
    // Full quarter-beat steps up to beat 12, half steps in the last bar.
    EXPECT_EQ(pts.size(), 2u * (48 + 32));
    // Each step has a start and an end point, so the second last point starts the final step of
    // 0.125 beat: 16 - 0.125.
    EXPECT_NEAR(pts[pts.size() - 2].beat, 15.875, 1e-9);
    // The exact float lookup needs steps to carry table values unscaled. The table changes at beat
    // 8; 1.0 is the one level found in both.
    const std::set<float> table_a = {0.25f, 0.55f, 0.85f, 1.0f}, table_b = {0.2f, 0.6f, 0.9f, 1.0f};
    for (const auto& pt : pts) {
        if (pt.beat < 8) EXPECT_TRUE(table_a.count(pt.value)) << pt.beat;
        else EXPECT_TRUE(table_b.count(pt.value)) << pt.beat;
    }
    EXPECT_EQ(z::nova_macro_lanes(p, long_drop, 7), lanes);
    // The same words and seed on another macro must give another pattern.
    const NovaPreset other = auto_preset({{2, {"low", "step16", "low"}}});
    EXPECT_NE(z::nova_macro_lanes(other, long_drop, 7)[0].points, lanes[0].points);
    // A 12 beat drop gets neither the half steps nor the second table.
    const SectionSpan short_drop[] = {{"drop", 0, 12}};
    const auto short_lane = z::nova_macro_lanes(p, short_drop, 7)[0];
    EXPECT_EQ(short_lane.points.size(), 2u * 48);
    for (const auto& pt : short_lane.points) EXPECT_TRUE(table_a.count(pt.value));
}

TEST(ZoriAutomation, TamingBudget) {
    const SectionSpan verse[] = {{"verse", 0, 8}};
    std::vector<AutoLane> lanes;
    for (int i = 0; i < 3; ++i) lanes.push_back({"l" + std::to_string(i), {{0, 0.2f}, {8, 0.4f}}});
    // Three lanes each move by 0.2 in one verse, and one is flattened: the first stays as it was
    // and the last gives way.
    EXPECT_EQ(z::fit_lanes_to_sections(lanes, verse), 1u);
    EXPECT_EQ(lanes[0].points.size(), 2u);
    // The held level is the lane's value 0.02 beat into the section: 0.2 + 0.2 * 0.0025 = 0.2005.
    const float h = 0.2f + 0.2f * (0.02f / 8.0f);
    // Flattened inside the section; the point at its end belongs to the next.
    ASSERT_EQ(lanes[2].points.size(), 3u);
    EXPECT_NEAR(lanes[2].points[0].value, h, 1e-6);
    EXPECT_NEAR(lanes[2].points[1].beat, 7.99, 1e-9);
    EXPECT_NEAR(lanes[2].points[1].value, h, 1e-6);
    EXPECT_FLOAT_EQ(lanes[2].points[2].value, 0.4f);

    const SectionSpan intro[] = {{"intro", 0, 8}};
    std::vector<AutoLane> wide = {{"x", {{0, 0.1f}, {7.99, 0.8f}}}};
    // One lane alone can be too wide as well: in an intro its range of 0.7 is squeezed to about
    // 0.44.
    EXPECT_EQ(z::fit_lanes_to_sections(wide, intro), 1u);
    const auto range = z::lane_range_in_window(wide[0], 0, 8);
    ASSERT_TRUE(range);
    EXPECT_NEAR(*range, 0.44f, 0.01f);
    EXPECT_FALSE(z::lane_range_in_window(wide[0], 0, 0.04));
    std::vector<AutoLane> calm = {{"y", {{0, 0.5f}, {8, 0.51f}}}};
    EXPECT_EQ(z::fit_lanes_to_sections(calm, intro), 0u);
}

TEST(ZoriAutomation, VariantLanes) {
    const NovaPreset* pad = tovu::daw::nova_preset_named("Aurora Pad");
    ASSERT_TRUE(pad);
    z::NovaSongContext c;
    c.genre = "edm";
    c.seed = 4;
    const z::NovaVariant v = z::make_nova_variant(*pad, c);
    const SectionSpan secs[] = {{"intro", 0, 16}, {"drop", 16, 32}, {"break", 32, 48}, {"drop", 48, 64}};
    const auto lanes = z::nova_variant_lanes(*pad, v, secs, c);
    EXPECT_FALSE(lanes.empty());
    for (const AutoLane& l : lanes) {
        // Starting with lo above hi makes a lane without points fail too, as hi - lo is then -1.
        float lo = 1, hi = 0;
        for (const auto& p : l.points) lo = std::min(lo, p.value), hi = std::max(hi, p.value);
        EXPECT_GT(hi - lo, 0.01f) << l.param;
    }
    if (v.has_drop_movement) {
        // drop_macro counts from 0, lane names from 1.
        const std::string m = "m" + std::to_string(v.drop_macro + 1);
        EXPECT_TRUE(std::any_of(lanes.begin(), lanes.end(), [&](const AutoLane& l) { return l.param == m; }));
    }
    NovaPreset fx = *pad;
    fx.role = "fx";
    EXPECT_TRUE(z::nova_variant_lanes(fx, v, secs, c).empty());
    EXPECT_TRUE(z::nova_variant_lanes(*pad, v, {}, c).empty());
}

TEST(ZoriVariant, DeterministicAndSeeded) {
    const NovaPreset* pluck = tovu::daw::nova_preset_named("Crystal Pluck");
    ASSERT_TRUE(pluck);
    z::NovaSongContext c;
    c.genre = "future bass";
    c.tempo = 150;
    c.seed = 1;
    const z::NovaVariant a = z::make_nova_variant(*pluck, c);
    const z::NovaVariant b = z::make_nova_variant(*pluck, c);
    EXPECT_EQ(a.overrides, b.overrides);
    EXPECT_EQ(a.notes, b.notes);
    EXPECT_EQ(a.title, "Crystal Pluck · song variant");
    c.seed = 2;
    EXPECT_NE(z::make_nova_variant(*pluck, c).overrides, a.overrides);
    ASSERT_FALSE(a.notes.empty());
    // With position 0, rfind can match only at the start, so this is a prefix test.
    EXPECT_EQ(a.notes[0].rfind("wavetable ", 0), 0u);
    EXPECT_NE(std::find(a.notes.begin(), a.notes.end(), "decay on the beat"), a.notes.end());
    // Every override differs from the preset and names a parameter once.
    std::set<std::string> names;
    for (const auto& [name, value] : a.overrides) {
        EXPECT_TRUE(names.insert(name).second) << name;
        const std::size_t i = z::nova_param_index(name);
        EXPECT_GT(std::abs(value - pluck->values[i]), 0.0001f) << name;
        EXPECT_GE(value, 0.0f);
        EXPECT_LE(value, 1.0f);
    }
    const std::vector<float> applied = z::nova_variant_values(a, *pluck);
    for (const auto& [name, value] : a.overrides) EXPECT_EQ(applied[z::nova_param_index(name)], value);

    const NovaPreset* sub = tovu::daw::nova_preset_named("Warm Sub");
    const z::NovaVariant sv = z::make_nova_variant(*sub, c);
    for (const std::string& n : sv.notes) EXPECT_NE(n.rfind("wavetable", 0), 0u) << n;
    EXPECT_FALSE(sv.has_drop_movement);
}

TEST(ZoriVariant, SetParamAndEnvelopeValues) {
    std::vector<float> values(tovu::daw::nova_default_values().begin(), tovu::daw::nova_default_values().end());
    std::vector<std::pair<std::string, float>> overrides;
    const std::size_t i = z::nova_param_index("f1 cut");
    EXPECT_TRUE(z::set_variant_param(i, 0.3f, values, overrides));
    EXPECT_TRUE(z::set_variant_param(z::nova_param_index("a pos"), 0.9f, values, overrides));
    EXPECT_FALSE(z::set_variant_param(i, 0.30005f, values, overrides));
    // The value is clamped to 1.0. Setting a parameter again replaces its entry and puts it last,
    // so the list stays at two with f1 cut behind a pos.
    EXPECT_TRUE(z::set_variant_param(i, 7.0f, values, overrides));
    ASSERT_EQ(overrides.size(), 2u);
    EXPECT_EQ(overrides[1], (std::pair<std::string, float>{"f1 cut", 1.0f}));
    // Zero does not map to 0 but to about 0.0177; 15 already reaches 1 and longer times are held
    // there.
    EXPECT_FLOAT_EQ(z::envelope_value(0.0f), std::log(1.2f) / std::log(30000.0f));
    EXPECT_FLOAT_EQ(z::envelope_value(15.0f), 1.0f);
    EXPECT_FLOAT_EQ(z::envelope_value(100.0f), 1.0f);
}
