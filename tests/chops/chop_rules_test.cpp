// The small shared rules: candidate and file orders, the medley chop word,
// scale degrees as notes, step points and the chop readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "daw/chops/chop_rules.h"

namespace tovu::daw::chops {
namespace {

TEST(ChopRules, AcapellaCandidatesByScoreThenIndex) {
    AcapellaCandidate hook;
    hook.is_hook = 1;
    EXPECT_DOUBLE_EQ(acapella_candidate_score(hook), 4.0);
    EXPECT_DOUBLE_EQ(acapella_candidate_score(AcapellaCandidate{}), 1.0);
    AcapellaCandidate drop;
    drop.section_kind = 2;
    drop.repeats = 9;  // counts as 3
    drop.in_last_section = 3;
    // The terms add up to 4.9, above the bare hook's 4.0, so is_hook alone does not settle the
    // order.
    EXPECT_NEAR(acapella_candidate_score(drop), 1 + 2.1 + 1 + 0.8, 1e-12);
    AcapellaCandidate nan_push;
    nan_push.story_push = NAN;
    std::vector<AcapellaCandidate> c = {AcapellaCandidate{}, hook, AcapellaCandidate{}, nan_push};
    std::vector<std::size_t> order(c.size());
    std::iota(order.begin(), order.end(), 0);
    // The comparator sees candidates, not indices, so the tie between the two default ones rests
    // on the stable sort: 0 stays ahead of 2.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return acapella_candidate_before(c[a], c[b]); });
    EXPECT_EQ(order, (std::vector<std::size_t>{3, 1, 0, 2}));  // a positive NaN ranks first
}

TEST(ChopRules, VoiceFilesAndChopWords) {
    std::vector<std::filesystem::path> files = {"m/model.pth", "m/added_IVF.index", "m/trained.index"};
    std::stable_sort(files.begin(), files.end(), voice_file_before);
    EXPECT_EQ(files, (std::vector<std::filesystem::path>{"m/added_IVF.index", "m/model.pth", "m/trained.index"}));
    // "m/" has an empty file name. Plain path order would put it before "m/added"; this rule does
    // not.
    EXPECT_FALSE(voice_file_before("m/", "m/added"));
    struct Row {
        const char* text;
        MedleyChopMode mode;
    };
    for (const Row& r : {Row{"  ON ", MedleyChopMode::Chops}, Row{"vocal chops", MedleyChopMode::Chops},
                         Row{"no", MedleyChopMode::Off}, Row{"off", MedleyChopMode::Off},
                         Row{"Breakbeat", MedleyChopMode::Breaks}, Row{"", MedleyChopMode::Off}})
        EXPECT_EQ(medley_chop_mode(r.text), r.mode) << r.text;
}

TEST(ChopRules, ScaleDegrees) {
    struct Row {
        std::int32_t degree;
        std::uint8_t tonic;
        bool minor;
        int key;
    };
    // Tonic 2 sits at key 62 but tonic 9 at 57, an octave lower than counting up from 60. Degree
    // -1 is step 6 of the octave below, so in minor it gives 57 - 12 + 10 = 55. Far degrees are
    // clamped to 36 and 96, not folded by octaves.
    for (const Row& r : {Row{-1, 9, true, 55}, Row{7, 0, false, 72}, Row{-100, 0, false, 36}, Row{100, 11, true, 96},
                         Row{2, 2, true, 65}, Row{-7, 0, false, 48}})
        EXPECT_EQ(degrees_to_scale_notes(std::vector<DegreeNote>{{0, 1, r.degree}}, r.tonic, r.minor)[0].key, r.key)
            << r.degree;
    const auto notes = degrees_to_scale_notes(std::vector<DegreeNote>{{8.0, 1, 0}, {8.5, 1, 0}, {-4, 1, 0}}, 0, false);
    EXPECT_FLOAT_EQ(notes[0].vel, 0.82f);
    EXPECT_FLOAT_EQ(notes[1].vel, 0.72f);
    EXPECT_FLOAT_EQ(notes[2].vel, 0.82f);
    EXPECT_EQ(notes[1].start, 8.5);
}

TEST(ChopRules, StepPoints) {
    std::vector<std::pair<double, float>> lane;
    push_step_point(lane, 1.0, 0.2f);
    EXPECT_EQ(lane, (std::vector<std::pair<double, float>>{{1.0, 0.2f}}));
    // The old value is repeated 0.004 beat before the new point, so a lane drawn with straight
    // lines jumps at beat 3 instead of sloping up from beat 1.
    push_step_point(lane, 3.0, 0.9f);
    ASSERT_EQ(lane.size(), 3u);
    EXPECT_NEAR(lane[1].first, 2.996, 1e-12);
    EXPECT_EQ(lane[1].second, 0.2f);
    EXPECT_EQ(lane[2], (std::pair<double, float>{3.0, 0.9f}));
    std::vector<std::pair<double, float>> close = {{1.0, 0.2f}};
    // The held point would fall at 0.998, before the last point. It moves to 1.004 and the new one
    // to 1.008, which keeps the lane in time order; the value 1.5 is clamped to 1.
    push_step_point(close, 1.002, 1.5f);
    ASSERT_EQ(close.size(), 3u);
    EXPECT_NEAR(close[1].first, 1.004, 1e-12);
    EXPECT_NEAR(close[2].first, 1.008, 1e-12);
    EXPECT_EQ(close[2].second, 1.0f);
}

TEST(ChopRules, Readers) {
    Chop c;
    c.start_beat = 2;
    c.voiced = 1;
    EXPECT_TRUE(voiced_chop_in(c, 2, 3));
    // The range is half open: a chop starting on its end beat belongs to the next range.
    EXPECT_FALSE(voiced_chop_in(c, 0, 2));
    c.voiced = 0;
    EXPECT_FALSE(voiced_chop_in(c, 2, 3));
    // 256 has a low byte of 0 without being 0, so the third slice lands in neither list.
    const std::vector<ChopSlice> slices = {{1, 60, 0, 10, 0}, {0, 0, 10, 20, 0}, {256, 0, 20, 30, 0}};
    EXPECT_EQ(voiced_slices(slices), (std::vector<std::size_t>{0}));  // only the low byte counts
    EXPECT_EQ(unvoiced_slices(slices), (std::vector<std::size_t>{1}));
    ChopSet set;
    set.chops.resize(2);
    set.chops[1].start_frame = 7;
    set.word_texts = {"a", "b", "c"};
    EXPECT_EQ(chop_start_frames(set), (std::vector<std::uint32_t>{0, 7}));
    EXPECT_EQ(phrase_word_texts(set, 1, 5), (std::vector<std::string_view>{"b", "c"}));
    const std::vector<float> s = {1, 3, 5, 7, 9};
    // The 9 left over after two full chunks is dropped, not averaged on its own.
    EXPECT_EQ(chunk_means(s, 2), (std::vector<float>{2, 6}));
    EXPECT_EQ(chunk_pair_means(s, 2), (std::vector<float>{2, 6}));
    EXPECT_TRUE(chunk_means(s, 0).empty());
    EXPECT_TRUE(chunk_pair_means(s, 1).empty());
    // The first value has no predecessor and gives 0, as does a fall; 0.25 to 1.0 gives 0.75.
    EXPECT_EQ(acapella_rises(std::vector<float>{0.5f, 0.25f, 1.0f}), (std::vector<double>{0, 0, 0.75}));
}

}  // namespace
}  // namespace tovu::daw::chops
