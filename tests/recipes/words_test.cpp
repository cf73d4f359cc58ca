/*
 * Pins the exact wording that the recipe text functions give for a recipe, a mix and a typed
 * phrase. Tests that need a full recipe take a fresh one by value from riddim(), edit it and ask
 * for the text again, so the order of edits inside a test matters while the tests share no state.
 */
#include "recipes/recipe_words.h"

#include <gtest/gtest.h>

namespace tovu::recipes {
namespace {

Recipe riddim() {
    Recipe r;
    r.id = "deep_riddim";
    r.name = "Deep Riddim";
    r.role = "bass";
    r.instrument = "growl";
    r.genres = {"dubstep", "trap"};
    // The EQ step ends in an empty string, which the info text shows as "2. EQ: " with nothing
    // after the colon.
    r.fx_chain = {FxStep{"Drive", {}, std::nullopt, "grit"}, FxStep{"EQ", {}, std::nullopt, ""}};
    r.mix.sidechain = Side{};
    r.file = "bass.json";
    return r;
}

TEST(RecipeWords, SummaryAndRow) {
    Recipe r = riddim();
    EXPECT_EQ(recipe_summary(r), "Deep Riddim (growl bass, Drive > EQ, ducks under the kick)");
    r.fx_chain.clear();
    r.mix.sidechain.reset();
    EXPECT_EQ(recipe_summary(r), "Deep Riddim (growl bass, no effects)");
    const auto row = recipe_list_row(r);
    EXPECT_EQ(row[0], "deep_riddim");
    EXPECT_EQ(row[3], "dubstep, trap");
    EXPECT_EQ(row[4], "growl");
}

TEST(RecipeWords, InfoTexts) {
    Recipe r = riddim();
    r.techniques = {"one", "two"};
    r.composition.rhythm = "half time";
    // The spaces around AB must be trimmed: the text below reads "AB per 2 bar(s)".
    r.composition.switching = Switching{{"deep_riddim", "b"}, " AB ", "bar", 2};
    r.composition.pitch.slides = 0.25f;
    r.composition.pitch.glide_ms = 60.5f;
    r.composition.pitch.scoop = -2.0f;
    r.automation = {AutoTpl{}, AutoTpl{}};
    r.automation[0].target = "cutoff";
    r.automation[0].sections = {"build", "drop"};
    r.automation[0].shape = "ramp";
    r.automation[0].why = "opens";
    // Only the target is set here, so the line reads "hold in drop" from the defaults and, with no
    // reason given, has no second colon.
    r.automation[1].target = "vol";
    const auto t = recipe_info_texts(r);
    EXPECT_EQ(t[6], "one\ntwo");
    EXPECT_EQ(t[7], "1. Drive: grit\n2. EQ: ");
    EXPECT_EQ(t[8],
              "Register: E1 to C3 (MIDI 28-48)\nRhythm: half time\nSound switching: AB per 2 bar(s) over deep_riddim / b\n"
              "Pitch: slides on 25% of the held steps (60.5 ms glide); a -2.0 semitone scoop into each chord\n"
              "Automation: cutoff (ramp in build/drop): opens\nAutomation: vol (hold in drop)");
    EXPECT_EQ(t[9], "Level -8 dB, pan +0.00, ducks under the kick");
    EXPECT_EQ(t[13], "bass.json");
    // Instrument "none" drops the Register line, a riser replaces the slide and scoop wording, and
    // the unit "hit" leaves out the count of 2.
    r.instrument = "none";
    r.composition.pitch.riser = true;
    r.automation.clear();
    r.composition.switching->unit = "hit";
    EXPECT_EQ(recipe_info_texts(r)[8],
              "Rhythm: half time\nSound switching: AB per hit over deep_riddim / b\nPitch: a riser, it may sweep and bend");
    Recipe plain;
    EXPECT_EQ(recipe_info_texts(plain)[8], "Register: C3 to C5 (MIDI 48-72)\nPitch: none (the pitch guard keeps it still)");
}

TEST(RecipeWords, MixLine) {
    Mix m;
    m.level_db = 2.0f;
    m.pan = -0.25f;
    m.width = 0.625f;  // 125 %
    m.mono_below_hz = 120.4f;
    m.reverb = 0.125f;  // 12.5 rounds to even
    m.delay = 0.2f;
    EXPECT_EQ(recipe_mix_line(m), "Level +2 dB, pan -0.25, width 125%, mono below 120 Hz, reverb 12%, delay 20%");
    // Width, mono, reverb and delay are left out of the line for a default mix.
    EXPECT_EQ(recipe_mix_line(Mix{}), "Level -8 dB, pan +0.00");
}

TEST(RecipeWords, RoleOfPhrase) {
    struct Case {
        const char* phrase;
        const char* word;  // "" for none
    } cases[] = {
        {"an 808 please", "sub bass"}, {"pluck, please!", "arp"}, {"impact hits", "fx"},
        {"sweeping riser", "riser"},   {"a sub bass", "sub bass"}, {"subby", "sub bass"},
        {"dubsub", ""},                {"Give the BASS grit", "bass"}, {"chords?", "chord"},
        {"make it warmer", ""},
    };
    // value_or turns no match into "", the mark for none. "subby" matches and "dubsub" does not,
    // so "sub" counts at the start of a word but not inside one.
    for (const Case& c : cases) {
        auto w = recipe_role_of_phrase(c.phrase);
        EXPECT_EQ(w.value_or(""), c.word) << c.phrase;
    }
    EXPECT_EQ(recipe_role_rank("fx"), 5);
    EXPECT_EQ(recipe_role_rank("keys"), 9);
    // The octave is the note number divided by 12, less one: 60 gives 5 - 1 = 4, and 0 gives -1.
    EXPECT_EQ(midi_note_name(60), "C4");
    EXPECT_EQ(midi_note_name(0), "C-1");
}

}  // namespace
}  // namespace tovu::recipes
