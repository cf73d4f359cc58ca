/*
 * Holds the effect preset table to the effects' own parameter lists and checks how a preset is
 * applied to a slot. Slots are built from an effect's defaults, disturbed, and then given a
 * preset, which should first put the defaults back and then set its own pairs. Refused presets
 * must leave the slot as it was.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "daw/fx/effect_factory.h"
#include "daw/fx/effect_presets.h"

namespace tovu::daw {
namespace {

// Keeps the order of the default list, so the tests below can address parameters by index. The
// names are copied into strings the slot owns.
OwnedParams slot_of(std::string_view effect) {
    OwnedParams slot;
    for (const auto& d : effect_default_params(effect)) slot.push_back({std::string(d.name), d.value});
    return slot;
}

// The preset code reports each change as an index and a value, and the callback writes it to the
// slot. at() throws on an index outside the slot instead of writing past it.
bool apply(std::string_view effect, std::size_t index, OwnedParams& slot) {
    return apply_effect_preset(effect, index, slot,
                               [&](std::size_t i, float v) { slot.at(i).value = v; });
}

TEST(EffectPresets, CountsAndNames) {
    std::size_t total = 0, with_presets = 0;
    for (std::string_view name : effect_display_names()) {
        const auto presets = effect_presets(name);
        total += presets.size();
        if (!presets.empty()) ++with_presets;
        // Every pair names a parameter of its effect.
        for (const auto& p : presets) {
            for (const auto& pair : p.pairs) {
                bool known = false;
                // Names must match exactly, because a pair whose name the slot lacks is skipped
                // without an error when applied; a misspelt one would go unnoticed.
                for (const auto& d : effect_default_params(name)) known |= d.name == pair.name;
                EXPECT_TRUE(known) << name << " / " << p.name << " / " << pair.name;
                EXPECT_GE(pair.value, 0.0f);
                EXPECT_LE(pair.value, 1.0f);
            }
        }
    }
    EXPECT_EQ(total, 191u);
    EXPECT_EQ(with_presets, 25u);
    // Effects without presets and names that match no effect both give an empty list.
    for (std::string_view none : {"Delay", "Reverb", "Compressor", "EQ", "Drive", "Chorus",
                                  "Vocal Halo", "Vox Reverb", "Vox Filter", "reverb", "Nope"})
        EXPECT_TRUE(effect_presets(none).empty()) << none;
    EXPECT_EQ(effect_presets("Tovu Warp").size(), 34u);
    EXPECT_EQ(effect_presets("Dozarizad").size(), 20u);
    EXPECT_EQ(effect_presets("Vizazed Aridizarud")[1].name, "Rurarevadi");
    EXPECT_EQ(effect_presets("Param EQ")[5].pairs.size(), 5u);
}

TEST(EffectPresets, ApplyResetsThenSets) {
    OwnedParams ott = slot_of("OTT");
    // Moves every parameter away from its default, so a reset that missed one would show.
    for (auto& p : ott) p.value = 0.99f;
    ASSERT_TRUE(apply("OTT", 0, ott));  // "Default 60%": no pairs
    EXPECT_EQ(ott, slot_of("OTT"));

    OwnedParams imager = slot_of("Imager");
    imager[1].value = 0.9f;
    imager[2].value = 0.1f;
    ASSERT_TRUE(apply("Imager", 2, imager));  // "Mono"
    EXPECT_EQ(imager[0].value, 0.0f);
    EXPECT_EQ(imager[1].value, 0.35f);
    EXPECT_EQ(imager[2].value, 0.5f);

    OwnedParams comb = slot_of("Comb");
    comb[0].value = 0.7f;
    // An index past the last preset returns false, and it must do so before the reset: the changed
    // 0.7 stays.
    EXPECT_FALSE(apply("Comb", 4, comb));
    EXPECT_EQ(comb[0].value, 0.7f);
    EXPECT_FALSE(apply("Reverb", 0, comb));

    // A slot lacking a name the preset sets: that pair is skipped.
    OwnedParams shimmer = slot_of("Shimmer Verb");
    shimmer.pop_back();  // no "width"
    // A missing parameter does not fail the call; the remaining pairs are still set, as size
    // shows.
    ASSERT_TRUE(apply("Shimmer Verb", 1, shimmer));
    EXPECT_EQ(shimmer[1].value, 1.0f);  // size
}

TEST(EffectPresets, DozarizadPresetsOnlyReset) {
    for (std::size_t i = 0; i < effect_presets("Dozarizad").size(); ++i) {
        OwnedParams slot = slot_of("Dozarizad");
        slot[0].value = 0.1f;
        ASSERT_TRUE(apply("Dozarizad", i, slot));
        EXPECT_EQ(slot, slot_of("Dozarizad"));
    }
}

}  // namespace
}  // namespace tovu::daw
