/*
 * Checks helpers that measure theory events and clip notes and convert between the two. Most fill
 * a vector passed in by the caller, which the tests hand over empty, while the minimum, maximum
 * and latest-end helpers return a value folded from a seed. The Ne structs provide the members the
 * templates use, and their defaulted equality lets a test compare whole notes, curves and lyric
 * included. Several cases feed NaN, infinite or huge values, because grid rounding and the search
 * for the latest end must still give a defined answer.
 */
#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "seqhelp/clip_note_steps.h"
#include "seqhelp/event_measures.h"

namespace tovu::seqhelp {
namespace {

using music::TheoryNote;

struct NePoint {
    float t = 0, v = 0;
    bool operator==(const NePoint&) const = default;
};

// The pan, cutoff and reso defaults differ from the 0, 0.5 and 0.5 that the conversions write, so
// a field left unset by a helper shows up as a mismatch.
struct NeNote {
    double start = 0;
    double len = 1;
    std::uint8_t key = 60;
    float vel = 0.8f;
    float pan = 0.3f;
    float cutoff = 0.9f;
    float reso = 0.1f;
    std::string lyric;
    std::vector<NePoint> bend, press, timbre;
    bool operator==(const NeNote&) const = default;
};

struct NeClip {
    double start = 0;
    std::vector<NeNote> notes;
};

// Each factory leaves the unused member at its empty or zero state. The defaulted equality
// compares both members, so stray content there would make equal values differ.
struct NeValue {
    enum Kind { Number, Text };
    Kind kind = Number;
    double number = 0;
    std::string text;
    static NeValue num(double d) { return {Number, d, {}}; }
    static NeValue str(std::string s) { return {Text, 0, std::move(s)}; }
    bool operator==(const NeValue&) const = default;
};

struct NeGroup {
    std::vector<TheoryNote> notes;
};

constexpr double kNeInf = std::numeric_limits<double>::infinity();
const double kNeNaN = std::nan("");

TEST(EventMeasures, GridPositions) {
    // The first grid has steps of 0.125 and the second 48 ticks per beat. For 1.07, 1.07 * 8 =
    // 8.56 rounds to 9, or 1.125, and 1.07 * 48 = 51.36 rounds to 51. NaN stays NaN on the first
    // grid but becomes tick 0, and 1e300 stops at the largest 64-bit tick.
    struct Case {
        double start;
        double eighths;
        std::int64_t ticks;
    } cases[] = {
        {1.06, 1.0, 51}, {1.07, 1.125, 51}, {0.0625, 0.125, 3}, {0.5, 0.5, 24}, {1.0104, 1.0, 48},
        {0.53125, 0.5, 26},  // 25.5 ticks round away from zero
        {-0.53125, -0.5, -26}, {kNeNaN, kNeNaN, 0}, {1e300, 1e300, std::numeric_limits<std::int64_t>::max()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        const std::vector<TheoryNote> e = {{c.start, 1, 0.5, 60}};
        std::vector<double> eighths;
        std::vector<std::int64_t> ticks;
        event_starts_on_eighths(e, eighths);
        event_start_ticks(e, ticks);
        // NaN does not compare equal to itself, so that row needs its own check.
        if (std::isnan(c.eighths)) EXPECT_TRUE(std::isnan(eighths[0]));
        else EXPECT_DOUBLE_EQ(eighths[0], c.eighths);
        EXPECT_EQ(ticks[0], c.ticks);
    }
}

TEST(EventMeasures, FieldsExtremesAndEnds) {
    const std::vector<TheoryNote> e = {{0, 4, 0.5, 64}, {2, 3, 0.8, 40}, {1, 1, 0.1, 90}};
    EXPECT_EQ(event_keys(e), (std::vector<std::uint8_t>{64, 40, 90}));
    // Adding 4294967295 wraps in 32 bits and so subtracts one: 64 becomes 63. This is how a
    // negative offset is passed as an unsigned number.
    EXPECT_EQ(event_keys_offset(e, 4294967295u), (std::vector<std::uint32_t>{63, 39, 89}));
    std::vector<std::uint32_t> wide;
    event_keys_wide(e, wide);
    EXPECT_EQ(wide, (std::vector<std::uint32_t>{64, 40, 90}));
    std::vector<std::pair<double, double>> pairs;
    event_start_key_pairs(e, pairs);
    EXPECT_EQ(pairs[1], (std::pair<double, double>{2, 40}));

    EXPECT_EQ(event_highest_key(e, 0), 90);
    EXPECT_EQ(event_lowest_key(e, 127), 40);
    EXPECT_EQ(event_highest_key({}, 0), 0);
    EXPECT_EQ(event_lowest_key({}, 127), 127);

    // The events end at 0 + 4 = 4 and 2 + 3 = 5, so 5 is the latest end although that event is the
    // shorter one.
    const std::vector<NeGroup> one = {{{{0, 4, 1, 60}, {2, 3, 1, 62}}}};
    struct Case {
        const char* what;
        std::vector<NeGroup> groups;
        double start, latest, finite;
    } cases[] = {
        {"two events", one, 0, 5, 5},
        {"a later start wins", one, 8, 8, 8},
        {"empty groups", {{}, {}}, 3, 3, 3},
        {"no groups", {}, -1, -1, -1},
        {"infinite length", {{{{0, kNeInf, 1, 60}, {1, 1, 1, 60}}}}, 0, kNeInf, 2},
        {"NaN end skipped", {{{{0, kNeNaN, 1, 60}, {1, 1, 1, 60}}}}, 0, 2, 2},
        {"NaN start replaced", one, kNeNaN, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The two functions part ways at an infinite end: the first returns infinity, the second
        // skips it and finds 1 + 1 = 2. Both ignore a NaN end and let a real end replace a NaN
        // seed.
        EXPECT_EQ(latest_event_end(std::span<const NeGroup>(c.groups), c.start), c.latest);
        EXPECT_EQ(latest_finite_event_end(std::span<const NeGroup>(c.groups), c.start), c.finite);
    }
}

TEST(EventMeasures, EventsToNotes) {
    std::vector<NeNote> notes;
    // The braces hold start, length, velocity and key, in that order. Velocity narrows from double
    // to float on the way into the note.
    events_to_notes(std::vector<TheoryNote>{{1, 0.5, 0.8, 60}}, notes);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].start, 1);
    EXPECT_EQ(notes[0].len, 0.5);
    EXPECT_EQ(notes[0].key, 60);
    EXPECT_FLOAT_EQ(notes[0].vel, 0.8f);
    EXPECT_EQ(notes[0].pan, 0.0f);
    EXPECT_EQ(notes[0].cutoff, 0.5f);
    EXPECT_EQ(notes[0].reso, 0.5f);
    EXPECT_TRUE(notes[0].lyric.empty() && notes[0].bend.empty() && notes[0].press.empty() && notes[0].timbre.empty());
}

// Fills lyric, bend and timbre but leaves press empty, so a test can tell whether a helper copies,
// drops or encodes these extras.
NeNote ne_rich_note(double start, double len, std::uint8_t key) {
    NeNote n;
    n.start = start;
    n.len = len;
    n.key = key;
    n.lyric = "la";
    n.bend = {{0, 1}};
    n.timbre = {{0.5f, 0.2f}};
    return n;
}

TEST(ClipNoteSteps, FieldsAndValues) {
    const std::vector<NeNote> notes = {ne_rich_note(1, 2, 64), NeNote{}};
    std::vector<double> starts, lengths;
    note_starts(notes, starts);
    note_lengths(notes, lengths);
    EXPECT_EQ(starts, (std::vector<double>{1, 0}));
    EXPECT_EQ(lengths, (std::vector<double>{2, 1}));
    std::vector<std::uint8_t> keys;
    note_keys(notes, keys);
    EXPECT_EQ(keys, (std::vector<std::uint8_t>{64, 60}));
    std::vector<std::uint32_t> wide;
    note_keys_wide(notes, wide);
    EXPECT_EQ(wide, (std::vector<std::uint32_t>{64, 60}));
    std::vector<std::tuple<double, double, std::uint8_t>> spans;
    note_spans_keys(notes, spans);
    EXPECT_EQ(spans[0], (std::tuple<double, double, std::uint8_t>{1, 2, 64}));
    std::vector<TheoryNote> events;
    notes_to_events(notes, events);
    // The note stores 0.8 as a float, and widening it does not give the double 0.8, so the
    // expected value goes through the same cast.
    EXPECT_EQ(events[0], (TheoryNote{1, 2, static_cast<double>(0.8f), 64}));

    std::vector<NeValue> flags, lyrics;
    note_expression_values(notes, flags);
    note_lyric_values(notes, lyrics);
    // A note with bend and timbre but no press encodes as 5, and one with no curves as 0.
    EXPECT_EQ(flags, (std::vector<NeValue>{NeValue::num(5), NeValue::num(0)}));
    EXPECT_EQ(lyrics, (std::vector<NeValue>{NeValue::str("la"), NeValue::str("")}));
    std::vector<std::pair<double, std::string>> named;
    note_starts_named(notes, "lead", named);
    EXPECT_EQ(named[0], (std::pair<double, std::string>{1, "lead"}));

    std::vector<std::int64_t> ticks;
    // At 48 ticks per beat 0.0104 is 0.4992 ticks and 0.0105 is 0.504, so the pair sits on either
    // side of the rounding point.
    note_start_ticks(std::vector<NeNote>{ne_rich_note(0.0104, 1, 60), ne_rich_note(0.0105, 1, 60)}, ticks);
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{0, 1}));
}

TEST(ClipNoteSteps, DelaysAndTimeline) {
    const std::vector<NeNote> notes = {ne_rich_note(1, 2, 64)};
    struct Case {
        double a, b, start;
    } cases[] = {{4, 6, 1}, {6, 4, 3}, {kNeNaN, 4, 1}, {4, 4, 1}};
    for (const Case& c : cases) {
        std::vector<NeNote> out;
        notes_delayed(notes, c.a, c.b, out);
        NeNote want = notes[0];
        want.start = c.start;
        // Comparing whole notes also shows that length, lyric and curves survive the move.
        EXPECT_EQ(out, std::vector<NeNote>{want}) << c.a << " " << c.b;
    }

    const NeClip clip{16, {ne_rich_note(1, 2, 64)}};
    std::vector<std::pair<double, double>> spans, starts_lengths;
    clip_note_spans(clip, spans);
    clip_note_starts_lengths(clip, starts_lengths);
    // Note times are relative to the clip: 16 + 1 = 17, and the end is 17 + 2 = 19. The next
    // helper pairs the same start with the length instead.
    EXPECT_EQ(spans[0], (std::pair<double, double>{17, 19}));
    EXPECT_EQ(starts_lengths[0], (std::pair<double, double>{17, 2}));
    std::vector<std::pair<double, NeNote>> with_start;
    clip_notes_with_start(clip, with_start);
    EXPECT_EQ(with_start[0].first, 17);
    // The timeline start sits beside the note, whose own start remains clip-relative at 1; adding
    // the clip start again to .first would count it twice.
    EXPECT_EQ(with_start[0].second, clip.notes[0]);
    std::vector<NeNote> flat;
    clip_notes_flattened(clip, flat);
    // Flattening moves the start itself and drops lyric, bend and timbre, so the expected note
    // begins from the defaults and not from the rich one.
    NeNote want;
    want.start = 17;
    want.len = 2;
    want.key = 64;
    want.pan = 0;
    want.cutoff = 0.5f;
    want.reso = 0.5f;
    EXPECT_EQ(flat, std::vector<NeNote>{want});

    EXPECT_EQ(latest_note_end(notes, 0), 3);
    EXPECT_EQ(latest_note_end(std::vector<NeNote>{}, 7), 7);
    EXPECT_EQ(latest_note_end(notes, kNeNaN), 3);
    // The one note has a NaN end, so the seed 2 is returned.
    EXPECT_EQ(latest_note_end(std::vector<NeNote>{ne_rich_note(kNeNaN, 1, 60)}, 2), 2);
}

}  // namespace
}  // namespace tovu::seqhelp
