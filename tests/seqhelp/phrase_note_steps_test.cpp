/*
 * Drives the phrase helpers with hand-built notes and compares what survives or is rebased. Some
 * helpers filter a note vector in place, while others append to an output the caller owns. The
 * cases sit close to the tolerances, so a changed comparison or epsilon shows up here. Note starts
 * are in beats, relative to the phrase or the clip.
 */
#include "seqhelp/phrase_note_steps.h"

#include <gtest/gtest.h>

namespace tovu::seqhelp {
namespace {

struct ClipNote {
    double start = 0;
    double len = 1;
    std::uint8_t key = 60;
    float vel = 0.8f;
};
struct ClipRecord {
    double start = 0;
    double len = 0;
};

std::vector<PhraseNote> phrase_at(std::initializer_list<double> starts) {
    std::vector<PhraseNote> out;
    for (double s : starts) out.push_back({s, 0.25, 0.8f, 60, {}});
    return out;
}
std::vector<double> starts_of(const std::vector<PhraseNote>& notes) {
    std::vector<double> out;
    for (const PhraseNote& n : notes) out.push_back(n.start);
    return out;
}

TEST(PhraseNoteSteps, EndingThinning) {
    struct Case {
        std::vector<double> starts;
        double end;
        std::uint64_t counter, counter_after;
        std::vector<double> kept;
    };
    // The counter steps once per note, even for notes ahead of the last four beats, and carries
    // over between calls. From 0, the third and sixth notes are candidates; 5.5 and 7.5 lie off
    // the beat and go.
    const Case cases[] = {
        {{4.5, 5.0, 5.5, 6.5, 7.0, 7.5}, 8, 0, 6, {4.5, 5.0, 6.5, 7.0}},
        {{4.5, 5.0, 5.5, 6.5, 7.0, 7.5}, 8, 1, 7, {4.5, 5.0, 5.5, 6.5, 7.0, 7.5}},  // thirds fall on the beat
        {{1.0, 2.0, 4.999}, 9, 0, 3, {1.0, 2.0, 4.999}},  // 4.999 is before the last four beats
        {{}, 8, 5, 5, {}},
    };
    for (const Case& c : cases) {
        std::vector<PhraseNote> notes;
        for (double s : c.starts) notes.push_back({s, 0.25, 0.8f, 60, {}});
        std::uint64_t k = c.counter;
        phrase_ending_thinned(notes, c.end, k);
        EXPECT_EQ(starts_of(notes), c.kept) << c.counter;
        EXPECT_EQ(k, c.counter_after);
    }
}

TEST(PhraseNoteSteps, CutAndSpans) {
    auto notes = phrase_at({0.0, 3.9999995, 3.999, 1.0});
    notes[3].length = 0.01;  // exactly 0.01 is too short
    phrase_notes_before_cut(notes, 4.0);
    // 3.9999995 is dropped because a start within a tiny margin of the cut counts as on it.
    EXPECT_EQ(starts_of(notes), (std::vector<double>{0.0, 3.999}));
    notes = phrase_at({std::nan(""), 1.0});
    phrase_notes_before_cut(notes, 4.0);
    EXPECT_EQ(starts_of(notes), (std::vector<double>{1.0}));

    std::vector<PhraseSpan> spans(2);
    spans[0] = {8.0, 12.0, phrase_at({7.9999995, 11.5, 12.0, 7.0})};
    spans[1] = {0.0, 1.0, phrase_at({2.0})};
    std::vector<std::vector<TimedKey>> taken;
    phrase_notes_in_spans(spans, taken);
    // Each span gets its own list, even an empty one, so indexes in taken match those in spans.
    ASSERT_EQ(taken.size(), 2u);
    ASSERT_EQ(taken[0].size(), 2u);
    EXPECT_NEAR(taken[0][0].start, -5e-7, 1e-12);
    EXPECT_EQ(taken[0][1], (TimedKey{3.5, 0.25, 60, 0.8f}));
    EXPECT_TRUE(taken[1].empty());
}

TEST(PhraseNoteSteps, ClipNotesOnTheSongsBeats) {
    const ClipRecord clip{16.0, 4.0};
    const std::vector<ClipNote> notes{{3.5, 2.0, 62, 0.5f}, {4.0, 1.0}, {0.0, std::nan("")}, {1.0, 1.0}};
    std::vector<std::pair<double, double>> bounded;
    clip_bounded_note_spans(std::span<const ClipNote>(notes), clip, bounded);
    // Lengths are cut at the clip's end: 3.5 + 2.0 passes 4, leaving 0.5. A note starting at 4.0
    // vanishes, and a NaN length becomes the whole remaining 4 beats.
    EXPECT_EQ(bounded, (std::vector<std::pair<double, double>>{{19.5, 0.5}, {16.0, 4.0}, {17.0, 1.0}}));

    std::vector<std::pair<double, double>> spans;
    absolute_note_spans(std::span<const ClipNote>(notes), clip, spans);
    // This variant only adds the clip start, so the note at the clip's end stays.
    EXPECT_EQ(spans.size(), 4u);
    EXPECT_EQ(spans[1], (std::pair<double, double>{20.0, 1.0}));

    std::vector<TimedKey> records;
    absolute_note_records(std::span<const ClipNote>(notes), clip, records);
    EXPECT_EQ(records[0], (TimedKey{19.5, 2.0, 62, 0.5f}));
}

TEST(PhraseNoteSteps, ChordTonesWithoutFifth) {
    std::vector<std::int32_t> tones;
    const std::vector<std::uint32_t> intervals{0, 4, 7, 10};
    chord_tones_without_fifth(std::span<const std::uint32_t>(intervals), 48, tones);
    // Tones land an octave above the given root: 48 + 12 + 4 = 64. Interval 7 is left out.
    EXPECT_EQ(tones, (std::vector<std::int32_t>{60, 64, 70}));
}

}  // namespace
}  // namespace tovu::seqhelp
