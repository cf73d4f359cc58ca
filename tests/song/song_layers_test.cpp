/*
 * Checks the arrangement plans: which parts play in which section, the silences and risers before
 * a drop, drum rolls, effect cues, and the split into movements. The songs come from one builder
 * with a fixed tempo and seed, and tests then change the genre, form or arc to reach a rule. Plans
 * give both data and readable lines, and many checks compare the exact wording, so changing a
 * phrase breaks them. Section lengths are in bars, while gaps and windows are in beats.
 */
#include "song/song_layers.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "song/song_flow.h"
#include "song/song_harmony.h"
#include "song/song_movements.h"

namespace {

using namespace tovu::song;
using tovu::music::GeneratedSong;
using tovu::music::SongSection;

// The order of the parts matters, because it becomes the first index into the plan's playing
// table. The harmony profile is loaded from the genre here, so a test that changes the genre
// afterwards keeps the old profile.
GeneratedSong layered(const char* genre, const char* intro, std::vector<std::string> parts,
                      std::vector<SongSection> sections) {
    GeneratedSong s;
    s.genre = genre;
    s.intro = intro;
    s.arc = "release";
    s.movements = "1";
    s.harmony = genre_harmony_profile(genre);
    s.instruments = std::move(parts);
    s.sections = std::move(sections);
    s.tempo = 120;
    s.seed = 3;
    return s;
}

// Matches a whole line, not a part of one.
bool has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(SongLayers, IntroWords) {
    const std::vector<SongSection> form = {{"intro", 0.6, 8}, {"build", 0.6, 8}, {"drop", 1.0, 16}};
    GeneratedSong beat = layered("house", "beat", {"drums", "sub bass", "warm pad", "synth lead"}, form);
    beat.harmony.fourth = 0;  // no density cap
    const LayerPlan p = plan_section_layers(beat);
    EXPECT_TRUE(has(p.lines, "the intro starts on the beat: drums and sub bass")) << p.lines.front();
    // The table is indexed by part and then by section: drums and sub bass play in section 0, the
    // intro.
    EXPECT_TRUE(p.playing[0][0] && p.playing[1][0]);
    EXPECT_FALSE(p.playing[2][0] || p.playing[3][0]);

    // The intro's energy is 0.9, yet drums, bass and lead still stay out: the intro word decides
    // who opens, not the energy.
    GeneratedSong plain = layered("pop", "swell", {"drums", "sub bass", "piano", "warm pad", "synth lead"},
                                  {{"intro", 0.9, 4}, {"verse", 0.55, 8}, {"chorus", 0.9, 8}});
    plain.harmony.fourth = 0;
    const LayerPlan q = plan_section_layers(plain);
    EXPECT_TRUE(has(q.lines, "the intro starts with the warm pad and the piano"));
    EXPECT_TRUE(q.playing[2][0] && q.playing[3][0]);
    EXPECT_FALSE(q.playing[0][0] || q.playing[1][0] || q.playing[4][0]);

    GeneratedSong cold = plain;
    cold.intro = "cold";
    // This form has no chorus, and a "cold" intro then opens with the same two parts as "swell".
    cold.sections = {{"intro", 0.9, 4}, {"verse", 0.55, 8}, {"bridge", 0.5, 8}};
    EXPECT_TRUE(has(plan_section_layers(cold).lines, "the intro starts with the warm pad and the piano"));
}

TEST(SongLayers, SitJoinWaitAndCap) {
    GeneratedSong s = layered("pop", "swell", {"drums", "sub bass", "strings", "warm pad"},
                              {{"verse", 0.5, 8}, {"bridge", 0.5, 8}, {"chorus", 0.9, 8}, {"chorus", 0.9, 8}});
    s.harmony.fourth = 0;
    const LayerPlan p = plan_section_layers(s);
    // Either rhythm part may be the one that rests, so both wordings pass. The verb follows the
    // part: drums sit, the bass sits.
    EXPECT_TRUE(std::any_of(p.lines.begin(), p.lines.end(), [](const std::string& l) {
        return l == "the drums sit out the bridge" || l == "the sub bass sits out the bridge";
    })) << p.lines.size();
    // With two choruses in a row the pad is held back for the second, so the ending still has
    // something new to add.
    EXPECT_TRUE(has(p.lines, "the warm pad waits for the last chorus"));

    GeneratedSong six = layered("pop", "swell", {"drums", "sub bass", "piano", "warm pad", "synth lead", "pluck"},
                                {{"verse", 0.2, 8}});
    // With the cap switched on, a quiet verse at energy 0.2 lets only two of the six parts play.
    six.harmony.fourth = 1;
    const LayerPlan q = plan_section_layers(six);
    std::size_t playing = 0;
    for (const auto& part : q.playing) playing += part[0] ? 1 : 0;
    EXPECT_EQ(playing, 2u);
    // A part can wait for the end only when a later section exists, so a second verse at full
    // energy is added. The lambda checks the start of the line and a phrase within it, which
    // leaves the part's name open.
    six.sections = {{"verse", 0.2, 8}, {"verse", 1.0, 8}};
    const LayerPlan r = plan_section_layers(six);
    EXPECT_TRUE(std::any_of(r.lines.begin(), r.lines.end(),
                            [](const std::string& l) { return l.rfind("layering: ", 0) == 0 && l.find("waits for the end") != std::string::npos; }));
}

TEST(SongLayers, GapsAndRisers) {
    GeneratedSong s = layered("house", "swell", {"drums"}, {{"build", 0.6, 1}, {"drop", 1.0, 8}});
    // The seed chooses among a few gap lengths, so the test accepts the set and not one value.
    const double gap = gap_before_next_section(s, 0);
    EXPECT_TRUE(gap == 2 || gap == 1 || gap == 0.5) << gap;
    // The last section has nothing after it, and index 7 is past the end: both give no gap.
    EXPECT_EQ(gap_before_next_section(s, 1), 0);
    EXPECT_EQ(gap_before_next_section(s, 7), 0);
    GeneratedSong folk = s;
    folk.genre = "folk";
    EXPECT_TRUE(riser_windows(folk).empty());
    s.sections = {{"build", 0.6, 8}, {"drop", 1.0, 8}};
    const auto windows = riser_windows(s);
    ASSERT_EQ(windows.size(), 1u);
    // Eight bars end at beat 32, and the riser must stop where the silence begins. With a gap of 2
    // it would end at beat 30.
    EXPECT_DOUBLE_EQ(windows[0].first + windows[0].second, 32 - gap_before_next_section(s, 0));
}

TEST(SongFlow, RollsStopsCuesAndNames) {
    // The roll does not fill a longer build. Three bars are rolled from the start, four bars skip
    // their first 4 beats, and eight bars skip 8, leaving 24.
    EXPECT_EQ(build_roll_notes(3, 0, 0.5f).front().start, 0);
    EXPECT_EQ(build_roll_notes(4, 0, 0.5f).front().start, 4);
    EXPECT_EQ(build_roll_notes(8, 0, 0.5f).front().start, 8);
    EXPECT_TRUE(build_roll_notes(4, 10.5, 0.5f).empty());
    const auto roll = build_roll_notes(8, 0, 1.0f);
    for (const auto& n : roll) {
        // The small tolerance absorbs rounding when start and length are added. Keys 38 and 39 are
        // the snare and the hand clap of General MIDI.
        EXPECT_LE(n.start + n.length, 32 + 1e-9);
        EXPECT_TRUE(n.key == 38 || n.key == 39);
    }
    EXPECT_EQ(roll.front().key, 38);
    // The roll starts quietly, at about a third of full level, even when the level passed in is 1.
    EXPECT_NEAR(roll.front().weight, 0.32, 1e-12);

    GeneratedSong folk = layered("folk", "swell", {"guitar"}, {{"intro", 0.3, 8}, {"chorus", 0.9, 8}});
    EXPECT_TRUE(plan_fx_cues(folk).empty());
    GeneratedSong ambient = folk;
    ambient.genre = "ambient";
    for (const FxCue& c : plan_fx_cues(ambient)) EXPECT_EQ(c.cue, "ambience");
    GeneratedSong cinema = folk;
    cinema.genre = "cinematic";
    // A lone theme has no peak to announce, so it gets no cue; adding a climax brings the braam.
    cinema.sections = {{"theme", 0.5, 8}};
    EXPECT_TRUE(plan_fx_cues(cinema).empty());
    cinema.sections = {{"theme", 0.5, 8}, {"climax", 1.0, 8}};
    const auto cues = plan_fx_cues(cinema);
    EXPECT_TRUE(std::any_of(cues.begin(), cues.end(), [](const FxCue& c) { return c.cue == "braam"; }));
    // The same cue gets another sound name by genre: an impact is a "Trailer Hit" in trap and a
    // "Sub Boom" in pop.
    EXPECT_EQ(cinema_fx_name("impact", "trap"), "Trailer Hit");
    EXPECT_EQ(cinema_fx_name("impact", "pop"), "Sub Boom");
    EXPECT_EQ(cinema_fx_name("ambience", "techno"), "Dark Space");
    EXPECT_EQ(cinema_fx_name("ambience", "pop"), "Ambient Drift");
    EXPECT_EQ(cinema_fx_name("braam", "pop"), "Deep Braam");

    GeneratedSong house = layered("house", "swell", {"drums"}, {{"build", 0.6, 8}, {"drop", 1.0, 8}, {"drop", 1, 8}});
    const auto stops = describe_stops(house);
    ASSERT_EQ(stops.size(), 2u);
    // Only the opening of the line is compared, because the text after it names the places where
    // the roll speeds up.
    EXPECT_EQ(stops[0].rfind("build 1: snare roll 1/4 > 1/8 > 1/16 > 1/32 (it speeds up at ", 0), 0u) << stops[0];
    EXPECT_EQ(stops[1], "the second drop switches the bass pattern over the same drums and lead");
    const auto flow = describe_flow(house);
    // The first and last lines are fixed in place: the fill opens the list and the ending closes
    // it.
    EXPECT_EQ(flow.front().rfind("flow: a drum fill", 0), 0u);
    EXPECT_EQ(flow.back().rfind("the ending resolves: the last bar is a ", 0), 0u);
}

TEST(SongMovements, Plans) {
    GeneratedSong s = layered("pop", "swell", {"warm pad", "drums"}, {{"verse", 0.5, 8}, {"chorus", 0.9, 8}});
    s.movements = "auto";
    auto one = plan_movements(s);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].line, "one movement: the song keeps its tempo and key");
    // Four sections with 24 bars in all still make one movement, and the line then gives length as
    // the reason.
    s.sections = {{"intro", 0.3, 4}, {"verse", 0.5, 8}, {"chorus", 0.9, 8}, {"outro", 0.3, 4}};
    EXPECT_EQ(plan_movements(s)[0].line, "one movement: the song is too short to change tempo");
    // A plan with a single movement is not described at all.
    EXPECT_TRUE(describe_movements(s).empty());
    // Ten sections, 96 bars, a bridge at 6 and the last chorus at 8 after a pre at 7.
    s.sections = {{"intro", 0.3, 8}, {"verse", 0.5, 12}, {"chorus", 0.9, 8}, {"verse", 0.5, 12}, {"chorus", 0.9, 8},
                  {"verse", 0.5, 8},  {"bridge", 0.5, 8}, {"pre", 0.6, 8},     {"chorus", 1.0, 16}, {"outro", 0.3, 8}};
    s.arc = "lullaby";
    const auto lullaby = plan_movements(s);
    ASSERT_EQ(lullaby.size(), 3u);
    EXPECT_EQ(lullaby[0].role, "main");
    // Both ends of a movement's range are inclusive, so a last section of 5 is followed by a first
    // of 6. The bridge alone is the reflective part, and main returns after it.
    EXPECT_EQ(lullaby[0].last, 5u);
    EXPECT_EQ(lullaby[1].role, "reflective");
    EXPECT_EQ(lullaby[1].first, 6u);
    EXPECT_EQ(lullaby[2].role, "main");
    EXPECT_EQ(lullaby[2].first, 7u);
    EXPECT_TRUE(lullaby[1].key_lean);
    s.arc = "triumph";
    const auto triumph = plan_movements(s);
    ASSERT_EQ(triumph.size(), 3u);
    EXPECT_EQ(triumph[0].role, "opening");
    EXPECT_EQ(triumph[1].role, "main");
    EXPECT_EQ(triumph[1].last, 6u);
    EXPECT_EQ(triumph[2].role, "lift");
    // The lift begins at the pre, section 7, and not at the last chorus, so the approach to the
    // chorus is already in the new key.
    EXPECT_EQ(triumph[2].first, 7u);
    EXPECT_GE(triumph[2].key_shift, 1);
    const auto lines = describe_movements(s);
    EXPECT_EQ(lines[0], "movements=3: lift > main > opening");
    // One heading plus one line for each of the three movements.
    EXPECT_EQ(lines.size(), 4u);
    // The lift raises the key of its sections.
    EXPECT_EQ(section_key(s, 8).second, (s.tonic + triumph[2].key_shift) % 12);
}

}  // namespace
