/*
 * Exercises the edits on effect chains, on the automation lanes that name effect slots, and on the
 * routes between tracks. Slots come from the effect factory at 48 kHz and projects are filled with
 * synth tracks, so parameter counts and names are those of real devices. A typical case makes one
 * edit and then compares the remaining names in order. The lane edits receive only the lane list
 * and slot indices, never the chain, so moving a slot and renaming its lanes are separate calls.
 */
#include "daw/fx/effect_factory.h"
#include "daw/inst/instrument_factory.h"
#include "daw/project/fx_chain_edit.h"
#include "daw/project/lane_names.h"
#include "daw/project/route_edit.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace tovu::daw {
namespace {

// Moves the slot out of the optional, since returning *s directly would ask for a copy.
FxSlot slot(std::string_view name) {
    std::optional<FxSlot> s = fx_slot_new(name, 48000.0f);
    EXPECT_TRUE(s) << name;
    return std::move(*s);
}

std::vector<std::string> names(const std::vector<FxSlot>& chain) {
    std::vector<std::string> out;
    for (const FxSlot& s : chain) out.push_back(s.name);
    return out;
}

std::vector<std::string> lane_names(const std::vector<AutoLane>& lanes) {
    std::vector<std::string> out;
    for (const AutoLane& l : lanes) out.push_back(l.param);
    return out;
}

TEST(FxChainEdit, MoveClampsToTheEnds) {
    struct Case {
        std::size_t from;
        std::int64_t offset;
        std::optional<std::size_t> to;
        std::vector<std::string> order;
    };
    // Together with -big - 1, the smallest 64-bit value, this covers both extremes: adding either
    // to an index without clamping first could overflow.
    const std::int64_t big = std::numeric_limits<std::int64_t>::max();
    // From slot 0 by 10 in a chain of three lands on 2, and from 2 by -7 on 0. Slot 3 is one past
    // the end, so the move answers nullopt and leaves the order alone.
    const std::vector<Case> cases = {
        {0, 10, 2, {"Delay", "Reverb", "EQ"}},
        {2, -7, 0, {"Reverb", "EQ", "Delay"}},
        {1, 1, 2, {"EQ", "Reverb", "Delay"}},
        {1, 0, 1, {"EQ", "Delay", "Reverb"}},
        {0, big, 2, {"Delay", "Reverb", "EQ"}},
        {2, -big - 1, 0, {"Reverb", "EQ", "Delay"}},
        {3, 1, std::nullopt, {"EQ", "Delay", "Reverb"}},
    };
    for (const Case& c : cases) {
        // The move works in place, so each case needs a new chain.
        std::vector<FxSlot> chain;
        for (const char* n : {"EQ", "Delay", "Reverb"}) chain.push_back(slot(n));
        EXPECT_EQ(fx_chain_move(chain, c.from, c.offset), c.to) << c.from << " by " << c.offset;
        EXPECT_EQ(names(chain), c.order) << c.from << " by " << c.offset;
    }
}

TEST(FxChainEdit, ResetAndPresetStartFromTheDefaults) {
    FxSlot s = slot("Limiter");
    // Neither edit may show through afterwards: the preset has to leave parameter 0 at 0.375 and
    // parameter 3 at 0.3, not 0.9.
    fx_slot_set_param(s, 0, 0.9f);
    fx_slot_set_param(s, 3, 0.9f);
    EXPECT_TRUE(fx_slot_apply_preset(s, 1));  // "Loud club (+9 dB)": gain, release
    EXPECT_FLOAT_EQ(s.params[0].value, 0.375f);
    EXPECT_FLOAT_EQ(s.params[1].value, 0.8333333f);
    EXPECT_FLOAT_EQ(s.params[2].value, 0.4f);
    EXPECT_FLOAT_EQ(s.params[3].value, 0.3f);
    // An index with no preset returns false and leaves the slot as it was, so parameter 0 still
    // reads 0.375.
    EXPECT_FALSE(fx_slot_apply_preset(s, 4));
    EXPECT_FLOAT_EQ(s.params[0].value, 0.375f);
    fx_slot_reset(s);
    for (std::size_t i = 0; i < s.params.size(); ++i)
        EXPECT_FLOAT_EQ(s.params[i].value, effect_default_params("Limiter")[i].value);
}

TEST(FxChainEdit, RandomKeepListAndDeterminism) {
    // Names are matched exactly and by case: "Mix" and "gains" are drawn. The endings " gain" and
    // " solo" also keep a band's parameter, but plain "solo" without the space does not.
    for (const char* kept : {"mix", "gain", "push", "ceiling", "trigger", "b1 solo", "b2 gain", " gain"})
        EXPECT_TRUE(fx_random_keeps(kept)) << kept;
    for (const char* drawn : {"Mix", "solo", "gains", "size", "b1 thresh"})
        EXPECT_FALSE(fx_random_keeps(drawn)) << drawn;

    FxSlot a = slot("Reverb");
    FxSlot b = slot("Reverb");
    fx_slot_set_param(b, 1, 0.01f);  // what a slot held before does not matter
    // Parameter 0 is kept by the randomiser, so both slots need the same value here for the full
    // comparison to hold.
    fx_slot_set_param(a, 0, 0.9f);
    fx_slot_set_param(b, 0, 0.9f);
    fx_slot_randomize(a, 42);
    fx_slot_randomize(b, 42);
    EXPECT_EQ(a.params, b.params);
    EXPECT_FLOAT_EQ(a.params[0].value, 0.9f);  // "mix" is kept

    // The values follow the seeded generator, drawn toward the defaults.
    std::uint32_t st = (42u * 0x9E3779B1u + 0x9E3779B9u) | 1u;
    const auto defaults = effect_default_params("Reverb");
    // The state advances before the kept parameter is skipped, so "mix" uses up a draw and
    // parameter 1 takes the second one. The final | 1u in the seed keeps the state from being
    // zero, where xorshift would stay for good.
    for (std::size_t i = 0; i < defaults.size(); ++i) {
        st ^= st << 13;
        st ^= st >> 17;
        st ^= st << 5;
        if (i == 0) continue;
        // The low 16 bits give u in 0..1. With a default of 0.5 and u = 1 the result is 0.5 + 0.85
        // * 0.5 = 0.925, so 15 percent of the default's pull remains.
        const float u = static_cast<float>(st & 0xFFFFu) / 65535.0f;
        EXPECT_FLOAT_EQ(a.params[i].value, defaults[i].value + 0.85f * (u - defaults[i].value)) << i;
    }
    FxSlot c = slot("Reverb");
    fx_slot_randomize(c, 43);
    EXPECT_NE(c.params, a.params);
}

Project project_with(std::size_t tracks) {
    Project p = project_new();
    for (std::size_t i = 0; i < tracks; ++i)
        p.tracks.push_back(track_new("t" + std::to_string(i), false, 0, make_instrument("synth", 48000.0f)));
    return p;
}

TEST(LaneNames, AcceptedFormsPerTargetAndUse) {
    Project p = project_with(2);
    p.tracks[0].effects.push_back(slot("Reverb"));  // 3 parameters
    p.tracks[1].instrument.reset();
    p.master_effects.push_back(slot("Delay"));
    // Read from the instrument itself, so the cases do not depend on how the synth names its first
    // parameter.
    const std::string synth_param(p.tracks[0].instrument->params().front().name);
    struct Case {
        std::optional<std::size_t> track;
        std::string name;
        bool add, rename;
    };
    // Reverb has three parameters, so "fx0.2" is the last valid index and "fx0.3" is refused, as
    // is "fx1.0" with only one slot. A plus sign is accepted in both numbers, a minus is not.
    // Track 2 does not exist in this project of two.
    const std::vector<Case> cases = {
        {0, "vol", true, true},         {std::nullopt, "vol", true, false},
        {0, "pan", true, true},         {std::nullopt, "pan", false, false},
        // The synth has a parameter "bend": a new lane still may not take it.
        {0, "bend", false, true},       {0, "fl:Filter cutoff", false, true},
        {std::nullopt, "bend", false, false},
        {0, synth_param, true, true},   {1, synth_param, false, false},  // no instrument
        {std::nullopt, synth_param, false, false},
        {0, "fx0.wet", true, true},     {0, "fx0.2", true, true},
        {0, "fx0.3", false, false},     {0, "fx1.0", false, false},
        {0, "fx+0.+2", true, true},     {0, "fx-1.0", false, false},
        {0, "fx0.", false, false},      {1, "fx0.0", false, false},
        {std::nullopt, "fx0.wet", true, false}, {std::nullopt, "fx0.2", true, false},
        {2, "vol", false, false},       {0, "VOL", false, false},
    };
    for (const Case& c : cases) {
        const std::string where = c.track ? std::to_string(*c.track) : "master";
        EXPECT_EQ(lane_name_accepted(p, c.track, c.name, LaneUse::Add), c.add) << where << " " << c.name;
        // The rename column is checked for tracks only; on master rows its value is not read.
        if (c.track) {
            EXPECT_EQ(lane_name_accepted(p, c.track, c.name, LaneUse::Rename), c.rename) << where << " " << c.name;
        }
    }
}

// Each lane gets a single point of value 0.5, which lets a test mark one lane by changing it.
std::vector<AutoLane> lanes_of(std::initializer_list<const char*> names) {
    std::vector<AutoLane> lanes;
    for (const char* n : names) lanes.push_back(AutoLane{n, {{0.0, 0.5f}}});
    return lanes;
}

TEST(LaneNames, EffectLanesFollowTheirSlots) {
    {
        // Removing slot 1 drops "fx1.wet" and lowers the slots above it by one. "fx+2.1" is also
        // rewritten in plain form, as "fx1.1".
        auto lanes = lanes_of({"vol", "fx0.1", "fx1.wet", "fx2.0", "fx+2.1", "cutoff"});
        fx_lanes_slot_removed(lanes, 1);
        EXPECT_EQ(lane_names(lanes), (std::vector<std::string>{"vol", "fx0.1", "fx1.0", "fx1.1", "cutoff"}));
    }
    {
        // Slot 0 moves to 2: 1 -> 0, 2 -> 1.
        auto lanes = lanes_of({"fx0.1", "fx1.wet", "fx2.0", "fx3.0"});
        // Slot 3 lies outside the moved range and keeps its name. The opposite move below must
        // restore each name.
        fx_lanes_slot_moved(lanes, 0, 2);
        EXPECT_EQ(lane_names(lanes), (std::vector<std::string>{"fx2.1", "fx0.wet", "fx1.0", "fx3.0"}));
        fx_lanes_slot_moved(lanes, 2, 0);
        EXPECT_EQ(lane_names(lanes), (std::vector<std::string>{"fx0.1", "fx1.wet", "fx2.0", "fx3.0"}));
    }
    {
        // Two spellings of one lane meet under one name: the first stays.
        auto lanes = lanes_of({"fx1.0", "fx+1.0"});
        // A different value in the second lane shows which of the two survives.
        lanes[1].points[0].value = 0.9f;
        fx_lanes_slot_removed(lanes, 0);
        ASSERT_EQ(lane_names(lanes), (std::vector<std::string>{"fx0.0"}));
        EXPECT_EQ(lanes[0].points[0].value, 0.5f);
    }
    {
        // Replacing the chain drops each lane that names a slot, whatever its index. "fxlike" only
        // shares the prefix and stays.
        auto lanes = lanes_of({"vol", "fx0.1", "pan", "fx3.wet", "fxlike"});
        fx_lanes_chain_replaced(lanes);
        EXPECT_EQ(lane_names(lanes), (std::vector<std::string>{"vol", "pan", "fxlike"}));
    }
}

TEST(RouteEdit, AddRefusesLoopsAndFindsDuplicates) {
    Project p = project_with(3);
    // A track may not feed itself, and index 3 is past the last of three tracks. A refusal is an
    // empty index.
    EXPECT_FALSE(project_add_route(p, RouteKind::Send, 1, 1).index);
    EXPECT_FALSE(project_add_route(p, RouteKind::Send, 0, 3).index);
    RouteAdd duck = project_add_route(p, RouteKind::Duck, 0, 1);
    ASSERT_TRUE(duck.added);
    EXPECT_EQ(duck.index, 0u);
    EXPECT_EQ(p.routes[0].amount, 1.0f);
    // The same kind between the same tracks is not added twice: the index of the existing route
    // comes back with added false. A Send on that pair is a different route and gets index 1.
    RouteAdd again = project_add_route(p, RouteKind::Duck, 0, 1);
    EXPECT_FALSE(again.added);
    EXPECT_EQ(again.index, 0u);
    RouteAdd send = project_add_route(p, RouteKind::Send, 0, 1);
    EXPECT_EQ(send.index, 1u);
    EXPECT_EQ(p.routes[1].amount, 0.5f);
    ASSERT_TRUE(project_add_route(p, RouteKind::Mod, 1, 2).added);
    // 0 -> 1 -> 2 exists: 2 -> 0 would close a loop, whatever the kind.
    EXPECT_FALSE(project_add_route(p, RouteKind::Sidechain, 2, 0).index);
    // Duck, Send and Mod remain; the refused and repeated calls stored nothing.
    EXPECT_EQ(p.routes.size(), 3u);
}

}  // namespace
}  // namespace tovu::daw
