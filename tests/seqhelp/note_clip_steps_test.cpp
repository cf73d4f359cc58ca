/*
 * Checks helpers that reduce, copy or transform clips, notes, automation points and vocal
 * segments. The small structs at the top supply the fields the templates read, and inputs are
 * passed as spans of values or of pointers to locals that outlive the call. Reducing helpers take
 * a starting value and fold the input into it, so an empty input returns that value. Copying
 * helpers return new lists in input order. The segment search also moves a cursor owned by the
 * caller.
 */
#include "seqhelp/note_clip_steps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tovu::seqhelp {
namespace {

struct ClipStepNote {
    double start = 0;
    double len = 1;
    std::uint8_t key = 60;
};
struct LyricNote {
    double start = 0;
    std::string lyric;
};
struct ClipStepClip {
    std::vector<ClipStepNote> notes;
};
struct ClipStepPoint {
    double beat = 0;
    float value = 0;
};
struct ClipStepPhrase {
    double start = 0;
    double end = 0;
};

TEST(NoteClipSteps, KickCountAddsBassDrumKeys) {
    ClipStepClip drums{{{0, 1, 35}, {1, 1, 36}, {2, 1, 37}, {3, 1, 38}}};
    ClipStepClip empty{};
    const ClipStepClip* clips[] = {&drums, &empty, &drums};
    // Keys 35 and 36 count while 37 and 38 do not, so one drum clip adds 2.
    EXPECT_EQ(kick_note_count<ClipStepClip>(std::span(clips, 1), 0), 2u);
    EXPECT_EQ(kick_note_count<ClipStepClip>(std::span(clips + 1, 1), 5), 5u);
    // The same clip listed twice is counted twice: 1 + 2 + 0 + 2 = 5.
    EXPECT_EQ(kick_note_count<ClipStepClip>(clips, 1), 5u);
}

TEST(NoteClipSteps, SpansAndLowestKeys) {
    const ClipStepNote a{4, 2, 64}, b{1, 1, 50}, c{2, 0.5, 70};
    const ClipStepNote* notes[] = {&a, &b, &c};
    const std::vector<NoteSpan> spans = note_spans_with_keys<ClipStepNote>(notes);
    EXPECT_EQ(spans, (std::vector<NoteSpan>{{4, 2, 64}, {1, 1, 50}, {2, 0.5, 70}}));
    EXPECT_EQ(lowest_span_key(spans, 127), 50);
    // The fallback is part of the minimum, so 40 stays although the lowest key in the list is 50.
    EXPECT_EQ(lowest_span_key(spans, 40), 40);
    EXPECT_EQ(lowest_note_key<ClipStepNote>(notes, 127), 50);
    EXPECT_EQ(lowest_note_key<ClipStepNote>({}, 99), 99);
}

TEST(NoteClipSteps, LatestNoteEnd) {
    const std::vector<ClipStepNote> first{{4, 2}, {1, 1}};
    // A NaN start makes a NaN end, which must not displace the real latest end of 4 + 2 = 6.
    const std::vector<ClipStepNote> odd{{std::nan(""), 1}};
    const std::pair<int, const std::vector<ClipStepNote>*> pairs[] = {{0, &first}, {1, &odd}};
    using Pair = std::pair<int, const std::vector<ClipStepNote>*>;
    // The alias Pair keeps the comma of the pair type out of the macro arguments, where the
    // preprocessor would split on it.
    EXPECT_EQ(latest_note_end<Pair>(pairs, 0.0), 6.0);
    EXPECT_EQ(latest_note_end<Pair>(pairs, 9.0), 9.0);
}

TEST(NoteClipSteps, CopiesMovesAndScales) {
    // The keys are dropped and do not sort the result: the note under 7 stays ahead of the one
    // under 3.
    const std::pair<std::uint64_t, LyricNote> keyed[] = {{7, {1, "la"}}, {3, {2, "lo"}}};
    const std::vector<LyricNote> copies = notes_from_keyed_pairs<LyricNote>(keyed);
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0].lyric, "la");
    EXPECT_EQ(copies[1].start, 2.0);

    const ClipStepPhrase p1{8, 12}, p2{0, 4};
    const ClipStepPhrase* phrases[] = {&p1, &p2};
    // Both edges of each phrase move by 23, which is 32 - 8 - 1, so 8 to 12 becomes 31 to 35 and
    // its length of 4 is kept.
    EXPECT_EQ(moved_phrase_spans<ClipStepPhrase>(phrases, {8, 32}, 1.0),
              (std::vector<BeatSpan>{{31, 35}, {23, 27}}));

    const ClipStepPoint points[] = {{0, 0.0f}, {1, 0.5f}, {2, 1.0f}};
    const auto shifted = shifted_auto_points<ClipStepPoint>(points, 4.0);
    EXPECT_EQ(shifted[2].beat, 6.0);
    EXPECT_EQ(shifted[2].value, 1.0f);
    // Values from 0 to 1 are spread around zero and then scaled: (2 * 0 - 1) * 0.5 = -0.5, and the
    // midpoint 0.5 lands on 0.
    const auto bipolar = bipolar_auto_points<ClipStepPoint>(points, 0.5f);
    EXPECT_FLOAT_EQ(bipolar[0].value, -0.5f);
    EXPECT_FLOAT_EQ(bipolar[1].value, 0.0f);
    EXPECT_FLOAT_EQ(bipolar[2].value, 0.5f);
    // Scaling does not clamp: 0.5 * 3 gives 1.5, above the 0 to 1 range of the input.
    EXPECT_FLOAT_EQ(scaled_auto_points<ClipStepPoint>(points, 3.0f)[1].value, 1.5f);

    const BeatSpan spans[] = {{1, 2}, {4, 0.5}};
    // Both members shift here, so 0.5 becomes -0.5. The second member is thus treated as a
    // position, whereas span_ends below adds it to the start as a length.
    EXPECT_EQ(shifted_spans(spans, -1.0), (std::vector<BeatSpan>{{0, 1}, {3, -0.5}}));
    EXPECT_EQ(span_ends(spans), (std::vector<double>{3, 4.5}));
    const std::pair<float, float> values[] = {{0.25f, 2.0f}};
    // The first member of the pair passes through unscaled.
    EXPECT_EQ(scaled_point_values(values, 0.5f), (std::vector<std::pair<float, float>>{{0.25f, 1.0f}}));
}

TEST(NoteClipSteps, OctaveShiftsComeFromThePick) {
    const int records[] = {3, -2, 0};
    EXPECT_EQ(part_octave_shifts<int>(records, [](int r) { return r; }), (std::vector<std::int32_t>{3, -2, 0}));
}

TEST(NoteClipSteps, NextVisibleVocalSegment) {
    // Mapped time = (t - 1) / 0.5 + 10: segment [2, 3] maps to [12, 14].
    const VocalSegment segments[] = {{2, 3, 0.25, 0.5}, {4, 5, 1, 1}, {6, 7, 2, 2}};
    const TimeMapping map{1, 0.5, 10};
    struct Case {
        ViewWindow window;
        std::size_t cursor;
        std::optional<VisibleSegment> found;
        std::size_t left;
    };
    // A window is a left edge and a width, so {11, 2} covers 11 to 13. The third result member is
    // the sum of the segment's last two fields, 0.25 + 0.5 = 0.75. A hit leaves the cursor just
    // past the found segment. A miss leaves it at 3, so segments beyond the right edge are
    // consumed too.
    const Case cases[] = {
        {{11, 2}, 0, VisibleSegment{12, 14, 0.75}, 1},
        {{14, 1}, 0, std::nullopt, 3},              // an end equal to the left edge is not after it
        {{14, 2.5}, 0, VisibleSegment{16, 18, 2}, 2},
        {{11, 1}, 0, std::nullopt, 3},              // a start equal to the right edge is not before it
        {{0, 100}, 1, VisibleSegment{16, 18, 2}, 2},  // the walk starts at the cursor
        {{0, 100}, 3, std::nullopt, 3},
    };
    for (const Case& c : cases) {
        std::size_t cursor = c.cursor;
        EXPECT_EQ(next_visible_vocal_segment(segments, cursor, map, c.window), c.found);
        EXPECT_EQ(cursor, c.left);
    }
}

TEST(NoteClipSteps, VoiceModeCodes) {
    struct Case {
        std::string_view word;
        std::uint8_t mode;
        std::uint8_t code;
    };
    // The code depends on word and mode together: mono gives 2 for mode 0 but 0 for modes 1 and 3,
    // while poly gives 1 and then 2.
    const Case cases[] = {
        {"poly", 0, 1}, {"poly", 1, 2}, {"poly", 3, 2}, {"mono", 0, 2}, {"legato", 2, 1}, {"mono", 1, 0}, {"mono", 3, 0},
    };
    // The cast prints the mode as a number, since a uint8_t would be streamed as a character.
    for (const Case& c : cases) EXPECT_EQ(voice_mode_code(c.word, c.mode), c.code) << c.word << " " << int(c.mode);

    const std::string mono = "mono", poly = "poly";
    const std::string* instruments[] = {&poly, &mono};
    const auto word = [](const std::string& s) { return std::string_view(s); };
    // For mode 0 poly gives 1 and mono gives 2, and the larger code is kept.
    EXPECT_EQ(strongest_voice_mode_code<std::string>(instruments, 0, 0, word), 2);
    EXPECT_EQ(strongest_voice_mode_code<std::string>({}, 0, 7, word), 7);  // no instruments: the starting code
}

TEST(NoteClipSteps, OnsetsAndMeasuredDeltas) {
    const double onsets[] = {0.5, 2.0, std::nan("")};
    EXPECT_EQ(latest_onset_plus_one(onsets, 0.0), 3.0);
    // The one is added to the onsets, not to the starting value: 5 stays 5 because 2 + 1 is
    // smaller.
    EXPECT_EQ(latest_onset_plus_one(onsets, 5.0), 5.0);

    const MeasuredRecord records[] = {{1, 0.25f}, {0, 0.25f}, {1, 0.5f}};
    // A delta is the function's result minus the recorded value, 1 - 0.25 = 0.75. The second
    // record has a leading 0 and gets none although the function would answer; the third gets none
    // because the function returns nothing.
    const auto out = value_deltas_by_function(records, [](const MeasuredRecord& r) -> std::optional<float> {
        if (r.value > 0.4f) return std::nullopt;
        return 1.0f;
    });
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], 0.75f);
    EXPECT_EQ(out[1], std::nullopt);
    EXPECT_EQ(out[2], std::nullopt);
}

}  // namespace
}  // namespace tovu::seqhelp
