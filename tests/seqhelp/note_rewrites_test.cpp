/*
 * Checks helpers that rewrite note lists, parse a note from text, and test where notes and clips
 * fall in time. The rewriting helpers return new lists, so one input serves several calls. The
 * boundary cases carry most of the weight: clamped keys, NaN and signed zero starts, and times
 * 5e-7 off a bar line. The Rewrite structs supply the fields and accessors that the templates
 * read, down to shared ownership of an audio source.
 */
#include "seqhelp/note_rewrites.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace tovu::seqhelp {
namespace {

using music::TheoryNote;

struct RewriteNote {
    double start = 0;
    double len = 1;
    std::uint8_t key = 60;
    float vel = 0.8f;
    std::vector<float> bend;
};

struct RewriteSource {
    std::vector<float> samples_;
    std::uint32_t rate_ = 4;
    const std::vector<float>& samples() const { return samples_; }
    std::uint32_t rate() const { return rate_; }
};
struct RewriteAudio {
    std::shared_ptr<RewriteSource> source;
};
struct RewriteClip {
    double start = 0;
    std::optional<RewriteAudio> audio;
};

TEST(NoteRewrites, LayerNotesAndKeys) {
    std::vector<RewriteNote> notes{{0, 1, 64, 1.0f, {0.1f, 0.2f}}, {1, 2, 67, 0.5f, {}}};
    const std::vector<RewriteNote> soft = layer_notes_softened(notes);
    EXPECT_TRUE(soft[0].bend.empty());
    EXPECT_EQ(soft[0].vel, 0.85f);
    // Velocity is multiplied by 0.85, not capped at it: 0.5 becomes 0.425.
    EXPECT_EQ(soft[1].vel, 0.5f * 0.85f);
    EXPECT_EQ(soft[1].key, 67);
    const std::vector<RewriteNote> keyed = notes_with_key(notes, 36);
    EXPECT_EQ(keyed[0].key, 36);
    EXPECT_EQ(keyed[1].key, 36);
    EXPECT_EQ(keyed[1].start, 1.0);
}

TEST(NoteRewrites, MovedTheoryNotes) {
    const TheoryNote notes[] = {{0.5, 1, 0.7, 60}, {1.0, 1, 0.7, 120}, {3.0, 2, 0.2, 3}, {NAN, 1, 1, 60}};
    // The order matters for the bounds: a start of exactly 0 after the move is kept, key 120 + 12
    // = 132 is held at 127, and 3 + 12 = 15 passes unchanged.
    const std::vector<TheoryNote> up = moved_theory_notes(notes, -1.0, 12);
    ASSERT_EQ(up.size(), 2u);  // 0.5 - 1 and NaN are dropped
    EXPECT_EQ(up[0], (TheoryNote{0.0, 1, 0.7, 127}));
    EXPECT_EQ(up[1], (TheoryNote{2.0, 2, 0.2, 15}));
    const std::vector<TheoryNote> down = moved_theory_notes(std::span(notes + 2, 1), 0.0, -5);
    EXPECT_EQ(down[0].key, 0);

    // Unlike the moving helper above, this one drops nothing: the start of -1.5 and the NaN note
    // both remain.
    const std::vector<TheoryNote> shifted = shifted_theory_notes({notes[0], notes[3]}, -2.0);
    ASSERT_EQ(shifted.size(), 2u);
    EXPECT_EQ(shifted[0].start, -1.5);
}

TEST(NoteRewrites, TheoryNoteFromText) {
    struct Case {
        std::string_view text;
        std::optional<TheoryNote> note;
    };
    // The fields are start, length, key and an optional velocity that defaults to 0.75. An
    // unreadable field is skipped and later ones move up, so in "1,2,x,60" the 60 becomes the key.
    // A length of zero or less rejects the note, while start, key and velocity are pulled into
    // range; 61.9 is cut to 61.
    const Case cases[] = {
        {"1, 2, 60", TheoryNote{1, 2, 0.75, 60}},
        {"1,0,60", std::nullopt},
        {"-3,1,200,9", TheoryNote{0, 1, 1.0, 127}},
        {"1,2,x,60", TheoryNote{1, 2, 0.75, 60}},
        {"1,2", std::nullopt},
        {"0.5,1,61.9,0.01", TheoryNote{0.5, 1, 0.05, 61}},
        {" 2 ,\t1.5 , -4 ", TheoryNote{2, 1.5, 0.75, 0}},
        {"", std::nullopt},
        {"1,-1,60", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(theory_note_from_text(c.text), c.note) << c.text;
}

TEST(NoteRewrites, WindowSumsAndEarliest) {
    const std::vector<TheoryNote> notes{{0, 2, 0.5, 60}, {4, 1, 1.0, 62}, {2, 4, 0.25, 64}};
    // A note counts by its start and with its full length: the one at 2 adds 4 * 0.25 = 1 although
    // it runs past the window.
    EXPECT_EQ(weighted_length_in_window(notes, 2, 4, 0.0), 1.0);   // the note at the end is left out
    // The sum builds on the last argument: 10 + 2 * 0.5 + 1 * 1 + 4 * 0.25 = 13.
    EXPECT_EQ(weighted_length_in_window(notes, 0, 5, 10.0), 13.0);
    EXPECT_EQ(earliest_theory_note(notes, {9, 1, 1, 0}), notes[0]);
    EXPECT_EQ(earliest_theory_note({{0, 1, 1, 70}}, {0, 1, 1, 60}).key, 70);  // equal starts: the higher key
    // Length does not take part in the comparison, so these two notes tie despite lengths of 1 and
    // 2.
    EXPECT_EQ(earliest_theory_note({{0, 1, 1, 60}}, {0, 2, 1, 60}).length, 2);  // a full tie keeps the held note
    EXPECT_EQ(earliest_theory_note({{-0.0, 1, 1, 60}}, {0.0, 1, 1, 60}).start, -0.0);
    // Negative zero sorts before positive zero, but == treats them as equal, so the sign bit has
    // to be checked separately.
    EXPECT_TRUE(std::signbit(earliest_theory_note({{-0.0, 1, 1, 60}}, {0.0, 1, 1, 60}).start));
    EXPECT_EQ(earliest_theory_note({{NAN, 1, 1, 60}}, {5, 1, 1, 61}).key, 61);  // +NaN sorts last
}

TEST(NoteRewrites, KeysBarsAndClips) {
    EXPECT_EQ(clamped_keys({-5, 0, 64, 127, 300}), (std::vector<std::uint8_t>{0, 0, 64, 127, 127}));

    const std::uint8_t keys[] = {36, 38};
    struct Case {
        double start;
        std::uint8_t key;
        bool in_bar_with_key;
        bool starts_in_bar;
    };
    // The two checks differ just before the bar ends: at 7.9999995 the keyed check already says
    // no, while the plain one still says yes. Both accept a start 5e-7 before the bar line, and
    // both refuse 8.0.
    const Case cases[] = {
        {4.0, 36, true, true}, {3.9999995, 38, true, true}, {7.9999995, 36, false, true},
        {8.0, 36, false, false}, {5.0, 40, false, true},
    };
    for (const Case& c : cases) {
        const RewriteNote n{c.start, 1, c.key, 0.8f, {}};
        EXPECT_EQ(note_in_bar_with_key(n, keys, 4.0), c.in_bar_with_key) << c.start;
        EXPECT_EQ(note_starts_in_bar(n, 4.0), c.starts_in_bar) << c.start;
    }

    EXPECT_TRUE(clip_starts_from(RewriteClip{3.9999995, {}}, 4.0));
    EXPECT_FALSE(clip_starts_from(RewriteClip{3.99, {}}, 4.0));

    // Eight samples at rate 4, a ratio of 2, are not long enough; ten samples, a ratio of 2.5,
    // are.
    auto one_second = std::make_shared<RewriteSource>(RewriteSource{std::vector<float>(8, 0.0f), 4});
    auto longer = std::make_shared<RewriteSource>(RewriteSource{std::vector<float>(10, 0.0f), 4});
    EXPECT_EQ(long_audio_clip_source(RewriteClip{0, RewriteAudio{one_second}}), std::nullopt);
    const auto ref = long_audio_clip_source(RewriteClip{0, RewriteAudio{longer}});
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->get(), longer.get());
    // The temporary clip is gone by now, so the owners are the local pointer and the returned one:
    // the result shares ownership and does not copy the samples.
    EXPECT_EQ(longer.use_count(), 2);
    EXPECT_EQ(long_audio_clip_source(RewriteClip{0, std::nullopt}), std::nullopt);
}

}  // namespace
}  // namespace tovu::seqhelp
