// The automatic mix moves: role guesses, fader, EQ, compressor, pan spread
// and master moves with their reasons.
#include <gtest/gtest.h>

#include <cmath>

#include "mix/mix_moves.h"

namespace tovu::mix {
namespace {

// A track that plays all the time at the given level, with quiet bands.
MixTrackInfo playing(std::string name, MixRole role, float active_db, float level = 0.8f) {
    // These values keep the other rules quiet: a crest of 6 dB is too low for a compressor, bands
    // at -30 ask for no EQ, and a pan of 0.3 is already off the middle. A test then changes what
    // it is about. The track is 0, so tests with several tracks number the others themselves.
    MixTrackInfo t;
    t.track = 0;
    t.name = std::move(name);
    t.role = role;
    t.level = level;
    t.measure.active_level_db = active_db;
    t.measure.rms_db = active_db;
    t.measure.active_share = 1.0f;
    t.measure.crest_db = 6;
    t.measure.band_sub = t.measure.band_low = t.measure.band_low_mid = -30;
    t.measure.band_mid = -1;
    t.measure.band_presence = t.measure.band_air = -30;
    t.pan = 0.3f;
    return t;
}

// The mix is unmeasured unless a test says otherwise: no master move.
daw::MixMeasure silent_mix() { return daw::MixMeasure{}; }

// Returns the first match, or null. The default -2 means any track, because -1 is the master's
// number. The pointer goes into the given vector, so a caller that keeps it must keep the vector
// too.
const MixMove* find(const std::vector<MixMove>& moves, std::string_view kind, int track = -2) {
    for (const MixMove& m : moves)
        if (m.kind == kind && (track == -2 || m.track == track)) return &m;
    return nullptr;
}

// The type wins over the name (a "Lead" of type voice is 2), an earlier name rule wins over a
// later one ("Choir Pad" is 2, not 5), and the measure decides where neither matches.
TEST(GuessMixRole, RulesInOrder) {
    daw::MixMeasure none;
    none.centroid_hz = 0;
    none.active_share = 0;
    daw::MixMeasure low = none, bright = none, busy = none;
    low.centroid_hz = 120;
    bright.centroid_hz = 3000;
    bright.active_share = 0.5f;
    busy.centroid_hz = 1000;
    busy.active_share = 0.8f;
    struct Case {
        const char* name;
        const char* type;
        const daw::MixMeasure* m;
        MixRole role;
    };
    // "tomato" must not match the drum word in "Tom 1": it falls through to the measure and gets
    // 4, like the busy "Track 3".
    const Case cases[] = {
        {"Anything", "drums", &none, 0},   {"Hi Hat", "", &none, 0},          {"Tom 1", "", &none, 0},
        {"Sub Bass", "", &none, 1},        {"808s", "", &none, 1},            {"Lead", "voice", &none, 2},
        {"Choir Pad", "", &none, 2},       {"Riser FX", "", &none, 6},        {"Pizzicato", "", &none, 4},
        {"Warm Pad", "", &none, 5},        {"Violin", "", &none, 3},          {"Rhodes", "", &none, 4},
        {"Track 3", "", &none, 6},         {"Track 3", "", &low, 1},          {"Track 3", "", &bright, 3},
        {"Track 3", "", &busy, 4},         {"tomato", "", &busy, 4},
    };
    for (const Case& c : cases) EXPECT_EQ(guess_mix_role(c.name, c.type, *c.m), c.role) << c.name;
}

TEST(MixRoleOfTrack, OverrideThenGuessFromTheLastMeasure) {
    daw::Project p = daw::project_new();
    p.tracks.push_back(daw::track_new("Track 3", false, 0, nullptr));
    p.tracks.push_back(daw::track_new("Keys", false, 0, nullptr));
    std::map<std::size_t, MixRole> roles{{1, kRoleVocal}};
    std::vector<std::pair<std::size_t, daw::MixMeasure>> measured;
    EXPECT_EQ(mix_role_of_track(roles, measured, p, 0), kRoleFx);
    EXPECT_EQ(mix_role_of_track(roles, measured, p, 1), kRoleVocal);
    daw::MixMeasure low;
    low.centroid_hz = 100;
    // The guess is made anew from the list passed in, so adding a measure changes the answer: 100
    // Hz turns track 0 from effects to bass.
    measured.emplace_back(0, low);
    EXPECT_EQ(mix_role_of_track(roles, measured, p, 0), kRoleBass);
}

TEST(PlanMixMoves, PadFaderMoveAndItsText) {
    const auto moves = plan_mix_moves({playing("Pad", kRolePad, -21)}, silent_mix(), 0.9f, MixStyle{});
    const MixMove* gain = find(moves, "gain");
    ASSERT_NE(gain, nullptr);
    // The pad is 6 dB over its target of -27. The move takes 0.8 of the gap, -4.8 dB, and 10^(-4.8
    // / 20) = 10^-0.24 = 0.575 scales the level 0.8 to about 0.46.
    EXPECT_NEAR(gain->values[0], 0.8 * std::pow(10.0, -0.24), 1e-4);
    EXPECT_EQ(gain->text, "Pad sits at -21 dB where it plays, a pad wants about -27: fader -4.8 dB");
    EXPECT_EQ(gain->track, 0);
}

TEST(PlanMixMoves, ChangeThresholdAndPunchTarget) {
    // -27 + 1.0 / 0.8 dB: a change of exactly 0.8 dB.
    EXPECT_NE(find(plan_mix_moves({playing("Pad", kRolePad, -28.25f)}, silent_mix(), 1, {}), "gain"), nullptr);
    // A gap of 0.9875 dB times 0.8 is 0.79 dB, too small to move; the gap of 1.25 dB above gives
    // 1.0 dB and does.
    EXPECT_EQ(find(plan_mix_moves({playing("Pad", kRolePad, -27.9875f)}, silent_mix(), 1, {}), "gain"), nullptr);
    MixStyle punchy;
    punchy.punch = 0.7f;
    const auto moves = plan_mix_moves({playing("Drums", kRoleDrums, -10)}, silent_mix(), 1, punchy);
    ASSERT_NE(find(moves, "gain"), nullptr);
    EXPECT_NE(find(moves, "gain")->text.find("a drums wants about -18"), std::string::npos);
    // Levels are held to 0.02..1.5.
    const auto loud = plan_mix_moves({playing("Pad", kRolePad, -60, 1.4f)}, silent_mix(), 1, {});
    // 33 dB short of the target times 0.8 is +26.4 dB, far past the upper bound from a level of
    // 1.4, so the bound is what comes out.
    EXPECT_FLOAT_EQ(find(loud, "gain")->values[0], 1.5f);
}

TEST(PlanMixMoves, SilentAndRareTracksAreSkipped) {
    // Each track fails one rule alone: this one is too quiet though it plays all the time, the
    // next is loud but plays 1% of it.
    MixTrackInfo quiet = playing("Quiet", kRolePad, -90);
    MixTrackInfo rare = playing("Rare", kRolePad, -10);
    rare.measure.active_share = 0.01f;
    EXPECT_TRUE(plan_mix_moves({quiet, rare}, silent_mix(), 1, {}).empty());
}

TEST(PlanMixMoves, EqRules) {
    MixStyle bright;
    bright.brightness = 0.5f;
    MixTrackInfo lead = playing("Lead", kRoleLead, -20);
    lead.measure.band_presence = -15;
    auto moves = plan_mix_moves({lead}, silent_mix(), 1, bright);
    ASSERT_NE(find(moves, "eq"), nullptr);
    // The three values are the low shelf, mid and high shelf gains in dB; a zero leaves that band
    // alone.
    EXPECT_EQ(find(moves, "eq")->values, (std::vector<float>{0, 0, 2.0f}));
    EXPECT_EQ(find(moves, "eq")->text, "Lead: dull presence: high shelf up a little for the brighter style");

    lead.measure.band_air = -8;
    moves = plan_mix_moves({lead}, silent_mix(), 1, MixStyle{});
    EXPECT_EQ(find(moves, "eq")->values, (std::vector<float>{0, 0, -3}));
    EXPECT_EQ(find(moves, "eq")->text, "Lead: a lot of air above 6 kHz (-8 dB): high shelf -3 dB");

    MixStyle dark;
    dark.brightness = -0.5f;
    moves = plan_mix_moves({playing("Keys", kRoleChords, -24)}, silent_mix(), 1, dark);
    EXPECT_EQ(find(moves, "eq")->values, (std::vector<float>{0, 0, -1.5f}));
    // A style shift alone carries no reason, so the text ends after the name and colon.
    EXPECT_EQ(find(moves, "eq")->text, "Keys: ");

    MixTrackInfo muddy = playing("Pad", kRolePad, -27);
    muddy.measure.band_low = -5;
    muddy.measure.band_low_mid = -4;
    moves = plan_mix_moves({muddy}, silent_mix(), 1, MixStyle{});
    EXPECT_EQ(find(moves, "eq")->values, (std::vector<float>{-6, -3, 0}));
    EXPECT_EQ(find(moves, "eq")->text,
              "Pad: low end (-5 dB below 250 Hz) that the bass and kick own: low shelf -6 dB; a build-up at 250-800 "
              "Hz (-4 dB of its energy): mid -3 dB");
    // Bass owns its low end; drums keep their air.
    MixTrackInfo bass = muddy;
    // A copy of the muddy pad, whose low bands at -5 and -4 dB now draw no cut at all; just the
    // air at 0 dB does.
    bass.role = kRoleBass;
    bass.measure.band_air = 0;
    EXPECT_EQ(find(plan_mix_moves({bass}, silent_mix(), 1, MixStyle{}), "eq")->values,
              (std::vector<float>{0, 0, -3}));
    // Same measure, other role: here the low bands draw no cut either, so no EQ move is left.
    bass.role = kRoleDrums;
    EXPECT_EQ(find(plan_mix_moves({bass}, silent_mix(), 1, MixStyle{}), "eq"), nullptr);
}

TEST(PlanMixMoves, CompressorOnlyWithoutOne) {
    MixTrackInfo drums = playing("Drums", kRoleDrums, -19);
    drums.measure.crest_db = 20;
    auto moves = plan_mix_moves({drums}, silent_mix(), 1, MixStyle{});
    const MixMove* comp = find(moves, "comp");
    ASSERT_NE(comp, nullptr);
    EXPECT_EQ(comp->values, (std::vector<float>{-16, 3}));
    EXPECT_EQ(comp->text, "Drums: peaks 20 dB above its average, a 3.0:1 compressor keeps it steady");
    drums.has_compressor = true;
    EXPECT_EQ(find(plan_mix_moves({drums}, silent_mix(), 1, MixStyle{}), "comp"), nullptr);
    // A crest of 30 dB, above the 20 that gave the drums a compressor, shows that the role decides
    // as well.
    MixTrackInfo pad = playing("Pad", kRolePad, -27);
    pad.measure.crest_db = 30;
    EXPECT_EQ(find(plan_mix_moves({pad}, silent_mix(), 1, MixStyle{}), "comp"), nullptr);
}

TEST(PlanMixMoves, PanSpread) {
    MixTrackInfo a = playing("Keys A", kRoleChords, -24), b = playing("Keys B", kRoleChords, -24);
    // Puts both in the middle, since sharing it is the reason for the move.
    a.pan = b.pan = 0;
    b.track = 1;
    MixStyle wide;
    wide.width = 1;
    auto moves = plan_mix_moves({a, b}, silent_mix(), 1, wide);
    std::vector<const MixMove*> pans;
    for (const MixMove& m : moves)
        if (m.kind == "pan") pans.push_back(&m);
    ASSERT_EQ(pans.size(), 2u);
    EXPECT_FLOAT_EQ(pans[0]->values[0], 0.56f);
    EXPECT_FLOAT_EQ(pans[1]->values[0], -0.56f);
    EXPECT_EQ(pans[0]->text, "Keys A shares the middle with 1 other instruments: pan +56%");
    EXPECT_EQ(pans[1]->text, "Keys B shares the middle with 1 other instruments: pan -56%");

    MixTrackInfo lead = playing("Lead", kRoleLead, -20), pad = playing("Pad", kRolePad, -27);
    lead.pan = pad.pan = 0;
    pad.track = 1;
    moves = plan_mix_moves({lead, pad}, silent_mix(), 1, wide);
    pans.clear();
    for (const MixMove& m : moves)
        if (m.kind == "pan") pans.push_back(&m);
    ASSERT_EQ(pans.size(), 1u);
    // The lead keeps the middle and gets no move; the pad still goes left, as the second track did
    // above.
    EXPECT_EQ(pans[0]->track, 1);
    EXPECT_FLOAT_EQ(pans[0]->values[0], -0.56f);
    // No width: nothing moves.
    MixStyle narrow;
    // Set explicitly because the default style does spread: the order test below gets its pan
    // moves from it.
    narrow.width = 0;
    EXPECT_EQ(find(plan_mix_moves({a, b}, silent_mix(), 1, narrow), "pan"), nullptr);
}

TEST(PlanMixMoves, MasterMoveAndOrder) {
    daw::MixMeasure mix;
    mix.loudness_lufs = -20;
    MixTrackInfo pad = playing("Pad", kRolePad, -27);  // no change
    MixStyle s;
    s.loudness = -14;
    auto moves = plan_mix_moves({pad}, mix, 0.5f, s);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].kind, "master");
    EXPECT_EQ(moves[0].track, -1);
    // From -20 to -14 is +6 dB, a factor of about 2.0, so the master goes from 0.5 to 0.998.
    EXPECT_NEAR(moves[0].values[0], 0.5 * std::pow(10.0, 6.0 / 20), 1e-4);
    EXPECT_EQ(moves[0].text,
              "the mix is at about -20.0 LUFS after these moves; the master goes +6.0 dB toward -14 LUFS (the limiter "
              "stays on)");
    // Fader moves count: cutting the only track by 4.8 dB lowers the mix.
    moves = plan_mix_moves({playing("Pad", kRolePad, -21)}, mix, 1.0f, s);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].kind, "gain");
    // The estimate is -20 - 4.8 = -24.8, so the master has to be planned after the fader moves.
    EXPECT_NE(moves[1].text.find("about -24.8 LUFS"), std::string::npos) << moves[1].text;
    // The master level is held to 0.2..1.8; an unmeasured mix gets no move.
    EXPECT_FLOAT_EQ(plan_mix_moves({}, mix, 1.5f, s)[0].values[0], 1.8f);
    // -69 counts as unmeasured: there is no move, though the target is 55 dB away.
    mix.loudness_lufs = -69;
    EXPECT_TRUE(plan_mix_moves({}, mix, 1, s).empty());
    mix.loudness_lufs = -14.5f;
    EXPECT_TRUE(plan_mix_moves({}, mix, 1, s).empty());
}

TEST(PlanMixMoves, OrderPerTrackThenPansThenMaster) {
    MixTrackInfo drums = playing("Drums", kRoleDrums, -10);
    // Drums qualify for gain and compressor; their air of 0 dB is there to show that they get no
    // EQ.
    drums.measure.crest_db = 30;
    drums.measure.band_air = 0;
    MixTrackInfo a = playing("A", kRoleChords, -10), b = playing("B", kRoleChords, -24);
    a.pan = b.pan = 0;
    a.measure.band_air = 0;
    a.track = 1;
    b.track = 2;
    daw::MixMeasure mix;
    mix.loudness_lufs = -30;
    const auto moves = plan_mix_moves({drums, a, b}, mix, 1, MixStyle{});
    std::vector<std::string> kinds;
    // Kind and track joined make the order readable; the master's track -1 gives "master-1". Track
    // 2 is on target at -24, so it appears just for its pan.
    for (const MixMove& m : moves) kinds.push_back(m.kind + std::to_string(m.track));
    EXPECT_EQ(kinds, (std::vector<std::string>{"gain0", "comp0", "gain1", "eq1", "pan1", "pan2", "master-1"}));
}

TEST(DropMasterMoves, OnlyTheExactKindGoes) {
    std::vector<MixMove> moves;
    for (const char* kind : {"gain", "master", "Master", "master bus", "master", "pan"}) moves.push_back({kind, {}, "", 0});
    // Works in place and keeps the order of the rest. The comparison is on the whole string and
    // minds case, so two of the six go.
    drop_master_moves(moves);
    ASSERT_EQ(moves.size(), 4u);
    EXPECT_EQ(moves[0].kind, "gain");
    EXPECT_EQ(moves[1].kind, "Master");
    EXPECT_EQ(moves[2].kind, "master bus");
    EXPECT_EQ(moves[3].kind, "pan");
}

// The snapshot keeps the measured tracks that still exist under the name
// they were measured with, with what the planners read of the track.
TEST(MixSnapshot, SkipsGoneAndRenamedTracksAndReadsTheChain) {
    daw::Project p;
    for (const char* name : {"Kick", "Bass", "Pad"}) {
        daw::Track t = daw::track_new(name, false, 0, nullptr);
        p.tracks.push_back(std::move(t));
    }
    p.tracks[1].level = 0.5f;
    p.tracks[1].pan = -0.25f;
    p.tracks[1].effects.push_back(*daw::fx_slot_new("EQ", 48000.0f));
    p.tracks[2].effects.push_back(*daw::fx_slot_new("Compressor", 48000.0f));
    daw::MixMeasure m;
    m.active_level_db = -12;
    // Index 7 has no track in the project, so it drops out in every case below.
    const std::vector<std::pair<std::size_t, daw::MixMeasure>> measured = {{0, m}, {1, m}, {2, m}, {7, m}};
    const std::map<std::size_t, MixRole> roles = {{2, 5}};
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::vector<std::size_t> kept;
    };
    // Names are looked up by track index. An empty or short list cannot disprove a track, so those
    // beyond its end are kept; a differing name drops that track alone.
    const Case cases[] = {
        {"names unknown", {}, {0, 1, 2}},
        {"same names", {"Kick", "Bass", "Pad", "Gone"}, {0, 1, 2}},
        {"bass renamed since", {"Kick", "Sub", "Pad"}, {0, 2}},
        {"names cover the first only", {"Kick"}, {0, 1, 2}},
        {"first renamed", {"Snare"}, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<MixTrackInfo> rows = mix_snapshot(measured, c.names, roles, p);
        ASSERT_EQ(rows.size(), c.kept.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Rows hold project indices, which differ from row numbers once a track is dropped:
            // with the bass renamed, row 1 is track 2.
            EXPECT_EQ(rows[i].track, c.kept[i]);
            EXPECT_EQ(rows[i].name, p.tracks[c.kept[i]].name);
            EXPECT_EQ(rows[i].measure.active_level_db, -12);
        }
    }
    const std::vector<MixTrackInfo> rows = mix_snapshot(measured, {}, roles, p);
    EXPECT_EQ(rows[1].level, 0.5f);
    EXPECT_EQ(rows[1].pan, -0.25f);
    EXPECT_TRUE(rows[1].has_eq);
    EXPECT_FALSE(rows[1].has_compressor);
    EXPECT_TRUE(rows[2].has_compressor);
    EXPECT_FALSE(rows[2].has_eq);
    EXPECT_EQ(rows[2].role, 5);  // the role the user set wins
    EXPECT_EQ(rows[0].role, mix_role_of_track(roles, measured, p, 0));
    EXPECT_TRUE(mix_snapshot({}, {}, roles, p).empty());
}

}  // namespace
}  // namespace tovu::mix
