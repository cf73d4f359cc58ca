// Space moves, their application, compressor timing, the master bus move
// and riser width moves.
#include <gtest/gtest.h>

#include <cmath>

#include "daw/fxctx/fx_amount.h"
#include "mix/space_moves.h"

namespace tovu::mix {
namespace {

daw::FxSlot space_slot(std::string_view name) {
    std::optional<daw::FxSlot> s = daw::fx_slot_new(name, 48000);
    EXPECT_TRUE(s) << name;
    return std::move(*s);
}

float space_param(const daw::FxSlot& s, std::string_view name) { return daw::param_value_by_name(s.params, name); }

void space_set(daw::FxSlot& s, std::string_view name, float v) { set_slot_param_by_name(s, name, v); }

// Sets what the planner tests vary and leaves the other fields at their defaults.
MixTrackInfo info(std::size_t track, std::string name, MixRole role) {
    MixTrackInfo t;
    t.track = track;
    t.name = std::move(name);
    t.role = role;
    return t;
}

// space runs from dry to wet and drives the planned amounts; the tests look for the name in the
// move's text.
SongGenre genre(float space, std::string name = "house") {
    SongGenre g;
    g.name = std::move(name);
    g.space = space;
    return g;
}

// The master effects are cleared because an effect on the bus can bring a master move of its own,
// which would upset the tests that expect exactly one move.
daw::Project one_track(std::string name) {
    daw::Project p = daw::project_new();
    p.master_effects.clear();
    p.tracks.push_back(daw::track_new(std::move(name), false, 0, nullptr));
    return p;
}

// Roles and space codes are numbered differently: pad is code 2 and chords code 4, while the last
// two roles share code 6. The presets are looked up by space code, so passing a role number would
// fetch another part's amounts.
TEST(SpaceWords, CodesNamesAndLabels) {
    const std::uint8_t codes[8] = {0, 1, 5, 3, 4, 2, 6, 6};
    for (MixRole r = 0; r < 8; ++r) EXPECT_EQ(space_code_of_role(r), codes[r]);
    EXPECT_EQ(space_code_name(5), "vocal");
    EXPECT_EQ(space_code_name(4), "chord");
    // The labels are tested on both sides of each boundary: medium starts at 0.35 and still holds
    // at 0.65, and 0.66 is wet.
    EXPECT_EQ(space_label(0.34f), "dry");
    EXPECT_EQ(space_label(0.35f), "medium");
    EXPECT_EQ(space_label(0.65f), "medium");
    EXPECT_EQ(space_label(0.66f), "wet");
}

TEST(SlotParams, ClampNanAndUnknownNames) {
    daw::FxSlot r = space_slot("Reverb");
    space_set(r, "mix", 3);
    EXPECT_EQ(space_param(r, "mix"), 1.0f);
    // Relies on the step before, which left the mix at 1.0: NaN must leave that value in place.
    space_set(r, "mix", NAN);
    EXPECT_EQ(space_param(r, "mix"), 1.0f);
    // A copy, not a reference, so it keeps the old values for the comparison after the unknown
    // name.
    const auto before = r.params;
    space_set(r, "nosuch", 0.5f);
    EXPECT_EQ(r.params, before);
}

TEST(PlanSpaceMoves, PadGetsAReverbUnlessItSends) {
    const SongGenre g = genre(0.8f, "ambient");
    // Expected amounts come from the same preset table the planner uses, here for space 0.8 and
    // code 2 (pad), so retuning the presets does not break the test.
    const daw::FxAmountPreset prof = daw::fx_amount_preset({0.8f, false}, 2);
    // Below a mix of 0.08 no reverb is planned and the rest of the test would have nothing to
    // check.
    ASSERT_GE(prof.reverb_mix, 0.08f);
    daw::Project p = one_track("Pad");
    auto moves = plan_space_moves(p, g, {info(0, "Pad", kRolePad)});
    ASSERT_EQ(moves.size(), 1u);
    const MixMove& m = moves[0];
    EXPECT_EQ(m.kind, "space");
    ASSERT_EQ(m.values.size(), 13u);
    // The last of the thirteen values says whether to add a reverb if the track has none; value 10
    // is the space code and value 0 the reverb mix.
    EXPECT_EQ(m.values[12], 1.0f);
    EXPECT_EQ(m.values[10], 2.0f);
    EXPECT_EQ(m.values[0], prof.reverb_mix);
    // rfind with position 0 tests for a prefix, leaving the figures after it unpinned.
    EXPECT_EQ(m.text.rfind("Pad (pad) in a wet mix (ambient): reverb ", 0), 0u) << m.text;
    apply_space_move(p, 0, m.values, 48000);
    ASSERT_EQ(p.tracks[0].effects.size(), 1u);
    EXPECT_EQ(p.tracks[0].effects[0].name, "Reverb");
    EXPECT_FLOAT_EQ(space_param(p.tracks[0].effects[0], "mix"), prof.reverb_mix);

    // With a send: no reverb to add, the move caps the send.
    daw::Project q = one_track("Pad");
    q.tracks.push_back(daw::track_new("Bus", false, 0, nullptr));
    daw::Route send;
    send.kind = daw::RouteKind::Send;
    send.from = 0;
    send.to = 1;
    // Set well above the preset's send level, so that the cap has something to lower.
    send.amount = 2.0f;
    q.routes.push_back(send);
    moves = plan_space_moves(q, g, {info(0, "Pad", kRolePad)});
    ASSERT_EQ(moves.size(), 1u);
    // The track already feeds another through its send, so the flag is 0 and applying the move
    // lowers the send without adding an effect.
    EXPECT_EQ(moves[0].values[12], 0.0f);
    apply_space_move(q, 0, moves[0].values, 48000);
    EXPECT_FLOAT_EQ(q.routes[0].amount, prof.send_level);
    EXPECT_TRUE(q.tracks[0].effects.empty());
}

TEST(PlanSpaceMoves, WhichTracksGetAMove) {
    daw::Project p = one_track("Drums");
    p.tracks[0].effects.push_back(space_slot("Compressor"));
    EXPECT_EQ(plan_space_moves(p, genre(0.5f), {info(0, "Drums", kRoleDrums)}).size(), 1u);
    // A chords track in a dry genre whose reverb would be tiny: no move.
    const daw::FxAmountPreset dry = daw::fx_amount_preset({0.0f, false}, 4);
    daw::Project q = one_track("Keys");
    auto moves = plan_space_moves(q, genre(0.0f), {info(0, "Keys", kRoleChords)});
    // Compares with the preset instead of fixing an outcome, so the test holds on whichever side
    // of 0.08 the dry preset lies.
    EXPECT_EQ(moves.empty(), dry.reverb_mix < 0.08f);
    // A track with a Delay always gets one; so does the master bus with a Reverb.
    q.tracks[0].effects.push_back(space_slot("Delay"));
    q.master_effects.push_back(space_slot("Reverb"));
    moves = plan_space_moves(q, genre(0.5f, "pop"), {info(0, "Keys", kRoleChords)});
    ASSERT_EQ(moves.size(), 2u);
    // The master move comes after the track moves and carries track -1. Its four values are
    // attack, release, reverb cap and echo cap.
    EXPECT_EQ(moves[1].track, -1);
    ASSERT_EQ(moves[1].values.size(), 4u);
    // 0.09 and 0.23 are positions on the 0..1 controls; the text gives the same times as 19 ms and
    // 238 ms.
    EXPECT_FLOAT_EQ(moves[1].values[0], 0.09f);
    EXPECT_FLOAT_EQ(moves[1].values[1], 0.23f);
    EXPECT_EQ(moves[1].text.rfind("master bus for a medium mix (pop): glue compressor 19 ms / 238 ms, reverb at most ", 0),
              0u)
        << moves[1].text;
    EXPECT_TRUE(moves[1].text.ends_with(", echo at most 8%")) << moves[1].text;
}

TEST(ApplySpaceMove, ReverbBandDelayTimeCompressorAndBadTargets) {
    daw::Project p = one_track("Lead");
    p.tempo_bpm = 120;
    p.tracks[0].effects.push_back(space_slot("Reverb"));
    p.tracks[0].effects.push_back(space_slot("Delay"));
    p.tracks[0].effects.push_back(space_slot("Compressor"));
    // Value 0 is the reverb mix target of 0.4, and the closing 0 means no reverb is to be added.
    std::vector<float> v = {0.4f, 0.2f, 0.1f, 0.05f, 0.3f, 0.5f, 0.75f, 0.25f, 0.75f, 0.5f, 3, 0, 0};
    struct Case {
        float before, after;
    };
    // The mix is pulled into a band around the target and not set to it: 0.9 comes down to 0.5,
    // 0.1 goes up to 0.2, and 0.3 already lies inside and stays.
    for (const Case& c : {Case{0.9f, 0.5f}, Case{0.1f, 0.2f}, Case{0.3f, 0.3f}}) {
        space_set(p.tracks[0].effects[0], "mix", c.before);
        apply_space_move(p, 0, v, 48000);
        EXPECT_FLOAT_EQ(space_param(p.tracks[0].effects[0], "mix"), c.after) << c.before;
    }
    EXPECT_FLOAT_EQ(space_param(p.tracks[0].effects[0], "size"), 0.1f);
    // The echo lasts 0.75 beats, which is 0.375 s at 120 BPM. The control maps 0..1 to 0.02 s plus
    // up to 1.5 s, hence the subtraction and division.
    EXPECT_NEAR(space_param(p.tracks[0].effects[1], "time"), (0.375 - 0.02) / 1.5, 1e-5);
    EXPECT_FLOAT_EQ(space_param(p.tracks[0].effects[1], "feedback"), 0.1f);
    EXPECT_FLOAT_EQ(space_param(p.tracks[0].effects[2], "attack"), 0.25f);
    EXPECT_FLOAT_EQ(space_param(p.tracks[0].effects[2], "release"), 0.75f);
    p.tempo_bpm = 20;
    apply_space_move(p, 0, v, 48000);
    // At 20 BPM a beat lasts 3 s and the echo would be 2.25 s, so it is held to 1.5 s.
    EXPECT_NEAR(space_param(p.tracks[0].effects[1], "time"), (1.5 - 0.02) / 1.5, 1e-5);

    // A negative or NaN target leaves the mix alone rather than clamping to an empty band.
    space_set(p.tracks[0].effects[0], "mix", 0.6f);
    v[0] = -1;
    apply_space_move(p, 0, v, 48000);
    EXPECT_FLOAT_EQ(space_param(p.tracks[0].effects[0], "mix"), 0.6f);
    v[0] = NAN;
    apply_space_move(p, 0, v, 48000);
    EXPECT_FLOAT_EQ(space_param(p.tracks[0].effects[0], "mix"), 0.6f);
    // Too few values, or a track index past the end: nothing but the send cap.
    apply_space_move(p, 0, std::vector<float>(12, 0.0f), 48000);
    apply_space_move(p, 9, v, 48000);
    EXPECT_EQ(p.tracks[0].effects.size(), 3u);
}

TEST(MasterSpaceMove, CapsAndTimes) {
    daw::Project p = daw::project_new();
    p.master_effects.clear();
    p.master_effects.push_back(space_slot("Reverb"));
    p.master_effects.push_back(space_slot("Delay"));
    p.master_effects.push_back(space_slot("Compressor"));
    space_set(p.master_effects[0], "mix", 0.1f);
    space_set(p.master_effects[1], "mix", 0.5f);
    apply_master_space_move(p, std::vector<float>{0.2f, 0.4f, 0.3f, 0.05f});
    EXPECT_FLOAT_EQ(space_param(p.master_effects[0], "mix"), 0.1f);  // the cap is above it
    EXPECT_FLOAT_EQ(space_param(p.master_effects[1], "mix"), 0.05f);
    EXPECT_FLOAT_EQ(space_param(p.master_effects[2], "attack"), 0.2f);
    EXPECT_FLOAT_EQ(space_param(p.master_effects[2], "release"), 0.4f);
}

// Attack and release are added to a comp move when its track is among the measured ones. Track 7
// is not, so that move keeps two values, and applying it would use the default timing.
TEST(CompressorMoves, TimingAppendedForMeasuredTracks) {
    const SongGenre g = genre(0.5f);
    std::vector<MixMove> moves{{"comp", {-16, 3}, "Drums: peaks", 0},
                               {"comp", {-16, 3}, "FX: peaks", 1},
                               {"comp", {-16, 3}, "Gone", 7}};
    complete_compressor_moves(moves, {info(0, "Drums", kRoleDrums), info(1, "FX", kRoleOther)}, g);
    const daw::FxAmountPreset drums = daw::fx_amount_preset({0.5f, false}, 0);
    // kRoleOther has space code 6, so its timing comes from that preset.
    const daw::FxAmountPreset fx = daw::fx_amount_preset({0.5f, false}, 6);
    ASSERT_EQ(moves[0].values.size(), 4u);
    EXPECT_EQ(moves[0].values[2], drums.comp_attack);
    EXPECT_EQ(moves[1].values[3], fx.comp_release);
    EXPECT_NE(moves[0].text.find(" ms release for a medium mix"), std::string::npos) << moves[0].text;
    EXPECT_EQ(moves[2].values.size(), 2u);
}

// Three tracks have riser-like names and one qualifies: Sweep has no clips, and Whoosh already has
// a width lane on its Imager.
TEST(WidthMoves, RisersWithClipsInSongsWithBuilds) {
    daw::Project p = daw::project_new();
    p.tracks.push_back(daw::track_new("Big Riser 2", false, 0, nullptr));
    p.tracks[0].clips.push_back(daw::clip_new("up", 0, 8));
    p.tracks.push_back(daw::track_new("Sweep", false, 0, nullptr));  // no clips
    p.tracks.push_back(daw::track_new("Whoosh", false, 0, nullptr));
    p.tracks[2].clips.push_back(daw::clip_new("w", 0, 8));
    p.tracks[2].effects.push_back(space_slot("EQ"));
    p.tracks[2].effects.push_back(space_slot("EQ"));
    p.tracks[2].effects.push_back(space_slot("Imager"));
    // Lane names count effects from zero; the two EQs put the Imager in slot 2, so a check that
    // looked at the first slot alone would miss this lane.
    p.tracks[2].auto_lanes.push_back({"fx2.width", {}});
    EXPECT_TRUE(plan_width_moves(p).empty());  // no sections
    // "Build 2" counts as a build despite its capital and number, which makes the two builds named
    // in the text.
    p.meta.emplace_back("sections", "0:16:intro;16:32:build;40:56:Build 2");
    const auto moves = plan_width_moves(p);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].track, 0);
    // A width move carries no numbers; apply_mix_move accepts it with an empty list.
    EXPECT_TRUE(moves[0].values.empty());
    EXPECT_EQ(moves[0].text,
              "Big Riser 2: narrowed to mono through 2 build(s), opened to 150% on the drop (an Imager width lane)");
}

}  // namespace
}  // namespace tovu::mix
