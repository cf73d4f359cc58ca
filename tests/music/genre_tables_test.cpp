/*
 * Pins the genre, instrument and section tables and the functions that read them, then checks how
 * a part's role is guessed from its notes and how a song's sections become an emotion arc. The
 * lookups are driven by tables of input and expected result, chosen so that a change in matching
 * order, trimming or fallback shows up. Row counts are fixed too, so adding a row to one of those
 * tables means updating the number here.
 */
#include <gtest/gtest.h>

#include "assist/genre_words.h"
#include "assist/song_feel.h"
#include "music/genre_tables.h"
#include "music/part_role.h"

namespace tovu::music {
namespace {

// Turns a null result into "-", so that a missing style can stand in the same table as the found
// ones.
std::string style_name(std::string_view word) {
    const GenreStyle* s = find_genre_style(word);
    return s ? std::string(s->name) : std::string("-");
}

TEST(GenreStyles, ExactNameWinsOverContainment) {
    // Matching by containment goes both ways: "lo" is part of "lofi", while "tech house" contains
    // "house". "a" gives trance, the first style in the vocabulary text. The exact name has to be
    // tried first, or "pop" and "house" could land on a longer name that contains them.
    const std::pair<const char*, const char*> cases[] = {
        {"  TRANCE ", "trance"}, {"HOUSE", "house"}, {"Witch House", "witch house"}, {"POP", "pop"},
        {"lo", "lofi"},          {"witch", "witch house"}, {"tech house", "house"}, {"minimal", "-"},
        {"", "-"},               {"   ", "-"},       {"deep house", "deep house"}, {"dnb", "dnb"},
        {"a", "trance"},
    };
    for (const auto& [word, want] : cases) EXPECT_EQ(style_name(word), want) << word;
    EXPECT_EQ(genre_styles().size(), 16u);
    EXPECT_EQ(find_genre_style("pop")->density, 0.5);
    EXPECT_EQ(find_genre_style("hyperpop")->density, 0.85);
    EXPECT_EQ(find_genre_style("witch house")->chords_per_bar, 0.5);
    EXPECT_EQ(find_genre_style("dnb")->progressions().size(), 2u);
    EXPECT_EQ(find_genre_style("trance")->progressions()[3], "i VI iv V");
    EXPECT_TRUE(vocabulary_text().starts_with("styles: trance, deep house, house, disco, hyperpop,"));
}

TEST(GenrePresets, LookupByNameThenAlias) {
    // This lookup has no "not found" result: "polka" and "drum & bass" both fall back to pop. The
    // two tables also differ, since "dnb" is a style name there but leads to "drum and bass" here.
    const std::pair<const char*, const char*> cases[] = {
        {" TRANCE ", "trance"},    {"uplifting", "trance"}, {"", "pop"},       {"polka", "pop"},
        {"deep", "deep house"},    {"acid house", "acid techno"}, {"hardcore", "hardstyle"},
        {"dnb", "drum and bass"},  {"dark", "witch house"}, {"808", "trap"},    {"drum & bass", "pop"},
    };
    for (const auto& [word, want] : cases) EXPECT_EQ(find_genre_preset(word).name, want) << word;
    EXPECT_EQ(genre_presets().size(), 30u);
    EXPECT_EQ(find_genre_preset("techno").loudness, -8.5);
    EXPECT_EQ(find_genre_preset("trance").instruments().size(), 7u);
    EXPECT_FALSE(genre_has_drops("rock"));
    EXPECT_TRUE(genre_has_drops("house"));
    // A name like this one counts as having drops, so the false for "rock" cannot come from the
    // default.
    EXPECT_TRUE(genre_has_drops("anything else"));
    const auto club = form_of_genre_kind(0, 1.0);
    ASSERT_EQ(club.size(), 7u);
    EXPECT_EQ(club[2].bars, 16u);
    EXPECT_EQ(form_of_genre_kind(1, 0.1)[1].bars, 4u);
}

TEST(GenrePresets, AssistantWordsReadTheSameTable) {
    // The sizes must match before the loop, which indexes both tables with the same i. Names are
    // compared row by row, so the order must agree as well; for aliases only the counts are
    // compared.
    ASSERT_EQ(assist::genre_rows().size(), genre_presets().size());
    for (std::size_t i = 0; i < genre_presets().size(); ++i) {
        EXPECT_EQ(assist::genre_rows()[i].name, genre_presets()[i].name);
        EXPECT_EQ(assist::genre_rows()[i].aliases.size(), genre_presets()[i].aliases().size());
    }
    EXPECT_EQ(assist::genre_of_text("some deep house please")->name, "deep house");
}

TEST(InstrumentTable, Roles) {
    // Small differences in the text change the role: "cello" gives 2 but "cellos" 4, and "Drums"
    // gives 5 but " drums" with a leading space 1. Trimming or shortening names before the lookup
    // would therefore alter results.
    const std::pair<const char*, int> cases[] = {
        {"  Violins ", 0}, {"Second Violins", 3}, {"cellos", 4},   {"cello", 2},  {"Bass Guitar", 2},
        {"synth bass", 2}, {"808 bass", 2},       {"bass lead", 2}, {"lead pad", 0}, {"dark pad", 4},
        {"tabla", 1},      {" drums", 1},         {"Drums", 5},     {"Brass", 0},  {"VOICE", 0},
        {"riser", 4},      {"strings", 4},        {"arp", 3},       {"pluck", 3},  {"guitar", 1},
        {"hand drums", 5},
    };
    for (const auto& [name, role] : cases) EXPECT_EQ(role_of_instrument_name(name), role) << name;
    EXPECT_EQ(instrument_table().size(), 55u);
    EXPECT_EQ(instrument_table()[54].aliases().size(), 10u);
    EXPECT_FALSE(is_chorus_name("Chorus"));
    EXPECT_FALSE(is_chorus_name("pre-chorus"));
    EXPECT_TRUE(is_chorus_name("climax"));
    EXPECT_EQ(section_family_of_name("pre-chorus"), "build");
    EXPECT_EQ(section_family_of_name("solo"), "verse");
    EXPECT_EQ(section_family_of_name("breakdown"), "break");
}

TEST(PartRoles, GuessAndWeight) {
    // Four three-note chords, one every four beats. Only the length varies: 4 fills the gap to the
    // next chord and reads as a pad, 1 leaves rests and reads as chords.
    auto block = [](double len) {
        std::vector<TheoryNote> n;
        for (int b = 0; b < 4; ++b)
            for (int k : {60, 64, 67}) n.push_back({b * 4.0, len, 1.0, static_cast<std::uint8_t>(k)});
        return n;
    };
    // The drum flag decides before the notes are looked at, even when there are none.
    EXPECT_EQ(guess_part_role({}, true), "drums");
    EXPECT_EQ(guess_part_role({}, false), "empty");
    EXPECT_EQ(guess_part_role(block(4), false), "pad");
    EXPECT_EQ(guess_part_role(block(1), false), "chords");
    auto line = [](int key, double len) {
        std::vector<TheoryNote> n;
        for (int i = 0; i < 8; ++i) n.push_back({i * 1.0, len, 1.0, static_cast<std::uint8_t>(key)});
        return n;
    };
    // Register and length both matter: with length 0.25, key 50 is a lead but key 60 an arp, and
    // key 60 becomes a lead again at 0.5.
    EXPECT_EQ(guess_part_role(line(45, 1), false), "bass");
    EXPECT_EQ(guess_part_role(line(50, 0.25), false), "lead");
    EXPECT_EQ(guess_part_role(line(60, 0.25), false), "arp");
    EXPECT_EQ(guess_part_role(line(60, 0.5), false), "lead");
    // The median is the upper middle key; two notes per onset are chordal.
    EXPECT_EQ(guess_part_role({{0, 1, 1, 40}, {1, 1, 1, 70}}, false), "lead");
    EXPECT_EQ(guess_part_role({{0, 1, 1, 40}, {0, 1, 1, 70}, {1, 1, 1, 41}, {1, 1, 1, 71}}, false), "chords");
    EXPECT_EQ(guess_part_role({{0, 1, 1, 60}}, true), "drums");
    EXPECT_NEAR(part_role_weight(line(60, 1)).second, 2.21, 1e-12);
    auto quiet = line(60, 1);
    for (auto& n : quiet) n.weight = 0;
    EXPECT_NEAR(part_role_weight(quiet).second, 1.19, 1e-12);
    // A weight of 3 gives the same 2.21 as a weight of 1, so weights above 1 add nothing.
    for (auto& n : quiet) n.weight = 3;
    EXPECT_NEAR(part_role_weight(quiet).second, 2.21, 1e-12);
    EXPECT_NEAR(part_role_weight(block(4)).second, 1.3, 1e-12);
    // The starts 0 and 0.01 count as one onset, so four notes over three onsets give 4/3.
    EXPECT_DOUBLE_EQ(notes_per_onset({{0, 1, 1, 60}, {0.01, 1, 1, 62}, {1, 1, 1, 64}, {2, 1, 1, 65}}), 4.0 / 3.0);
    EXPECT_EQ(notes_per_onset({}), 1.0);
    // Starts at 1.04 and 1.09 fall on two eighths, 1.0 and 1.05 on one.
    EXPECT_DOUBLE_EQ(notes_per_onset({{1.0, 1, 1, 60}, {1.05, 1, 1, 62}}), 2.0);
    EXPECT_DOUBLE_EQ(notes_per_onset({{1.04, 1, 1, 60}, {1.09, 1, 1, 62}}), 1.0);
}

TEST(SongFeel, OneFeelPerSection) {
    GeneratedSong song;
    song.genre = "pop";
    song.sections = {{"intro", 0.3, 4}, {"verse", 0.55, 8}, {"chorus", 0.9, 8}};
    EXPECT_EQ(assist::emotion_arc_of_song(song).size(), 3u);
    // The genre stays set, so the empty arc follows from the missing sections alone.
    song.sections.clear();
    EXPECT_TRUE(assist::emotion_arc_of_song(song).empty());
}

}  // namespace
}  // namespace tovu::music
