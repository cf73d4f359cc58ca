// The medley's vocal plan: modes, the a-cappella of each section, phrase
// placements, key shifts and the candidate lines, and the stutter lead-ins.
#include <gtest/gtest.h>

#include <vector>

#include "medley/acap_plan.h"

namespace tovu::medley {
namespace {

using daw::chops::Chop;
using daw::chops::ChopPhrase;

// Phrases of 8 beats every 8 beats, one sung chop each, 64 beats long at 120.
Acapella plan_take(bool leads, std::uint8_t tonic = 0, std::uint8_t minor = 0) {
    Acapella a;
    a.leads_tempo = leads;
    a.sample_rate = 1000;
    a.samples.assign(2 * 32000, 0.1f);  // 32 s at 120 BPM: 64 beats
    a.key_tonic = tonic;
    a.key_minor = minor;
    a.chops.tempo = 120;
    a.chops.sample_rate = 1000;
    for (int p = 0; p < 8; ++p) {
        Chop c;
        c.start_beat = 8.0 * p;
        c.len_beats = 6;
        c.voiced = 1;
        c.pitch = 64;
        c.start_frame = 4000u * p;
        c.end_frame = 4000u * p + 3000;
        a.chops.chops.push_back(c);
        a.chops.phrases.push_back(ChopPhrase{static_cast<std::size_t>(p), static_cast<std::size_t>(p) + 1, 8.0 * p,
                                             8.0 * p + 6});
    }
    a.repeats.assign(8, 0);
    return a;
}

VocalPlanSection plan_section(const std::string& name, double start, double end, float push = 0.5f) {
    VocalPlanSection s;
    s.name = name;
    s.start = start;
    s.end = end;
    SectionEmotion e = kDefaultSectionEmotion;
    e[3] = push;
    s.emotion = e;
    return s;
}

std::int32_t keep_preferred(const std::vector<daw::Note>&, std::int32_t preferred, std::uint8_t, std::uint8_t,
                            const std::vector<daw::Note>&, std::int32_t lo, std::int32_t hi) {
    return std::clamp(preferred, lo, hi);
}

TEST(AcapPlan, SectionsTakeTheLeadersInTurn) {
    const std::vector<Acapella> two{plan_take(true), plan_take(true)};
    const std::vector<VocalPlanSection> sections{plan_section("verse", 0, 8), plan_section("build", 8, 16),
                                                 plan_section("verse", 16, 24), plan_section("drop", 24, 32, 0.9f),
                                                 plan_section("verse", 32, 40)};
    VocalPlanOptions o;
    const VocalPlan plan = plan_medley_vocals(two, sections, o, keep_preferred);
    EXPECT_EQ(plan.modes, (std::vector<std::uint8_t>{1, 0, 1, 2, 1}));
    EXPECT_EQ(plan.vocal_acapella, (std::vector<std::size_t>{0, 0, 1, 0, 1}));
    EXPECT_EQ(plan.chop_acapella, (std::vector<std::size_t>{0, 0, 1, 1, 1}));
    // A-cappella 0 sings sections 0, 1 and 3 (phrases 0, 1, 2); 1 sings 2 and 4.
    ASSERT_TRUE(plan.placements[0] && plan.placements[1] && plan.placements[2] && plan.placements[3] &&
                plan.placements[4]);
    EXPECT_EQ(plan.placements[0]->phrases, std::vector<std::size_t>{0});
    EXPECT_EQ(plan.placements[1]->phrases, std::vector<std::size_t>{1});
    EXPECT_EQ(plan.placements[3]->phrases, std::vector<std::size_t>{2});
    EXPECT_EQ(plan.placements[4]->phrases, std::vector<std::size_t>{1});
    // Lines only where the vocal sounds (not in the build), the last vocal
    // section is the finale.
    std::vector<std::size_t> line_sections;
    for (const VocalLineSlot& l : plan.lines) line_sections.push_back(l.placement);
    EXPECT_EQ(line_sections, (std::vector<std::size_t>{0, 2, 3, 4}));
    EXPECT_TRUE(plan.lines.back().finale);
    EXPECT_FALSE(plan.lines.front().finale);
    EXPECT_EQ(plan.choices.size(), 1u);  // round(4 x 0.5 x 0.6)

    // With chops off every section carries the vocal.
    o.chops_on = false;
    EXPECT_EQ(plan_medley_vocals(two, sections, o, keep_preferred).modes, std::vector<std::uint8_t>(5, 1));
    EXPECT_TRUE(plan_medley_vocals({}, sections, o, keep_preferred).modes.empty());
}

TEST(AcapPlan, ASingleFollowerLeadsAndChopsAlone) {
    std::vector<Acapella> one{plan_take(true)};
    const std::vector<VocalPlanSection> sections{plan_section("intro", 0, 8, 0.1f), plan_section("verse", 8, 16),
                                                 plan_section("outro", 16, 24, 0.1f)};
    const VocalPlan plan = plan_medley_vocals(one, sections, VocalPlanOptions{}, keep_preferred);
    EXPECT_EQ(plan.modes, (std::vector<std::uint8_t>{0, 1, 0}));
    EXPECT_EQ(plan.chop_acapella, (std::vector<std::size_t>{0, 0, 0}));
    EXPECT_EQ(plan.vocal_acapella, (std::vector<std::size_t>{0, 0, 0}));
}

TEST(AcapPlan, PreferredShifts) {
    struct Case {
        std::uint8_t at, am, st, sm;
        std::int32_t shift;
    } cases[] = {{9, 1, 0, 0, 0}, {0, 0, 4, 0, 4}, {0, 0, 6, 0, -6}, {0, 0, 9, 1, 0}, {2, 0, 0, 0, -2}, {0, 0, 5, 0, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(preferred_vocal_shift(c.at, c.am, c.st, c.sm), c.shift) << int(c.at) << " " << int(c.st);
}

TEST(AcapPlan, KeyShiftsAskTheChooser) {
    std::vector<Acapella> one{plan_take(true, 0, 0)};
    std::vector<VocalPlanSection> sections{plan_section("verse", 0, 8), plan_section("verse", 8, 16)};
    sections[0].tonic = 2;  // D major: preferred +2
    sections[1].tonic = 9;  // A major: preferred -3
    int asked = 0;
    const VocalPlan plan = plan_medley_vocals(
        one, sections, VocalPlanOptions{},
        [&](const std::vector<daw::Note>& sung, std::int32_t preferred, std::uint8_t tonic, std::uint8_t,
            const std::vector<daw::Note>&, std::int32_t lo, std::int32_t hi) {
            ++asked;
            EXPECT_EQ(sung.size(), 1u);
            EXPECT_EQ(lo, -3);
            EXPECT_EQ(hi, 3);
            return tonic == 2 ? preferred : preferred + 1;
        });
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(plan.shifts, (std::vector<std::int32_t>{2, -2}));

    // A take without sung chops keeps shift 0 and the chooser is not asked.
    for (Chop& c : one[0].chops.chops) c.voiced = 0;
    asked = 0;
    EXPECT_EQ(plan_medley_vocals(one, sections, VocalPlanOptions{},
                                 [&](auto&&...) {
                                     ++asked;
                                     return 1;
                                 })
                  .shifts,
              (std::vector<std::int32_t>{0, 0}));
    EXPECT_EQ(asked, 0);
}

TEST(AcapPlan, TheMedleyKeyFitKeepsTheSungNotesInKey) {
    // A take singing E in C major. G major prefers -5, out of reach: held to
    // -3 the E would become C sharp, out of key; the fit finds a shift inside
    // the range that keeps it in G major. In D major the E already fits and
    // stays; in F sharp major the nearest step into the key (down to D sharp)
    // wins over the far end of the range.
    std::vector<Acapella> one{plan_take(true, 0, 0)};
    struct Case {
        std::uint8_t tonic;
        bool exact;
        std::int32_t shift;
    } cases[] = {{7, false, 0}, {2, true, 0}, {6, true, -1}, {0, true, 0}};
    for (const Case& c : cases) {
        std::vector<VocalPlanSection> sections{plan_section("verse", 0, 8)};
        sections[0].tonic = c.tonic;
        const VocalPlan plan = plan_medley_vocals(one, sections, VocalPlanOptions{}, medley_key_fit);
        ASSERT_EQ(plan.shifts.size(), 1u);
        const std::int32_t shift = plan.shifts[0];
        EXPECT_GE(shift, -3);
        EXPECT_LE(shift, 3);
        if (c.exact) {
            EXPECT_EQ(shift, c.shift) << int(c.tonic);
        }
        const int pc = ((64 + shift - c.tonic) % 12 + 12) % 12;  // degree above the section tonic
        EXPECT_TRUE(pc == 0 || pc == 2 || pc == 4 || pc == 5 || pc == 7 || pc == 9 || pc == 11)
            << int(c.tonic) << " shift " << shift;
    }
}

TEST(AcapPlan, LinesNeedHalfABeatInsideTheWindow) {
    std::vector<Acapella> one{plan_take(true)};
    // A take of 1.2 beats: the window ends there. Phrase 0 lasts half a beat;
    // phrase 1 starts a quarter beat or less before the window's end.
    one[0].samples.assign(2 * 600, 0.1f);
    one[0].chops.phrases[0].end_beat = 0.5;
    one[0].chops.phrases[1].start_beat = 1.0;
    one[0].chops.phrases[1].end_beat = 3.0;
    const std::vector<VocalPlanSection> sections{plan_section("verse", 0, 8)};
    const VocalPlan plan = plan_medley_vocals(one, sections, VocalPlanOptions{}, keep_preferred);
    ASSERT_TRUE(plan.placements[0]);
    EXPECT_EQ(plan.placements[0]->phrases, (std::vector<std::size_t>{0, 1}));
    EXPECT_DOUBLE_EQ(plan.placements[0]->length, 1.2);
    EXPECT_TRUE(plan.lines.empty());
}

TEST(AcapPlan, StutterLeadIns) {
    std::vector<Acapella> one{plan_take(true)};
    one[0].repeats.assign(8, 2);  // every phrase repeated: offered a stutter
    // Phrases two beats into their bars, so the lead-ins fit in the section.
    for (auto& c : one[0].chops.chops) c.start_beat += 2;
    for (auto& p : one[0].chops.phrases) {
        p.start_beat += 2;
        p.end_beat += 2;
    }
    std::vector<VocalPlanSection> sections{plan_section("verse", 0, 16, 0.2f), plan_section("verse", 16, 32, 0.2f)};
    VocalPlanOptions o;
    o.stress = 1;
    const VocalPlan plan = plan_medley_vocals(one, sections, o, keep_preferred);
    std::size_t stutters = 0;
    for (const VocalLineChoice& c : plan.choices) stutters += c.treatment == VocalTreatment::Stutter;
    ASSERT_GT(stutters, 0u);
    const auto lead_ins = stutter_lead_ins(one, sections, plan);
    ASSERT_EQ(lead_ins.size(), 1u);
    ASSERT_EQ(lead_ins[0].size(), 2u);
    std::size_t notes = 0;
    for (const auto& list : lead_ins[0]) {
        notes += list.size();
        for (const daw::Note& n : list) {
            EXPECT_GE(n.start, 0);
            EXPECT_DOUBLE_EQ(n.len, 0.22);
            EXPECT_EQ(n.lyric.rfind("@", 0), 0u);
        }
    }
    EXPECT_GT(notes, 0u);
}

}  // namespace
}  // namespace tovu::medley
