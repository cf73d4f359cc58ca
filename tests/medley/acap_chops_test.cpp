// Chop parts of a medley: which sections get chops, the no-phrase case and
// the lead-ins added afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "daw/chops/chop_slicing.h"
#include "medley/acap_chops.h"

namespace tovu::medley {
namespace {

// Sung-like tone bursts: two phrases of four notes with a rest between.
Acapella chop_take(bool leads) {
    Acapella a;
    a.leads_tempo = leads;
    a.sample_rate = 22050;
    const double notes[] = {220, 247, 262, 294, 0, 0, 220, 247, 262, 294, 0, 0, 330, 294, 262, 247};
    for (double hz : notes) {
        // 11025 frames at 22050 Hz are half a second, one beat at the 120 BPM given to
        // build_vocal_chops, so the sixteen slots last 16 beats.
        for (int i = 0; i < 11025; ++i) {
            // Each tone rises over 200 frames and falls over the last 400 of its 8800, then stays
            // silent for the other 2225. The gap parts neighbouring notes, and the ramps avoid a
            // click where a tone starts or stops.
            const double env = hz > 0 && i < 8800 ? std::min(1.0, i / 200.0) * std::min(1.0, (8800 - i) / 400.0) : 0.0;
            const float v = static_cast<float>(0.5 * env * std::sin(2 * 3.14159265358979 * hz * i / 22050.0));
            // The same value is pushed twice, for left and right, so samples holds two floats per
            // frame.
            a.samples.push_back(v);
            a.samples.push_back(v);
        }
    }
    a.chops = daw::chops::build_vocal_chops(a.samples, a.sample_rate, 120, 0, {});
    return a;
}

VocalPlanSection chop_section(const std::string& name, double start, double length, double energy = 0.5) {
    VocalPlanSection s;
    s.name = name;
    s.start = start;
    s.end = start + length;
    s.energy = energy;
    return s;
}

// Either half of the pair counts as chops. The indexes are not checked, so the stage must already
// have that record and section.
bool has_notes(const MedleyChopStage& stage, std::size_t a, std::size_t s) {
    return !stage.acapellas[a].sections[s].first.empty() || !stage.acapellas[a].sections[s].second.empty();
}

TEST(AcapChops, PartsGoWhereTheVocalIsNotFull) {
    const std::vector<Acapella> records{chop_take(true)};
    // Without chops and phrases the checks further down would say nothing about the placing, so
    // the test stops here.
    ASSERT_FALSE(records[0].chops.chops.empty());
    ASSERT_FALSE(records[0].chops.phrases.empty());
    const std::vector<VocalPlanSection> sections{chop_section("verse", 0, 16), chop_section("break", 16, 16, 0.3),
                                                 chop_section("verse", 32, 16), chop_section("drop", 48, 16, 0.9)};
    VocalPlan plan;
    // A 1 marks a section sung in full, a 0 one without the full vocal. Here the break and the
    // drop are free.
    plan.modes = {1, 0, 1, 0};
    plan.vocal_acapella = {0, 0, 0, 0};
    plan.chop_acapella = {0, 0, 0, 0};
    plan.placements.assign(4, std::nullopt);
    MedleyChopOptions o;
    o.genre = "pop";
    o.seed = 10;
    o.medley_tempo = 120;
    const MedleyChopStage stage = run_medley_chops(records, plan, sections, o);
    EXPECT_TRUE(stage.any_part);
    EXPECT_FALSE(has_notes(stage, 0, 0));  // sung in full, no vocal-less drop next
    // The test asks for notes in at least one of the two free sections and does not fix which.
    EXPECT_TRUE(has_notes(stage, 0, 1) || has_notes(stage, 0, 3));
    ASSERT_EQ(stage.codes.size(), 4u);

    // The same medley twice gives the same chops.
    const MedleyChopStage again = run_medley_chops(records, plan, sections, o);
    for (std::size_t s = 0; s < 4; ++s) EXPECT_EQ(again.acapellas[0].sections[s], stage.acapellas[0].sections[s]) << s;

    // With the drop sung in full too the last verse gets nothing.
    plan.modes = {1, 0, 1, 1};
    // Section 2 is sung in full, so only a vocal-less drop after it could earn it chops; setting
    // the last mode to 1 takes that away.
    const MedleyChopStage sung = run_medley_chops(records, plan, sections, o);
    EXPECT_FALSE(has_notes(sung, 0, 2));
    EXPECT_FALSE(has_notes(sung, 0, 3));
}

TEST(AcapChops, NoPhrasesNoParts) {
    std::vector<Acapella> records{chop_take(true)};
    // Only the phrases go; the chops themselves stay, which shows that chops alone are not enough
    // to build a part.
    records[0].chops.phrases.clear();
    const std::vector<VocalPlanSection> sections{chop_section("break", 0, 16)};
    VocalPlan plan;
    plan.modes = {0};
    plan.vocal_acapella = {0};
    plan.chop_acapella = {0};
    plan.placements.assign(1, std::nullopt);
    const MedleyChopStage stage = run_medley_chops(records, plan, sections, MedleyChopOptions{});
    EXPECT_FALSE(stage.any_part);
    EXPECT_FALSE(has_notes(stage, 0, 0));
    // The plan still points at record 0, but an empty record list must give an empty stage.
    EXPECT_TRUE(run_medley_chops({}, plan, sections, MedleyChopOptions{}).acapellas.empty());
}

TEST(AcapChops, LeadInsJoinTheChopNotes) {
    MedleyChopStage stage;
    stage.acapellas.resize(1);
    stage.acapellas[0].sections.resize(2);
    daw::Note n;
    n.start = 3;
    // The braces nest by record, then section, then notes: nothing for section 0 and two notes for
    // section 1.
    add_lead_ins(stage, {{{}, {n, n}}});
    EXPECT_TRUE(stage.acapellas[0].sections[0].first.empty());
    EXPECT_EQ(stage.acapellas[0].sections[1].first.size(), 2u);
    MedleyChopOptions house;
    house.genre = "house";
    EXPECT_EQ(medley_chop_style(house).style, "house");
    EXPECT_DOUBLE_EQ(medley_chop_style(house).busyness_scale, 0.55);
    // The genre is still house, so this shows that the breakcore flag wins over it.
    house.breakcore = true;
    EXPECT_EQ(medley_chop_style(house).style, "breakcore");
    EXPECT_DOUBLE_EQ(medley_chop_style(house).busyness_scale, 0.9);
}

}  // namespace
}  // namespace tovu::medley
