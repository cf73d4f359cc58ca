// The track settings the chop edits leave: the cutoff lane, the echo Delay
// with its mix lane, the vocal filter and reverb pair, hook answers, air
// pockets and the retune totals.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "daw/chops/chop_inserts.h"
#include "daw/chops/chop_slicing.h"

namespace tovu::daw::chops {
namespace {

float slot_param(const FxSlot& slot, std::string_view name) {
    for (const OwnedParam& p : slot.params)
        if (p.name == name) return p.value;
    // No expected value below is negative, so a missing parameter fails the check instead of
    // passing as 0.
    return -1;
}

TEST(ChopInserts, GenreClasses) {
    struct Row {
        const char* genre;
        int cls;
    };
    // Specific names must win over the general word: "Lo-Fi House" and "electro house" both
    // contain "house" but fall in different classes. Case and the hyphen do not matter, and an
    // empty genre has a class of its own, apart from an unlisted one.
    for (const Row& r : {Row{"Lo-Fi House", 4}, Row{"drum and bass", 1}, Row{"R&B", 2}, Row{"hardstyle", 0},
                         Row{"", 3}, Row{"lofi hip hop", 4}, Row{"electro house", 1}, Row{"Country", 5}})
        EXPECT_EQ(genre_class(r.genre), r.cls) << r.genre;
}

TEST(ChopInserts, CutoffLaneDipsForEachSweep) {
    Track t;
    t.auto_lanes.push_back({"cutoff", {{0, 0.5f}}});
    t.auto_lanes.push_back({"vol", {{0, 1.0f}}});
    // The old cutoff lane is replaced, not added to, which moves "vol" to index 0. The half-beat
    // sweep from 9 is too short and leaves no points.
    ASSERT_TRUE(add_chop_cutoff_lane(t, {{4, 8}, {9, 9.5}}));
    ASSERT_EQ(t.auto_lanes.size(), 2u);
    EXPECT_EQ(t.auto_lanes[0].param, "vol");
    // The value holds until 0.01 before the sweep, drops to 0.45 at 4, is at 0.68 after 60 % of
    // the four beats, 4 + 2.4 = 6.4, and is open again 0.02 before the end.
    const std::vector<AutoPoint> want = {{0, 1.0f}, {3.99, 1.0f}, {4, 0.45f}, {6.4, 0.68f}, {7.98, 1.0f}};
    ASSERT_EQ(t.auto_lanes[1].points.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(t.auto_lanes[1].points[i].beat, want[i].beat, 1e-12);
        EXPECT_EQ(t.auto_lanes[1].points[i].value, want[i].value);
    }
    Track none;
    EXPECT_FALSE(add_chop_cutoff_lane(none, {{4, 4.5}}));
    EXPECT_TRUE(none.auto_lanes.empty());
}

TEST(ChopInserts, EchoPointsMergeWindows) {
    const auto p = echo_mix_points({{8.5, 12}, {8, 9}}, 1, 0.4f);
    // The windows arrive out of order and overlap, so they become one from 8 to 12. The mix opens
    // one beat in, at 9, and falls over the last half beat.
    const std::vector<std::pair<double, float>> want = {{0, 0}, {8.99, 0}, {9, 0.4f}, {11.5, 0.4f}, {12, 0}};
    ASSERT_EQ(p.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(p[i].first, want[i].first, 1e-12);
        EXPECT_EQ(p[i].second, want[i].second);
    }
    // Opening at 9 would leave only 0.2 beats, less than the half-beat fall, so just one point
    // remains.
    EXPECT_EQ(echo_mix_points({{8, 9.2}}, 1, 0.4f).size(), 1u);
}

TEST(ChopInserts, EchoDelayFollowsGenreAndTempo) {
    struct Row {
        const char* genre;
        double tempo;
        float time;
    };
    // The parameter is (seconds - 0.02) / 1.5. For house at 40 BPM a beat lasts 1.5 s, and three
    // quarters of it is 1.125 s. For hip hop at 120 the delay is a whole beat, 0.5 s, which gives
    // 0.32.
    for (const Row& r : {Row{"hip hop", 120, 0.32f}, Row{"house", 40, (1.125f - 0.02f) / 1.5f},
                         Row{"house", 30, (1.5f - 0.02f) / 1.5f}, Row{"jazz", 20, (1.5f - 0.02f) / 1.5f}}) {
        Track t;
        ASSERT_TRUE(apply_chop_echo(t, {{0, 4}}, r.tempo, r.genre, 44100)) << r.genre;
        ASSERT_EQ(t.effects.size(), 1u);
        EXPECT_NEAR(slot_param(t.effects[0], "time"), r.time, 1e-5) << r.genre << " " << r.tempo;
        EXPECT_NEAR(slot_param(t.effects[0], "feedback"), 0.47f, 1e-6);
        // The slot itself stays dry; the lane, which names its slot by index, brings the echo in.
        EXPECT_EQ(slot_param(t.effects[0], "mix"), 0.0f);
        ASSERT_EQ(t.auto_lanes.size(), 1u);
        EXPECT_EQ(t.auto_lanes[0].param.substr(0, 4), "fx0.");
    }
    Track t;
    EXPECT_FALSE(apply_chop_echo(t, {}, 120, "", 44100));
    // A tempo of 0 has no beat length to derive a delay from, so nothing is added.
    EXPECT_FALSE(apply_chop_echo(t, {{0, 4}}, 0, "", 44100));
    EXPECT_TRUE(t.effects.empty());
}

TEST(ChopInserts, VoxFilterAndReverb) {
    Track t;
    add_vox_filter_reverb(t, 44100);
    ASSERT_EQ(t.effects.size(), 2u);
    // Order matters in the chain: the filter comes first, so the reverb gets the filtered voice.
    EXPECT_EQ(t.effects[0].name, "Vox Filter");
    EXPECT_NEAR(slot_param(t.effects[0], "hp"), 0.8f, 1e-6);
    EXPECT_NEAR(slot_param(t.effects[0], "lp"), 0.92f, 1e-6);
    EXPECT_EQ(t.effects[1].name, "Vox Reverb");
    EXPECT_NEAR(slot_param(t.effects[1], "mix"), 0.3f, 1e-6);
}

TEST(ChopInserts, AnswerSlotsPocketsAndMedians) {
    EXPECT_EQ(hook_answer_slots({{0, 3.6}}, 16, 2, 4), std::vector<double>{4.0});
    // The answer needs two beats from 4, and 4 + 2 = 6 is past the end at 5.9.
    EXPECT_TRUE(hook_answer_slots({{0, 3.6}}, 5.9, 2, 4).empty());
    // The spans are given out of order, yet the slot follows the earlier one.
    EXPECT_EQ(hook_answer_slots({{8, 9}, {0, 1}}, 16, 1, 1), std::vector<double>{1.5});

    std::vector<Note> notes(3);
    notes[0].start = 0;
    notes[0].len = 4;
    notes[1].start = 2;
    notes[2].start = 5;
    // The pocket is shifted by the second argument: 3 to 4 becomes 2 to 3 in the notes' own beats.
    // The long note is cut at 2, the one at 2 goes, the one at 5 stays.
    EXPECT_EQ(clear_air_pockets(notes, 1, {{3, 4}}), 1u);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_DOUBLE_EQ(notes[0].len, 2.0);

    EXPECT_EQ(tune_median_value({-10, 4, 6}), 6);
    // The median is taken over sizes without sign: 4, 6, 10, 20 gives (6 + 10) / 2 = 8.
    EXPECT_EQ(tune_median_value({-10, 4, 6, 20}), 8);
    EXPECT_EQ(tune_median_value({}), 0);
    RetuneStats totals;
    ChopArrangement part;
    part.retuned = 2;
    part.in_tune = 3;
    part.shifts = {10, -20};
    add_tune_stats(totals, part);
    // Adding the same part twice shows that the counts sum and the shifts are appended, not
    // overwritten.
    add_tune_stats(totals, part);
    EXPECT_EQ(totals.retuned, 4u);
    EXPECT_EQ(totals.fine, 6u);
    EXPECT_EQ(totals.shifts.size(), 4u);
}

TEST(ChopInserts, HookAnswerNotesFollowTheHookWord) {
    std::vector<ChopSyllable> syl;
    std::vector<float> audio(2 * 44100 * 3, 0.0f);
    // A 220 Hz sine on both channels is MIDI key 57, matching the pitch given for the syllables.
    for (std::size_t i = 0; i < audio.size() / 2; ++i)
        audio[2 * i] = audio[2 * i + 1] = 0.4f * static_cast<float>(std::sin(i * 2 * M_PI * 220 / 44100));
    syl.push_back({" hel", 0, 1, 0, 0.5, 57});
    syl.push_back({"lo", 1, 1, 0.5, 1.0, 57});
    syl.push_back({" you", 4, 1, 2.0, 2.5, 57});
    const ChopSet set = build_syllable_chops(audio, 44100, syl, 120, {}, {});
    ASSERT_TRUE(set.hook_word);
    const std::vector<Note> notes = hook_answer_notes(set, 8, 0, 0, {}, ChopTuning{1, 5, 1}, 0.7f);
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes[0].start, 8);
    for (const Note& n : notes) EXPECT_EQ(n.lyric.front(), '@');
    ChopSet plain = set;
    // Without a hook word there is nothing to answer with, so the list is empty.
    plain.hook_word.reset();
    EXPECT_TRUE(hook_answer_notes(plain, 8, 0, 0, {}, ChopTuning{}, 0.7f).empty());
}

}  // namespace
}  // namespace tovu::daw::chops
