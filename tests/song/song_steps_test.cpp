/*
 * Checks the small building blocks of song writing: finding keys for chords, fitting a melody to
 * syllables, cutting and labelling text, sorting parts and notes, and summing up an analysed
 * recording. Most cases sit on a boundary, such as a tie, a reversed range, a limit of zero or
 * lists of unequal length, and fix which way it falls. Keys are MIDI numbers and chord roots are
 * pitch classes. The sorting steps rearrange a list of indices and leave the parts or notes
 * untouched.
 */
#include "song/song_steps.h"
#include "song/song_flow.h"

#include <gtest/gtest.h>

namespace {

using namespace tovu::song;
using tovu::music::TheoryNote;
using Keys = std::vector<std::uint8_t>;

TEST(SongSteps, PitchSearches) {
    tovu::music::ChordSpan c;
    c.root = 0;
    c.quality = 0;
    // 60 and 64 are equally near to 62, and the lower one is taken.
    EXPECT_EQ(nearest_chord_tone_in_key(62, c, {0, 0}, 1, 6), 60);
    tovu::music::ChordSpan e7;
    e7.root = 4;
    e7.quality = 6;  // E G# B D
    // G# at 68 is accepted although A natural minor has no G#: the chord's own tones count.
    EXPECT_EQ(nearest_chord_tone_in_key(69, e7, {1, 9}, 1, 6), 68);
    EXPECT_FALSE(nearest_chord_tone_in_key(61, c, {0, 0}, 0, 0));
    EXPECT_EQ(nearest_keys_for_pitch_classes({1}, 48, 84, 62.0), Keys{61});
    EXPECT_EQ(nearest_keys_for_pitch_classes({0}, 48, 84, 66), Keys{60});
    EXPECT_EQ(nearest_keys_for_pitch_classes({0, 5}, 125, 126, 60), (Keys{60, 60}));
    // Even a target of 200 must not push a key above 120.
    for (std::uint8_t k : nearest_keys_for_pitch_classes({0, 4, 7, 11}, 100, 118, 200)) EXPECT_LE(k, 120);
    EXPECT_EQ(place_pitch_classes_near({6}, 60, 72, {}), Keys{66});
    // With earlier keys given, closeness to them decides: 72 is one away from 71, while 60 is 11
    // away from 49.
    EXPECT_EQ(place_pitch_classes_near({0}, 60, 72, {71, 49}), Keys{72});
    const Keys scale = {60, 62, 64, 65, 67, 69, 71, 72};
    // The mirror works on positions in the scale list. 67 is two places above 64, so it lands two
    // below, on 60. 72 would land before the list begins and is held at its first key.
    const auto inv = invert_keys_in_scale({{0, 1, 0.5, 67}, {1, 1, 0.5, 72}}, scale, 64);
    EXPECT_EQ(inv[0].key, 60);
    EXPECT_EQ(inv[1].key, 60);
}

TEST(SongSteps, VoicingAndLineFitting) {
    EXPECT_EQ(voice_chord_near({60, 64, 67}, 48, 72, {}, 60), (Keys{48, 52, 55}));
    // The earlier chord outweighs the centre: the voices move 2, 1 and 2 semitones, so no octave
    // shift is made.
    EXPECT_EQ(voice_chord_near({60, 64, 67}, 48, 72, {62, 65, 69}, 60), (Keys{60, 64, 67}));
    EXPECT_EQ(voice_chord_near({60, 48}, 48, 59, {}, 50), (Keys{48, 60}));
    // The range is reversed, so no octave fits it. The chord keeps its keys and comes back sorted
    // from low to high.
    EXPECT_EQ(voice_chord_near({67, 60}, 80, 70, {}, 50), (Keys{60, 67}));
    std::vector<TheoryNote> quarters = {{0, 0.25, 1, 60}, {0.25, 0.25, 1, 62}, {0.5, 0.25, 1, 64}, {0.75, 0.25, 1, 65}};
    // Eight syllables would need notes of an eighth of a beat, which is too short, so the line
    // keeps its four notes.
    fit_line_to_syllables(quarters, 8);
    EXPECT_EQ(quarters.size(), 4u);
    std::vector<TheoryNote> halves = {{0, 2, 1, 60}, {2, 2, 1, 62}};
    // Too few notes for the words: each two-beat note is split into two of one beat.
    fit_line_to_syllables(halves, 4);
    ASSERT_EQ(halves.size(), 4u);
    for (const auto& n : halves) EXPECT_DOUBLE_EQ(n.length, 1);
    std::vector<TheoryNote> many;
    for (int i = 0; i < 20; ++i) many.push_back({i * 0.5, 0.5, 1, 60});
    fit_line_to_syllables(many, 10);
    // A line may keep more notes than syllables, since one can be sung over several notes: 20
    // shrink to 14 here, not to 10.
    EXPECT_EQ(many.size(), 14u);
    std::vector<TheoryNote> grace = {{0, 1, 1, 60}, {1, 0.1, 1, 61}, {1.1, 0.9, 1, 62}};
    fit_line_to_syllables(grace, 2);
    ASSERT_EQ(grace.size(), 2u);
    // The short note is absorbed by the one before it, 1 + 0.1, so the line has no hole before
    // 1.1.
    EXPECT_NEAR(grace[0].length, 1.1, 1e-12);
}

TEST(SongSteps, TextAndListSteps) {
    using V = std::vector<std::string>;
    // Output place i takes word i * 5 / 8 rounded down, giving 0, 0, 1, 1, 2, 3, 3, 4. The order
    // is kept and the repeats are spread out.
    EXPECT_EQ(stretch_word_list({"a", "b", "c", "d", "e"}, 8), (V{"a", "a", "b", "b", "c", "d", "d", "e"}));
    EXPECT_EQ(stretch_word_list({"a"}, 0), (V{"a"}));
    // A line holding only spaces also separates paragraphs, while a single line break stays inside
    // one.
    EXPECT_EQ(split_paragraphs("one\n\n   \n\ntwo\nlines\n\n"), (V{"one", "two\nlines"}));
    // A text at beat 16 belongs to the section starting there. A tiny negative time still counts
    // as beat 0, and texts are joined in time order.
    EXPECT_EQ(section_lyric_texts({{0, 16}, {16, 32}}, {{16, "at end"}, {-0.0000005, "early"}, {3, "b"}}),
              (V{"early\nb", "at end"}));
    tovu::music::Movement m;
    m.line = "lift";
    m.role = "lift";
    m.first = 1;
    m.tempo = 118.4;
    // Beat 30 is 7.5 bars in, which rounds to 8, and bars are counted from 1.
    EXPECT_EQ(movement_lines({m}, {0, 30}), (V{"lift (lift, 118 bpm, from bar 9)"}));
    // Tempo is not passed on, and "Key" with a capital is not recognised, so three of the five
    // remain.
    const auto o = plan_overrides({{"key", "A minor"}, {"tempo", "90"}, {"progression", "I V vi IV"},
                                   {"chorus_progression", "vi IV I V"}, {"Key", "x"}});
    ASSERT_EQ(o.size(), 3u);
    EXPECT_EQ(o[1], (std::pair<std::string, std::string>{"prog", "I V vi IV"}));
    EXPECT_EQ(o[2].first, "chorus");
    using W = std::vector<std::string_view>;
    EXPECT_EQ(form_words("verse-chorus, bridge!"), (W{"verse-chorus", "bridge"}));
    EXPECT_EQ(form_words(" , ,"), W{});
    // An en dash separates words, unlike the hyphen above. The escape takes exactly four hex
    // digits, so the b after it is a letter of its own.
    EXPECT_EQ(form_words("a\u2013b"), (W{"a", "b"}));
    EXPECT_EQ(form_words("ABA"), (W{"ABA"}));
    EXPECT_EQ(form_words("Straße 7"), (W{"Straße", "7"}));
    V lines{"movements=2"};
    tovu::music::Movement main, theme;
    main.line = "main movement 2";
    theme.line = "main theme";
    movement_names(lines, {main, theme});
    EXPECT_EQ(lines, (V{"movements=2", "main theme"}));
    EXPECT_EQ(roman_labels({{7, 0}, {9, 1}}, {0, 0}), (V{"V", "vi"}));
    EXPECT_EQ(roman_numeral_label_4_beats(9, 1, {0, 0}), "vi");
    // Names pair with sections by position, and the pairing stops at the shorter list.
    EXPECT_EQ(section_value_lines({{"intro", 0.3, 4}, {"verse", 0.5, 8}}, {"The Call"}), (V{"intro = The Call"}));
    EXPECT_EQ(entry_lines({{"a", "1"}, {"b", "2"}}, 1), (V{"a (1)"}));
}

TEST(SongSteps, Orderings) {
    const std::vector<tovu::music::PartRole> roles = {5, 1, 2};  // drums, chords, bass
    std::vector<std::size_t> idx = {0, 1, 2};
    // At exactly 0.5 the loud order applies, with bass and drums ahead of the chords; just below
    // it the chords lead.
    order_parts_by_energy(idx, roles, 0.5);
    EXPECT_EQ(idx, (std::vector<std::size_t>{2, 0, 1}));
    idx = {0, 1, 2};
    order_parts_by_energy(idx, roles, 0.49);
    EXPECT_EQ(idx, (std::vector<std::size_t>{1, 2, 0}));
    idx = {0, 1, 2};
    order_parts_by_layer(idx, {0, 4, 5});
    EXPECT_EQ(idx, (std::vector<std::size_t>{1, 0, 2}));
    const std::vector<TheoryNote> notes = {{1, 1, 1, 64}, {-0.0, 1, 1, 62}, {0.0, 1, 1, 60}, {-1, 1, 1, 70}};
    idx = {0, 1, 2, 3};
    order_notes_by_time(idx, notes);
    // -0.0 equals 0.0, so the two notes tie and keep their given order, even though the second has
    // the lower key.
    EXPECT_EQ(idx, (std::vector<std::size_t>{3, 1, 2, 0}));
    idx = {0, 1, 2, 3};
    order_notes_by_key(idx, notes);
    EXPECT_EQ(idx, (std::vector<std::size_t>{2, 1, 0, 3}));
}

TEST(SongSteps, NumeralsAndSummary) {
    using V = std::vector<std::string>;
    EXPECT_EQ(roman_numeral_table({6, 1}, false), (V{"vii°", "ii"}));
    // The flag selects minor: the same degrees change both case and the diminished sign.
    EXPECT_EQ(roman_numeral_table({6, 1}, true), (V{"VII", "ii°"}));
    SungAnalysis a;
    a.tempo = 128.4;
    a.heard = true;
    a.key = {1, 2};
    a.confidence = 0.87;
    a.notes = 212;
    a.tuning_cents = 3;
    a.chords = "i VI III VII";
    a.labels = {"verse", "chorus"};
    a.sections = {{"verse", 0.5, 8}, {"chorus", 0.9, 8}};
    // A tuning of 3 cents is too small to mention, so the line leaves it out.
    EXPECT_EQ(analysis_summary_line(a), "128 bpm (heard), D minor (87% sure), 212 notes, chords i VI III VII; verse 8, chorus 8");
    a.tuning_cents = 14.9;
    EXPECT_EQ(analysis_summary_line(a).find("cents"), std::string::npos);
    // The limit is inclusive: 14.9 is silent and 15 is reported, with a plus sign.
    a.tuning_cents = 15;
    EXPECT_NE(analysis_summary_line(a).find(", sung +15 cents off A440"), std::string::npos);
    a.tuning_cents = -20;
    a.chords.clear();
    a.chorus_chords = "VI VII";
    // The extra label has no section to pair with, so the summary must still end at the chorus.
    a.labels.push_back("bridge");
    const std::string line = analysis_summary_line(a);
    EXPECT_NE(line.find(", sung -20 cents off A440, chords free (chorus VI VII); verse 8, chorus 8"), std::string::npos)
        << line;
}

}  // namespace

// Two spellings of the voice give only one singer's line, and drums and choir give none. An empty
// part list gives no lines.
TEST(PerformanceGlideLines, SungPartsAndTechniques) {
    const std::vector<std::string> lines =
        tovu::song::performance_glide_lines("acid techno", 130.0, {"voice", "Voice", "acid bass", "drums", "choir"});
    EXPECT_EQ(lines, (std::vector<std::string>{"Voice: the singer's own portamento and vibrato",
                                               "acid bass: 303 slides on the tied notes"}));
    EXPECT_TRUE(tovu::song::performance_glide_lines("pop", 120.0, {}).empty());
}
