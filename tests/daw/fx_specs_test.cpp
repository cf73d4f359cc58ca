/*
 * Checks how a list of effect specs is applied to a track that may already have effects and
 * automation. A spec finds its slot by effect name or adds one, then its values and templates go
 * to that slot. Lanes are tied to a slot's position and a parameter's index, so the tests place a
 * Delay first to make sure the Reverb is addressed at position 1.
 */
#include "daw/project/fx_specs.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace tovu::daw;

constexpr float kRate = 48000.0f;

// Returns -1 for a missing name. Parameter values are held to 0 to 1, so a misspelt name fails the
// comparison.
float param_of(const FxSlot& s, std::string_view name) {
    for (const auto& p : s.params)
        if (p.name == name) return p.value;
    return -1.0f;
}

TEST(FxSpecs, ReusesTheFirstSlotOfANameAndHoldsValues) {
    Track t = track_new("Lead", false, 0, nullptr);
    t.effects.push_back(*fx_slot_new("Delay", kRate));
    // Three specs of one name share one slot and are applied in turn: size goes to 0.3 and then
    // from -2 to 0, and mix is held from 1.5 to 1.
    fx_chain_from_specs(t,
                        {FxSpec{"Reverb", {{"mix", 1.5f}, {"size", 0.3f}}, {}},
                         FxSpec{"Reverb", {{"size", -2.0f}, {"no such", 0.5f}}, {}},
                         FxSpec{"Reverb", {{"damp", std::numeric_limits<float>::quiet_NaN()}}, {}}},
                        kRate);
    ASSERT_EQ(t.effects.size(), 2u);
    EXPECT_EQ(t.effects[1].name, "Reverb");
    EXPECT_FLOAT_EQ(param_of(t.effects[1], "mix"), 1.0f);
    EXPECT_FLOAT_EQ(param_of(t.effects[1], "size"), 0.0f);
    const float damp = param_of(FxSlot(*fx_slot_new("Reverb", kRate)), "damp");
    EXPECT_FLOAT_EQ(param_of(t.effects[1], "damp"), damp) << "a value that is not finite changes nothing";
}

TEST(FxSpecs, UnknownEffectIsLeftOutWithItsTemplates) {
    Track t = track_new("Lead", false, 0, nullptr);
    fx_chain_from_specs(t, {FxSpec{"No Such Effect", {{"mix", 0.5f}}, {FxTemplate{"mix", {{0, 0.5f}}}}}}, kRate);
    EXPECT_TRUE(t.effects.empty());
    EXPECT_TRUE(t.auto_lanes.empty());
}

TEST(FxSpecs, TemplatesReplaceTheSlotParameterLanes) {
    Track t = track_new("Pad", false, 0, nullptr);
    t.effects.push_back(*fx_slot_new("Delay", kRate));
    FxSlot reverb = *fx_slot_new("Reverb", kRate);
    // Lanes carry the parameter's index, not its name, so the index is looked up.
    std::size_t mix = 0;
    while (reverb.params[mix].name != "mix") ++mix;
    const std::string lane = "fx1." + std::to_string(mix);
    t.auto_lanes.push_back(AutoLane{lane, {{0, 0.1f}}});
    t.auto_lanes.push_back(AutoLane{"vol", {{0, 0.7f}}});
    fx_chain_from_specs(t, {FxSpec{"Reverb", {}, {FxTemplate{"mix", {{0, 0.2f}, {8, 0.6f}}}, FxTemplate{"nope", {{0, 1}}}}}},
                        kRate);
    ASSERT_EQ(t.auto_lanes.size(), 2u);
    // The old mix lane is dropped and the new one appended, so "vol" moves to the front. The
    // template for "nope" leaves no lane.
    EXPECT_EQ(t.auto_lanes[0].param, "vol");
    EXPECT_EQ(t.auto_lanes[1], (AutoLane{lane, {{0, 0.2f}, {8, 0.6f}}}));
}

}  // namespace
