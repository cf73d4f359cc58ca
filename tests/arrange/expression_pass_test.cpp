/*
 * Runs a sung track through two steps: lyrics are read off its notes as timed events, then
 * expression is written back as note velocities and automation lanes. The tracks are built by sung
 * and voice_track as one clip at beat 0, so note starts are also track beats. collect_lyric_events
 * returns events in time order next to origins that point back to the stored, possibly unsorted
 * notes. express_sung_track edits the track it is given, so a test that compares two runs must
 * copy the lanes in between.
 */
#include <gtest/gtest.h>

#include "arrange/expression_pass.h"

namespace tovu::arrange {
namespace {

// Stands in for a voice: it makes no sound and ignores notes, and only the parameter list it
// reports matters, since that decides which lanes the pass may write.
class ParamsInstrument : public daw::Instrument {
public:
    explicit ParamsInstrument(daw::ParamViews p) : p_(std::move(p)) {}
    void note_on(std::uint8_t, float) override {}
    void note_off(std::uint8_t) override {}
    void all_notes_off() override {}
    void render(std::span<float>) override {}
    daw::ParamViews params() const override { return p_; }
    void set_param(std::string_view, float) override {}
    std::string_view name() const override { return "voice"; }

private:
    daw::ParamViews p_;
};

// The velocity is fixed at 0.7 so that a test can tell a rewritten velocity from an untouched one.
daw::Note sung(double start, double len, std::string lyric, std::uint8_t key = 64) {
    daw::Note n;
    n.start = start;
    n.len = len;
    n.key = key;
    n.vel = 0.7f;
    n.lyric = std::move(lyric);
    return n;
}

// The track starts without an instrument; a test that needs lanes has to assign one afterwards.
daw::Track voice_track(std::vector<daw::Note> notes, double len = 16) {
    daw::Track t = daw::track_new("Vocal", false, 0, nullptr);
    daw::Clip c = daw::clip_new("v", 0, len);
    c.notes = std::move(notes);
    t.clips.push_back(std::move(c));
    return t;
}

TEST(ExpressionPass, NoteLyricsBecomeWordsAndHolds) {
    // A leading space marks the start of a word, so each plain lyric gets one. An empty lyric
    // becomes "~", the same as a written hold.
    const auto texts = note_lyric_texts({sung(0, 1, "Hel"), sung(1, 1, "~"), sung(2, 1, "lo"), sung(3, 1, "")});
    EXPECT_EQ(texts, (std::vector<std::string>{" Hel", "~", " lo", "~"}));
    // The notes are stored out of order, with starts 2, 0 and 1. The events come back sorted by
    // start, so the first one stems from stored index 1.
    const daw::Track t = voice_track({sung(2, 1, "lo"), sung(0, 1, "Hel"), sung(1, 1, "~")});
    const auto [events, origins] = collect_lyric_events(t);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].text, "Hel");
    EXPECT_TRUE(events[0].word_start);
    EXPECT_TRUE(events[1].held);
    EXPECT_EQ(events[2].text, "lo");
    EXPECT_TRUE(events[2].word_start);
    EXPECT_EQ(origins[0].note, 1u);
}

TEST(ExpressionPass, NotesAtTheClipEndAreNotSung) {
    // The clip ends at beat 4. A note starting exactly there is dropped, while one at 3.996 still
    // counts although its length runs far past the end.
    const daw::Track t = voice_track({sung(4, 1, "a"), sung(3.996, 1, "b")}, 4);
    const auto [events, origins] = collect_lyric_events(t);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].text, "b");
}

TEST(ExpressionPass, FittedLyricsWithTooFewSyllablesHoldTheRest) {
    daw::Track t = voice_track({sung(0, 1, ""), sung(1, 1, "x"), sung(2, 1, "~"), sung(3, 1, "")});
    t.clips[0].lyric_text = "  go on  ";
    t.clips[0].lyric_lang = "fit:even";
    std::string seen_text, seen_settings;
    const LyricFitter fit = [&](const std::vector<daw::Note>& notes, std::string_view text, std::string_view settings) {
        EXPECT_EQ(notes.size(), 4u);
        seen_text = text;
        seen_settings = settings;
        // Three texts for four notes. The line break marks a line start, the leading space a word
        // start, and the joining hyphens are stripped from the event text.
        return std::vector<std::string>{"\n go-", "-on", "lo"};
    };
    const auto [events, origins] = collect_lyric_events(t, fit);
    EXPECT_EQ(seen_text, "  go on  ");  // untrimmed
    EXPECT_EQ(seen_settings, "fit:even");
    ASSERT_EQ(events.size(), 4u);
    EXPECT_TRUE(events[0].line_start);
    EXPECT_TRUE(events[0].word_start);
    EXPECT_EQ(events[0].text, "go");
    EXPECT_EQ(events[1].text, "on");
    EXPECT_FALSE(events[1].word_start);
    EXPECT_TRUE(events[2].held);  // its own lyric holds whatever the fit says
    EXPECT_TRUE(events[3].held);  // past the fitted texts
    // A blank lyric text is not fitted.
    t.clips[0].lyric_text = "   ";
    // The clip still carries its "fit:even" setting, but with only spaces to sing the second note
    // falls back to its own lyric "x".
    EXPECT_EQ(collect_lyric_events(t, fit).first[1].text, "x");
}

TEST(ExpressionPass, ClipLyricTextIsFittedByDefault) {
    // Three quarter notes whose own lyrics would sing "a b c": the clip's
    // lyric text wins and is spread over them with word and line marks.
    daw::Track t = voice_track({sung(0, 1, "a"), sung(1, 1, "b"), sung(2, 1, "c")});
    t.clips[0].lyric_text = "hello world";
    // "hello world" has three syllables for three notes. The first text opens both a line and a
    // word, "lo" has no mark because it continues its word, and " world" opens a word only.
    EXPECT_EQ(fit_clip_lyrics(t.clips[0].notes, "hello world", ""),
              (std::vector<std::string>{"\n hel", "lo", " world"}));
    const auto [events, origins] = collect_lyric_events(t);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].text, "hel");
    EXPECT_TRUE(events[0].line_start);
    EXPECT_TRUE(events[0].word_start);
    EXPECT_EQ(events[1].text, "lo");
    EXPECT_FALSE(events[1].word_start);
    EXPECT_EQ(events[2].text, "world");
    EXPECT_TRUE(events[2].word_start);
    // A "fit:" language text carries the settings; anything else fits with
    // the defaults.
    EXPECT_EQ(fit_clip_lyrics(t.clips[0].notes, "la la / na", "fit:even"),
              fit_clip_lyrics(t.clips[0].notes, "la la / na", "fit:even:0:0.3"));
    EXPECT_EQ(fit_clip_lyrics(t.clips[0].notes, "hello world", "en"),
              fit_clip_lyrics(t.clips[0].notes, "hello world", ""));
    // An empty fitter keeps the notes' own lyrics.
    EXPECT_EQ(collect_lyric_events(t, LyricFitter{}).first[0].text, "a");
    // The full pass sings the fitted syllables too.
    EXPECT_EQ(express_sung_track(t, {}, 120, 1, 7).size(), 1u);
}

TEST(ExpressionPass, LanesOnlyForTheInstrumentsOwnParameters) {
    daw::Track t = voice_track({sung(0, 2, "love"), sung(2, 2, "me")});
    // The instrument knows breath and bright but not vol, so the existing vol lane has to survive
    // while the old breath lane is replaced.
    t.instrument = std::make_unique<ParamsInstrument>(daw::ParamViews{{"breath", 0.2f}, {"bright", 0.5f}});
    t.auto_lanes.push_back({"breath", {{0, 0.9f}}});
    t.auto_lanes.push_back({"vol", {{0, 0.5f}}});
    const auto lines = express_sung_track(t, {}, 120, 1, 7);
    EXPECT_EQ(lines.size(), 1u);
    ASSERT_EQ(t.auto_lanes.size(), 3u);
    // vol moves to the front because the old breath lane is removed and the new lanes are appended
    // behind what is left.
    EXPECT_EQ(t.auto_lanes[0].param, "vol");
    EXPECT_EQ(t.auto_lanes[1].param, "breath");
    EXPECT_EQ(t.auto_lanes[2].param, "bright");
    // A second run with the same arguments must give equal lanes, which fails if the pass adds to
    // its earlier output instead of replacing it.
    const auto lanes = t.auto_lanes;
    express_sung_track(t, {}, 120, 1, 7);
    EXPECT_EQ(t.auto_lanes, lanes);
}

// Without an instrument there are no parameters to write lanes for, yet the velocity shaping still
// has to happen.
TEST(ExpressionPass, NoInstrumentChangesOnlyVelocities) {
    daw::Track t = voice_track({sung(0, 2, "fire"), sung(2, 1, "and"), sung(3, 3, "rain")});
    express_sung_track(t, {}, 120, 1, 7);
    EXPECT_TRUE(t.auto_lanes.empty());
    EXPECT_NE(t.clips[0].notes[0].vel, 0.7f);
}

TEST(ExpressionPass, AudioOnlyTrackIsLeftAlone) {
    daw::Track t = voice_track({sung(0, 1, "la")});
    // Audio content turns this into an audio clip, so its note is passed over even though it has a
    // lyric: no lines come back and the velocity stays 0.7.
    t.clips[0].audio = daw::AudioClipContent{};
    EXPECT_TRUE(express_sung_track(t, {}, 120, 1, 7).empty());
    EXPECT_FLOAT_EQ(t.clips[0].notes[0].vel, 0.7f);
}

}  // namespace
}  // namespace tovu::arrange
