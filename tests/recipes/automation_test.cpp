/*
 * Checks how automation templates and song sections become lane points, and how the lanes land on
 * a track or the master. The helper tpl builds a template, template_points lays it over the
 * sections around a base value, and the expected numbers fix the layout down to the 0.01 beats
 * kept before a jump. Other tests read sections from the project's meta text and let
 * recipe_automation_lanes match targets to parameters.
 */
#include "recipes/recipe_automation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tovu::recipes {
namespace {

using Pts = std::vector<daw::AutoPoint>;

// Unit, steps, period and end_gap keep the defaults of AutoTpl until a test assigns them.
AutoTpl tpl(std::string shape, std::vector<float> range, std::vector<std::string> sections = {"drop"}) {
    AutoTpl t;
    t.target = "vol";
    t.shape = std::move(shape);
    t.range = std::move(range);
    t.sections = std::move(sections);
    return t;
}

void expect_points(const Pts& got, const std::vector<std::pair<double, float>>& want) {
    // The sizes must match before the loop indexes got by the length of want.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].beat, want[i].first, 1e-9) << i;
        EXPECT_NEAR(got[i].value, want[i].second, 1e-5) << i;
    }
}

TEST(TemplatePoints, HoldOverADrop) {
    const std::vector<SectionSpan> s{{"verse", 0, 32}, {"drop", 32, 64}};
    // Hold takes the upper end of the range, 0.9, and the base 0.8 counts outside the drop. The
    // extra points at 31.99 and 63.99 keep each jump steep; without them the lane would slope
    // across the whole section.
    expect_points(template_points(tpl("hold", {0.2f, 0.9f}), s, 0.8f),
                  {{0, 0.8f}, {31.99, 0.8f}, {32, 0.9f}, {63.99, 0.9f}, {64, 0.8f}});
}

TEST(TemplatePoints, DecibelRangeIsRelativeAndCapped) {
    const std::vector<SectionSpan> s{{"drop", 0, 8}};
    Pts p = template_points(tpl("swell", {-6, 0}), s, 0.8f);
    AutoTpl t = tpl("swell", {-6, 0});
    t.unit = "db";
    p = template_points(t, s, 0.8f);
    EXPECT_NEAR(p[0].value, 0.8 * std::pow(10.0, -0.3), 1e-5);  // the section start replaces (0, b)
    EXPECT_NEAR(p[1].value, 0.8, 1e-5);
    t.range = {0, 12};
    t.shape = "hold";
    // In db the range scales the base: +12 dB would give 0.8 * 10^0.6, about 3.18, so the value
    // stops at the cap of 2.0.
    EXPECT_FLOAT_EQ(template_points(t, s, 0.8f)[0].value, 2.0f);
}

TEST(TemplatePoints, AdjacentSectionsRunOn) {
    const std::vector<SectionSpan> s{{"drop", 32, 64}, {"drop", 64, 96}};
    const Pts p = template_points(tpl("hold", {0, 1}), s, 0.5f);
    // Where one covered section ends as the next begins, there must be no base point, or the lane
    // would dip to 0.5 at beat 64.
    for (const auto& pt : p) EXPECT_FALSE(std::fabs(pt.beat - 64.0) < 1e-9 && pt.value == 0.5f);
    EXPECT_DOUBLE_EQ(p.back().beat, 96.0);
    EXPECT_FLOAT_EQ(p.back().value, 0.5f);
}

TEST(TemplatePoints, BuildGapAndCoverage) {
    AutoTpl t = tpl("ramp", {0.2f, 0.8f}, {"build"});
    t.end_gap = 2;
    const std::vector<SectionSpan> s{{"build", 16, 32}};
    expect_points(template_points(t, s, 0.5f),
                  {{0, 0.5f}, {15.99, 0.5f}, {16, 0.2f}, {29.99, 0.8f}, {30, 0.2f}, {31.99, 0.2f}, {32, 0.5f}});
    // A gap longer than the section is cut to half of it: of 16 beats, 8 are left for the ramp,
    // which ends just before beat 24.
    t.end_gap = 20;
    EXPECT_NEAR(template_points(t, s, 0.5f)[3].beat, 23.99, 1e-9);
    // Nothing covered: a single point, so no lane.
    EXPECT_EQ(template_points(tpl("hold", {0, 1}, {"out"}), s, 0.5f).size(), 1u);
    // A section too short to move in.
    EXPECT_EQ(template_points(tpl("hold", {0, 1}, {"any"}), {{"x", 4, 4.04}}, 0.5f).size(), 1u);
    EXPECT_TRUE(template_covers_section({"chorus"}, {"chorus", 0, 1}));
    EXPECT_TRUE(template_covers_section({"drop"}, {"chorus", 0, 1}));
    EXPECT_FALSE(template_covers_section({"drop"}, {"Chorus", 0, 1}));
}

TEST(TemplatePoints, StepsAndCycles) {
    AutoTpl t = tpl("steps", {0, 1}, {"any"});
    t.steps = {0.2f, 0.8f};
    t.period = 1;
    const std::vector<SectionSpan> s{{"verse", 0, 8}};
    Pts p = template_points(t, s, 0.5f);
    EXPECT_FLOAT_EQ(p[0].value, 0.2f);
    EXPECT_FLOAT_EQ(p[2].value, 0.8f);
    EXPECT_EQ(p.size(), 17u);  // two per step and the release
    t.period = 0;
    EXPECT_EQ(template_points(t, s, 0.5f).size(), 3u);
    AutoTpl sine = tpl("sine", {0, 1}, {"any"});
    sine.period = 4;
    EXPECT_EQ(template_points(sine, {{"verse", 0, 16}}, 0.5f).size(), 4u * 8u + 1u);
    // Taken literally, 16 beats would hold 160000 cycles of 8 points each.
    sine.period = 0.0001;  // a period this small counts as the whole span, never an endless lane
    EXPECT_EQ(template_points(sine, {{"verse", 0, 16}}, 0.5f).size(), 9u);
}

TEST(SectionsFromMeta, ReadAndFallback) {
    daw::Project p;
    EXPECT_EQ(project_sections_from_meta(p).front().name, "verse");
    EXPECT_DOUBLE_EQ(project_sections_from_meta(p).front().end, 16.0);
    // Without meta the two readers differ: the plain one answers a verse of 16 beats, while this
    // one names its section drop, which a template for drops covers.
    EXPECT_EQ(recipe_song_sections(p).front().name, "drop");
    p.meta.push_back({"sections", "0:32:intro;32:64.5:verse;bad;64:x:drop"});
    const auto s = recipe_song_sections(p);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].name, "intro");
    EXPECT_EQ(s[1].name, "verse");
    EXPECT_DOUBLE_EQ(s[1].start, 32.0);
    EXPECT_DOUBLE_EQ(s[1].end, 64.5);
    // Only the start comes first: a piece led by its name is no section,
    // and a value without a section gives the one default verse.
    p.meta.back().second = "intro:0:16;drop:16:48";
    const auto w = project_sections_from_meta(p);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].name, "verse");
    EXPECT_DOUBLE_EQ(w[0].start, 0.0);
    EXPECT_DOUBLE_EQ(w[0].end, 16.0);
}

TEST(AutomationLanes, TargetsOnATrackAndTheMaster) {
    daw::Track track;
    track.level = 0.8f;
    track.effects.push_back(*daw::fx_slot_new("EQ", 44100));
    track.effects.push_back(*daw::fx_slot_new("Delay", 44100));
    track.effects.push_back(*daw::fx_slot_new("Delay", 44100));
    Recipe r;
    // A track takes only vol and the two Delay parameters that exist. The entry "fx:Delay" names
    // no parameter, "tone" matches none, "master:vol" needs a master target, and this track offers
    // no cutoff.
    for (const char* target : {"vol", "fx:Delay.wet", "fx:Delay.feedback", "fx:Delay", "fx:Delay.tone", "master:vol",
                               "cutoff"}) {
        AutoTpl t = tpl("hold", {0, 1});
        t.target = target;
        r.automation.push_back(t);
    }
    const std::vector<SectionSpan> s{{"drop", 0, 8}};
    EXPECT_EQ(recipe_automation_lanes(&track, r, s, nullptr), 3u);
    ASSERT_EQ(track.auto_lanes.size(), 3u);
    EXPECT_EQ(track.auto_lanes[0].param, "vol");
    // Both lanes go to the first Delay, slot 1 counted from 0. The wet amount keeps its name,
    // while feedback is written by its parameter index, 1.
    EXPECT_EQ(track.auto_lanes[1].param, "fx1.wet");
    EXPECT_EQ(track.auto_lanes[2].param, "fx1.1");
    // Twice leaves one lane per target.
    EXPECT_EQ(recipe_automation_lanes(&track, r, s, nullptr), 3u);
    EXPECT_EQ(track.auto_lanes.size(), 3u);
    std::vector<daw::AutoLane> master;
    MasterTarget m{&master, 0.9f};
    EXPECT_EQ(recipe_automation_lanes(nullptr, r, s, &m), 1u);
    EXPECT_EQ(master[0].param, "vol");
    EXPECT_FLOAT_EQ(master[0].points.back().value, 0.9f);
}

}  // namespace
}  // namespace tovu::recipes
