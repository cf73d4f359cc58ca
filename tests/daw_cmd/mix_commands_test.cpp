// The daw_mix_ family end to end: the analysis job on a small project, its
// listings, loudness targets, roles, style, the language-model pairing,
// the plan, its application, and what happens when tracks change under it.
#include "daw_fixture.h"

#include "daw/engine/render.h"
#include "mix/mix_job.h"

#include <chrono>
#include <thread>

namespace daw_cmd_test {
namespace {

// Drives the mix commands by name through the fixture and reads the flat lists they answer.
// daw_mix_start begins a job and wait() polls it to its end. Once that end has been polled, the
// track rows, the master values and the plan can be read.
class MixCommands : public DawCommands {
protected:
    // Calls a command that has to answer a list. An error or another kind of value is recorded as
    // a test failure and gives an empty vector, which must not be indexed.
    std::vector<Value> list(std::string_view name, std::vector<Value> args = {}) {
        BuiltinResult r = raw(name, std::move(args));
        if (!r.ok() || !r.value().is_list()) {
            ADD_FAILURE() << name << " answered " << outcome(std::move(r));
            return {};
        }
        return r.value().as_list().items();
    }
    // A track of that kind under that name; its index.
    double add_track(const char* kind, const char* name) {
        const double i = num("daw_track_add", {S(kind), S("")});
        c("daw_track_set_name", {N(i), S(name)});
        return i;
    }
    // Polls until the job ends (a minute at most); the last poll.
    std::vector<Value> wait() {
        // The deadline is 120 seconds on the steady clock, so a change of the system time can't
        // shorten or stretch it.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        for (;;) {
            std::vector<Value> p = list("daw_mix_poll");
            // A poll holds progress, a done flag and a message. A size other than 3 means list()
            // has already failed, and leaving here avoids indexing an empty vector. On a timeout
            // the unfinished poll is returned, and the caller's own checks have to catch it.
            if (p.size() != 3 || p[1].as_number() == 1 || std::chrono::steady_clock::now() > until) return p;
            EXPECT_GE(p[0].as_number(), 0);
            EXPECT_LT(p[0].as_number(), 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // Drums, a bass and a pad over eight beats.
    void small_song() {
        // The notes below address tracks 0, 1 and 2 by number, so the project must be empty on
        // entry. A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_EQ(add_track("drums", "Drums"), 0);
        ASSERT_EQ(add_track("synth", "Bass"), 1);
        ASSERT_EQ(add_track("synth", "Pad"), 2);
        for (int t = 0; t < 3; ++t) ASSERT_EQ(num("daw_clip_add_midi", {N(t), N(0), N(8)}), 0);
        for (int b = 0; b < 8; ++b) {
            c("daw_note_add", {N(0), N(0), N(b), N(0.25), N(36), N(0.9)});
            // The bass alternates between two keys a fifth apart: 36 on even beats, 36 + 7 = 43 on
            // odd ones.
            c("daw_note_add", {N(1), N(0), N(b), N(0.5), N(36 + (b % 2) * 7), N(0.8)});
        }
        c("daw_note_add", {N(2), N(0), N(0), N(8), N(60), N(0.7)});
        c("daw_note_add", {N(2), N(0), N(0), N(8), N(64), N(0.7)});
    }
};

TEST_F(MixCommands, NothingBeforeAnAnalysis) {
    // With no job the done flag already reads 1, so wait() would return at once.
    EXPECT_EQ(c("daw_mix_poll"), "[0, 1, ]");
    EXPECT_EQ(c("daw_mix_tracks"), "[]");
    EXPECT_EQ(c("daw_mix_master"), "[]");
    EXPECT_EQ(c("daw_mix_plan"), "[]");
    EXPECT_EQ(num("daw_mix_apply", {S("")}), 0);
    EXPECT_EQ(num("daw_mix_cancel"), 1);
    EXPECT_EQ(c("daw_mix_system"),
              "You are a mixing and mastering engineer. You choose the role of every track and a target style from "
              "measurements. Reply with JSON only.");
    const std::string prompt = c("daw_mix_prompt");
    // The introduction runs straight into the answer instructions, which shows that no track lines
    // are written without an analysis.
    EXPECT_NE(prompt.find("share of time it plays, and its guessed role.\n\nAnswer with JSON only"), std::string::npos);
    EXPECT_EQ(c("daw_mix_nothing"), "error: unknown builtin daw_mix_nothing");
    // An empty project has nothing to analyse.
    EXPECT_EQ(num("daw_mix_start"), 1);
    // The start itself was accepted with 1; the reason for the failure comes with the last poll.
    const auto end = wait();
    ASSERT_EQ(end.size(), 3u);
    EXPECT_EQ(end[0].as_number(), 0);
    EXPECT_EQ(end[2].as_str(), "there is nothing to analyse: no clips");
}

TEST_F(MixCommands, LoudnessPresetsTargetsAndStyle) {
    const auto presets = list("daw_mix_loud_presets");
    // Four values a preset make ten presets, numbered 0 to 9. Item 36 is therefore the name of
    // preset 36 / 4 = 9, the one chosen below.
    ASSERT_EQ(presets.size(), 40u);
    EXPECT_EQ(presets[0].as_str(), "Auto (genre)");
    EXPECT_EQ(presets[1].as_number(), 0);
    EXPECT_EQ(presets[2].as_number(), -1);
    EXPECT_EQ(presets[36].as_str(), "Broadcast -23");

    // An empty project at 120 BPM is guessed pop.
    EXPECT_EQ(num("daw_mix_loud_set", {N(9)}), -23);
    // The list starts with the target in force and ends with the one the genre gives, so -8.5
    // stays visible while a preset overrides it. The fourth value is 1 when the target was chosen
    // and 0 when it follows the genre.
    EXPECT_EQ(c("daw_mix_loud_info"), "[-23, -1, Broadcast -23, 1, -8.5]");
    // Zero, a negative number, text, no argument, one past the last preset and a huge number all
    // fall back to the genre's target.
    for (auto args : std::vector<std::vector<Value>>{{N(0)}, {N(-3)}, {S("abc")}, {}, {N(10)}, {N(1e300)}}) {
        EXPECT_EQ(num("daw_mix_loud_set", args), -8.5);
        EXPECT_EQ(c("daw_mix_loud_info"), "[-8.5, -1, a pop master, genre guessed from the music, 0, -8.5]");
    }
    EXPECT_EQ(num("daw_mix_loud_set", {S("1")}), -14);
    c("daw_meta_set", {S("ai.genre"), S("dub")});
    // A genre written in the project replaces the guess, and the label drops its "guessed" note.
    EXPECT_EQ(num("daw_mix_loud_set", {N(0)}), -10);
    EXPECT_EQ(c("daw_mix_loud_info"), "[-10, -1, a dub master, 0, -10]");

    // -40 is held at -30, and the label shows the held value.
    EXPECT_EQ(num("daw_mix_style", {N(-40)}), 1);
    EXPECT_EQ(c("daw_mix_loud_info"), "[-30, -1, -30.0 LUFS, set by you, 1, -10]");
    EXPECT_EQ(num("daw_mix_style", {S("-12.5"), N(0.2), N(0.9), N(0.1)}), 1);
    EXPECT_EQ(c("daw_mix_loud_info"), "[-12.5, -1, -12.5 LUFS, set by you, 1, -10]");
    // Neither -1 nor 0 counts as a loudness of the user's own: the fourth value returns to 0.
    for (double v : {-1.0, 0.0}) {
        num("daw_mix_style", {N(v)});
        EXPECT_EQ(list("daw_mix_loud_info")[3].as_number(), 0) << v;
    }
}

TEST_F(MixCommands, RolesAndReplies) {
    // An unknown or missing role is refused, while case, outer spaces and the plural are forgiven.
    // Track 0 need not exist for the role to be taken.
    EXPECT_EQ(num("daw_mix_set_role", {N(0), S("banjo")}), 0);
    EXPECT_EQ(num("daw_mix_set_role", {N(0)}), 0);
    EXPECT_EQ(num("daw_mix_set_role", {N(0), S(" Vocals ")}), 1);
    // The words around the braces are ignored. Of the four role entries, "x" names no track number
    // and "banjo" is a role refused above.
    EXPECT_EQ(num("daw_mix_parse", {S("Sure: {\"roles\": {\"2\": \"vocal\", \"+3\": \"bass\", \"x\": \"lead\", "
                                       "\"4\": \"banjo\"}, \"style\": {\"brightness\": 3}} Thanks")}),
              2);
    // A closing brace before the opening one encloses nothing, and a second argument makes even a
    // well-formed reply count as 0.
    EXPECT_EQ(num("daw_mix_parse", {S("} nothing {")}), 0);
    EXPECT_EQ(num("daw_mix_parse", {S("{\"roles\": {\"1\": \"pad\"}}"), S("extra")}), 0);
    EXPECT_EQ(num("daw_mix_parse"), 0);
}

// The master's true peak the analysis reports is the one of the bounce the
// user gets: a hot mix with the project's limiter on comes out of a render
// under the render's ceiling, and the analysis says so.
TEST_F(MixCommands, MasterTruePeakIsTheBounces) {
    small_song();
    {
        // The guard lives in its own block so that the lock is released before the commands below
        // run.
        auto g = state().lock();
        tovu::daw::Project& p = state().engine().project;
        ASSERT_TRUE(p.limiter);
        p.master_level = 4.0f;
    }
    EXPECT_EQ(num("daw_mix_start", {N(4)}), 1);
    ASSERT_EQ(wait()[0].as_number(), 1);
    const auto master = list("daw_mix_master");
    ASSERT_FALSE(master.empty());
    // The true peak is the last of the master's values, index 15 in the next test.
    const double reported = master.back().as_number();
    std::vector<float> bounce;
    {
        auto g = state().lock();
        bounce = tovu::daw::render_offline(state().engine(), 0, 8, 1.0);
    }
    tovu::mix::TruePeakMeter meter;
    meter.add(bounce);
    const double measured = meter.finish_db();
    EXPECT_LT(measured, -1.0);
    // The two measurements may differ by 0.3 dB, so they need to agree closely but not exactly.
    EXPECT_NEAR(reported, measured, 0.3) << "the analysis reads " << reported << " dBTP, the bounce peaks at " << measured;
}

TEST_F(MixCommands, AnalyseListPlanApplyAndUndo) {
    small_song();
    c("daw_meta_set", {S("ai.genre"), S("house")});
    EXPECT_EQ(num("daw_mix_start", {N(4)}), 1);
    const std::vector<Value> end = wait();
    ASSERT_EQ(end.size(), 3u);
    EXPECT_EQ(end[0].as_number(), 1) << end[2].as_str();
    EXPECT_EQ(end[1].as_number(), 1);
    EXPECT_EQ(c("daw_mix_poll"), "[0, 1, ]");  // reported once

    const auto rows = list("daw_mix_tracks");
    // Three tracks at 14 values a row. The role is the second value, which puts the roles at 1, 14
    // + 1 = 15 and 28 + 1 = 29.
    ASSERT_EQ(rows.size(), 42u);
    EXPECT_EQ(rows[0].as_number(), 0);
    EXPECT_EQ(rows[1].as_str(), "drums");
    EXPECT_EQ(rows[15].as_str(), "bass");
    EXPECT_EQ(rows[29].as_str(), "pad");
    for (std::size_t r = 0; r < 3; ++r) {
        EXPECT_GT(rows[14 * r + 2].as_number(), -60) << r;   // active level
        EXPECT_GT(rows[14 * r + 7].as_number(), 0.3) << r;   // active share
    }
    const auto master = list("daw_mix_master");
    ASSERT_EQ(master.size(), 16u);
    EXPECT_GT(master[0].as_number(), -69);
    EXPECT_NEAR(master[7].as_number(), 4.0, 0.01);  // eight beats at 120 BPM
    // The safety stage holds the samples (not the peaks between them).
    EXPECT_LE(master[1].as_number(), 0.0);
    EXPECT_LT(master[15].as_number(), 3.0);

    // A role set now shows in the rows and the prompt.
    EXPECT_EQ(num("daw_mix_set_role", {N(2), S("strings")}), 1);
    const std::string prompt = c("daw_mix_prompt");
    EXPECT_NE(prompt.find("2: \"Pad\" (synth) centroid "), std::string::npos) << prompt;
    // The line still ends with the analysis's guess, pad, although the role has just been set to
    // strings.
    EXPECT_NE(prompt.find("guessed pad\n"), std::string::npos);

    EXPECT_EQ(num("daw_mix_loud_set", {N(1)}), -14);
    const auto plan = list("daw_mix_plan");
    ASSERT_FALSE(plan.empty());
    // A move takes six values: the track's index first (-1 for the master), then its kind, then a
    // description. The description names the target chosen just above.
    ASSERT_EQ(plan.size() % 6, 0u);
    bool master_move = false;
    for (std::size_t i = 0; i < plan.size(); i += 6) {
        if (plan[i + 1].as_str() == "master") {
            master_move = true;
            EXPECT_EQ(plan[i].as_number(), -1);
            EXPECT_NE(plan[i + 2].as_str().find("for -14.0 LUFS (Streaming -14)"), std::string::npos)
                << plan[i + 2].as_str();
        }
    }
    EXPECT_TRUE(master_move);

    // The undo point has to be pushed before the plan is applied, since daw_undo below returns to
    // it.
    c("daw_undo_push");
    const std::string before = c("daw_master_get", {S("vol")});
    const double applied = num("daw_mix_apply", {S("")});
    EXPECT_EQ(applied, static_cast<double>(plan.size() / 6));
    EXPECT_EQ(num("daw_dirty"), 1);
    EXPECT_EQ(num("daw_mix_apply", {S("")}), 0);  // the plan was used up
    c("daw_undo");
    EXPECT_EQ(c("daw_master_get", {S("vol")}), before);

    // A new start clears the analysis until its end is polled.
    EXPECT_EQ(num("daw_mix_start", {N(4)}), 1);
    EXPECT_EQ(c("daw_mix_tracks"), "[]");
    // A second start is refused with 0 while the first has not been polled to its end.
    EXPECT_EQ(num("daw_mix_start", {N(4)}), 0);
    EXPECT_EQ(wait()[0].as_number(), 1);
}

TEST_F(MixCommands, SkipListAndTracksThatChange) {
    small_song();
    EXPECT_EQ(num("daw_mix_start", {N(4)}), 1);
    ASSERT_EQ(wait()[0].as_number(), 1);
    const std::size_t n = list("daw_mix_plan").size() / 6;
    // The skip list below names moves 0 and 2, so the plan needs at least three.
    ASSERT_GE(n, 3u);
    // Only 0 and 2 match a move. An index past the end, a word, an empty entry and a negative
    // number skip nothing, which leaves n - 2 applied.
    EXPECT_EQ(num("daw_mix_apply", {S("0, 2,+9999,x,,-1")}), static_cast<double>(n - 2));

    // Removing the drums renumbers the rows; renaming the pad drops its row.
    c("daw_track_remove", {N(0)});
    auto rows = list("daw_mix_tracks");
    ASSERT_EQ(rows.size(), 28u);
    // The bass and the pad, analysed as tracks 1 and 2, now answer as 0 and 1.
    EXPECT_EQ(rows[0].as_number(), 0);
    EXPECT_EQ(rows[14].as_number(), 1);
    c("daw_track_set_name", {N(1), S("Strings")});
    rows = list("daw_mix_tracks");
    ASSERT_EQ(rows.size(), 14u);
    EXPECT_EQ(rows[0].as_number(), 0);
    // A new project forgets the analysis.
    c("daw_new");
    EXPECT_EQ(c("daw_mix_tracks"), "[]");
    EXPECT_EQ(c("daw_mix_plan"), "[]");
}

TEST_F(MixCommands, CancelEndsTheJob) {
    small_song();
    EXPECT_EQ(num("daw_mix_start", {N(60)}), 1);
    // Cancelling doesn't wait for the job, so the test still polls to the end to read "cancelled".
    EXPECT_EQ(num("daw_mix_cancel"), 1);
    const auto end = wait();
    ASSERT_EQ(end.size(), 3u);
    EXPECT_EQ(end[0].as_number(), 0);
    EXPECT_EQ(end[2].as_str(), "cancelled");
    EXPECT_EQ(c("daw_mix_master"), "[]");
}

TEST_F(MixCommands, RiserWidth) {
    ASSERT_EQ(add_track("synth", "Lead"), 0);
    ASSERT_EQ(add_track("synth", "Big RISER"), 1);
    EXPECT_EQ(num("daw_mix_riser_width", {N(-1)}), 0);
    c("daw_meta_set", {S("sections"), S("0:16:verse;16:32:build;32:48:drop")});
    // The call that answered 0 without sections answers 1 now that the project has them. Index 7
    // below has no track.
    EXPECT_EQ(num("daw_mix_riser_width", {N(-1)}), 1);
    EXPECT_EQ(num("daw_mix_riser_width"), 1);  // the first track
    EXPECT_EQ(num("daw_mix_riser_width", {N(7)}), 0);
}

}  // namespace
}  // namespace daw_cmd_test
