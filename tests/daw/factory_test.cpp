/*
 * Holds the effect and instrument factories to fixed tables of names. Each table is first compared
 * in size with the list the factory publishes, then walked row by row: the name goes in, and the
 * built object must report the expected name back. Effects are also checked for the length and
 * contents of their default parameter tables, instruments for rendering silence from silence. A
 * second test for each factory feeds it near misses, which must give a null pointer and an empty
 * table or name. The tests share no state beyond the constant tables, so they can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "daw/fx/effect_factory.h"
#include "daw/inst/instrument_factory.h"

namespace tovu::daw {
namespace {

// One expected effect: name is both the key given to make_effect and the text the effect must
// report as its own name.
struct EffectRow {
    const char* name;
    std::size_t count;
};

// Every effect with the length of its default table.
constexpr EffectRow kEffects[] = {
    {"Tovu Master", 39}, {"Tovu Warp", 51},     {"Granular Cloud", 12}, {"Shimmer Verb", 11},
    {"Tape Stop", 6},    {"Digitize", 17},      {"Limiter", 4},         {"Stutter", 10},
    {"Hyper Chorus", 7}, {"Volume Shaper", 6},  {"Param EQ", 31},       {"Colour Bass", 13},
    {"Articulator", 18}, {"Transient", 5},      {"Imager", 3},          {"Freq Shifter", 6},
    {"Flanger", 6},      {"Phaser", 7},         {"Comb", 11},           {"Split Drive", 8},
    {"OTT", 10},         {"Dozarizad", 3},      {"Vocoder", 23},        {"Ducker", 7},
    {"Vizazed Aridizarud", 52}, {"Vocal Halo", 10}, {"Vox Reverb", 11}, {"Vox Filter", 7},
    {"Chorus", 3},       {"Drive", 2},          {"EQ", 3},              {"Compressor", 5},
    {"Reverb", 3},       {"Delay", 3},
};

TEST(EffectFactory, EveryNameBuildsItsEffectWithItsTable) {
    // Comparing sizes first means that an effect added to the factory without a row here fails the
    // test, instead of going unchecked by the loop.
    ASSERT_EQ(effect_display_names().size(), std::size(kEffects));
    for (const auto& row : kEffects) {
        SCOPED_TRACE(row.name);
        auto fx = make_effect(row.name, 48000.0f);
        // Has to be an ASSERT, because the next line dereferences the pointer.
        ASSERT_NE(fx, nullptr);
        EXPECT_EQ(fx->name(), row.name);
        const auto table = effect_default_params(row.name);
        EXPECT_EQ(table.size(), row.count);
        std::set<std::string> seen;
        for (const auto& p : table) {
            // insert() returns false in second when the name is already in the set, so a parameter
            // name used twice within one effect fails here.
            EXPECT_TRUE(seen.insert(std::string(p.name)).second) << p.name;
            EXPECT_GE(p.value, 0.0f);
            EXPECT_LE(p.value, 1.0f);
        }
    }
}

TEST(EffectFactory, NamesMatchExactly) {
    // The near misses cover wrong case, outer spaces, a doubled inner space, a first word alone
    // ("Vocal", "Tape"), an added suffix and the empty string, so a lookup that trims, folds case
    // or matches prefixes would fail.
    for (const char* bad : {"reverb", "REVERB", "Reverb ", " Reverb", "Vocal", "Tape", "eq", "",
                            "Param  EQ", "Script FX", "Vizazed Aridizarud2"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(make_effect(bad, 48000.0f), nullptr);
        EXPECT_TRUE(effect_default_params(bad).empty());
    }
}

// EXPECT_EQ compares floats exactly, so a default that is off by one bit fails, where
// EXPECT_FLOAT_EQ would let it pass. Checking names at fixed indices also pins the order of the
// parameters.
TEST(EffectFactory, SelectedDefaultsAreTheNearestFloats) {
    const auto master = effect_default_params("Tovu Master");
    EXPECT_EQ(master[11].name, "ceiling");
    EXPECT_EQ(master[11].value, 0.8333333f);
    const auto warp = effect_default_params("Tovu Warp");
    EXPECT_EQ(warp[12].name, "s1 gate");
    EXPECT_EQ(warp[12].value, 0.029411765f);
    const auto delay = effect_default_params("Delay");
    ASSERT_EQ(delay.size(), 3u);
    EXPECT_EQ(delay[0].name, "time");
    EXPECT_EQ(delay[0].value, 0.2f);
    EXPECT_EQ(effect_default_params("Param EQ").back().name, "out");
    EXPECT_EQ(effect_default_params("Vizazed Aridizarud").back().name, "warm");
}

// One expected instrument: kind is the lookup key, display is the separate text that both the
// instance and instrument_display_name must give.
struct KindRow {
    const char* kind;
    const char* display;
};

constexpr KindRow kKinds[] = {
    {"synth", "Tovu Rodiv E"}, {"drums", "Tovu Rozuziro"}, {"growl", "Tovu Zarad"},
    {"voice", "Tovu Voice"},   {"razuv", "Tovu Razuv"},    {"pluck", "Tovu Pluck"},
    {"cinema", "Tovu Cinema"}, {"slicer", "Tovu Slicer"},  {"script", "Script Synth"},
    {"sampler", "Sampler"},    {"chip", "Tovu Chip"},      {"nova", "Tovu Zori"},
};

TEST(InstrumentFactory, EveryKindBuildsItsInstrument) {
    ASSERT_EQ(instrument_kinds().size(), std::size(kKinds));
    for (const auto& row : kKinds) {
        SCOPED_TRACE(row.kind);
        auto inst = make_instrument(row.kind, 44100.0f);
        ASSERT_NE(inst, nullptr);
        EXPECT_EQ(inst->name(), row.display);
        EXPECT_EQ(instrument_display_name(row.kind), row.display);
        // A fresh instrument of any kind renders into a silent block without
        // making it louder than silence.
        std::vector<float> block(128, 0.0f);
        inst->render(block);
        // The comparison is exact, so even a tiny offset or noise floor fails; a negative zero
        // still passes because it compares equal to zero.
        for (float s : block) EXPECT_EQ(s, 0.0f);
    }
}

TEST(InstrumentFactory, UnknownOrMisspelledKindsBuildNothing) {
    // "Sampler" is a valid display name but not a kind, which shows that the two are not
    // interchangeable as keys.
    for (const char* bad : {"sf2", "Sampler", "", "drum", "Synth", "voice ", " synth", "novas",
                            "samplers", "SoundFont"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(make_instrument(bad, 48000.0f), nullptr);
        EXPECT_TRUE(instrument_display_name(bad).empty());
    }
}

}  // namespace
}  // namespace tovu::daw
