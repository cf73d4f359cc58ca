/*
 * Checks the short texts and number lists that present a song report or a vocal transcription.
 * Each formatter is compared with an exact string, so wording, separators and rounding are all
 * part of what callers can rely on. Several tests fill one report step by step and format it again
 * after each change, so the order of the assignments matters. Missing data mostly shortens a text
 * instead of failing.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "songan/report_texts.h"

namespace tovu::songan {
namespace {

TEST(ReportTexts, FormAndGroove) {
    music::SongReport r;
    EXPECT_EQ(song_form_text(r), "");
    EXPECT_EQ(groove_summary_text(r), "groove: straight");
    // Five names against four sections: the outro has no section and so no length, and the form
    // text leaves it out.
    r.section_names = {"intro", "verse", "chorus", "verse", "outro"};
    r.sections = {{"intro", 0.3, 4}, {"verse", 0.5, 8}, {"chorus", 1, 8}, {"verse", 0.5, 8}};
    EXPECT_EQ(song_form_text(r), "intro 4, verse 8, chorus 8, verse 8");
    struct Case {
        double swing, sync;
        bool half;
        const char* groove;
    };
    // The rows sit on the limits. Swing 0.25 is still straight, 0.6 still lightly swung and 0.61
    // swung; syncopation counts at 0.31 but not at 0.3. NaN fails every ordered comparison and so
    // ends as straight.
    for (const Case& c : {Case{0.6, 0, false, "groove: lightly swung"}, Case{0.61, 0.31, true, "groove: swung, syncopated, half-time"},
                          Case{0.25, 0.3, false, "groove: straight"}, Case{NAN, NAN, false, "groove: straight"}}) {
        r.swing = c.swing;
        r.syncopation = c.sync;
        r.half_time = c.half;
        EXPECT_EQ(groove_summary_text(r), c.groove);
    }
    // The last row left NaN in the report, so the figures are set back before the hook and the
    // parts are tested.
    r.swing = 0;
    r.syncopation = 0;
    r.half_time = false;
    // A hook heard once is not a hook: the text stays silent about it although its notes are
    // there, and names it from the second hearing on.
    r.hook_repeats = 1;
    r.hook_notes = {{0, 1, 0.8, 60}};
    r.parts = {{"lead", "saw"}, {"bass", "sub"}};
    EXPECT_EQ(groove_summary_text(r), "groove: straight; parts: lead = saw, bass = sub");
    r.hook_repeats = 2;
    r.hook_part = "lead";
    EXPECT_EQ(groove_summary_text(r), "hook: 1 notes heard 2 times (lead); groove: straight; parts: lead = saw, bass = sub");
}

TEST(ReportTexts, NoteListsAndCurves) {
    std::vector<music::TheoryNote> notes = {{0, 0.5, 0.8, 60}, {1.25, 0.125, 0.555, 62}};
    // Two notes against a limit of one give an empty text, not a shortened list; exactly as many
    // notes as the limit are written. In the text the key comes before the velocity, the reverse
    // of the struct's order.
    EXPECT_EQ(format_note_list(notes, 1), "");
    EXPECT_EQ(format_note_list({}, 5), "");
    EXPECT_EQ(format_note_list({notes[0]}, 2), "notes:0.000,0.500,60,0.80");
    EXPECT_EQ(format_note_list(notes, 2), "notes:0.000,0.500,60,0.80;1.250,0.125,62,0.56");
    EXPECT_TRUE(rounded_value_list({}).empty());
    // Values are rounded to three decimals, with halves going away from zero on both sides.
    EXPECT_EQ(rounded_value_list({0.0005, -0.0005, 0.12345}), (std::vector<double>{0.001, -0.001, 0.123}));
    std::vector<double> ten(10, 0.25);
    EXPECT_EQ(rounded_value_list(ten).size(), 10u);
    // A curve above 64 values is folded down to 64 by averaging neighbours. With 65 values only
    // the last two share a slot: (63 + 64) / 2 = 63.5, while slot 62 keeps 62.
    std::vector<double> curve(65);
    for (std::size_t i = 0; i < curve.size(); ++i) curve[i] = static_cast<double>(i);
    const auto r = rounded_value_list(curve);
    ASSERT_EQ(r.size(), 64u);
    EXPECT_EQ(r[62], 62.0);
    EXPECT_EQ(r[63], 63.5);
    std::vector<double> sixty_four(64, 0.1234);
    EXPECT_EQ(rounded_value_list(sixty_four), std::vector<double>(64, 0.123));
}

TEST(ReportTexts, VocalSummary) {
    music::AudioTranscription g;
    g.tempo = 120.4;
    g.tempo_estimated = 1;
    g.key = {0, 0};
    g.key_score = 0.8;
    g.notes.resize(12);
    // A tuning of -30 cents is mentioned, while the 10 cents set further down is left out as too
    // small.
    g.tuning_cents = -30;
    g.sections = {{"intro", 0.35, 4}, {"verse", 0.6, 8}};
    g.section_names = {"intro", "verse"};
    EXPECT_EQ(vocal_form_text(g), "intro 4, verse 8");
    EXPECT_EQ(vocal_summary_text(g), "120 bpm (heard), C major (80% sure), 12 notes, sung -30 cents off A440, chords free; intro 4, verse 8");
    // With no estimated tempo the word "heard" goes, and the progressions replace "chords free".
    g.tempo_estimated = 0;
    g.tuning_cents = 10;
    g.verse_progression = "I V";
    g.chorus_progression = "vi IV";
    EXPECT_EQ(vocal_summary_text(g), "120 bpm, C major (80% sure), 12 notes, chords I V (chorus vi IV); intro 4, verse 8");
}

}  // namespace
}  // namespace tovu::songan
