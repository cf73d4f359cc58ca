/*
 * Covers how a recipe is chosen for a part: text is reduced to a role, words and a mood, gates
 * drop unsuitable recipes, the rest are scored and ranked, and a seed picks among those close to
 * the best. Ranked entries and picks point into the library passed in, so that vector must outlive
 * them and must not be resized meanwhile. An energy of -1 means no hint. The expected scores are
 * spelled out as sums, so a changed weight shows up in the term it belongs to.
 */
#include "recipes/recipe_select.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace tovu::recipes {
namespace {

// Builds a recipe that passes the instrument gate, since "synth" is not "none"; tests that need a
// recipe without an instrument overwrite it.
Recipe make(std::string id, std::string role, std::vector<std::string> genres = {}, std::vector<std::string> tags = {},
            std::vector<std::string> styles = {}) {
    Recipe r;
    r.id = std::move(id);
    // Copies from r.id because id itself has just been moved from.
    r.name = r.id;
    r.role = std::move(role);
    r.instrument = "synth";
    r.genres = std::move(genres);
    r.tags = std::move(tags);
    r.styles = std::move(styles);
    return r;
}

TEST(SongGenres, TableShape) {
    ASSERT_EQ(song_genres().size(), 30u);
    // Each genre lists itself first among its related ones, so code that walks the list meets the
    // exact match before its neighbours.
    for (const SongGenre& g : song_genres()) EXPECT_EQ(g.related.front(), g.name);
    EXPECT_DOUBLE_EQ(find_song_genre("drum and bass")->tempo, 174.0);
    EXPECT_EQ(find_song_genre("dnb"), nullptr);
}

TEST(RecipeRole, OfText) {
    struct Case {
        const char* text;
        const char* role;
    } cases[] = {
        {" Bass ", "bass"},      {"Electric Piano", ""}, {"Riser FX", "fx"}, {"Chord Stab", "chord"},
        {"drums", ""},           {"piano", ""},          {"fx", "fx"},       {"sub bass", "bass"},
        {"impact hits", "fx"},   {"warm pad", "pad"},
    };
    // An empty role means the text names nothing this table covers, as with drums and piano; Gates
    // shows that no recipe is then ranked or picked.
    for (const Case& c : cases) EXPECT_EQ(recipe_role_of_text(c.text), c.role) << c.text;
}

TEST(RecipeSelect, Words) {
    // Splits at spaces, hyphens and commas, drops the one-letter words "a" and "x", and keeps the
    // case, so callers that compare words must fold case themselves.
    EXPECT_EQ(text_words("a big-Drop, x ÜBER 808"), (std::vector<std::string>{"big", "Drop", "ÜBER", "808"}));
}

TEST(RecipeSelect, MoodOfRequest) {
    RequestMood m = mood_of_request("a dark and energetic drop");
    EXPECT_FLOAT_EQ(*m.valence, -0.7f);
    EXPECT_FLOAT_EQ(*m.energy, 0.95f);
    m = mood_of_request("warm but dark, calm");
    EXPECT_FLOAT_EQ(*m.valence, 0.2f);
    EXPECT_FLOAT_EQ(*m.energy, 0.3f);
    // No mood word leaves energy empty, which differs from an energy of 0.
    m = mood_of_request("");
    EXPECT_FALSE(m.energy);
}

TEST(RecipeSelect, GenreMatch) {
    Recipe r = make("t", "bass", {"techno"}, {}, {"industrial techno", "rave"});
    // No genre asked for is neutral at 0.5, between a named genre at 1.0 and no match at 0.0. A
    // style that equals or contains the genre gives 0.8.
    EXPECT_DOUBLE_EQ(genre_match_score(r, ""), 0.5);
    EXPECT_DOUBLE_EQ(genre_match_score(r, "Techno "), 1.0);
    EXPECT_DOUBLE_EQ(genre_match_score(r, "rave"), 0.8);
    Recipe s = make("s", "bass", {}, {}, {"industrial techno"});
    EXPECT_DOUBLE_EQ(genre_match_score(s, "techno"), 0.8);
    EXPECT_DOUBLE_EQ(genre_match_score(s, "jazz"), 0.0);
    EXPECT_DOUBLE_EQ(genre_match_score(make("n", "bass"), "trap"), 0.0);
}

TEST(RecipeSelect, Gates) {
    // One recipe for each gate. "none" is set up as a bass without an instrument and must not
    // appear in any list below, though its role fits.
    std::vector<Recipe> lib{make("sub808", "bass", {}, {"808"}), make("plain", "bass"),
                            make("riser", "fx", {}, {"riser"}), make("boom", "fx", {}, {"impact"}),
                            make("scape", "pad", {}, {"soundscape"}), make("none", "bass")};
    lib.back().instrument = "none";
    auto ids = [&](std::string_view role, std::string_view req) {
        std::vector<std::string> out;
        for (const RankedRecipe& e : rank_recipes(lib, role, "", req, -1.0)) out.push_back(e.recipe->id);
        // Sorted by id so that these checks cover who passes the gates and not how they rank.
        std::sort(out.begin(), out.end());
        return out;
    };
    // The gates work both ways: a sub bass part takes the 808 recipe alone, a plain bass leaves it
    // out, and a request that mentions the 808 lets both in.
    EXPECT_EQ(ids("sub bass", ""), std::vector<std::string>{"sub808"});
    EXPECT_EQ(ids("bass", ""), std::vector<std::string>{"plain"});
    EXPECT_EQ(ids("bass", "an 808 please"), (std::vector<std::string>{"plain", "sub808"}));
    EXPECT_EQ(ids("riser", ""), std::vector<std::string>{"riser"});
    EXPECT_EQ(ids("fx", ""), std::vector<std::string>{"riser"});
    EXPECT_EQ(ids("fx", "a big hit"), (std::vector<std::string>{"boom", "riser"}));
    EXPECT_TRUE(ids("pad", "").empty());
    EXPECT_EQ(ids("pad", "some ambience"), std::vector<std::string>{"scape"});
    EXPECT_TRUE(ids("drums", "").empty());
    EXPECT_EQ(pick_recipe(lib, "piano", "", "", -1, 1, {}), nullptr);
}

TEST(RecipeSelect, ScoresAndTies) {
    Recipe a = make("a_pad", "pad", {"house"});
    Recipe b = make("b_pad", "pad", {"house"});
    std::vector<Recipe> lib{b, a};
    auto ranked = rank_recipes(lib, "pad", "house", "", -1.0);
    ASSERT_EQ(ranked.size(), 2u);
    // Equal scores are ordered by id, not by library position: b_pad comes first in lib.
    EXPECT_EQ(ranked[0].recipe->id, "a_pad");
    // A full genre match is worth 4 * 1.0, and priority adds 0 here.
    EXPECT_DOUBLE_EQ(ranked[0].score, 4.0);
    // style 3, tag 2.5, name word 1.5; the role words weigh 1.5; energy hint.
    Recipe c = make("glass_pad", "pad", {}, {"shiny"}, {"dreamy"});
    c.priority = 0.25f;
    auto s = score_recipe(c, "pad", "", "shiny glass", 0.7);
    ASSERT_TRUE(s);
    // The terms in order: no genre asked (4 * 0.5), the tag "shiny", the name word "glass", an
    // energy hint equal to the recipe's 0.7, and the priority. Together 7.25.
    EXPECT_NEAR(*s, 4 * 0.5 + 2.5 + 1.5 + 1.0 + 0.25, 1e-6);
    auto d = score_recipe(c, "dreamy pad", "", "", -1);
    EXPECT_DOUBLE_EQ(*d, 2.0 + 3.0 * 1.5 + 0.25);
    // A multi-word style found in the request adds 2 on top of its words.
    Recipe e = make("e", "pad", {}, {}, {"boom bap"});
    EXPECT_DOUBLE_EQ(*score_recipe(e, "pad", "", "boom bap", -1), 2.0 + 2.0);
}

TEST(RecipeSelect, PickIsSeededWithinTheWindow) {
    Recipe x = make("x", "lead", {"trap"});
    x.priority = 5.0f;  // 9.0
    Recipe y = make("y", "lead", {"trap"});
    y.priority = 4.5f;  // 8.5
    Recipe z = make("z", "lead", {"trap"});
    z.priority = 3.9f;  // 7.9
    // The scores are 4 for the genre plus the priority: 9.0, 8.5 and 7.9.
    std::vector<Recipe> lib{x, y, z};
    std::set<std::string> seen;
    for (std::uint64_t seed = 0; seed < 40; ++seed) {
        const Recipe* p = pick_recipe(lib, "lead", "trap", "", -1, seed, {});
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p, pick_recipe(lib, "lead", "trap", "", -1, seed, {}));
        seen.insert(p->id);
    }
    // z lies 1.1 below the best and is out of reach, while y at 0.5 below is in.
    EXPECT_EQ(seen, (std::set<std::string>{"x", "y"}));
    const std::vector<std::string> excluded{"x"};
    seen.clear();
    for (std::uint64_t seed = 0; seed < 40; ++seed) seen.insert(pick_recipe(lib, "lead", "trap", "", -1, seed, excluded)->id);
    // Exclusion comes before the window is measured: without x the best is 8.5, and z is then just
    // 0.6 behind.
    EXPECT_EQ(seen, (std::set<std::string>{"y", "z"}));
    // A pick needs a genre match, while the ranking still lists the recipes that lack one.
    EXPECT_EQ(pick_recipe(lib, "lead", "jazz", "", -1, 0, {}), nullptr);
    EXPECT_FALSE(rank_recipes(lib, "lead", "jazz", "", -1).empty());
}

TEST(RecipeSelect, PickIndexFollowsTheSeedMix) {
    // The documented mix for seed 0 and 1, worked by hand.
    auto mix = [](std::uint64_t s) {
        std::uint64_t x = s ^ 0x5EC19E5ull;
        x *= 0x9E3779B97F4A7C15ull;
        // Clearing the lowest bit and then mixing in an odd constant leaves x odd, so the shift
        // steps below never start from zero, a state they could not leave.
        x &= ~1ull;
        x ^= 0xD1B54A32D192ED03ull;
        x ^= x >> 12;
        x ^= x << 25;
        x ^= x >> 27;
        return x * 0x2545F4914F6CDD1Dull;
    };
    std::vector<Recipe> lib;
    // Seven equal scores put all of them in the window, ordered by id. Single digits keep text
    // order equal to number order, so the picked index can be read from the id.
    for (int i = 0; i < 7; ++i) lib.push_back(make("r" + std::to_string(i), "arp"));
    for (std::uint64_t seed : {0ull, 1ull, 99ull, ~0ull})
        EXPECT_EQ(pick_recipe(lib, "arp", "", "", -1, seed, {})->id, "r" + std::to_string(mix(seed) % 7));
}

TEST(RecipeSelect, Find) {
    Recipe a = make("warm_pad", "pad");
    a.name = "warm pad";
    Recipe b = make("Warm Pad", "pad");
    b.name = "other";
    std::vector<Recipe> lib{a, b};
    // An exact id, after trimming, wins over an earlier entry whose name matches when case is
    // ignored.
    EXPECT_EQ(find_recipe(lib, " Warm Pad ")->id, "Warm Pad");
    EXPECT_EQ(find_recipe(lib, "WARM_PAD")->id, "warm_pad");
    // Ignoring case, this matches both the name of a and the id of b; a is the one returned.
    EXPECT_EQ(find_recipe(lib, "WARM PAD")->id, "warm_pad");
    EXPECT_EQ(find_recipe(lib, ""), nullptr);
    EXPECT_EQ(find_recipe(lib, "nope"), nullptr);
}

TEST(RecipeSteps, NoInstrumentForGenreAndFits) {
    Recipe mixonly = make("mix-only", "fx", {"house"});
    mixonly.instrument = "none";
    EXPECT_TRUE(recipe_no_instrument_for_genre("house", mixonly));
    EXPECT_FALSE(recipe_no_instrument_for_genre("polka", mixonly));
    Recipe synth = make("synth-one", "fx", {"house"});
    EXPECT_FALSE(recipe_no_instrument_for_genre("house", synth));
    // The instrument is compared with case, so "None" counts as an instrument.
    mixonly.instrument = "None";
    EXPECT_FALSE(recipe_no_instrument_for_genre("house", mixonly));

    const Recipe bass = make("bass-one", "bass", {"house"});
    for (const char* role : {"bass", "lead", "drums"}) {
        // The expected result comes from score_recipe, which ties the two functions together: a
        // recipe fits exactly when it gets a score. The check after the loop makes sure that at
        // least the bass role does fit.
        const bool fits = score_recipe(bass, role, "house", "", -1.0).has_value();
        EXPECT_EQ(recipe_if_fits(bass, role, "house", "", -1.0), fits ? &bass : nullptr) << role;
    }
    EXPECT_EQ(recipe_if_fits(bass, "bass", "house", "", -1.0), &bass);
}

}  // namespace
}  // namespace tovu::recipes
