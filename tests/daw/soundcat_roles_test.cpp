/*
 * Checks the rules that connect musical roles with sounds: the guide and glossary texts, the drum
 * kit chosen for a style, whether measured traits suit a role, which instruments may play it, and
 * how labels describe a sound. The tests are table-driven or use the factory presets and share no
 * state. Several expectations are exact counts or exact strings, so a change of wording in the
 * texts shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "daw/inst/nova_presets.h"
#include "daw/soundcat/role_glossary.h"

using namespace tovu::daw;

TEST(SoundcatRoles, GuideAndGlossary) {
    const std::string guide = plugin_guide_text();
    // Exact counts catch a line lost from or added to the guide, which the start and end checks
    // would miss.
    EXPECT_EQ(std::count(guide.begin(), guide.end(), '\n'), 14);
    EXPECT_TRUE(guide.starts_with("Instruments available (choose a role; each role is played by the plugin that suits it):\n- Tovu Razuv: "));
    EXPECT_TRUE(guide.ends_with("never choose microtonal, detuned or clangorous sounds for harmony parts.\n"));
    for (const char* absent : {"Sampler:", "Tovu Slicer", "Script synth"}) EXPECT_EQ(guide.find(absent), std::string::npos) << absent;
    EXPECT_NE(guide.find("\n- Tovu Rozuziro: "), std::string::npos);
    EXPECT_EQ(role_glossary_text().size(), 987u);
    EXPECT_EQ(role_glossary_text().find('\n'), std::string_view::npos);
    ASSERT_EQ(song_role_words().size(), 30u);
    EXPECT_EQ(song_role_words().front(), "drums");
    EXPECT_EQ(song_role_words().back(), "hyper lead");
    // Catalogue ranks compare role words byte for byte.
    EXPECT_EQ(soundcat_category_of_role("bass"), 0);
    // "Bass" is treated as an unknown word and gets 9, one past "any", so unknown roles rank
    // behind it.
    EXPECT_EQ(soundcat_category_of_role("Bass"), 9);
    EXPECT_EQ(soundcat_category_of_role("any"), 8);
}

TEST(SoundcatRoles, KitForStyleWords) {
    // The style is tried first, then the genre, and the tempo decides only when neither gives a
    // kit. With both empty, 90 bpm gives the 808 kit and 112 the 909; a tempo of 0 also gives the
    // 909. "polka" matches nothing by itself, but "LOFI drums" is found in its style whatever the
    // case.
    struct Case {
        const char* genre;
        const char* style;
        double bpm;
        const char* kit;
    };
    const std::vector<Case> cases = {
        {"house", "brushed snare", 124, "Kit Brushes"},  // style words before the genre
        {"Jazz ", "", 100, "Kit Brushes"},               // trimmed, lower-cased, first kit listing it
        {"techno", "", 130, "Kit Techno Hard"},
        {"", "breakbeat", 0, "Kit Drum and Bass"},
        {"", "trap metal", 0, "Kit Trap"},
        {"", "", 90, "Kit Electro 808"},
        {"", "", 112, "Kit House 909"},
        {"", "", 0, "Kit House 909"},
        {"dubstep", "", 140, "Kit Industrial"},
        {"witch house", "", 70, "Kit Trap"},
        {"polka", "LOFI drums", 80, "Kit LoFi"},
        {"afrobeat", "", 100, "Kit Afro Percussion"},
    };
    for (const Case& c : cases) EXPECT_EQ(kit_for_style_words(c.genre, c.style, c.bpm), c.kit) << c.genre << "/" << c.style;
}

TEST(SoundcatRoles, TraitsFitRoles) {
    // Only deviation and clash vary between the pitched cases, so a differing result comes from
    // the role or from one of these two.
    auto pitched = [](float dev, float clash) { return SoundTraits{true, dev, clash, 1000.0f, 20.0f, 0.6f, 0.1f}; };
    const SoundTraits unpitched{};
    struct Case {
        const char* role;
        std::optional<SoundTraits> t;
        bool fits;
    };
    // Limits depend on the role. A deviation of 10 suits a bell and 16 does not, while a riser
    // takes 25; a clash of 0.7 rules out a pad but not keys. Unpitched sounds pass for drums and
    // vocal lead, but not for bell or pad. The NaN row matters because NaN fails every ordered
    // comparison, so a test written as "deviation > limit" would let it through.
    const std::vector<Case> cases = {
        {"Bell", pitched(10, 0), true},
        {"Bell", pitched(16, 0), false},
        {"bell", unpitched, false},
        {"vocal lead", unpitched, true},
        {"choir", pitched(21, 0), false},
        {"pad", pitched(5, 0.7f), false},
        {"keys", pitched(5, 0.7f), true},
        {"laser lead", pitched(5, 0.85f), true},
        {"riser", pitched(25, 0.9f), true},
        {"drums", unpitched, true},
        {"texture", pitched(26, 0), false},
        {"pad", unpitched, false},
        {"pad", pitched(std::nanf(""), 0), false},
        {"pad", std::nullopt, true},  // not measured: accepted
    };
    for (const Case& c : cases) EXPECT_EQ(traits_fit_role(c.role, c.t), c.fits) << c.role;
}

TEST(SoundcatRoles, InstrumentForRole) {
    // The role word is matched with its case here: "Riser" is refused where "riser" is accepted,
    // whatever the preset is called.
    EXPECT_FALSE(soundcat_instrument_for_role("Riser", "cinema", "anything"));
    EXPECT_TRUE(soundcat_instrument_for_role("riser", "cinema", "anything"));
    // A preset name that is not in the list does not rule the instrument out for a lead.
    EXPECT_TRUE(soundcat_instrument_for_role("lead", "nova", "no such preset"));
    EXPECT_TRUE(soundcat_instrument_for_role("lead", "chip", "no such preset"));
    // Zori presets: by their role word and range.
    const NovaPreset* bass = nullptr;
    const NovaPreset* pad = nullptr;
    for (const NovaPreset& p : nova_factory_preset_list()) {
        // Takes the first preset of each role from the list itself, so the test does not depend on
        // particular preset names.
        if (!bass && p.role == "bass") bass = &p;
        if (!pad && p.role == "pad") pad = &p;
    }
    // Both pointers are used below, so the test stops here if the list lacks either role.
    ASSERT_TRUE(bass && pad);
    EXPECT_TRUE(soundcat_instrument_for_role("bass", "nova", bass->name));
    EXPECT_FALSE(soundcat_instrument_for_role("lead", "nova", bass->name));
    EXPECT_FALSE(soundcat_instrument_for_role("strings", "nova", bass->name));
    EXPECT_TRUE(soundcat_instrument_for_role("pad", "nova", pad->name));
    EXPECT_FALSE(soundcat_instrument_for_role("bass", "nova", pad->name));
    // None suits: every candidate comes back in order; none given: none.
    const std::vector<std::pair<std::string, std::string>> cands = {
        {"cinema", "a"}, {"cinema", "b"}, {"cinema", "c"}};
    // The filter falls back to the full list, so a caller that passes candidates always gets some
    // back.
    EXPECT_EQ(filter_presets_for_role("lead", cands), cands);
    EXPECT_TRUE(filter_presets_for_role("lead", {}).empty());
    const std::vector<std::pair<std::string, std::string>> mixed = {{"cinema", "a"}, {"nova", "x"}};
    // One suitable candidate is enough to drop the unsuitable ones; the fallback applies only when
    // none is left.
    EXPECT_EQ(filter_presets_for_role("lead", mixed), (std::vector<std::pair<std::string, std::string>>{{"nova", "x"}}));
}

TEST(SoundcatRoles, LabelsWithSoundWords) {
    const SoundTraits warm{true, 3.0f, 0.1f, 1200.0f, 60.0f, 0.8f, 0.2f};
    EXPECT_EQ(label_with_traits("Soft Pad", warm), "Soft Pad (in tune, soft attack, sustained, warm)");
    // Without measurements the label stays as it is, with no empty brackets added; a file that
    // does not exist has the same effect below.
    EXPECT_EQ(label_with_traits("Soft Pad", std::nullopt), "Soft Pad");
    EXPECT_EQ(label_with_sound_words("Nothing", "/no/such/file.tovu"), "Nothing");
}
