/*
 * Checks how a genre and a sound name lead to a factory preset. Genre and sound give family words
 * or named presets, those give candidates, and variant, seed and voice class pick one of them; the
 * label tests then join the pick to a titled role name. Other tests cover finding a preset from a
 * patch file, choosing sub presets and choosing partners for switching. Picks have to repeat for
 * equal input, so expected values often come from calling the lower level function with the same
 * arguments.
 */
#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>
#include <unistd.h>

#include "daw/inst/nova_steps.h"
#include "zori/patch_choice.h"

namespace z = tovu::zori;
using tovu::daw::NovaPreset;
using tovu::daw::VoiceClass;

TEST(ZoriChoice, GenresAndDraws) {
    int count = 0;
    // Adding up the bool results lets one comparison cover the list: a single rejected genre
    // leaves the sum below 18.
    for (const char* g : {"edm", "trap", "house", "riddim", "trance", "garage", "dubstep", "hyperpop", "big room",
                          "breakbeat", "hardstyle", "neurofunk", "deep house", "bass house", "future bass",
                          "colour bass", "drum and bass", "melodic dubstep"})
        count += z::is_nova_genre(g);
    EXPECT_EQ(count, 18);
    // Genre names are matched with case.
    EXPECT_FALSE(z::is_nova_genre("EDM"));
    EXPECT_FALSE(z::is_nova_genre("pop"));
    EXPECT_EQ(z::word_salt(""), 0xF8BB92C9E384CE09ull);
    EXPECT_EQ(z::seeded_unit(5, 9), z::seeded_unit(5, 9));
    EXPECT_NE(z::seeded_unit(5, 9), z::seeded_unit(6, 9));
    for (std::uint64_t s = 0; s < 200; ++s) {
        // The multiplier spreads the seeds over many bits, and s = 0 covers seed 0. Both ends of
        // the unit range are allowed.
        const float u = z::seeded_unit(s * 0x1234567ull, z::word_salt("pad"));
        EXPECT_GE(u, 0.0f);
        EXPECT_LE(u, 1.0f);
    }
}

TEST(ZoriChoice, FamilyWordsAndNamedLists) {
    using W = std::vector<std::string_view>;
    EXPECT_EQ(z::family_words_for_sound("trap", "keys"), W{});
    // Comparing vectors fixes the order of the words as well as the set.
    EXPECT_EQ(z::family_words_for_sound("house", "keys"), (W{"stab", "keys"}));
    EXPECT_EQ(z::family_words_for_sound("dubstep", "chords"), W{"chord"});
    EXPECT_EQ(z::family_words_for_sound("neurofunk", "growl bass"), (W{"neuro", "reese"}));
    EXPECT_EQ(z::family_words_for_sound("riddim", "growl bass"), (W{"riddim", "growl"}));
    EXPECT_EQ(z::family_words_for_sound("edm", "growl bass"), (W{"growl", "talk", "riddim"}));
    EXPECT_EQ(z::family_words_for_sound("house", "warm pad"), W{});
    EXPECT_EQ(z::family_words_for_sound("dubstep", "dark pad"), W{"pad"});
    EXPECT_EQ(z::named_presets_for_sound("lofi", "warm pad"), (W{"Breathing Pad", "Organ Pad"}));
    EXPECT_EQ(z::named_presets_for_sound("rock", "pluck"), W{});
    // Every family word the table names has at least one factory preset.
    std::set<std::string_view> words;
    // Gathers words over 6 genres and 14 sounds, so a word without a preset shows up here instead
    // of as an empty pick. The set keeps views after the returned vector is gone, so the words
    // must live in longer lasting storage.
    for (const char* g : {"edm", "house", "riddim", "drum and bass", "future bass", "dubstep"})
        for (const char* s : {"arp", "keys", "chords", "brass", "stab chord", "sub bass", "acid bass", "pluck bass",
                              "growl bass", "wobble bass", "laser lead", "synth lead", "supersaw lead", "warm pad"})
            for (std::string_view w : z::family_words_for_sound(g, s)) words.insert(w);
    for (std::string_view w : words) EXPECT_FALSE(tovu::daw::presets_of_family(w).empty()) << w;
}

TEST(ZoriChoice, PickIsSeededAndFitsTheVoice) {
    const auto first = z::pick_nova_patch_for_role("riddim", "growl bass", 0, 0, VoiceClass::OneNote);
    ASSERT_TRUE(first);
    const NovaPreset* p = tovu::daw::nova_preset_named(*first);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->family, "riddim");
    EXPECT_NE(tovu::daw::nova_voice_mode_name(*p), "poly");
    // Seed 0: the variant alone walks the kept candidates.
    std::vector<std::string> walk;
    for (std::uint64_t v = 0; v < 40; ++v)
        walk.push_back(*z::pick_nova_patch_for_role("riddim", "growl bass", v, 0, VoiceClass::OneNote));
    const std::set<std::string> distinct(walk.begin(), walk.end());
    EXPECT_GT(distinct.size(), 1u);
    // Stepping the variant visits each kept candidate once before repeating. With n distinct
    // names, variant n lands on the first again, which needs n below the 40 variants tried.
    EXPECT_EQ(walk[0], walk[distinct.size()]);  // wraps after the last kept candidate
    EXPECT_EQ(z::pick_nova_patch_for_sound("riddim", "growl bass", 3, 77),
              z::pick_nova_patch_for_sound("riddim", "growl bass", 3, 77));
    // Three ways through the table: a sound without family words, an unknown genre, and a named
    // preset that is still found at variant 5.
    EXPECT_EQ(z::pick_nova_patch_unseeded("trap", "keys", 0), std::nullopt);
    EXPECT_EQ(z::pick_nova_patch_unseeded("polka", "growl bass", 0), std::nullopt);
    EXPECT_EQ(z::pick_nova_patch_unseeded("lofi", "keys", 5), std::optional<std::string>("Lofi Keys"));
    // Seeds begin at 1 because seed 0 takes the unseeded walk. This preset must not turn up for
    // any of the 299 seeds.
    for (std::uint64_t seed = 1; seed < 300; ++seed) {
        const auto laser = z::pick_nova_patch_for_sound("edm", "laser lead", 0, seed);
        ASSERT_TRUE(laser);
        EXPECT_NE(*laser, "Siren Screech");
    }
    // A chordal pick gets a poly preset when any exists for the family.
    const auto pad = z::pick_nova_patch_for_sound("dubstep", "warm pad", 0, 11);
    ASSERT_TRUE(pad);
    EXPECT_EQ(tovu::daw::nova_voice_mode_name(*tovu::daw::nova_preset_named(*pad)), "poly");
}

TEST(ZoriChoice, VoiceFitScores) {
    const NovaPreset* poly = tovu::daw::nova_preset_named("Crystal Pluck");
    const NovaPreset* mono = tovu::daw::nova_preset_named("Warm Sub");
    ASSERT_TRUE(poly && mono);
    // For single notes a mono preset scores 2 and a poly one still 1, while for chords a mono
    // preset scores 0. Poly is thus usable for a line, but mono is the worst fit for chords.
    EXPECT_EQ(z::voice_fit_score(*poly, VoiceClass::OneNote), 1);
    EXPECT_EQ(z::voice_fit_score(*mono, VoiceClass::OneNote), 2);
    EXPECT_EQ(z::voice_fit_score(*poly, VoiceClass::Chordal), 2);
    EXPECT_EQ(z::voice_fit_score(*mono, VoiceClass::Chordal), 0);
    EXPECT_EQ(z::voice_fit_score(*mono, VoiceClass::Either), 1);
    const NovaPreset* both[] = {poly, mono};
    // Only the best score survives: poly has 2 and mono 0, so one preset is left of the two.
    EXPECT_EQ(z::keep_best_voice_fit(both, VoiceClass::Chordal, 2), std::vector<const NovaPreset*>{poly});
}

TEST(ZoriChoice, FindPresetFromPatchFile) {
    namespace fs = std::filesystem;
    // The process id in the directory name keeps test runs at the same time from sharing files.
    const fs::path dir = fs::temp_directory_path() / ("tovu_zori_find_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Each stream is a temporary, closed at the end of its statement, so the text is on disk
    // before the lookup reads it. The comment and the bare name line must be skipped, and the name
    // matches in spite of its lower case.
    std::ofstream(dir / "x.tovu") << "# c\nname\nname = \"crystal pluck\"\n";
    std::ofstream(dir / "Zori_Hungry_Zarad.tovu") << "name = \"Nothing Like It\"\n";
    std::ofstream(dir / "zori_hungry_zarad.tovu") << "type = nova\n";
    EXPECT_EQ(z::find_nova_preset((dir / "x.tovu").string())->name, "Crystal Pluck");
    // The name inside the file fits no preset, so the file name after Zori_ decides, with
    // underscores read as spaces.
    EXPECT_EQ(z::find_nova_preset((dir / "Zori_Hungry_Zarad.tovu").string())->name, "Hungry Zarad");
    // Without a name line the file name is all there is, and in lower case it does not match.
    EXPECT_EQ(z::find_nova_preset((dir / "zori_hungry_zarad.tovu").string()), nullptr);
    // The file need not exist, since the path alone can name the preset.
    EXPECT_EQ(z::find_nova_preset("/missing/Zori_Warm_Sub.tovu")->name, "Warm Sub");
    EXPECT_EQ(z::find_nova_preset(""), nullptr);
    fs::remove_all(dir);
}

TEST(ZoriChoice, SubPresetAndPartners) {
    std::set<std::string_view> subs;
    // The set stores views, so the returned names must outlive the call. 64 seeds have to reach
    // both sub presets and no other.
    for (std::uint64_t s = 0; s < 64; ++s) subs.insert(z::pick_sub_preset("house", s));
    EXPECT_EQ(subs, (std::set<std::string_view>{"Warm Sub", "Clean Sub"}));
    const NovaPreset* sub = tovu::daw::nova_preset_named("Warm Sub");
    EXPECT_TRUE(z::switch_partner_presets(*sub, 3).empty());
    const NovaPreset* growl = tovu::daw::nova_preset_named("Hungry Zarad");
    ASSERT_TRUE(growl);
    const std::vector<std::string> partners = z::switch_partner_presets(*growl, 5);
    ASSERT_EQ(partners.size(), 2u);
    // The first partner shares the switch word of the starting preset but is a different preset;
    // the second comes from the riddim group.
    EXPECT_EQ(tovu::daw::nova_preset_named(partners[0])->switch_word, growl->switch_word);
    EXPECT_EQ(tovu::daw::nova_preset_named(partners[1])->switch_word, "riddim");
    EXPECT_NE(partners[0], growl->name);
    EXPECT_EQ(partners, z::switch_partner_presets(*growl, 5));
    EXPECT_TRUE(z::supersaw_in_nova_genre(*tovu::daw::nova_preset_named("Neon Supersaw"), "trance"));
    EXPECT_FALSE(z::supersaw_in_nova_genre(*tovu::daw::nova_preset_named("Neon Supersaw"), "pop"));
}

TEST(NovaRoleLabels, TitledRoleAndThePickedPreset) {
    struct Case {
        const char* genre;
        const char* role;
        const char* titled;
        std::size_t i;
        std::uint64_t seed;
    };
    // The odd names test the titling: a double space is kept, and an accented first letter of more
    // than one byte is still raised to upper case.
    for (const Case c : {Case{"dubstep", "sub bass", "Sub Bass", 0, 5}, Case{"dubstep", "sub  bass", "Sub  Bass", 1, 5},
                         Case{"house", "lead", "Lead", 2, 9}, Case{"trance", "élan pad", "Élan Pad", 0, 1},
                         Case{"dubstep", "no such sound at all", "No Such Sound At All", 0, 3}}) {
        SCOPED_TRACE(c.role);
        // The label's variant is the role position plus the offset passed in, here seed % 3: seed
        // 5 at position 1 gives 1 + 2 = 3.
        const auto want = z::pick_nova_patch_for_sound(c.genre, c.role, c.i + c.seed % 3, c.seed);
        const auto got = z::nova_role_patch_label(c.genre, c.seed % 3, c.seed, c.i, c.role);
        ASSERT_EQ(got.has_value(), want.has_value());
        if (got) { EXPECT_EQ(*got, std::string(c.titled) + " " + *want); }
    }
    // The loop also accepts cases where both sides are empty, so this makes sure that a label does
    // come out.
    ASSERT_TRUE(z::nova_role_patch_label("dubstep", 0, 5, 0, "sub bass"));
    // The list step: positions count every role, roles without a preset drop.
    const std::vector<std::string> roles = {"sub bass", "lead", "pad"};
    std::vector<std::string> want;
    for (std::size_t i = 0; i < roles.size(); ++i)
        if (auto l = z::nova_role_patch_label("dubstep", 11 % 3, 11, i, roles[i])) want.push_back(*l);
    EXPECT_EQ(z::nova_role_labels("dubstep", 11, roles), want);
    // Without this, two empty lists would count as equal above.
    EXPECT_FALSE(want.empty());
    EXPECT_TRUE(z::nova_role_labels("dubstep", 11, {}).empty());
}
