/*
 * Checks the one-line text form of a song plan, and the measures taken from a song.
 * write_plan_text turns a GeneratedSong into "key=value; ..." text, and apply_plan_text takes a
 * song and such a text and returns a changed copy. Most checks therefore apply a text to the song
 * from sample_song, then look at the fields or at the line written back. The last test compares
 * song_metrics between songs that differ in one respect.
 */
#include "song/plan_text.h"

#include <gtest/gtest.h>

#include "song/song_metrics.h"

namespace {

using namespace tovu::song;
using tovu::music::GeneratedSong;

// The baseline for the plan text tests. Tonic 6 with mode 1 is written as "F# minor", and the
// chorus energy of 0.88 returns in the cold intro check. Fields not set here keep their defaults,
// so the expected full line pins those defaults too.
GeneratedSong sample_song() {
    GeneratedSong s;
    s.genre = "pop";
    s.tempo = 112;
    s.mode = 1;
    s.tonic = 6;
    s.sections = {{"intro", 0.3, 4}, {"verse", 0.55, 16}, {"chorus", 0.88, 8}};
    s.instruments = {"drums", "piano"};
    s.human_feel = 0.35;
    s.harmony.family = "auto";
    s.harmony.variety = 0.5;
    s.seed = 42;
    s.intro = "swell";
    return s;
}

TEST(PlanText, WritesEveryKeyInOrder) {
    // Comparing the whole line fixes the key order, the separators and the number formats. A new
    // key or a changed default has to be entered here as well.
    EXPECT_EQ(write_plan_text(sample_song()),
              "genre=pop; bpm=112; key=F# minor; prog=auto; chorus=same; structure=intro 4, verse 16, chorus 8; "
              "parts=drums, piano; voice=none; human=0.35; story=none; energy=+0.00; drive=0.50; color=0.50; "
              "ornament=0.50; temp=0.50; variety=0.50; mood=0.50; fifths=+0; progstyle=auto; layering=0.50; "
              "design=0.50; arc=auto; intro=swell; movements=auto; seed=42");
    // A whole tempo is written without decimals (112) and a fractional one with them (127.5).
    // energy and fifths carry a sign even at zero.
    GeneratedSong t = sample_song();
    t.tempo = 127.5;
    t.energy_offset = -0.25;
    t.fifths = -1;
    const std::string line = write_plan_text(t);
    EXPECT_NE(line.find("bpm=127.5;"), std::string::npos);
    EXPECT_NE(line.find("energy=-0.25;"), std::string::npos);
    EXPECT_NE(line.find("fifths=-1;"), std::string::npos);
}

TEST(PlanText, RoundTripsAndAppliesEveryKey) {
    const GeneratedSong s = sample_song();
    // The round trip is compared as written text, so it holds to the precision of the line, two
    // decimals for most values.
    EXPECT_EQ(write_plan_text(apply_plan_text(s, write_plan_text(s))), write_plan_text(s));
    EXPECT_EQ(write_plan_text(apply_plan_text(s, "")), write_plan_text(s));
    // Pieces without "=" are passed over and change nothing.
    EXPECT_EQ(write_plan_text(apply_plan_text(s, "no pairs here; x")), write_plan_text(s));

    // Untidy input that must still be read: spaces around keys and values, mixed case,
    // "temperature" for temp, a doubled plus sign, and an empty entry between commas that is
    // dropped from the parts. Numbers past a limit are clamped: bpm 300 becomes 220, human 2
    // becomes 1 and fifths +7 becomes 3.
    const GeneratedSong e = apply_plan_text(
        s, " BPM = 300; key=Eb major; prog=AUTO; chorus=vi IV I V; parts= Keys , ,BASS; voice=Aria; human=2; "
           "energy=++0.2; drive=0.7; color=0.1; ornament=0.9; temperature=0.3; variety=0.8; mood=0.6; fifths=+7; "
           "progstyle=Circle; layering=0.2; design=0.4; arc=Storm; movements=2; seed=+77; genre=deep");
    EXPECT_EQ(e.tempo, 220);
    EXPECT_EQ(e.mode, 0);
    EXPECT_EQ(e.tonic, 3);
    // "auto" is held as an empty progression, not as the word.
    EXPECT_EQ(e.progression, "");
    EXPECT_EQ(e.chorus_progression, "vi IV I V");
    EXPECT_EQ(e.instruments, (std::vector<std::string>{"keys", "bass"}));
    EXPECT_EQ(e.voice, "aria");
    EXPECT_EQ(e.human_feel, 1);
    EXPECT_DOUBLE_EQ(e.energy_offset, 0.2);
    EXPECT_DOUBLE_EQ(e.drive, 0.7);
    EXPECT_DOUBLE_EQ(e.color, 0.1);
    EXPECT_DOUBLE_EQ(e.ornament, 0.9);
    EXPECT_DOUBLE_EQ(e.temperature, 0.3);
    EXPECT_DOUBLE_EQ(e.harmony.variety, 0.8);
    // The key mood is stored in density_factor, just as variety and progstyle are stored inside
    // harmony.
    EXPECT_DOUBLE_EQ(e.density_factor, 0.6);
    EXPECT_EQ(e.fifths, 3);
    EXPECT_EQ(e.harmony.family, "circle");
    EXPECT_DOUBLE_EQ(e.layering, 0.2);
    EXPECT_DOUBLE_EQ(e.design, 0.4);
    EXPECT_EQ(e.arc, "storm");
    EXPECT_EQ(e.movements, "2");
    EXPECT_EQ(e.seed, 77u);
    EXPECT_EQ(e.genre, "deep house");
}

TEST(PlanText, RefusesValuesItCannotRead) {
    const GeneratedSong s = sample_song();
    struct Case {
        const char* text;
        const char* field_line;  // what the written line must still or now hold
    };
    // Two outcomes are mixed here. A readable number out of range moves to the nearest limit, as
    // bpm 20 becomes 40 and energy 0.5 becomes +0.30. Anything unreadable keeps the old value:
    // words, nan, a fraction for fifths, a negative seed, a seed too large for 64 bits, or an
    // unknown name. A structure of two sections is refused as well.
    const Case cases[] = {
        {"bpm=20", "bpm=40;"},           {"bpm=fast", "bpm=112;"},        {"bpm=nan", "bpm=112;"},
        {"energy=0.5", "energy=+0.30;"}, {"energy=-1", "energy=-0.30;"},  {"fifths=-9", "fifths=-3;"},
        {"fifths=1.5", "fifths=+0;"},    {"seed=-1", "seed=42"},          {"seed=", "seed=42"},
        {"seed=99999999999999999999", "seed=42"}, {"arc=calm", "arc=auto;"}, {"progstyle=calm", "progstyle=auto;"},
        {"prog=vi IV I V", "prog=vi IV I V;"}, {"key=nowhere", "key=F# minor;"}, {"genre=zzz", "genre=pop;"},
        {"movements=7", "movements=auto;"}, {"voice=NONE", "voice=none;"}, {"story=none", "story=none;"},
        {"structure=intro 4, verse 16, chorus 8", "structure=intro 4, verse 16, chorus 8;"},
        {"structure=intro verse", "structure=intro 4, verse 16, chorus 8;"},
        {"structure=intro 8, verse 8, chorus 16, outro 4", "structure=intro 8, verse 8, chorus 16, outro 4;"},
    };
    for (const Case& c : cases) {
        // Each case starts again from the same song, so no case depends on an earlier one. The
        // closing semicolon in the expected text stops "bpm=40" from matching a longer number;
        // seed is the last key and has none.
        const std::string line = write_plan_text(apply_plan_text(s, c.text));
        EXPECT_NE(line.find(c.field_line), std::string::npos) << c.text << " -> " << line;
    }
}

TEST(PlanText, IntroAndStoryRules) {
    GeneratedSong s = sample_song();
    s.instruments = {"drums", "piano", "synth lead", "warm pad"};
    const GeneratedSong cold = apply_plan_text(s, "intro=cold");
    EXPECT_EQ(cold.intro, "cold");
    // A cold opening lifts the intro from 0.3 to 0.9 of the chorus energy, 0.9 x 0.88 = 0.792.
    EXPECT_NEAR(cold.sections[0].energy, 0.9 * 0.88, 1e-12);
    const GeneratedSong any = apply_plan_text(s, "intro=whatever");
    EXPECT_NE(any.intro, "auto");  // resolved to a concrete opening
    const GeneratedSong story = apply_plan_text(s, "story=a long journey home");
    // The free text is reduced to its arc word, and the section energies are reshaped to that arc.
    EXPECT_EQ(story.story, "journey");
    EXPECT_NE(story.sections[1].energy, s.sections[1].energy);
    const GeneratedSong same = apply_plan_text(story, "story=journey");
    // Giving the story the song already has must leave the energies alone. Otherwise each reading
    // of the same line would shape them again.
    EXPECT_EQ(same.sections, story.sections);
}

TEST(SongMetrics, SevenMeasures) {
    GeneratedSong empty;
    empty.genre = "pop";
    empty.tempo = 60;
    // A song without sections must still give finite measures within 0 to 1.
    const auto m = song_metrics(empty);
    EXPECT_EQ(m[0], 0.0);
    EXPECT_EQ(m[5], 0.0);
    EXPECT_EQ(m[6], 0.0);
    for (double v : m) {
        EXPECT_GE(v, 0.0);
        EXPECT_LE(v, 1.0);
    }
    GeneratedSong ten = empty;
    // The names repeat after six (s0 to s5), and ten sections bring measure 5 to its top.
    for (int i = 0; i < 10; ++i) ten.sections.push_back({"s" + std::to_string(i % 6), 0.5, 4});
    EXPECT_DOUBLE_EQ(song_metrics(ten)[5], 1.0);
    GeneratedSong colour = empty;
    colour.progression = "I bVII IV7 Isus4";
    GeneratedSong plain = empty;
    plain.progression = "I V vi IV";
    // Three of the four chords (bVII, IV7, Isus4) count as coloured, a share of 0.75 weighted by
    // 0.2. Taking the difference cancels whatever else feeds the measure.
    EXPECT_NEAR(song_metrics(colour)[2] - song_metrics(plain)[2], 0.2 * 0.75, 1e-12);
    GeneratedSong voice = empty;
    voice.voice = "mei";
    EXPECT_NEAR(song_metrics(voice)[3] - song_metrics(empty)[3], 0.5 - 0.1, 1e-12);
    GeneratedSong fast = empty;
    fast.tempo = 180;
    GeneratedSong faster = empty;
    faster.tempo = 240;
    // Tempo stops counting by 180 BPM, so 240 scores the same.
    EXPECT_DOUBLE_EQ(song_metrics(fast)[1], song_metrics(faster)[1]);
    EXPECT_NEAR(song_metrics(fast)[1] - song_metrics(empty)[1], 0.45, 1e-12);
}

}  // namespace
