// The chord timeline the slicer tunes pitched slices against.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "daw/slicer/chord_timeline.h"

namespace tovu::daw {
namespace {

constexpr double kOpen = std::numeric_limits<double>::max();

SlicerChordSpan span(double start, double end, std::uint8_t quality, std::uint8_t root,
                     std::vector<std::uint8_t> classes) {
    return {std::move(classes), start, end, quality, root};
}

TEST(ChordTimeline, SpansOwnTheirStartBeat) {
    const std::vector<SlicerChordSpan> t = {span(0, 4, 0, 0, {0, 4, 7}), span(4, kOpen, 0, 0, {5, 9})};
    EXPECT_EQ(find_chord_span(t, 4.0), &t[1]);
    EXPECT_EQ(find_chord_span(t, 4.0 - 0.0000000005), &t[1]);
    EXPECT_EQ(find_chord_span(t, 3.99), &t[0]);
    EXPECT_EQ(find_chord_span(t, 1e12), &t[1]);
    EXPECT_EQ(find_chord_span(t, -1), nullptr);
    EXPECT_EQ(find_chord_span({}, 0), nullptr);
}

TEST(ChordTimeline, TuningOffsets) {
    const std::vector<SlicerChordSpan> c_major = {span(0, kOpen, 0, 0, {0, 4, 7})};
    const std::vector<SlicerChordSpan> keyless = {span(0, kOpen, 2, 0, {})};
    const std::vector<SlicerChordSpan> no_chord = {span(0, kOpen, 1, 9, {})};
    const struct {
        const std::vector<SlicerChordSpan>* timeline;
        int mode;
        float amount, pitch, want;
    } cases[] = {
        {&c_major, 1, 1.0f, 61.3f, 0.7f},   // 62 in C major
        {&c_major, 1, 0.5f, 61.3f, 0.35f},  // half the distance
        {&c_major, 1, 3.0f, 61.3f, 0.7f},   // amount at most 1
        {&c_major, 2, 1.0f, 62.0f, -2.0f},  // 60 and 64 both 2 away: the lower
        {&c_major, 2, 1.0f, 62.5f, 1.5f},
        {&c_major, 0, 1.0f, 61.3f, 0.0f},
        {&c_major, 1, 0.0f, 61.3f, 0.0f},
        {&keyless, 1, 1.0f, 61.3f, 0.0f},
        {&keyless, 2, 1.0f, 61.3f, 0.0f},
        {&no_chord, 2, 1.0f, 61.0f, -1.0f},  // A minor's scale: 60 or 62, the lower
    };
    for (const auto& c : cases)
        EXPECT_NEAR(chord_tune_offset(*c.timeline, c.mode, c.amount, c.pitch, 1.0), c.want, 1e-5)
            << c.mode << " " << c.pitch;
    EXPECT_EQ(chord_tune_offset({}, 2, 1, 61.3f, 0), 0.0f);
}

TEST(ChordTimeline, KeyNamesFollowTheKeySignature) {
    EXPECT_EQ(chord_span_key_name(span(0, 1, 0, 3, {})), "Eb major");
    EXPECT_EQ(chord_span_key_name(span(0, 1, 0, 6, {})), "Gb major");
    EXPECT_EQ(chord_span_key_name(span(0, 1, 0, 7, {})), "G major");
    EXPECT_EQ(chord_span_key_name(span(0, 1, 1, 1, {})), "C# minor");
    EXPECT_EQ(chord_span_key_name(span(0, 1, 1, 7, {})), "G minor");
    EXPECT_EQ(chord_span_key_name(span(0, 1, 1, 10, {})), "Bb minor");
    EXPECT_EQ(chord_span_key_name(span(0, 1, 2, 0, {})), "");
}

TEST(ChordTimeline, SpansFromNumbersAndBackToLines) {
    const std::vector<double> one = {1, 0, -1, 13, 145};
    const std::vector<SlicerChordSpan> a = chord_spans_from_numbers(one, 1);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0], span(0, kOpen, 1, 1, {0, 4, 7}));
    // Past the list: zeros.
    const std::vector<SlicerChordSpan> b = chord_spans_from_numbers(one, 3);
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[2], span(0, 0, 0, 0, {}));
    EXPECT_EQ(chord_spans_from_numbers(std::vector<double>{0, 2, 4, -3, NAN}, 1)[0], span(2, 4, 2, 0, {}));
    EXPECT_EQ(chord_spans_from_numbers(std::vector<double>{0, 0, 1, 300, 1e12}, 1)[0].root, 255 % 12);
    // A count from outside input does not allocate billions of spans.
    EXPECT_EQ(chord_spans_from_numbers(one, 4000000000u).size(), kMaxChordSpans);

    const std::vector<SlicerChordSpan> t = {span(2, 4, 2, 0, {}), span(4.005, kOpen, 0, 3, {1, 3, 8})};
    EXPECT_EQ(chord_span_lines(t), (std::vector<std::string>{"2.00\t\t", "4.00\tEb major\tC# D# G#"}));
}

music::TheoryNote tl_note(double start, double length, std::uint8_t key) { return {start, length, 0.8, key}; }

TEST(ChordTimeline, BuiltFromTheSongsNotes) {
    EXPECT_TRUE(build_chord_timeline({}, 4).empty());
    // C major for two bars, then A minor: two spans, the last one open.
    std::vector<music::TheoryNote> notes;
    for (std::uint8_t k : {48, 60, 64, 67}) notes.push_back(tl_note(0, 4, k));
    for (std::uint8_t k : {45, 57, 60, 64}) notes.push_back(tl_note(4, 4, k));
    const auto t = build_chord_timeline(notes, 4);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].start, 0);
    EXPECT_EQ(t[0].classes, (std::vector<std::uint8_t>{0, 4, 7}));
    EXPECT_NEAR(t[0].end, 4, 1e-9);
    EXPECT_EQ(t[1].classes, (std::vector<std::uint8_t>{0, 4, 9}));
    EXPECT_EQ(t[1].end, kOpen);
    EXPECT_LT(t[0].quality, 2);
    // Every later beat finds the last span.
    EXPECT_EQ(find_chord_span(t, 1e9), &t[1]);

    // A short melody note over a held chord cuts the span, but the pieces
    // hold the same chord and merge again.
    std::vector<music::TheoryNote> held;
    for (std::uint8_t k : {48, 52, 55}) held.push_back(tl_note(0, 8, k));
    held.push_back(tl_note(2, 0.5, 72));
    held.push_back(tl_note(5, 0.25, 74));
    const auto merged = build_chord_timeline(held, 4);
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0].classes, (std::vector<std::uint8_t>{0, 4, 7}));
    EXPECT_EQ(merged[0].end, kOpen);

    // After the last note nothing sounds: a span without classes.
    std::vector<music::TheoryNote> gap = {tl_note(0, 2, 60), tl_note(0, 2, 64), tl_note(0, 2, 67), tl_note(4, 2, 62)};
    const auto with_gap = build_chord_timeline(gap, 4);
    ASSERT_GE(with_gap.size(), 3u);
    EXPECT_TRUE(with_gap[1].classes.empty());
    EXPECT_NEAR(with_gap[1].start, 2, 1e-9);

    // Without a span length there are no key spans; the chords still come
    // out, read in the key of the whole range.
    const auto no_spans = build_chord_timeline(notes, 0);
    ASSERT_EQ(no_spans.size(), 2u);
    EXPECT_EQ(no_spans[0].classes, (std::vector<std::uint8_t>{0, 4, 7}));
    EXPECT_EQ(no_spans[1].end, kOpen);
}

}  // namespace
}  // namespace tovu::daw
