/*
 * Checks which parameters select_artic_params offers for automation, in what order, and how they
 * are split into jobs. The tests build small projects from synth_track and effect, mostly run them
 * through select(), and compare job sizes, lane ids or track order. The parameter names matter,
 * because the selection ranks parameters by the class it reads from them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "aitools/artic_select.h"
#include "aitools/owned_lanes.h"
#include "fake_instrument.h"

using namespace tovu;
using namespace tovu::aitools;
using aitools_test::fake;

namespace {

// `n` parameters alternating "cut <i>" (filter) and "mod <i>" (mod depth).
std::vector<std::pair<std::string, float>> synth_params(int n) {
    std::vector<std::pair<std::string, float>> out;
    for (int i = 0; i < n; ++i) out.push_back({(i % 2 ? "mod " : "cut ") + std::to_string(i), 0.5f});
    return out;
}

// One effect slot with `n` parameters alternating "mix" and "drive".
daw::FxSlot effect(std::string name, int n, bool bypass = false) {
    daw::FxSlot s;
    s.name = std::move(name);
    s.bypass = bypass;
    // Parameter 0 is "mix" and 1 is "drive", which is why the limit test expects fx0.1 as the
    // first effect lane.
    for (int i = 0; i < n; ++i) s.params.push_back({i % 2 ? "drive" : "mix", 0.25f});
    return s;
}

daw::Track synth_track(std::string name, int params) {
    daw::Track t;
    t.name = std::move(name);
    t.instrument = fake("Test Synth", synth_params(params));
    return t;
}

std::vector<std::size_t> job_sizes(const ArticSelection& s) {
    std::vector<std::size_t> out;
    for (const auto& j : s.jobs) out.push_back(j.size());
    return out;
}

// Joins the jobs in order, so a position here is the parameter's rank over the whole selection,
// not within its job.
std::vector<std::string> lane_ids(const ArticSelection& s) {
    std::vector<std::string> out;
    for (const auto& j : s.jobs)
        for (const auto& a : j) out.push_back(a.lane_id);
    return out;
}

// Runs with no owned lanes and a fixed seed unless told otherwise; tests of owned lanes call
// select_artic_params directly.
ArticSelection select(daw::Project& p, std::string_view scope, double track = 0, std::uint64_t count = 0,
                      std::uint64_t seed = 1) {
    return select_artic_params(p, scope, track, true, count, seed, {});
}

}  // namespace

TEST(ArticSelect, PerTrackLimitsKeepClassOrderAndCutIntoJobs) {
    // Pan adds one to each track's parameters. In the first case 31 others and 20 effect
    // parameters become 28 and 12, which fills four jobs of ten. Without effects the others may
    // take all 40 places. The last case has 3 + 1 + 2 = 6, so nothing is cut.
    struct Case {
        const char* what;
        int inst_params;
        int fx_params;
        std::vector<std::size_t> jobs;
        std::size_t fx_kept;
        const char* first_fx;  // lane id of the first effect parameter kept
    } cases[] = {
        {"30 instrument and 20 effect parameters", 30, 20, {10, 10, 10, 10}, 12, "fx0.1"},
        {"45 instrument parameters, no effects", 45, 0, {10, 10, 10, 10}, 0, ""},
        {"a few parameters", 3, 2, {6}, 2, "fx0.1"},
    };
    for (const auto& c : cases) {
        daw::Project p;
        daw::Track t = synth_track("Lead", c.inst_params);
        if (c.fx_params) t.effects.push_back(effect("Crush", c.fx_params));
        p.tracks.push_back(std::move(t));
        const ArticSelection s = select(p, "all");
        EXPECT_EQ(job_sizes(s), c.jobs) << c.what;
        const auto ids = lane_ids(s);
        std::size_t fx = 0;
        for (const auto& id : ids) fx += id.starts_with("fx");
        EXPECT_EQ(fx, c.fx_kept) << c.what;
        // Filter parameters come before mod depth; effects follow the others, drive before mix.
        ASSERT_FALSE(ids.empty());
        EXPECT_EQ(ids.front(), "cut 0") << c.what;
        if (c.fx_kept) {
            // Effects sit at the end, so the first one kept is at size minus fx_kept: 40 - 12 = 28
            // in the first case.
            EXPECT_EQ(ids[ids.size() - c.fx_kept], c.first_fx) << c.what;
        }
    }
    // The 31 others of the first case: all 15 filters, then 13 of the 15 mod depths; "pan" (stereo) is cut.
    daw::Project p;
    daw::Track t = synth_track("Lead", 30);
    t.effects.push_back(effect("Crush", 20));
    p.tracks.push_back(std::move(t));
    const auto ids = lane_ids(select(p, "all"));
    // Filters have even numbers, so the one at position n is "cut 2n": 14 gives "cut 28". Mod
    // depths start at position 15 with the odd numbers, so position 27 is the thirteenth, "mod
    // 25".
    EXPECT_EQ(ids[14], "cut 28");
    EXPECT_EQ(ids[15], "mod 1");
    EXPECT_EQ(ids[27], "mod 25");
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "pan"), 0);
}

TEST(ArticSelect, ScopeWordsChooseTracks) {
    // Track 0 has no clips, track 1 is a drum kit with a clip and track 2 a synth with a clip.
    // "all" expects 0 and 2, so the kit is left out while a track without clips stays. For
    // "single", 1.7 means track 1, -3 means track 0 and 9 matches nothing.
    daw::Project p;
    p.tracks.push_back(synth_track("Lead", 2));
    daw::Track kit = synth_track("Beat", 2);
    kit.instrument_kind = "drums";
    kit.clips.emplace_back();
    p.tracks.push_back(std::move(kit));
    daw::Track pad = synth_track("Pad", 2);
    pad.clips.emplace_back();
    p.tracks.push_back(std::move(pad));

    struct Case {
        const char* scope;
        double track;
        std::vector<std::uint64_t> order;
    } cases[] = {
        {"all", 0, {0, 2}},       {"random", 0, {}},        {"Song", 5, {0, 1, 2}}, {"", 0, {0, 1, 2}},
        {"single", 1, {1}},       {"single", 1.7, {1}},     {"single", 9, {}},      {"single", -3, {0}},
        {"song", -1, {1, 2}},     {"song", 2, {2}},
    };
    for (const auto& c : cases) {
        const ArticSelection s = select(p, c.scope, c.track, 64);
        // The empty order in the random row is not compared. The call asks for 64 picks, far more
        // than three small tracks hold, so the kit's absence is not down to a lucky draw.
        if (std::string_view(c.scope) == "random") {
            for (auto t : s.track_order) EXPECT_NE(t, 1u) << "random skips the drum kit";
            continue;
        }
        EXPECT_EQ(s.track_order, c.order) << '"' << c.scope << "\" " << c.track;
    }
}

TEST(ArticSelect, PanAndEffectPositions) {
    struct Case {
        float pan;
        float value;
    } cases[] = {{-1, 0}, {1, 1}, {0, 0.5f}, {3, 1}};
    // Pan -1..1 becomes a lane value 0..1, so the centre is 0.5, and a pan of 3 is held to 1.
    for (const auto& c : cases) {
        daw::Project p;
        daw::Track t;
        t.pan = c.pan;
        p.tracks.push_back(std::move(t));
        const ArticSelection s = select(p, "single");
        // These two must be ASSERTs, as the lines below index into the first job.
        ASSERT_EQ(s.jobs.size(), 1u);
        ASSERT_EQ(s.jobs[0].size(), 1u) << "a track without an instrument still offers pan";
        EXPECT_EQ(s.jobs[0][0].lane_id, "pan");
        EXPECT_FLOAT_EQ(s.jobs[0][0].value, c.value) << c.pan;
    }
    // A bypassed first slot keeps its position: the second slot's parameters are fx1.*.
    daw::Project p;
    daw::Track t;
    t.effects.push_back(effect("Off", 2, true));
    t.effects.push_back(effect("Crush", 1));
    p.tracks.push_back(std::move(t));
    const ArticSelection s = select(p, "single");
    // Neither parameter of the bypassed slot appears, yet the next slot is still numbered 1, so a
    // lane id keeps pointing at the same effect.
    ASSERT_EQ(lane_ids(s), (std::vector<std::string>{"pan", "fx1.0"}));
    EXPECT_EQ(s.jobs[0][1].label, "Crush mix");
}

TEST(ArticSelect, HandDrawnLanesProtectTheirParameters) {
    struct Case {
        const char* what;
        std::size_t points;
        bool owned;
        bool offered;
        std::uint64_t kept;
    } cases[] = {
        {"five hand-drawn points", 5, false, false, 1},
        {"a single point", 1, false, true, 0},
        {"a lane the articulation wrote", 5, true, true, 0},
    };
    for (const auto& c : cases) {
        daw::Project p;
        daw::Track t = synth_track("Lead", 1);  // "cut 0"
        daw::AutoLane lane{"cut 0", {}};
        for (std::size_t i = 0; i < c.points; ++i) lane.points.push_back({static_cast<double>(i), 0.5f});
        assist::OwnedSet owned;
        // The tag is taken after the points are filled in, from the same lane that goes onto the
        // track; tagging it earlier could describe a different lane.
        if (c.owned) owned.insert(lane_tag(lane));
        t.auto_lanes.push_back(lane);
        p.tracks.push_back(std::move(t));
        const ArticSelection s = select_artic_params(p, "single", 0, true, 0, 1, owned);
        const auto ids = lane_ids(s);
        EXPECT_EQ(std::count(ids.begin(), ids.end(), "cut 0") == 1, c.offered) << c.what;
        EXPECT_EQ(s.kept_lanes, c.kept) << c.what;
        // The project is passed by non-const reference, so this makes sure that selecting leaves
        // the existing lane in place.
        EXPECT_EQ(p.tracks[0].auto_lanes.size(), 1u) << c.what;
    }
}

TEST(ArticSelect, RandomPicksAreCappedAndRepeatable) {
    daw::Project p;
    // Three tracks of 40 parameters give far more than 64 candidates, so the last case meets the
    // cap and not a shortage. A count of 0 still expects one pick.
    for (int i = 0; i < 3; ++i) p.tracks.push_back(synth_track("Lead " + std::to_string(i), 40));
    struct Case {
        std::uint64_t count;
        std::size_t picked;
    } cases[] = {{0, 1}, {1, 1}, {7, 7}, {1000, 64}};
    for (const auto& c : cases) {
        const auto a = lane_ids(select(p, "random", 0, c.count, 42));
        EXPECT_EQ(a.size(), c.picked) << c.count;
        EXPECT_EQ(lane_ids(select(p, "random", 0, c.count, 42)), a) << c.count;
    }
    const ArticSelection s = select(p, "random", 0, 30, 42);
    EXPECT_TRUE(std::is_sorted(s.track_order.begin(), s.track_order.end()));
    for (const auto& j : s.jobs) EXPECT_LE(j.size(), 10u);
    // A neighbouring seed must change the picks; otherwise the repeatability above would also pass
    // if the seed were ignored.
    EXPECT_NE(lane_ids(select(p, "random", 0, 30, 43)), lane_ids(s));
}
