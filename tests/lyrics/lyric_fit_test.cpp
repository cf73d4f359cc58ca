/*
 * Exercises the lyric fitter from its option string to the finished lyric on each note. Notes are
 * first grouped into onsets, lines of syllables are aligned to spans of those groups, and each
 * span then shares out its syllables by the chosen mode. Some tests call these stages directly and
 * others go through fit_lyrics or the text entry points. In the results a syllable is sung, "~"
 * marks a hold or ornament, and an empty string leaves the note without a lyric of its own.
 */
#include "lyrics/lyric_fit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tovu::lyrics {
namespace {

std::vector<LyricNote> notes_of(std::initializer_list<std::pair<double, double>> starts_lens, std::uint8_t key = 60) {
    std::vector<LyricNote> out;
    for (const auto& [s, l] : starts_lens) out.push_back({s, l, key});
    return out;
}

// The step moves only the starts; the length stays 1.0, so the default gives notes that touch with
// no rest between them.
std::vector<LyricNote> quarter_notes(int n, double step = 1.0) {
    std::vector<LyricNote> out;
    for (int i = 0; i < n; ++i) out.push_back({i * step, 1.0, 60});
    return out;
}

TEST(LyricFit, ParsingFitModes) {
    // The prefix is matched with its case, and text without it gives no options rather than
    // default ones.
    EXPECT_FALSE(parse_fit_mode("FIT:even").has_value());
    EXPECT_FALSE(parse_fit_mode("").has_value());
    const LyricFitOptions d = *parse_fit_mode("fit");
    EXPECT_EQ(d.mode, LyricFitMode::Auto);
    EXPECT_DOUBLE_EQ(d.ornament_len, 0.3);
    EXPECT_DOUBLE_EQ(d.phrase_rest, 1.0);
    // The fields after the prefix go by position: mode, cycle, ornament length, top, phrase rest,
    // language. A field that isn't a number, like x, leaves the default of 0.3.
    const LyricFitOptions e = *parse_fit_mode("fit:even:1:x");
    EXPECT_EQ(e.mode, LyricFitMode::Even);
    EXPECT_TRUE(e.cycle);
    EXPECT_DOUBLE_EQ(e.ornament_len, 0.3);
    const LyricFitOptions f = *parse_fit_mode("fit:even:1:0:top:2:ja");
    EXPECT_DOUBLE_EQ(f.ornament_len, 0.0);
    EXPECT_TRUE(f.top);
    EXPECT_DOUBLE_EQ(f.phrase_rest, 2.0);
    EXPECT_EQ(f.language, LyricLanguage::Japanese);
    // Shape sets its own flag and leaves the mode at Auto. Numbers are held to a range, so 9
    // becomes 4.0 and 0.1 becomes 0.25; an unknown language falls back to Auto and a surplus field
    // is ignored.
    const LyricFitOptions g = *parse_fit_mode("fit:shape::9::0.1:klingon:extra");
    EXPECT_TRUE(g.shape);
    EXPECT_EQ(g.mode, LyricFitMode::Auto);
    EXPECT_DOUBLE_EQ(g.ornament_len, 4.0);
    EXPECT_DOUBLE_EQ(g.phrase_rest, 0.25);
    EXPECT_EQ(g.language, LyricLanguage::Auto);
    // Number parsers can accept "nan", so it has to be turned away separately to keep the default.
    EXPECT_DOUBLE_EQ(parse_fit_mode("fit:::nan")->ornament_len, 0.3);
    EXPECT_EQ(parse_fit_mode("fit:strict")->mode, LyricFitMode::Strict);
}

TEST(LyricFit, GroupingOnsets) {
    // The start at 0.05 joins the chord at 0, but 1.06 is too far from 1.0 and opens a third
    // group.
    std::vector<LyricNote> n = {{0, 1, 60}, {0.05, 2, 64}, {0, 0.5, 67}, {1.0, 1, 60}, {1.06, 1, 62}};
    const auto g = group_note_onsets(n);
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(g[0].members.size(), 3u);
    // The top is the index of the highest key, 67, and not the key itself.
    EXPECT_EQ(g[0].top, 2u);
    EXPECT_DOUBLE_EQ(g[0].len, 2.0);
    // The end is the group's start plus its longest length, 0 + 2. The member that started at 0.05
    // would by itself end at 2.05.
    EXPECT_DOUBLE_EQ(g[0].end, 2.0);
    EXPECT_EQ(g[1].members, (std::vector<std::size_t>{3}));
    // A NaN start sorts last instead of breaking the order.
    std::vector<LyricNote> nan = {{std::nan(""), 1, 60}, {0, 1, 60}};
    EXPECT_EQ(group_note_onsets(nan).front().members, (std::vector<std::size_t>{1}));
}

TEST(LyricFit, ChordsAndTopOnly) {
    const std::vector<LyricNote> chord = {{0, 1, 60}, {0, 1, 64}, {0, 1, 67}};
    LyricFitOptions o;
    EXPECT_EQ(fit_lyrics(chord, {{"la"}}, o).lyrics, (std::vector<std::string>{"la", "la", "la"}));
    o.top = true;
    const LyricFitResult r = fit_lyrics(chord, {{"la"}}, o);
    // With top set, only the highest note of the chord is sung and the others are left empty.
    EXPECT_EQ(r.lyrics, (std::vector<std::string>{"", "", "la"}));
    EXPECT_EQ(r.chord_groups, 1u);
    EXPECT_EQ(r.groups, 1u);
}

TEST(LyricFit, Ornaments) {
    const auto notes = notes_of({{0, 1}, {1.1, 0.25}, {2, 1}});
    const LyricFitResult r = fit_lyrics(notes, {{"a", "b"}}, {});
    // The middle note lasts 0.25, under the default limit of 0.3, so it takes "~" and uses up no
    // syllable: b moves on to the third note.
    EXPECT_EQ(r.lyrics, (std::vector<std::string>{"a", "~", "b"}));
    EXPECT_EQ(r.sung_groups, 2u);
    // An ornament length of 0 turns the rule off, as no note here is shorter than that, and the
    // same short note now takes a syllable.
    const LyricFitResult off = fit_lyrics(notes, {{"a", "b", "c"}}, *parse_fit_mode("fit::0:0"));
    EXPECT_EQ(off.lyrics, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(LyricFit, AutoDoublesUpOnLongNotes) {
    const auto notes = notes_of({{0, 1.0}, {1, 0.5}, {2, 1.0}});
    // Five syllables on three notes leave two over. Both go to the notes of length 1.0, while the
    // 0.5 note keeps a single one.
    const auto res = assign_line_syllables(group_note_onsets(notes), {0, 1, 2}, {"a", "b", "c", "d", "e"},
                                           LyricFitMode::Auto, false);
    ASSERT_EQ(res.size(), 3u);
    EXPECT_EQ(*res[0], (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(*res[1], (std::vector<std::string>{"c"}));
    EXPECT_EQ(*res[2], (std::vector<std::string>{"d", "e"}));
}

TEST(LyricFit, EvenStrictAndCycle) {
    const auto five = quarter_notes(5);
    const auto g5 = group_note_onsets(five);
    const auto even = assign_line_syllables(g5, {0, 1, 2, 3, 4}, {"a", "b"}, LyricFitMode::Even, false);
    // Two syllables over five notes start at 0 and at 5 * 1 / 2 = 2. The notes between have no
    // value, which means the syllable before them carries on.
    EXPECT_TRUE(even[0] && even[2]);
    EXPECT_FALSE(even[1] || even[3] || even[4]);
    const auto three = quarter_notes(3);
    const LyricFitResult strict = fit_lyrics(three, {{"a", "b", "c", "d", "e"}}, *parse_fit_mode("fit:strict"));
    EXPECT_EQ(strict.lyrics, (std::vector<std::string>{"a", "b", "c"}));
    // The count covers all the syllables given, including d and e, which found no note.
    EXPECT_EQ(strict.syllables, 5u);
    const LyricFitResult cyc = fit_lyrics(quarter_notes(8), {{"a", "b", "c"}}, *parse_fit_mode("fit::1"));
    EXPECT_EQ(cyc.lyrics, (std::vector<std::string>{"a", "b", "c", "a", "b", "c", "a", "b"}));
}

TEST(LyricFit, LineSplitFallsAtTheRest) {
    std::vector<LyricNote> notes;
    for (int i = 0; i < 4; ++i) notes.push_back({double(i), 1, 60});
    // The first four notes end at 4 and the next starts at 6. That rest of 2 exceeds the default
    // phrase rest of 1.0, which makes two phrases.
    for (int i = 0; i < 4; ++i) notes.push_back({6.0 + i, 1, 60});
    const LyricFitResult r = fit_lyrics(notes, {{"a", "b", "c", "d"}, {"e", "f", "g", "h"}}, {});
    EXPECT_EQ(r.lyrics, (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "h"}));
    EXPECT_EQ(r.phrases, 2u);
    const auto g = group_note_onsets(notes);
    const auto spans = align_lines_to_groups(g, {0, 1, 2, 3, 4, 5, 6, 7}, {3, 5});
    ASSERT_TRUE(spans.has_value());
    // The lines have 3 and 5 syllables, yet the cut falls after the fourth note: the rest there
    // outweighs matching the counts exactly.
    EXPECT_EQ((*spans)[0], (std::pair<std::size_t, std::size_t>{0, 4}));
    // Three lines can't each have a group when only two are sung, so there is no alignment; the
    // same goes for no lines at all.
    EXPECT_FALSE(align_lines_to_groups(g, {0, 1}, {1, 1, 1}).has_value());
    EXPECT_FALSE(align_lines_to_groups(g, {0, 1}, {}).has_value());
}

TEST(LyricFit, LongSheetAlignsInLinearWork) {
    // 300 lines of three syllables over 1,200 quarter notes: past the size
    // aligned whole, so the table and the spans weighed stay a constant
    // times the input, not lines x notes (and its square).
    const auto g = group_note_onsets(quarter_notes(1200));
    std::vector<std::size_t> sung(g.size());
    for (std::size_t i = 0; i < sung.size(); ++i) sung[i] = i;
    const std::vector<std::size_t> counts(300, 3);
    AlignWork work;
    const auto spans = align_lines_to_groups(g, sung, counts, &work);
    ASSERT_TRUE(spans.has_value());
    const std::size_t input = counts.size() + sung.size();
    // The input size is 300 + 1200 = 1500, so the table may hold 24,000 entries, where lines times
    // notes would need 360,000. Counting work instead of time keeps the test independent of the
    // machine's speed.
    EXPECT_LE(work.largest_table, 16 * input);
    EXPECT_LE(work.line_costs, 4096 * input);
    // Every line gets a span, in order, the spans covering the melody.
    std::size_t at = 0;
    for (const auto& [a, b] : *spans) {
        EXPECT_EQ(a, at);
        EXPECT_LT(a, b);
        at = b;
    }
    EXPECT_EQ(at, sung.size());
}

TEST(LyricFit, HoldsAndMelisma) {
    const LyricFitResult hold = fit_lyrics(quarter_notes(3), {{"a"}, {""}, {"b"}}, {});
    // A line that is only a hold still takes a note of its own, but it is left out of the syllable
    // count checked next.
    EXPECT_EQ(hold.lyrics, (std::vector<std::string>{"a", "~", "b"}));
    EXPECT_EQ(hold.syllables, 2u);
    // Two syllables over six notes: the first starts the line, the second lands
    // on a strong beat in the second half; the rest continue.
    const LyricFitResult mel = fit_lyrics(quarter_notes(6), {{"a", "b"}}, {});
    std::size_t sung = 0;
    for (const std::string& s : mel.lyrics) sung += !s.empty();
    EXPECT_EQ(sung, 2u);
    EXPECT_EQ(mel.lyrics[0], "a");
    // The second half begins at index 3, but index 4 falls on beat 4, a bar line in bars of four,
    // and wins.
    EXPECT_EQ(mel.lyrics[4], "b");
    // A list of holds and a syllable: "~" leads.
    const LyricFitResult lead = fit_lyrics(quarter_notes(1), {{"", "a"}}, {});
    // One note must take both tokens, so the hold is written as a mark in front of the syllable
    // instead of being lost.
    EXPECT_EQ(lead.lyrics, (std::vector<std::string>{"~a"}));
}

TEST(LyricFit, NothingToFit) {
    const LyricFitResult none = fit_lyrics({}, {{"a"}}, {});
    EXPECT_EQ(none.phrases, 0u);
    EXPECT_EQ(none.sung_groups, 0u);
    const LyricFitResult empty = fit_lyrics(quarter_notes(2), {}, {});
    // Without lines there is still one entry per note, so callers can index the lyrics by note in
    // every case.
    EXPECT_EQ(empty.lyrics, (std::vector<std::string>{"", ""}));
    EXPECT_EQ(empty.groups, 2u);
}

TEST(LyricFit, WrittenSyllablesCarryWordAndLineMarks) {
    const LyricFitResult r = fit_lyrics_to_notes(quarter_notes(3), "hello world", {});
    EXPECT_EQ(r.lyrics, (std::vector<std::string>{"\n hel", "lo", " world"}));
    const LyricFitResult two = fit_lyrics_to_notes(quarter_notes(4), "[Verse]\nla la / na na", {});
    // The bracketed heading is not sung, and the slash breaks the line, so "na" opens with a
    // newline mark just as the first "la" does.
    EXPECT_EQ(two.lyrics, (std::vector<std::string>{"\n la", " la", "\n na", " na"}));
    EXPECT_EQ(two.lines, 2u);
    const LyricFitResult ph = fit_lyrics_phonemes(quarter_notes(3), "la la la", {});
    // The phoneme form carries neither the word spaces nor the line marks that fit_lyrics_to_notes
    // writes.
    EXPECT_EQ(ph.lyrics, (std::vector<std::string>{"la", "la", "la"}));
    EXPECT_EQ(ph.syllables, 3u);
    EXPECT_EQ(ph.lines, 1u);
    EXPECT_EQ(ph.groups, 3u);
    EXPECT_EQ(ph.phrases, 1u);
    EXPECT_EQ(ph.chord_groups, 0u);
    EXPECT_EQ(ph.sung_groups, 3u);
}

}  // namespace
}  // namespace tovu::lyrics
