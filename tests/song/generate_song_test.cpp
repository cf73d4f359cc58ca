/*
 * Runs whole song generation from a request and checks the resulting plan along with the note
 * lines that explain each choice. The prompt, the model's plan fields, a reference song and a
 * guide MIDI can each supply things such as genre, tempo, key or chords, and the tests fix how the
 * source used is worded. Many tests go through gen, which sets the prompt, plan and seed; others
 * fill a SongRequest themselves. Where such a request is reused, fields set earlier stay in force
 * for the later calls.
 */
#include "song/generate_song.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "song/plan_text.h"

namespace {

using namespace tovu::song;
using tovu::music::GeneratedSong;

// The seed is fixed at 1 unless a test passes another, so a test can expect exact results. Request
// fields other than these three keep their defaults.
GeneratedSong gen(const std::string& prompt, PlanFields plan = {}, std::uint64_t seed = 1) {
    SongRequest rq;
    rq.prompt = prompt;
    rq.plan = std::move(plan);
    rq.seed = seed;
    return generate_song(rq);
}

bool has_line(const GeneratedSong& s, const std::string& line) {
    return std::find(s.notes.begin(), s.notes.end(), line) != s.notes.end();
}

// Searching backwards from position 0 can match only at the very start, so this is a prefix test.
// It serves for lines whose tail the test leaves open.
bool has_line_starting(const GeneratedSong& s, const std::string& head) {
    return std::any_of(s.notes.begin(), s.notes.end(), [&](const std::string& l) { return l.rfind(head, 0) == 0; });
}

TEST(GenerateSong, EmptyRequestGivesThePopDefaults) {
    const GeneratedSong s = gen("");
    EXPECT_EQ(s.genre, "pop");
    EXPECT_EQ(s.tempo, 112);
    // Tonics count semitones from C = 0 and mode 0 is major, so 9 and 0 are the A major expected
    // in the plan text below.
    EXPECT_EQ(s.tonic, 9);
    EXPECT_EQ(s.mode, 0);
    EXPECT_EQ(s.voice, "");
    EXPECT_DOUBLE_EQ(s.human_feel, 0.35);
    EXPECT_EQ(s.sections.size(), 8u);
    EXPECT_TRUE(has_line(s, "genre pop (nothing named one)"));
    EXPECT_TRUE(has_line_starting(s, "\tharmony: "));
    EXPECT_TRUE(has_line_starting(s, "feel: "));
    EXPECT_EQ(write_plan_text(s).rfind("genre=pop; bpm=112; key=A major; ", 0), 0u);
    EXPECT_NE(s.arc, "auto");
    EXPECT_NE(s.intro, "auto");
}

TEST(GenerateSong, TempoWords) {
    struct Case {
        const char* prompt;
        double tempo;
    };
    // A result of 112, the pop default, means the prompt's tempo was not taken: this happens for
    // 300, for 39, and for a number followed by beats. 99.6 is rounded to 100.
    const Case cases[] = {
        {"pop at 120bpm", 120}, {"pop at 120 bpm", 120}, {"pop at 120 BPMs", 120}, {"pop at 300 bpm", 112},
        {"pop at 120 beats", 112}, {"pop 39bpm", 112}, {"pop 99.6 bpm", 100}, {"a dark synthwave song at 100 bpm", 100},
    };
    for (const Case& c : cases) EXPECT_EQ(gen(c.prompt).tempo, c.tempo) << c.prompt;
    // The number must lead the field: trailing words are ignored, but a leading word makes the
    // field unusable and the default stays.
    EXPECT_EQ(gen("pop", {{"bpm", "133 fast"}}).tempo, 133);
    EXPECT_EQ(gen("pop", {{"bpm", "fast 133"}}).tempo, 112);
    // When a key is repeated, the last entry wins.
    EXPECT_EQ(gen("pop", {{"bpm", "90"}, {"bpm", "95"}}).tempo, 95);
}

TEST(GenerateSong, GenreSources) {
    EXPECT_EQ(gen("a dark synthwave song at 100 bpm").genre, "synthwave");
    const GeneratedSong q = gen("string quartet");
    EXPECT_EQ(q.genre, "orchestral");
    EXPECT_EQ(q.ensemble, "string quartet");
    EXPECT_TRUE(has_line(q, "genre orchestral (a string quartet)"));
    EXPECT_TRUE(has_line(q, "a string quartet: violin, second violin, viola, cello"));
    // Only the first four are compared, so the list may go on after the quartet.
    EXPECT_EQ(std::vector<std::string>(q.instruments.begin(), q.instruments.begin() + 4),
              (std::vector<std::string>{"violin", "second violin", "viola", "cello"}));
    const GeneratedSong m = gen("something", {{"genre", "Trance"}});
    EXPECT_EQ(m.genre, "trance");
    EXPECT_TRUE(has_line(m, "genre trance (from the model)"));
    EXPECT_TRUE(has_line(gen("house please"), "genre house (from the prompt)"));
    SongRequest rq;
    // The key is written as mode, then tonic: 1 and 4 make E minor.
    rq.reference = SongSource{"techno", 131, {1, 4}, "i VII", {}, {}};
    const GeneratedSong r = generate_song(rq);
    EXPECT_EQ(r.genre, "techno");
    EXPECT_TRUE(has_line(r, "genre techno (sounds like the reference)"));
    EXPECT_TRUE(has_line(r, "131 bpm from the reference"));
    EXPECT_TRUE(has_line(r, "key E minor from the reference"));
    EXPECT_TRUE(has_line(r, "chords i VII from the reference"));
}

TEST(GenerateSong, VoiceAndFeelWords) {
    const GeneratedSong f = gen("pop song with female vocal");
    EXPECT_EQ(f.voice, "aria");
    EXPECT_NE(write_plan_text(f).find("; voice=aria; "), std::string::npos);
    EXPECT_TRUE(has_line(f, "Tovu Voice 'aria' sings"));
    EXPECT_DOUBLE_EQ(gen("tight live band").human_feel, 0.0);
    SongRequest rq;
    rq.prompt = "a choir";
    // Giving lyrics changes the voice line: it ends in "sings the lyrics" instead of "sings".
    rq.lyrics = "la la la\nla la la";
    const GeneratedSong c = generate_song(rq);
    EXPECT_EQ(c.voice, "mei");
    EXPECT_TRUE(has_line(c, "Tovu Voice 'mei' sings the lyrics"));
}

TEST(GenerateSong, ModelPlanFields) {
    // Model text is normalised on the way in: Storm becomes storm, bells becomes bell, and the sax
    // is listed as brass.
    const GeneratedSong s = gen("pop", {{"key", "F# minor"}, {"prog", "i VI III VII"}, {"chorus", "VI VII i i"},
                                        {"structure", "intro 4, verse 8, chorus 8, outro 4"}, {"arc", "Storm"},
                                        {"intro", "beat"}, {"movements", "2"}, {"instruments", "bells and a sax"}});
    EXPECT_EQ(s.mode, 1);
    EXPECT_EQ(s.tonic, 6);
    EXPECT_EQ(s.progression, "i VI III VII");
    EXPECT_TRUE(has_line(s, "chords i VI III VII from the model, checked: they fit the key"));
    EXPECT_EQ(s.chorus_progression, "VI VII i i");
    EXPECT_TRUE(has_line(s, "chorus chords VI VII i i from the model"));
    // The next check indexes into the sections, so a wrong count has to stop the test here.
    ASSERT_EQ(s.sections.size(), 4u);
    EXPECT_EQ(s.sections[1].bars, 8u);
    EXPECT_EQ(s.arc, "storm");
    EXPECT_EQ(s.intro, "beat");
    EXPECT_EQ(s.movements, "2");
    EXPECT_NE(std::find(s.instruments.begin(), s.instruments.end(), "bell"), s.instruments.end());
    EXPECT_NE(std::find(s.instruments.begin(), s.instruments.end(), "brass"), s.instruments.end());
    // Unreadable chords are refused with a line quoting them, and the progression stays empty so
    // that the genre's own chords apply.
    const GeneratedSong bad = gen("pop", {{"prog", "zz yy"}});
    EXPECT_TRUE(has_line(bad, "the model's chords \"zz yy\" are not a progression in A major: the genre's are used"));
    EXPECT_EQ(bad.progression, "");
    // The prompt's own words win over the model's.
    EXPECT_EQ(gen("pop in c minor", {{"key", "F# minor"}}).tonic, 0);
}

TEST(GenerateSong, LengthTargets) {
    SongRequest rq;
    rq.prompt = "pop at 120 bpm";
    // The first value picks the rule: 1 aims at the given number of seconds, 2 follows the guide
    // MIDI, and 3 fits sung sections to their lyrics.
    rq.length = {1, 30};
    const GeneratedSong s = generate_song(rq);
    std::uint32_t total = 0;
    for (const auto& sec : s.sections) {
        EXPECT_GE(sec.bars, 4u);
        total += sec.bars;
    }
    // At 120 bpm a four-beat bar lasts 2 seconds, so 30 seconds is 15 bars. Sections may not
    // shrink below 4 bars, so the total can run over that, but it must stay under 30.
    EXPECT_LT(total, 15u + 3u + 4u * 3u);
    EXPECT_TRUE(has_line_starting(s, "0:"));
    // Following a guide when there is none is not an error: the form keeps its own length and a
    // line says so.
    rq.length = {2, 0};
    const GeneratedSong g = generate_song(rq);
    EXPECT_TRUE(has_line(g, "no guide MIDI to fit to: the form's length is used"));
    rq.length = {1, 240};
    const GeneratedSong four = generate_song(rq);
    EXPECT_TRUE(has_line_starting(four, "4:00 long (120 bars), asked 4:00")) << four.notes.front();
    rq.prompt = "pop at 120 bpm, structure: intro 4 verse 4 chorus 4";
    rq.lyrics = "[verse]\none two three four five six seven eight nine ten eleven twelve\n"
                "one two three four five six seven eight nine ten eleven twelve";
    rq.length = {3, 0};
    const GeneratedSong sized = generate_song(rq);
    // The lyrics hold about 30 syllables. At 2.2 a second they take some 13.6 seconds, or 6.8 bars
    // of 2 seconds, so the verse asked for at 4 bars grows to 8.
    EXPECT_EQ(sized.sections[1].bars, 8u);
    EXPECT_TRUE(has_line_starting(sized, "0:"));
    EXPECT_TRUE(std::any_of(sized.notes.begin(), sized.notes.end(), [](const std::string& l) {
        return l.find("sung sections sized to their lyrics (about 2.2 syllables a second)") != std::string::npos;
    }));
}

TEST(GenerateSong, InstrumentListIsCutToNine) {
    const GeneratedSong s = gen("orchestra with piano, organ, choir and a guitar");
    EXPECT_EQ(s.instruments.size(), 9u);
    // Naming drums after "without" must keep them out of the list, not add them.
    const GeneratedSong d = gen("house without drums");
    EXPECT_EQ(std::find(d.instruments.begin(), d.instruments.end(), "drums"), d.instruments.end());
}

TEST(GenerateSong, GuideParts) {
    SongRequest rq;
    rq.prompt = "techno";
    auto guide = std::make_shared<tovu::music::GuideSong>();
    guide->bpm = 128;
    guide->key = {1, 2};
    guide->progression = "i VII";
    // The two sections add up to 16 bars, the length reported by the last check of this test.
    guide->sections = {{"intro", 0.3, 8}, {"drop", 1.0, 8}};
    // The part's own name, Lead 1, is quoted in the explanation, while violin decides which
    // instrument is added.
    guide->parts = {{"Lead 1", {}, "violin", tovu::music::kRoleLead}};
    rq.guide = guide;
    rq.guide_strength = 0.5;
    const GeneratedSong s = generate_song(rq);
    // The song keeps the guide its parts borrow from, only while it is used.
    EXPECT_EQ(s.guide, guide);
    EXPECT_EQ(s.tempo, 128);
    EXPECT_TRUE(has_line(s, "128 bpm from the guide MIDI"));
    EXPECT_TRUE(has_line(s, "key D minor from the guide MIDI"));
    EXPECT_TRUE(has_line(s, "chords i VII from the guide MIDI"));
    EXPECT_TRUE(has_line(s, "structure of the guide MIDI (2 sections)"));
    EXPECT_TRUE(has_line(s, "added a violin part like the guide's \"Lead 1\""));
    // Strength 0 switches the guide off completely: its tempo is not used and the song holds no
    // pointer to it, even though the request still carries one.
    rq.guide_strength = 0;
    EXPECT_FALSE(has_line(generate_song(rq), "128 bpm from the guide MIDI"));
    EXPECT_EQ(generate_song(rq).guide, nullptr);
    // The shorter entry forms fill what they do not take with the plain values.
    EXPECT_EQ(generate_song_defaults("techno", "", {}, std::nullopt, 0.25, 1).notes, generate_song(SongRequest{"techno"}).notes);
    // The comparison is with s, which was generated while guide_strength was still 0.5, not with
    // the request as it stands now.
    const GeneratedSong guided = generate_song_with_guide("techno", "", {}, std::nullopt, 0.25, 1, guide, 0.5);
    EXPECT_EQ(guided.notes, s.notes);
    EXPECT_EQ(guided.guide, guide);
    const GeneratedSong fitted = generate_song_with_length("techno", "", {}, std::nullopt, 0.25, 1, guide, 0.5, {2, 0});
    EXPECT_TRUE(has_line(fitted, "the form and length of the guide MIDI (16 bars)"));
}

TEST(GenerateSong, SameSeedSamePlan) {
    for (const char* prompt : {"", "a dark synthwave song at 100 bpm", "jazz combo, long, hero story"}) {
        for (std::uint64_t seed : {1ULL, 2ULL, 99ULL}) {
            // Two separate calls with equal input must agree in both plan text and notes, so a
            // random source outside the seed would show up here.
            const GeneratedSong a = gen(prompt, {}, seed);
            const GeneratedSong b = gen(prompt, {}, seed);
            EXPECT_EQ(write_plan_text(a), write_plan_text(b));
            EXPECT_EQ(a.notes, b.notes);
        }
    }
}

}  // namespace
