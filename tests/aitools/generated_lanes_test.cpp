/*
 * Checks how a lane name leads to a parameter and which lanes then get an ownership tag, using a
 * real synth and a real reverb slot from the factories. lane_parameter_name does the lookup;
 * mark_generated_lanes_owned tags the fitting lanes of the listed tracks and rewrites the tag
 * entry in the project's meta list. Each marking also drops tags whose lane has changed since, so
 * the tests edit lanes between two calls.
 */
#include "aitools/owned_lanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "assist/owned_tags.h"
#include "assist/param_class.h"
#include "daw/inst/instrument_factory.h"

namespace {

using namespace tovu;
using tovu::aitools::lane_parameter_name;
using tovu::aitools::mark_generated_lanes_owned;

constexpr float kRate = 48000.0f;

daw::Track synth_track() {
    daw::Track t = daw::track_new("Lead", false, 0, daw::make_instrument("synth", kRate));
    // Dereferenced without a check, so "Reverb" must be a name the factory knows.
    t.effects.push_back(*daw::fx_slot_new("Reverb", kRate));
    return t;
}

std::string owned_value(const daw::Project& p) {
    for (const auto& [k, v] : p.meta)
        if (k == assist::kOwnedTagsKey) return v;
    return "";
}

TEST(GeneratedLanes, LaneNamesResolveToParameters) {
    const daw::Track t = synth_track();
    // Guards the read of the second parameter on the next line.
    ASSERT_GE(t.effects[0].params.size(), 2u);
    const std::string second = t.effects[0].params[1].name;
    // The expected name is read from the slot, so the test doesn't depend on what the reverb calls
    // its parameters. Slot 1 and parameter 999 are out of range; "pan" resolves on the track
    // itself.
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {"fx0.1", second}, {"fx+0.+1", second}, {"fx1.0", std::nullopt}, {"fx0", std::nullopt},
        {"fx.1", std::nullopt}, {"fx-0.1", std::nullopt}, {"fx0.999", std::nullopt}, {"pan", "pan"},
        {"cutoff", "cutoff"}, {"no such", std::nullopt}};
    for (const auto& [lane, want] : cases) EXPECT_EQ(lane_parameter_name(t, lane), want) << lane;
    const daw::Track bare = daw::track_new("Audio", true, 0, nullptr);
    EXPECT_EQ(lane_parameter_name(bare, "cutoff"), std::nullopt);
}

TEST(GeneratedLanes, OwnsMovingLanesOfTheGivenTracksOnly) {
    daw::Project p = daw::project_new();
    p.tracks.push_back(synth_track());
    p.tracks.push_back(synth_track());
    p.tracks[0].auto_lanes = {{"cutoff", {{0, 0.2f}, {8, 0.8f}}},
                              {"cutoff", {{0, 0.5f}}},          // one point: never owned
                              {"gain", {{0, 0.2f}, {8, 0.8f}}}, // not open to automation
                              {"pan", {{0, 0.4f}, {4, 0.6f}}}};
    p.tracks[1].auto_lanes = {{"reso", {{0, 0.1f}, {2, 0.3f}}}};
    // Track 7 is skipped as out of range. Track 1 is not listed, so its moving "reso" lane gets no
    // tag.
    const std::vector<std::size_t> mine = {0, 7};
    mark_generated_lanes_owned(p, mine);
    const assist::OwnedSet owned = assist::owned_tags_of_value(owned_value(p));
    ASSERT_TRUE(assist::is_automatable_param_name("cutoff"));
    // The count follows the classifier: the cutoff lane with two points, plus pan if that name is
    // open to automation.
    ASSERT_EQ(owned.size(), assist::is_automatable_param_name("pan") ? 2u : 1u);
    for (const std::string& tag : owned) EXPECT_TRUE(tag.starts_with("cutoff#") || tag.starts_with("pan#")) << tag;

    // A lane edited afterwards drops out at the next save; an empty set
    // leaves no entry.
    p.tracks[0].auto_lanes[0].points[1].beat = 8.001;
    p.tracks[0].auto_lanes[3].points.clear();
    // No track is listed, so nothing is added, but the call still checks the stored tags. The
    // cutoff lane moved by a thousandth of a beat and the pan lane lost its points, so neither tag
    // holds.
    mark_generated_lanes_owned(p, {});
    EXPECT_EQ(owned_value(p), "");
    EXPECT_TRUE(std::none_of(p.meta.begin(), p.meta.end(), [](const auto& kv) { return kv.first == assist::kOwnedTagsKey; }));
}

TEST(GeneratedLanes, KeepsOneEntryAndOtherMeta) {
    daw::Project p = daw::project_new();
    p.tracks.push_back(synth_track());
    p.tracks[0].auto_lanes = {{"cutoff", {{0, 0.2f}, {8, 0.8f}}}};
    p.meta = {{"artic.owned", "stale#1"}, {"ai.genre", "pop"}, {"artic.owned", "other#2"}};
    const std::vector<std::size_t> mine = {0};
    mark_generated_lanes_owned(p, mine);
    // Three entries become two: both old tag entries go, and one new entry follows the untouched
    // genre.
    ASSERT_EQ(p.meta.size(), 2u);
    EXPECT_EQ(p.meta[0].first, "ai.genre");
    EXPECT_EQ(p.meta[1].first, "artic.owned");
    EXPECT_TRUE(p.meta[1].second.starts_with("cutoff#")) << p.meta[1].second;
}

}  // namespace
