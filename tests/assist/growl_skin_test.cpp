/*
 * Checks the plan that turns a bass line into chopped hits, riser rolls and automation lanes.
 * choose_skin_style picks a style from a word or from the notes, and growl_skin_plan takes that
 * style with the notes, a beat range, an amount, a motion value, a seed and a lookup for current
 * lane values. The result holds hits, windows, lanes and a report line, and several tests read
 * counts back from that text, so its wording is part of what is checked. Times are in beats, four
 * to a bar.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "assist/growl_skin.h"

using namespace tovu::assist;

namespace {

// Passes no notes, so the style rests on the word alone. The word must be spelled exactly, since
// an unknown one falls through to the choice by notes.
const SkinStyle& style(std::string_view name) { return choose_skin_style(name, {}); }

// A lookup that knows no current value, so the lanes start from their defaults.
std::optional<float> none(std::string_view) { return std::nullopt; }

// Eight bars of long notes then eight of short busy ones, twice: phrases A B A B.
std::vector<SkinNote> two_part_song() {
    // Gives 80 notes over 128 beats: 16 of 3 beats and 64 of half a beat. The counts and windows
    // expected further down are worked out from this layout.
    std::vector<SkinNote> notes;
    for (int rep = 0; rep < 2; ++rep) {
        const double o = rep * 64;
        for (int b = 0; b < 8; ++b) notes.push_back({o + b * 4.0, 3.0, static_cast<std::uint8_t>(36 + b % 3), 0.7f});
        for (int b = 0; b < 32; ++b) notes.push_back({o + 32 + b * 1.0, 0.5, static_cast<std::uint8_t>(38 + b % 5), 0.9f});
    }
    return notes;
}

// Gives null when the plan has no such lane. The pointer reaches into the plan, so the plan must
// outlive it.
const SkinLane* lane(const SkinPlan& p, std::string_view name) {
    for (const auto& l : p.lanes)
        if (l.name == name) return &l;
    return nullptr;
}

}  // namespace

TEST(GrowlSkin, StyleChoice) {
    // A known word wins over the notes: "melodic" stays melodic for one short note, and "brostep"
    // stays brostep for a long one. "Riddim" with a capital is unknown, and with no notes to judge
    // by the answer is brostep. In the last two rows only the first length differs, 2 beats
    // against 1, and that moves the choice from riddim to brostep.
    struct Case {
        const char* word;
        std::vector<SkinNote> notes;
        const char* style;
    } cases[] = {
        {"riddim", {}, "riddim"},
        {"melodic", {{0, 0.1, 36, 1}}, "melodic"},
        {"neuro", {}, "neuro"},
        {"brostep", {{0, 4, 36, 1}}, "brostep"},
        {"Riddim", {}, "brostep"},
        {"", {{0, 0.2, 36, 1}, {0.5, 0.2, 36, 1}, {0.8, 0.2, 36, 1}}, "neuro"},  // 3 notes in a beat
        {"", {{0, 2, 36, 1}, {4, 1.2, 36, 1}}, "riddim"},                         // long notes
        {"", {{0, 1, 36, 1}, {4, 1.2, 36, 1}}, "brostep"},
    };
    for (const auto& c : cases) EXPECT_EQ(choose_skin_style(c.word, c.notes).name, c.style) << c.word;
    EXPECT_EQ(skin_styles().size(), 4u);
    EXPECT_TRUE(style("brostep").vowel_swing);
    EXPECT_FALSE(style("riddim").vowel_swing);
}

TEST(GrowlSkin, GatingThreshold) {
    // The rows fit a limit of 2.25 - 1.5 * amount beats, with the limit itself counting as gated.
    // Amount 0.5 gives 1.5, so a note of 1.5 is gated and one of 1.49 is not.
    struct Case {
        float amount;
        double length;
        bool gated;
    } cases[] = {{0, 2.25, true}, {0, 2.2, false}, {1, 0.75, true}, {1, 0.74, false}, {0.5, 1.5, true}, {0.5, 1.49, false}};
    for (const auto& c : cases) {
        const auto plan = growl_skin_plan({{0, c.length, 36, 0.7f}}, 0, 16, style("riddim"), c.amount, 0, 1, none);
        EXPECT_NE(plan.report.find(c.gated ? "(1 notes gated)" : "(0 notes gated)"), std::string::npos)
            << c.amount << " " << c.length << ": " << plan.report;
    }
}

TEST(GrowlSkin, HitsOfNotes) {
    // Two notes starting together: the first ends where the second starts.
    const auto soft = growl_skin_plan({{0, 0.5, 36, 0.7f}, {0, 0.5, 38, 0.7f}}, 0, 16, style("riddim"), 0, 0, 1, none);
    // The first note has no room before the second, yet it keeps a hit of 0.03 beats. The gated
    // pair below keeps 0.06.
    ASSERT_EQ(soft.hits.size(), 2u);
    EXPECT_DOUBLE_EQ(soft.hits[0].length, 0.03);
    EXPECT_EQ(soft.hits[0].source, 0u);
    EXPECT_DOUBLE_EQ(soft.hits[1].length, 0.5);
    const auto hard = growl_skin_plan({{0, 3, 36, 0.7f}, {0, 3, 38, 0.7f}}, 0, 16, style("riddim"), 1, 0, 1, none);
    ASSERT_GE(hard.hits.size(), 2u);
    EXPECT_DOUBLE_EQ(hard.hits[0].length, 0.06);
    // The lift is 0.08, from 0.7 to 0.78. The first note has no room at all and still gets it, so
    // gating goes by the written length of 3 beats and not by the space left.
    EXPECT_FLOAT_EQ(hard.hits[0].velocity, 0.78f);  // the first hit of a gated note is lifted

    // A gated note whose bar has no step after its start stays one hit at the gate fraction.
    const auto single = growl_skin_plan({{0, 2, 40, 0.5f}, {0.4, 2, 41, 0.5f}}, 0, 64, style("melodic"), 1, 0, 1, none);
    ASSERT_FALSE(single.hits.empty());
    EXPECT_EQ(single.hits[0].start, 0);
    // The next note leaves 0.4 beats, and the gate keeps 0.85 of that: 0.34.
    EXPECT_NEAR(single.hits[0].length, 0.4 * 0.85, 1e-12);
    EXPECT_FLOAT_EQ(single.hits[0].velocity, 0.58f);

    // Gated hits on the brostep grid (syncopated: steps 0, 3, 7, 10, 12).
    const auto plan = growl_skin_plan(two_part_song(), 0, 128, style("brostep"), 0.8f, 0.7f, 42, none);
    // Steps are quarter beats, so 0, 3, 7 and 10 fall on these starts. Step 12 is beat 3, where
    // the note ends, and gives no hit. Each length is 0.7 of the way to the next step or the
    // note's end: 0.75, 1, 0.75 and 0.5 beats give the values below.
    const double starts[] = {0, 0.75, 1.75, 2.5};
    const double lengths[] = {0.525, 0.7, 0.525, 0.35};
    const float velocities[] = {0.78f, 0.546f, 0.602f, 0.546f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(plan.hits[i].start, starts[i]);
        EXPECT_NEAR(plan.hits[i].length, lengths[i], 1e-12);
        EXPECT_NEAR(plan.hits[i].velocity, velocities[i], 1e-6);
        EXPECT_EQ(plan.hits[i].key, 36);
    }
    for (std::size_t i = 1; i < plan.hits.size(); ++i) EXPECT_LE(plan.hits[i - 1].start, plan.hits[i].start);
}

TEST(GrowlSkin, RisersLanesAndReport) {
    // The lookup knows only "cut", so the first lane must start at the value handed in while the
    // others show their defaults.
    const auto plan = growl_skin_plan(two_part_song(), 0, 128, style("brostep"), 0.8f, 0.7f, 42, [](std::string_view n) {
        return n == "cut" ? std::optional<float>(0.5f) : std::nullopt;
    });
    // Phrases are 32 beats long, and each riser fills the second half of an A phrase before a B
    // phrase. No window leads from B back into A at beat 64. The ends at 32 and 96 are the starts
    // of bars 9 and 25 named in the report.
    ASSERT_EQ(plan.windows.size(), 2u);
    EXPECT_DOUBLE_EQ(plan.windows[0].start, 16);
    EXPECT_DOUBLE_EQ(plan.windows[0].end, 32);
    EXPECT_DOUBLE_EQ(plan.windows[1].start, 80);
    EXPECT_DOUBLE_EQ(plan.windows[1].end, 96);
    EXPECT_EQ(plan.report.rfind("brostep skin, 8-bar phrases: A B A B: ", 0), 0u) << plan.report;
    EXPECT_TRUE(plan.report.ends_with(", risers into bar 9, 25")) << plan.report;

    // Lanes in order, each starting at `from` with the current value.
    const char* names[] = {"cut", "drv", "amp d", "amp s", "pos", "bend", "detn", "vow", "nois"};
    const float first[] = {0.5f, 0.3f, 0.4f, 1.0f, 0.3f, 0.5f, 0.2f, 0.5f, 0.0f};
    ASSERT_EQ(plan.lanes.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(plan.lanes[i].name, names[i]);
        ASSERT_FALSE(plan.lanes[i].points.empty());
        EXPECT_EQ(plan.lanes[i].points[0].beat, 0);
        EXPECT_FLOAT_EQ(plan.lanes[i].points[0].value, first[i]) << names[i];
        // Points may share a beat, which allows a jump in value, but they may not run backwards.
        for (std::size_t k = 1; k < plan.lanes[i].points.size(); ++k) {
            EXPECT_LE(plan.lanes[i].points[k - 1].beat, plan.lanes[i].points[k].beat) << names[i];
            EXPECT_GE(plan.lanes[i].points[k].value, 0.0f);
            EXPECT_LE(plan.lanes[i].points[k].value, 1.0f);
        }
    }

    // Rolls fill the windows: no note of the song starts there.
    std::size_t in_windows = 0;
    for (const auto& h : plan.hits)
        if (h.start >= 16 && h.start < 32) {
            ++in_windows;
            EXPECT_GE(h.key, 12);
            EXPECT_LE(h.key, 108);
            EXPECT_GE(h.velocity, 0.62f);
        }
    // q = 3.9375 beats: 3 + 7 + 15 + 31 notes.
    EXPECT_EQ(in_windows, 56u);

    // Riddim has no vowel lane; without windows there is no noise lane.
    const auto plain = growl_skin_plan({{0, 1, 36, 0.7f}}, 0, 16, style("riddim"), 0.5f, 0.5f, 3, none);
    EXPECT_EQ(lane(plain, "vow"), nullptr);
    EXPECT_EQ(lane(plain, "nois"), nullptr);
    EXPECT_NE(lane(plain, "bend"), nullptr);
    EXPECT_EQ(plain.lanes.size(), 7u);
}

TEST(GrowlSkin, RollsAndLabels) {
    // No note before the window's end: the roll starts at key 36.
    struct Case {
        // The end of a window is rounded to the nearest bar and counted from 1: 30 beats are 7.5
        // bars, which rounds to 8 and gives "9", and 34 beats are 8.5 bars, which gives "10".
        double end;
        const char* label;
    } labels[] = {{32, "9"}, {30, "9"}, {34, "10"}, {0, "1"}};
    for (const auto& c : labels) EXPECT_EQ(riser_bar_labels({{c.end - 8, c.end}}), std::vector<std::string>{c.label});

    std::vector<SkinNote> notes = two_part_song();
    const auto plan = growl_skin_plan(notes, 0, 128, style("neuro"), 1, 1, 9, none);
    ASSERT_FALSE(plan.windows.empty());
    // Roll keys climb from the key nearest the window start by at most about two octaves.
    int c = 36;
    double nearest = 1e9;
    // Repeats the choice of the starting key outside the plan, so the roll can be checked against
    // it. With equal distances the earlier note is kept.
    for (const auto& n : notes)
        if (n.start < plan.windows[0].end && std::fabs(n.start - plan.windows[0].start) < nearest) {
            nearest = std::fabs(n.start - plan.windows[0].start);
            c = n.key;
        }
    int previous = c;
    for (const auto& h : plan.hits)
        if (h.start >= plan.windows[0].start && h.start < plan.windows[0].end) {
            EXPECT_GE(h.key, previous);
            EXPECT_LE(h.key, c + 28);
            previous = h.key;
        }
    // Keys that never fall would also fit a flat roll, so this asks for at least one real climb.
    EXPECT_GT(previous, c);
}

TEST(GrowlSkin, SeedsAndMotion) {
    const auto notes = two_part_song();
    const auto a = growl_skin_plan(notes, 0, 128, style("brostep"), 0.8f, 0.9f, 1, none);
    const auto again = growl_skin_plan(notes, 0, 128, style("brostep"), 0.8f, 0.9f, 1, none);
    EXPECT_EQ(a.report, again.report);
    ASSERT_EQ(a.hits.size(), again.hits.size());
    for (std::size_t i = 0; i < a.hits.size(); ++i) EXPECT_EQ(a.hits[i].length, again.hits[i].length);

    // Another seed keeps the hits' places and keys, and moves bend, detune or positions.
    const auto b = growl_skin_plan(notes, 0, 128, style("brostep"), 0.8f, 0.9f, 2, none);
    ASSERT_EQ(a.hits.size(), b.hits.size());
    for (std::size_t i = 0; i < a.hits.size(); ++i) {
        EXPECT_EQ(a.hits[i].start, b.hits[i].start);
        EXPECT_EQ(a.hits[i].key, b.hits[i].key);
    }
    const auto values = [](const SkinPlan& p, const char* name) {
        std::vector<float> v;
        for (const auto& pt : lane(p, name)->points) v.push_back(pt.value);
        return v;
    };
    // One changed lane is enough, because a new seed need not move all three.
    EXPECT_TRUE(values(a, "detn") != values(b, "detn") || values(a, "pos") != values(b, "pos") ||
                values(a, "bend") != values(b, "bend"));

    // Without motion nothing glides or chirps.
    const auto still = growl_skin_plan(notes, 0, 128, style("brostep"), 0.8f, 0, 1, none);
    // Of the 16 long notes, 8 start inside the riser windows and give way to rolls. The other 8
    // are gated into 4 hits each, 32 in all; the 64 short notes stay single, and two rolls of 56
    // add 112, which makes 208.
    EXPECT_NE(still.report.find(": 208 hits (8 notes gated), 0 glides, 0 chirps"), std::string::npos) << still.report;
}

TEST(GrowlSkin, HostileInputs) {
    // Covers a start and lengths that are not finite, a velocity that is no number, and a key
    // above the MIDI limit of 127. The amount and motion passed below are NaN as well.
    const std::vector<SkinNote> bad = {{NAN, 1, 36, 1}, {0, NAN, 36, 1}, {1, INFINITY, 40, NAN}, {2, 1, 200, 1}};
    for (double from : {0.0, double(NAN), -double(INFINITY)}) {
        const auto plan = growl_skin_plan(bad, from, 64, style("neuro"), NAN, NAN, 5, none);
        for (const auto& h : plan.hits) EXPECT_TRUE(std::isfinite(h.start) && std::isfinite(h.length));
        for (const auto& l : plan.lanes)
            for (const auto& p : l.points) EXPECT_TRUE(std::isfinite(p.beat) && !std::isnan(p.value));
    }
    // Far along the time line, where a sixteenth no longer moves a beat value.
    const auto far = growl_skin_plan({{1e17, 64, 36, 1}, {1e17 + 64, 64, 38, 1}}, 1e17, 1e17 + 256, style("neuro"), 1, 1, 5, none);
    EXPECT_LE(far.hits.size(), 4096u);
    // The lookup itself is empty here and must not be called. The seven riddim lanes are still
    // made without a single note.
    const auto empty = growl_skin_plan({}, 0, 64, style("riddim"), 0.5f, 0.5f, 0, nullptr);
    EXPECT_TRUE(empty.hits.empty());
    EXPECT_EQ(empty.lanes.size(), 7u);
}
