/*
 * Checks how a typed request is turned into tool calls, and the word tables behind that. The
 * router reads the text, decides which tools apply and returns tool and argument pairs in the
 * order they should run. Genre, mood, sound and gesture readers can also be called alone, and each
 * returns an empty result when no word fits. The command runner wraps these functions under string
 * names and packs results as a number, a text or a flat list. Most cases are tables, and the
 * request text is printed when one fails.
 */
#include <gtest/gtest.h>

#include "assist/commands.h"
#include "assist/edit_command.h"
#include "assist/genre_words.h"
#include "assist/sound_words.h"

using namespace tovu::assist;

namespace {

using Calls = std::vector<ToolCall>;

// The last argument says whether the request concerns one track, which changes how genre words are
// read.
Calls route(const std::string& text, bool track = false) { return parse_edit_command(text, false, track); }

}  // namespace

// Calls are compared as whole lists, so an extra call, a missing one or a different order fails.
// Some requests end the reading early: "undo" returns alone even with a bass line asked for behind
// it, and half-time drums keep "repeat the chorus" from becoming a call of its own.
TEST(EditCommand, Examples) {
    struct Case {
        std::string text;
        // Three kinds of argument appear below: a value such as "120", the request itself for
        // tools that read the words again, or a part name followed by its words. "add some
        // accompaniment" gives two calls, chords before bass, and "add drums, then a melody" puts
        // the melody first and hands each part its own clause.
        Calls want;
    } cases[] = {
        {"Undo that and add a bass line", {{"undo", ""}}},
        {"list recipes", {{"recipe", "list recipes"}}},
        {"make the bass a riddim growl", {{"recipe", "make the bass a riddim growl"}}},
        {"set the bridge to 90 bpm", {{"section_tempo", "set the bridge to 90 bpm"}}},
        {"120 bpm", {{"tempo", "120"}}},
        {"120bpm", {{"tempo", "120"}}},
        // The prepared text turns "." into a space: only the whole part is read.
        {"tempo 97.5", {{"tempo", "97"}}},
        {"tempo 97,5 or 128bpm", {{"tempo", "97"}, {"tempo", "128"}}},
        {"tempo 300", {}},
        {"bars 9 to 16", {}},
        {"tempo up", {{"tempo", "+8%"}}},
        // "faster" alone is no tempo call (a sound word: faster modulation).
        {"faster", {{"tweak", "faster"}}},
        {"tempo slow down please", {{"tempo", "-8%"}}},
        {"mute the bass in the second verse", {{"part", "mute the bass in the second verse"}}},
        {"remove the bass from the chorus", {{"part", "remove the bass from the chorus"}}},
        {"repeat the bass", {}},
        {"repeat the second chorus twice", {{"repeat_section", "repeat the second chorus twice"}}},
        {"add drums, no bass", {}},
        {"half-time drums and repeat the chorus", {{"drum_feel", "half-time drums and repeat the chorus"}}},
        {"add an 8 bar build before the second drop", {{"add_build", "add an 8 bar build before the second drop"}}},
        {"make the bridge a breakdown", {{"add_breakdown", "make the bridge a breakdown"}}},
        {"swap the verse and the chorus", {{"swap_sections", "swap the verse and the chorus"}}},
        {"move the bridge before the last chorus", {{"move_section", "move the bridge before the last chorus"}}},
        {"extend the intro by 4 bars", {{"resize_section", "extend the intro by 4 bars"}}},
        {"cut the bridge", {{"remove_section", "cut the bridge"}}},
        {"scoop into the chords in the drop", {{"gesture", "scoop into the chords in the drop"}}},
        {"add a volume swell", {{"shape", "add a volume swell"}}},
        {"layer sixths below", {{"layer", "layer sixths below"}}},
        {"more attack and a bit less release", {{"synth", "more attack and a bit less release"}}},
        {"add a bass line", {{"accompany", "bass add a bass line"}}},
        {"add some accompaniment", {{"accompany", "chords add some accompaniment"},
                                    {"accompany", "bass add some accompaniment"}}},
        {"harmonize with thirds", {{"harmony", "harmonize with thirds"}}},
        {"decorate it", {{"decorate", ""}}},
        {"skin it riddim", {{"skin", "riddim"}}},
        {"gated please", {{"skin", "auto"}}},
        {"automate the filter", {{"automate", "automate the filter"}}},
        {"make it sound like trance", {{"restyle", "trance"}}},
        {"trance", {{"restyle", "trance"}}},
        {"give me a new sound", {{"redesign", "give me a new sound"}}},
        {"make it grittier", {{"tweak", "make it grittier"}}},
        {"make it sadder", {{"feel", "melancholy"}}},
        {"more mood", {{"feel", "auto"}}},
        {"is everything in tune", {{"tunecheck", ""}}},
        {"mix it louder", {{"mix", ""}}},
        // Busier drums are the drum pattern of the drums there are; a part
        // added beside them is written from the words that ask for it.
        {"make the drums busier and add a bass line",
         {{"drum_pattern", "busier"}, {"accompany", "bass add a bass line"}}},
        {"make the beat sparser", {{"drum_pattern", "sparser"}}},
        {"busier drums please", {{"drum_pattern", "busier"}}},
        {"add a busy drum part", {{"accompany", "drums add a busy drum part"}}},
        {"add drums, then a melody", {{"accompany", "melody a melody"}, {"accompany", "drums add drums"}}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(route(c.text), c.want) << c.text;
}

TEST(EditCommand, TrackSwitchAndGenreRules) {
    // The same sentence gives two different calls. For one track it is a new sound, and the whole
    // text is passed on. For the song it is a restyle, and the genre name is enough.
    EXPECT_EQ(route("make this track sound like house", true),
              (Calls{{"redesign", "make this track sound like house"}}));
    EXPECT_EQ(route("make this track sound like house", false), (Calls{{"restyle", "house"}}));
    // A genre without a style word in a request that already has calls.
    EXPECT_EQ(route("120 bpm techno"), (Calls{{"tempo", "120"}}));
    // Genre aliases that are also sound words describe a tweak when sound
    // changes are asked for.
    EXPECT_EQ(route("make it dark"), (Calls{{"tweak", "make it dark"}}));
    EXPECT_EQ(route("more metal"), (Calls{{"tweak", "more metal"}}));
    EXPECT_EQ(route("make it dark techno"), (Calls{{"restyle", "techno"}}));
    // One word can serve two tools: "epic" names a genre and a mood, and both calls are made,
    // style first.
    EXPECT_EQ(route("make it epic"), (Calls{{"restyle", "cinematic"}, {"feel", "triumph"}}));
}

TEST(EditCommand, WordTests) {
    // The text is expected with a space at both ends, so that words at the edges can be matched
    // like those in the middle.
    EXPECT_TRUE(has_word(" drop it ", "drop"));
    EXPECT_FALSE(has_word(" dropped it ", "drop"));
    // A phrase with a space in it is looked up as plain text, so "mute the" is also found inside
    // "unmute the". Callers that must tell the two apart have to check for "unmute" themselves.
    EXPECT_TRUE(has_word(" unmute the bass ", "mute the"));
}

TEST(GenreWords, LongestWordWins) {
    // "house" and "techno" are genres too, so the longer entry has to win over the one it
    // contains.
    EXPECT_EQ(genre_of_text("some deep house please")->name, "deep house");
    EXPECT_EQ(genre_of_text("acid techno!")->name, "acid techno");
    EXPECT_EQ(genre_of_text("(808) beat")->name, "trap");
    // The row found keeps the word that matched as well as the genre it stands for. Brackets
    // around the word do not hinder the match.
    EXPECT_EQ(genre_of_text("(808) beat")->word, "808");
    EXPECT_FALSE(genre_of_text("drum & bass"));
    // Whole words count, so "drop" inside "dropped" names no genre.
    EXPECT_FALSE(genre_of_text("dropped"));
    EXPECT_EQ(genre_of_text("Drum and Bass")->name, "drum and bass");
    EXPECT_EQ(genre_rows().size(), 30u);
}

// Hyphens separate words, so "dream-like" is read as "dream", while "bluegrass" does not contain
// "blue" as a word. Where several words could fit, one arc is returned: "the storm after the
// release" gives release.
TEST(GenreWords, ArcOfText) {
    struct Case {
        const char* text;
        const char* arc;  // nullptr: none
    } cases[] = {{"make it sadder", "melancholy"}, {"a dream-like lullaby", "lullaby"}, {"so blue", "melancholy"},
                 {"bluegrass", nullptr},            {"a hero's journey", "triumph"},  {"slow build", "slow burn"},
                 {"free jazz", "release"},          {"techno", nullptr},              {"the storm after the release", "release"},
                 {"happy-sad", "bittersweet"},      {"dark and intense", "storm"}};
    for (const auto& c : cases) {
        auto a = arc_of_text(c.text);
        // A null entry means that no arc may be found. In the other branch value_or keeps a
        // missing result printable instead of reading an empty optional.
        if (c.arc == nullptr) EXPECT_FALSE(a) << c.text;
        else EXPECT_EQ(a.value_or("<none>"), c.arc) << c.text;
    }
}

// A plain "more" is worth 0.15, "way more" 0.30 and "a bit" 0.06. In "more attack and a bit less
// release" the small step applies to both targets, while the sign stays with each one. A target
// joined by "and" shares the "more" before it, but "some" in between breaks that link.
TEST(SoundWords, RedesignWords) {
    struct Case {
        const char* text;
        std::vector<std::pair<int, float>> want;  // (target, delta)
    } cases[] = {
        {"more attack", {{0, 0.15f}}},
        {"a bit less release", {{3, -0.06f}}},
        {"way more drive", {{6, 0.30f}}},
        {"more filter resonance", {{5, 0.15f}}},
        {"more attack and a bit less release", {{0, 0.06f}, {3, -0.06f}}},
        {"more attack and release", {{0, 0.15f}, {3, 0.15f}}},
        {"more attack and some release", {{0, 0.15f}}},
        {"resonance up", {}},
        {"release longer", {{3, 0.15f}}},
        {"more unison", {}},
        {"more unison and detune", {{12, 0.15f}}},
        {"more vibrato", {{9, 0.15f}}},
    };
    for (const auto& c : cases) {
        auto got = apply_redesign_words(c.text);
        // Has to stop the test here, because the loop below indexes the expected list with the
        // result's size.
        ASSERT_EQ(got.size(), c.want.size()) << c.text;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].target, c.want[i].first) << c.text;
            EXPECT_NEAR(got[i].delta, c.want[i].second, 1e-6) << c.text;
            // The label must be the one the target table gives, so what the user reads cannot
            // drift from what was changed.
            EXPECT_EQ(got[i].label, redesign_target_label(got[i].target));
        }
    }
}

TEST(SoundWords, SoundRequests) {
    // One word can move more than one target, and the changes come in the order they were read,
    // not sorted by target number.
    auto r = parse_redesign_request("make it a lot grittier and wider");
    ASSERT_EQ(r.changes.size(), 3u);
    EXPECT_EQ(r.changes[0].first, 2);
    EXPECT_NEAR(r.changes[0].second, 0.396f, 1e-6);
    EXPECT_EQ(r.changes[1].first, 9);
    EXPECT_NEAR(r.changes[1].second, 0.27f, 1e-6);
    EXPECT_EQ(r.changes[2].first, 5);
    EXPECT_NEAR(r.changes[2].second, 0.18f, 1e-6);
    EXPECT_EQ(r.labels, (std::vector<std::string_view>{"more drive", "wider", "more space"}));
    // Both words act on the same target, so they end as one change and not two.
    r = parse_redesign_request("very dark and very warm");
    ASSERT_EQ(r.changes.size(), 1u);
    EXPECT_NEAR(r.changes[0].second, -0.324f, 1e-6);
    r = parse_redesign_request("a lot darker lofi");
    ASSERT_EQ(r.changes.size(), 3u);
    EXPECT_NEAR(r.changes[0].second, -0.45f, 1e-6);
    EXPECT_NEAR(r.changes[1].second, 0.108f, 1e-6);
    EXPECT_NEAR(r.changes[2].second, 0.144f, 1e-6);
    // Three changes but two labels, so labels and changes cannot be paired by index.
    EXPECT_EQ(r.labels, (std::vector<std::string_view>{"darker filter", "lofi"}));
    EXPECT_EQ(parse_redesign_request("lo-fi").labels, (std::vector<std::string_view>{"lofi"}));
    EXPECT_TRUE(parse_redesign_request("").changes.empty());
}

// A gesture needs enough context: "fall off at the end" is one, the bare word "falls" is not. The
// direction does not always decide, as bending up into a note and bending the last note down are
// both a scoop.
TEST(SoundWords, Gestures) {
    struct Case {
        const char* text;
        const char* want;
    } cases[] = {{"bend up into the note", "scoop"}, {"bend the last note down", "scoop"},
                 {"fall off at the end", "fall"},    {"falls", nullptr},
                 {"nose-dive", "dive"},              {"rising pitch", "riser"},
                 {"add 808 glides", "slide"},        {"a pitch riser", "riser"},
                 {"nothing here", nullptr}};
    for (const auto& c : cases) {
        auto g = parse_gesture_request(c.text);
        if (c.want == nullptr) EXPECT_FALSE(g) << c.text;
        else EXPECT_EQ(g.value_or("<none>"), c.want) << c.text;
    }
    // Case and punctuation are ignored here.
    EXPECT_TRUE(mentions_pitch_words("Detune!"));
    EXPECT_FALSE(mentions_pitch_words("unison"));
}

// The runner returns an optional around a variant. An unknown name leaves the optional empty, and
// std::get throws if a command answers with another type than the one expected.
TEST(AssistCommands, Bodies) {
    using L = std::vector<std::string>;
    EXPECT_EQ(std::get<double>(*run_assist_command("daw_ai_available", {"x"}, false)), 0.0);
    EXPECT_EQ(std::get<std::string>(*run_assist_command("daw_ai_roles", {}, false)).substr(0, 15), "drums, sub bass");
    // Thinking text is skipped before the answer is read, so "house" inside it does not count. The
    // genre comes back in the lower-case form of the table, and one that is not in the table gives
    // an empty text.
    EXPECT_EQ(std::get<std::string>(*run_assist_command("daw_ai_parse_genre",
                                                        {"<think>maybe house</think>{\"genre\": \"Deep House\"}"}, false)),
              "deep house");
    EXPECT_EQ(std::get<std::string>(*run_assist_command("daw_ai_parse_genre", {"{\"genre\": \"polka\"}"}, false)), "");
    EXPECT_EQ(std::get<std::string>(*run_assist_command("daw_ai_style", {}, false)), "");
    // The second thinking block holds a complete style object on purpose. It must be skipped as
    // well, or "x" would be returned.
    EXPECT_EQ(std::get<std::string>(*run_assist_command("daw_ai_style",
                                                        {"<think>a</think><think>{\"style\":\"x\"}</think>"
                                                         "{\"style\":\"trap\",\"parts\":[]}"},
                                                        false)),
              "trap");
    EXPECT_EQ(std::get<std::string>(*run_assist_command("daw_artic_system", {}, false)).size(), 750u);
    EXPECT_EQ(std::get<L>(*run_assist_command("daw_song_agent_parse", {"[{\"tool\":\"mix\"}]"}, false)),
              (L{"mix", ""}));
    // Calls are flattened into tool, argument, tool, argument, so the list length is even and a
    // call without an argument still takes up an empty entry.
    EXPECT_EQ(std::get<L>(*run_assist_command("daw_song_agent_route", {"120 bpm and add a pad"}, false)),
              (L{"tempo", "120", "accompany", "pad add a pad"}));
    // An empty optional means the name belongs to some other handler, which is different from a
    // command that ran and returned an empty text.
    EXPECT_FALSE(run_assist_command("daw_track_add", {}, false));
    EXPECT_TRUE(is_assist_command("daw_song_agent_system"));
}
