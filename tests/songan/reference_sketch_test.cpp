// The sketch of a reference recording: chord loops, the section plan from
// bar levels, the genre guess, the sentence, and a click track read whole.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "songan/reference_sketch.h"

namespace tovu::songan {
namespace {

// A list that repeats is cut to one pass of its loop, even when it stops in the middle: Am F Am F
// Am still gives "Am F". A list without a repeat is kept whole, and a single chord is not a loop,
// so it gives an empty text.
TEST(ReferenceSketch, ChordLoops) {
    struct Case {
        std::vector<std::string> names;
        std::string loop;
    };
    const std::vector<Case> cases = {
        {{"Am", "F", "C", "G"}, "Am F C G"},
        {{"Am", "F"}, "Am F"},
        {{"Am", "F", "Am", "F", "Am"}, "Am F"},
        {{"Am", "F", "C", "Am", "F", "C"}, "Am F C"},
        {{"Am"}, ""},
        {{}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(chord_loop_text(c.names), c.loop);
}

TEST(ReferenceSketch, SectionPlanFromBarLevels) {
    // Four equal loud stretches of 16 bars: chorus, drop, chorus, drop.
    const auto loud = sections_of_bar_levels(std::vector<double>(64, 1.0));
    // Asserted, not expected, because the loop below indexes four entries and would read past the
    // end of a shorter plan.
    ASSERT_EQ(loud.size(), 4u);
    const char* names[] = {"chorus", "drop", "chorus", "drop"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(loud[i].name, names[i]);
        EXPECT_EQ(loud[i].bars, 16u);
        EXPECT_DOUBLE_EQ(loud[i].energy, 1.0);
    }
    // A quiet opening, a middle verse, a loud chorus, a quiet close.
    std::vector<double> levels;
    // Eight bars at each level, 32 in all, so every change of level falls on an eight-bar
    // boundary.
    for (double v : {0.3, 0.6, 1.0, 0.3})
        for (int i = 0; i < 8; ++i) levels.push_back(v);
    const auto plan = sections_of_bar_levels(levels);
    ASSERT_EQ(plan.size(), 4u);
    EXPECT_EQ(plan[0].name, "intro");
    EXPECT_EQ(plan[1].name, "verse");
    EXPECT_EQ(plan[2].name, "chorus");
    EXPECT_EQ(plan[3].name, "outro");
    // Energy is the bar level squeezed towards the top: 0.75 * 0.3 + 0.25 = 0.475, and a level of
    // 1.0 stays 1.0, as the loud plan above shows.
    EXPECT_DOUBLE_EQ(plan[0].energy, 0.75 * 0.3 + 0.25);
    EXPECT_TRUE(sections_of_bar_levels({}).empty());
}

// Tempo narrows the choice and the other figures settle it. At 140 bpm a low share of 0.6 gives
// dubstep and 0.5 trance; at 122 bpm 0.45 gives house and 0.3 pop. Slow and chordal songs (density
// 3) become lofi at 90 and ambient at 75, and 110 bpm with little bass and a bright top is rock.
// What fits no rule ends as pop.
TEST(ReferenceSketch, GenreGuesses) {
    struct Case {
        double tempo, low, high, density;
        const char* genre;
    };
    for (const Case c : {Case{170, 0, 0, 0, "drum and bass"}, Case{140, 0.6, 0, 0, "dubstep"},
                         Case{140, 0.5, 0, 0, "trance"}, Case{130, 0, 0, 0, "techno"}, Case{122, 0.45, 0, 0, "house"},
                         Case{122, 0.3, 0, 0, "pop"}, Case{90, 0, 0.1, 3, "lofi"}, Case{75, 0, 0.2, 3, "ambient"},
                         Case{110, 0.2, 0.3, 0, "rock"}, Case{100, 0.5, 0.3, 0, "pop"}})
        EXPECT_EQ(guess_reference_genre(c.tempo, c.low, c.high, c.density), c.genre) << c.tempo;
}

// Mode 2 stands for no clear key and empty chords for unclear ones; both still get their words, so
// the sentence keeps its shape. A duration of 3 seconds replaces the whole sentence with the short
// notice.
TEST(ReferenceSketch, Sentences) {
    music::ReferenceAnalysis s;
    s.duration = 3;
    EXPECT_EQ(describe_reference_sketch(s), "the reference is too short to read");
    s.duration = 60;
    s.tempo = 128;
    s.mode = 2;
    s.genre = "techno";
    s.sections = {{"intro", 0.4, 8}, {"chorus", 1.0, 16}};
    s.low_share = 0.6;
    s.high_share = 0.1;
    s.density = 1;
    EXPECT_EQ(describe_reference_sketch(s),
              "128 bpm, no clear key (0% sure), chords unclear, sounds like techno, 2 sections: intro 8, chorus 16 "
              "- heavy low end, dark top, sparse");
    // The spelling of a tonic depends on the mode: tonic 1 is Db in major but C# in minor. A
    // single table of note names would break one of these rows.
    struct Key {
        std::uint8_t mode, tonic;
        const char* name;
    };
    for (const Key k : {Key{1, 3, "Eb minor"}, Key{0, 6, "Gb major"}, Key{0, 1, "Db major"}, Key{1, 1, "C# minor"}, Key{0, 11, "B major"}}) {
        // The sketch is reused from above, so tempo, genre and sections carry over. The new shares
        // move the closing words: low 0.6 to 0.4 turns heavy into solid, high 0.1 to 0.3 turns
        // dark into bright, and density 1 to 3 turns sparse into chordal.
        s.mode = k.mode;
        s.tonic = k.tonic;
        s.key_confidence = 0.8;
        s.chords = "Am F";
        s.low_share = 0.4;
        s.high_share = 0.3;
        s.density = 3;
        EXPECT_EQ(describe_reference_sketch(s), std::string("128 bpm, ") + k.name +
                                                    " (80% sure), chords Am F, sounds like techno, 2 sections: intro "
                                                    "8, chorus 16 - solid low end, bright top, chordal");
    }
}

// Seven samples at two per bar make three whole bars; the odd last sample is dropped, so its value
// 2 appears nowhere. A bar length of zero gives an empty list.
TEST(ReferenceSketch, BarLevels) {
    const std::vector<float> mono = {1, 1, 0, 0, 0.5f, 0.5f, 2};
    EXPECT_EQ(bar_levels(mono, 2), (std::vector<double>{1, 0, 0.5}));
    EXPECT_TRUE(bar_levels(mono, 0).empty());
}

// Gives mono sound with one triad per bar. The sample count per bar is cut to a whole number, so a
// bar length that does not divide evenly would drift from the time grid.
std::vector<float> sketch_triads(const std::vector<std::array<double, 3>>& bars, double bar_seconds,
                                 std::uint32_t rate) {
    std::vector<float> out;
    for (const auto& chord : bars)
        for (std::size_t i = 0; i < static_cast<std::size_t>(bar_seconds * rate); ++i) {
            // Time restarts at each bar, so every chord begins at phase zero and a bar sounds the
            // same wherever it stands.
            const double t = static_cast<double>(i) / rate;
            double x = 0;
            for (double hz : chord) x += 0.2 * std::sin(2 * std::numbers::pi * hz * t);
            out.push_back(static_cast<float>(x));
        }
    return out;
}

// The third argument is the bar length in samples, 2 s at 16000 Hz = 32000, and the fourth the
// first bar to read: 2 leaves C and G, and 4 lies past the last bar and gives nothing. Mode 1 with
// tonic 9 names A minor, the key these chords belong to. Two silent bars yield no chord names.
TEST(ReferenceSketch, ChordsOfBars) {
    const std::uint32_t rate = 16000;
    const std::array<double, 3> am{220, 261.63, 329.63}, f{174.61, 220, 261.63}, c{261.63, 329.63, 392},
        g{196, 246.94, 293.66};
    const auto mono = sketch_triads({am, f, c, g}, 2, rate);
    EXPECT_EQ(read_bar_chords(mono, rate, 2 * rate, 0, 1, 9), (std::vector<std::string>{"Am", "F", "C", "G"}));
    EXPECT_EQ(read_bar_chords(mono, rate, 2 * rate, 2, 1, 9), (std::vector<std::string>{"C", "G"}));
    EXPECT_TRUE(read_bar_chords(mono, rate, 2 * rate, 4, 1, 9).empty());
    EXPECT_TRUE(read_bar_chords(std::vector<float>(4 * rate, 0.0f), rate, 2 * rate, 0, 0, 0).empty());
}

// The input is interleaved stereo, so 2 * 3 * rate values last 3 seconds. That is too short for a
// tempo, which stays 0, but the duration is still filled in.
TEST(ReferenceSketch, ShortAndSilentRecordings) {
    const std::uint32_t rate = 8000;
    const auto short_one = sketch_song_from_audio(std::vector<float>(2 * 3 * rate, 0.1f), rate);
    EXPECT_DOUBLE_EQ(short_one.duration, 3);
    EXPECT_EQ(short_one.tempo, 0);
    EXPECT_EQ(short_one.mode, 2);
    EXPECT_TRUE(short_one.sections.empty());
    const auto silent = sketch_song_from_audio(std::vector<float>(2 * 20 * rate, 0.0f), rate);
    EXPECT_EQ(silent.mode, 2);
    EXPECT_TRUE(silent.chords.empty());
    // Twenty silent seconds are long enough to be read, so a tempo comes out although there is no
    // beat: a whole number within 70 to 180. Only the key and the chords show that nothing was
    // heard.
    EXPECT_GE(silent.tempo, 70);
    EXPECT_LE(silent.tempo, 180);
    EXPECT_EQ(silent.tempo, std::round(silent.tempo));
    // A rate of zero must not reach a division: 0 / 0 would make the duration NaN, which does not
    // equal 0.
    EXPECT_EQ(sketch_song_from_audio({}, 0).duration, 0);
}

TEST(ReferenceSketch, AChordLoopOverABeat) {
    // Am F C G at 120 BPM (2 s a bar) with a kick on every beat, 32 bars.
    const std::uint32_t rate = 16000;
    const std::array<double, 3> am{220, 261.63, 329.63}, f{174.61, 220, 261.63}, c{261.63, 329.63, 392},
        g{196, 246.94, 293.66};
    std::vector<std::array<double, 3>> bars;
    // Eight rounds of four chords make the 32 bars, 64 seconds at 2 seconds each.
    for (int i = 0; i < 8; ++i)
        for (const auto& ch : {am, f, c, g}) bars.push_back(ch);
    const auto mono = sketch_triads(bars, 2, rate);
    std::vector<float> stereo(2 * mono.size());
    for (std::size_t i = 0; i < mono.size(); ++i) {
        // Half a second is one beat at 120 BPM. The click starts anew on each beat and has fallen
        // to about 0.14 of its strength after 0.05 s, which gives the tempo reading a sharp onset
        // to find.
        const double in_beat = std::fmod(static_cast<double>(i) / rate, 0.5);
        const float x = mono[i] + static_cast<float>(0.6 * std::exp(-in_beat * 40) *
                                                     std::sin(2 * std::numbers::pi * 2000 * in_beat));
        stereo[2 * i] = stereo[2 * i + 1] = x;
    }
    const auto s = sketch_song_from_audio(stereo, rate);
    EXPECT_DOUBLE_EQ(s.duration, 64);
    // The envelope's lag steps are coarse at 16 kHz: 120 reads within a beat or two.
    EXPECT_NEAR(s.tempo, 120, 2);
    // Major or minor is accepted and the tonic is left open, since these four chords fit both A
    // minor and C major.
    ASSERT_LT(s.mode, 2);
    EXPECT_FALSE(s.sections.empty());
    EXPECT_FALSE(s.genre.empty());
    EXPECT_FALSE(describe_reference_sketch(s).empty());
}

}  // namespace
}  // namespace tovu::songan
