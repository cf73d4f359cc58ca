/*
 * Checks how a song's emotional arc is chosen. Notes and sections become one energy per section,
 * the shape of that curve suggests an arc for major or minor, and a requested arc or story word
 * takes precedence over the curve. The resulting plan carries one feel for each section.
 */
#include "feel/feel_plan.h"

#include <gtest/gtest.h>

#include "feel/arc_words.h"
#include "feel_fixtures.h"

namespace tovu::feel {
namespace {

using testing::note_at;
using testing::track_with;
using testing::tracks_of;

TEST(FeelPlan, ArcOfEnergyCurve) {
    struct Case {
        std::vector<double> e;
        const char* major;
        const char* minor;
    };
    // Each row runs twice, so the same curve must give its own answer for major and for minor. An
    // empty curve is handled like a single value, and an up-and-down curve such as 0.2, 0.9, 0.2,
    // 0.9 differs from a steady climb.
    const std::vector<Case> cases = {
        {{0.5}, "release", "melancholy"},
        {{}, "release", "melancholy"},
        {{0.2, 0.9, 0.2, 0.9}, "release", "storm"},
        {{0.3, 0.3, 0.3, 0.3}, "lullaby", "melancholy"},
        {{0.4, 0.5, 0.8, 0.9}, "triumph", "slow burn"},
        {{0.6, 0.6, 0.6, 0.9}, "triumph", "slow burn"},
        {{0.9, 0.8, 0.5, 0.4}, "bittersweet", "melancholy"},
        {{0.6, 0.7, 0.7, 0.6}, "release", "bittersweet"},
        {{0.7, 0.6, 0.6, 0.6}, "slow burn", "storm"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(arc_of_energy_curve(c.e, false), c.major);
        EXPECT_EQ(arc_of_energy_curve(c.e, true), c.minor);
    }
}

TEST(FeelPlan, SectionEnergiesAreDensitiesOfTheBusiestSection) {
    const std::vector<SectionSpan> sections = {{"a", 0, 16}, {"b", 16, 32}, {"c", 32, 32.5}};
    std::vector<daw::Track> tracks = tracks_of(
        track_with("x", {note_at(0, 1, 60, 0.5f), note_at(16 - 1e-7, 1, 60, 0.5f), note_at(16, 1, 60, 1.0f),
                         note_at(32, 1, 60, 0.2f)}));
    // Density is summed velocity per beat: a has 0.5 / 16, b has 1.5 / 16 and c has 0.2 / 1.
    // Dividing by c's 0.2 gives about 0.156, 0.469 and 1.
    const auto e = section_energies(tracks, sections);
    ASSERT_EQ(e.size(), 3u);
    // A note within 1e-6 before a section's end belongs to the next; c is
    // half a beat long but divides by at least 1 beat, and is the busiest.
    EXPECT_NEAR(e[0], 0.5 / 16 / 0.2, 1e-6);
    EXPECT_NEAR(e[1], 1.5 / 16 / 0.2, 1e-6);
    EXPECT_DOUBLE_EQ(e[2], 1.0);
    EXPECT_TRUE(section_energies(tracks, {}).empty());
    const auto silent = section_energies({}, sections);
    // With no notes the busiest density is 0 and cannot serve as a divisor, so every section gets
    // the floor of 0.05.
    for (double v : silent) EXPECT_DOUBLE_EQ(v, 0.05);
}

TEST(FeelPlan, NamedArcsAndStoryWordsWin) {
    const std::vector<SectionSpan> sections = {{"verse", 0, 2}, {"chorus", 2, 8}};
    struct Case {
        const char* asked;
        const char* arc;
    };
    for (const Case& c : {Case{"hero", "triumph"}, Case{"Storm ", "storm"}, Case{"lullaby", "lullaby"}}) {
        const auto arc = plan_song_feel({}, sections, c.asked, "pop", {}, false, 1);
        EXPECT_EQ(arc.shape, c.arc) << c.asked;
        EXPECT_EQ(arc.feels.size(), 2u);
    }
    // A word that is no arc: the energy curve decides (no notes: all 0.05).
    EXPECT_EQ(plan_song_feel({}, sections, "happy", "pop", {}, false, 1).shape, "lullaby");
    // The same flat curve gives another arc here because the minor flag is set.
    EXPECT_EQ(plan_song_feel({}, sections, "", "pop", {}, true, 1).shape, "melancholy");
}

}  // namespace
}  // namespace tovu::feel
