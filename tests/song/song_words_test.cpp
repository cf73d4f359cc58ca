/*
 * Checks how free text from a song request becomes fixed table names and values, and how a seed
 * then picks the song's opening. The word tests run small tables of request text against lookups
 * for ensembles, instruments, genres, voices and feel. Several cases hold two competing words, so
 * they pin which match wins, and the empty string must give a defined result. The last two tests
 * turn from text to a built song: one covers the choice of opening, the other the number drawn
 * from the seed.
 */
#include "song/song_words.h"

#include <gtest/gtest.h>

#include "assist/genre_words.h"
#include "song/song_rng.h"

namespace {

using namespace tovu::song;

TEST(SongWords, EnsemblesMatchWholePhrasesFirstRowFirst) {
    struct Case {
        const char* text;
        const char* ensemble;  // "" for none
    };
    // The result is the name of the matched table row, which need not occur in the text: "a jazz
    // trio" gives "jazz combo". "orchestras" finds nothing because a phrase has to end at a word
    // boundary.
    const Case cases[] = {
        {"a string quartet please", "string quartet"},
        {"Baroque, with a harpsichord", "baroque ensemble"},
        {"a big band with strings", "big band"},
        {"a jazz trio", "jazz combo"},
        {"Piano solo", "solo piano"},
        {"orchestral quartet of strings", "string quartet"},
        {"a hip-hop beat", ""},
        {"orchestras", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        const Ensemble* e = find_ensemble_in_text(c.text);
        // No match comes back as a null pointer, turned into an empty string here so that it
        // compares equal to the "" in the table.
        EXPECT_EQ(e ? std::string(e->name) : std::string(), c.ensemble) << c.text;
    }
    // The first matching row wins, so row order is part of the behaviour. A row added or moved has
    // to be reflected in this size and in the index below.
    EXPECT_EQ(ensembles().size(), 20u);
    EXPECT_EQ(ensembles()[4].members.size(), 9u);
}

TEST(SongWords, CatalogueInstrumentsLongestAliasFirst) {
    using V = std::vector<std::string>;
    // The result does not follow the order of the text: tenor is written first, yet alto is listed
    // first.
    EXPECT_EQ(instruments_mentioned("tenor sax and alto saxophone"), (V{"alto sax", "tenor sax"}));
    EXPECT_EQ(instruments_mentioned("Cellos, please!"), (V{"cellos"}));
    EXPECT_EQ(instruments_mentioned("some celli"), (V{"cellos"}));
    EXPECT_EQ(instruments_mentioned("A double bass line"), (V{"upright bass"}));
    EXPECT_EQ(instruments_mentioned("violinist"), V{});
    // The same words name the ensemble "solo piano" in the test above but count as no catalogue
    // instrument here.
    EXPECT_EQ(instruments_mentioned("Piano solo"), V{});
    EXPECT_TRUE(text_mentions_phrase("Hip-hop, now", "hip-hop"));
    EXPECT_FALSE(text_mentions_phrase("hiphopper", "hiphop"));
}

TEST(SongWords, PartWordsInOrderWithoutRepeats) {
    using V = std::vector<std::string>;
    EXPECT_EQ(instrument_words_of_text("Pianos and a sax"), (V{"piano", "brass"}));
    EXPECT_EQ(instrument_words_of_text("strings, violin and cello"), (V{"strings"}));
    // Bells come last in the text and first in the result, so the order is not that of the
    // request. In the line above, three words of one family collapse into a single entry.
    EXPECT_EQ(instrument_words_of_text("an 808 with reese and bells"), (V{"bell", "sub bass", "growl bass"}));
    EXPECT_EQ(instrument_words_of_text(""), V{});
    EXPECT_EQ(plan_role_names().size(), 30u);
    // Only names exactly "drums" go; "Drums" and "drums kit" stay, in order.
    V names{"drums", "drums kit", "piano", "Drums", "drums"};
    drop_drums_part(names);
    EXPECT_EQ(names, (V{"drums kit", "piano", "Drums"}));
}

TEST(SongWords, GenreWordsLongestWins) {
    struct Case {
        const char* text;
        const char* genre;
    };
    // "dark" alone means witch house and "club" alone means house, but a longer genre word in the
    // same text beats them: in the first row "synthwave" (9 letters) wins over "dark" (4).
    const Case cases[] = {
        {"a dark synthwave song", "synthwave"},
        {"deep house groove", "deep house"},
        {"acid techno", "acid techno"},
        {"some hip-hop, please", "hip hop"},
        {"dark", "witch house"},
        {"a club track", "house"},
    };
    for (const Case& c : cases) {
        const auto m = tovu::assist::genre_of_text(c.text);
        // The match is optional; ASSERT leaves the test before an empty one is dereferenced on the
        // next line.
        ASSERT_TRUE(m) << c.text;
        EXPECT_EQ(m->name, c.genre) << c.text;
    }
    EXPECT_FALSE(tovu::assist::genre_of_text("a song"));
}

TEST(SongWords, VoiceFeelOpeningAndMovementWords) {
    struct Voice {
        const char* text;
        bool lyrics;
        const char* voice;
    };
    // Lyrics with no voice word fall back to "mei". "a choir" gives "choir" without lyrics but
    // "mei" with them, and "instrumental" gives no voice even when lyrics are set.
    const Voice voices[] = {
        {"female vocal", false, "aria"}, {"woman and male vocal", false, "kai"}, {"tenor singer", false, "kai"},
        {"sung", false, "mei"},          {"diva vocal", false, "aria"},          {"a choir", false, "choir"},
        {"a choir", true, "mei"},        {"instrumental vocal", true, ""},       {"a boy sings", false, "kai"},
        {"piano", false, ""},            {"", true, "mei"},                      {"a girl sings", false, "aria"},
        // A voice word alone asks for no voice; it picks the voice once one
        // is wanted (lyrics, or vocal, singer, sung, sings).
        {"tenor", false, ""},            {"diva", false, ""},                    {"tenor", true, "kai"},
        {"diva", true, "aria"},
    };
    for (const Voice& v : voices) EXPECT_EQ(voice_of_request(v.text, v.lyrics), v.voice) << v.text;
    // "tight" outranks "live" and forces 0. Without a feel word the genre decides, as the empty
    // requests below show.
    EXPECT_EQ(human_feel_of_request("tight live band", "pop"), 0.0);
    EXPECT_EQ(human_feel_of_request("alive", "pop"), 0.85);
    EXPECT_EQ(human_feel_of_request("", "pop"), 0.35);
    EXPECT_EQ(human_feel_of_request("", "trap"), 0.2);
    EXPECT_EQ(human_feel_of_request("", "witch house"), 0.5);
    EXPECT_EQ(human_feel_of_request("", "folk"), 0.75);
    // Starting with the chorus outranks the drum intro named in the same text.
    EXPECT_EQ(opening_of_request("it starts with the chorus and a drum intro"), "cold");
    EXPECT_EQ(opening_of_request("fade in slowly"), "swell");
    EXPECT_EQ(opening_of_request("plain"), "");
    EXPECT_EQ(movements_of_request("in two movements"), "2");
    EXPECT_EQ(movements_of_request("a single movement"), "1");
    // The bare plural means 3, while the bare singular below gives no count at all. Counts are
    // returned as text.
    EXPECT_EQ(movements_of_request("movements"), "3");
    EXPECT_EQ(movements_of_request("a movement"), "");
    EXPECT_EQ(movements_of_request("3 movements"), "3");
}

// Builds a song whose opening is left on "auto", with an intro, a verse and a chorus. Tests then
// change just the field they are about, such as the seed or the first section's name.
tovu::music::GeneratedSong opening_song(const char* genre, const char* arc, std::vector<std::string> parts) {
    tovu::music::GeneratedSong s;
    s.genre = genre;
    s.arc = arc;
    s.intro = "auto";
    s.instruments = std::move(parts);
    s.sections = {{"intro", 0.3, 4}, {"verse", 0.5, 8}, {"chorus", 0.9, 8}};
    return s;
}

TEST(SongWords, AutomaticOpening) {
    tovu::music::GeneratedSong s = opening_song("pop", "release", {"drums", "piano"});
    s.intro = "drone";
    // An intro other than "auto" is returned as it stands.
    EXPECT_EQ(choose_song_opening(s), "drone");
    s.intro = "auto";
    s.sections.front().name = "verse";
    // With no intro section in front, the choice is "swell"; the empty section list below must
    // give the same.
    EXPECT_EQ(choose_song_opening(s), "swell");
    s.sections.clear();
    EXPECT_EQ(choose_song_opening(s), "swell");
    // A lullaby without drums never opens on the beat, whatever the seed.
    for (std::uint64_t seed = 1; seed < 200; ++seed) {
        tovu::music::GeneratedSong l = opening_song("pop", "lullaby", {"piano", "warm pad", "synth lead"});
        l.seed = seed;
        const std::string o = choose_song_opening(l);
        EXPECT_NE(o, "beat") << seed;
        EXPECT_NE(o, "cold") << seed;  // a lullaby's cold weight is 0
    }
    // No part that can carry any opening but the swell: always swell.
    tovu::music::GeneratedSong bare = opening_song("pop", "storm", {});
    bare.sections = {{"intro", 0.3, 4}, {"verse", 0.5, 8}};
    for (std::uint64_t seed = 1; seed < 50; ++seed) {
        bare.seed = seed;
        EXPECT_EQ(choose_song_opening(bare), "swell");
    }
}

TEST(SongWords, OpeningDrawIsTheMixedXorshiftStep) {
    // seed 1: (1 * m + a) with bit 0 cleared, xor the mask, one step.
    std::uint64_t s = ((0x1BD5D266921D4BE5ULL + 0x6DAA2181541306B3ULL) & ~1ULL) ^ 0xD1B54A32D192ED03ULL;
    // Clearing bit 0 and then applying a mask whose bit 0 is set makes the state odd, hence never
    // zero, a value xorshift cannot leave. The step function is shared with the library, so this
    // test pins the seed mixing and the scaling, not the step itself.
    s = xorshift_step(s);
    // The remainder is at most 999999, so the largest possible draw is 0.999999.
    EXPECT_DOUBLE_EQ(opening_draw(1), static_cast<double>((s * 0x2545F4914F6CDD1DULL) % 1000000ULL) / 1e6);
    // Zero and all bits set are the two ends of the seed range; the sum in the mixing wraps modulo
    // 2^64.
    for (std::uint64_t seed : {0ULL, 7ULL, ~0ULL}) {
        EXPECT_GE(opening_draw(seed), 0.0);
        EXPECT_LT(opening_draw(seed), 1.0);
    }
}

}  // namespace
