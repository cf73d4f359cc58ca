/*
 * Runs the daw_imp commands against a small four-track project and checks the report text, the
 * project's meta entries, its dirty flag, its duck routes and its master chain. The tests that
 * need music call song() first, then produce(), whose options text such as "duck=1;seed=3"
 * switches the stages on, and then look into the project under the state lock. Where a stage is
 * run twice, the second run has to keep what the first one made: section tags, duck routes and the
 * master effect are not added again.
 */
#include <algorithm>
#include <string>

#include "daw_fixture.h"

namespace daw_cmd_test {
namespace {

class ImpCommands : public DawCommands {
protected:
    // A drums track with a kick on every beat, a bass, a pad and a lead,
    // all written as MIDI clips of four bars.
    void song() {
        // An ASSERT in here returns from song() only, and it needs a void function. It pins the
        // track indices that the note calls below rely on.
        ASSERT_EQ(num("daw_track_add", {S("drums")}), 0);
        c("daw_track_set_name", {N(0), S("Drums")});
        ASSERT_EQ(num("daw_track_add", {S("synth")}), 1);
        c("daw_track_set_name", {N(1), S("Bass")});
        ASSERT_EQ(num("daw_track_add", {S("synth")}), 2);
        c("daw_track_set_name", {N(2), S("Pad")});
        ASSERT_EQ(num("daw_track_add", {S("synth")}), 3);
        c("daw_track_set_name", {N(3), S("Lead")});
        for (double t = 0; t < 4; ++t) num("daw_clip_add_midi", {N(t), N(0), N(16)});
        for (double b = 0; b < 16; ++b) {
            num("daw_note_add", {N(0), N(0), N(b), N(0.25), N(36), N(0.9)});
            // The bass starts 0.03 beats late and lasts 0.5, so the note of beat 0 spans 0.03 to
            // 0.53 and is over before the next one at 1.03. The clean-up test counts on there
            // being no overlap.
            num("daw_note_add", {N(1), N(0), N(b + 0.03), N(0.5), N(b < 8 ? 45 : 41), N(0.8)});
            // The lead cycles through 69, 71 and 73: beat 4 gives 4 % 3 * 2 = 2, so key 71.
            num("daw_note_add", {N(3), N(0), N(b + 0.5), N(0.4), N(69 + static_cast<int>(b) % 3 * 2), N(0.7)});
        }
        for (double bar = 0; bar < 4; ++bar)
            for (double key : {57.0, 60.0, 64.0}) num("daw_note_add", {N(2), N(0), N(bar * 4), N(4), N(key), N(0.6)});
        // Cleared so that a dirty flag seen later comes from the command under test and not from
        // building the song.
        state().dirty = false;
    }
    std::string meta(const std::string& key) {
        auto g = state().lock();
        for (const auto& [k, v] : state().engine().project.meta)
            if (k == key) return v;
        return "<none>";
    }
    // The arguments are the first track, the extent of the range (0 takes in every track from the
    // first on), the genre and the options.
    std::string produce(std::vector<tovu::runtime::Value> args) { return c("daw_imp_produce", std::move(args)); }
};

TEST_F(ImpCommands, SmallQueries) {
    EXPECT_EQ(c("daw_imp_version", {S("x"), N(3)}), "2");
    EXPECT_EQ(c("daw_imp_perf_styles"), "[off, tight, natural, live player, laid back, pushed, expressive, robotic]");
    EXPECT_EQ(c("daw_imp_nothing"), "error: unknown builtin daw_imp_nothing");
    EXPECT_EQ(c("daw_imp_master_preset", {S("nonsense genre")}), "Streaming Polish (-14 LUFS)");
    EXPECT_EQ(c("daw_imp_mix_style").front(), '[');
    EXPECT_EQ(c("daw_imp_sounds", {S("no such kind")}), "[]");
    // A query of blanks counts as no query and picks nothing.
    EXPECT_EQ(c("daw_imp_choice", {S("synth"), S("   ")}), "");
    const std::string kit = c("daw_imp_kit", {S("trap"), S("")});
    EXPECT_FALSE(kit.empty());
    EXPECT_EQ(kit, c("daw_imp_kit", {S("trap"), S(""), N(0)}));
}

TEST_F(ImpCommands, NoStageOnImportsAsWrittenButMarksTheProject) {
    song();
    EXPECT_EQ(produce({N(0), N(0), S("House"), S("")}), "Imported as written (no production stage on)");
    EXPECT_EQ(meta("ai.genre"), "<none>");
    EXPECT_TRUE(state().dirty);
    state().dirty = false;
    // mix=1 alone still counts as no stage, yet the genre is now stored, trimmed and in lower
    // case: "  House " becomes "house".
    EXPECT_EQ(produce({N(0), N(0), S("  House "), S("mix=1")}), "Imported as written (no production stage on)");
    EXPECT_EQ(meta("ai.genre"), "house");
    EXPECT_TRUE(state().dirty);
}

TEST_F(ImpCommands, EmptyRangeAnswersAndStillMarksAWrittenGenre) {
    song();
    // Track 9 lies past the song's four tracks, so the master stage, though switched on, must add
    // no effect.
    EXPECT_EQ(produce({N(9), N(0), S(""), S("master=on")}), "Nothing to produce: no imported tracks");
    EXPECT_EQ(meta("ai.genre"), "pop");  // no genre given and none stored
    EXPECT_TRUE(state().dirty);
    auto g = state().lock();
    EXPECT_TRUE(state().engine().project.master_effects.empty());
}

TEST_F(ImpCommands, PerformanceOnlyDoesNotRecordTheGenre) {
    song();
    // amt=3 is held at the top of its range and reported as 100%.
    const std::string out = produce({N(0), N(0), S("pop"), S("perf=tight;amt=3")});
    EXPECT_EQ(out.rfind("Produced as pop: performance: tight at 100% on 4 part(s) (", 0), 0u) << out;
    EXPECT_EQ(meta("ai.genre"), "<none>");
}

TEST_F(ImpCommands, AnalyseWritesKeyAndSectionsOnce) {
    song();
    const std::string out = produce({N(0), N(0), S("pop"), S("analyse=on")});
    EXPECT_EQ(out.rfind("Produced as pop: analysed: ", 0), 0u) << out;
    EXPECT_NE(out.find(" bpm, "), std::string::npos) << out;
    EXPECT_NE(out.find("tagged on the ruler"), std::string::npos) << out;
    EXPECT_NE(meta("song_key"), "<none>");
    EXPECT_NE(meta("sections"), "<none>");
    const std::string sections = meta("sections");
    const std::string again = produce({N(0), N(0), S("pop"), S("analyse=on")});
    EXPECT_NE(again.find("the ruler's tags kept"), std::string::npos) << again;
    EXPECT_EQ(meta("sections"), sections);
}

TEST_F(ImpCommands, CleanUpCountsAcrossTracks) {
    song();
    // It sits 0.005 beats after the note at 0.03 on the same key, near enough to count as a
    // duplicate.
    num("daw_note_add", {N(1), N(0), N(0.035), N(0.5), N(45), N(0.3)});  // a double of the first bass note
    const std::string out = produce({N(1), N(1), S("pop"), S("clean=yes")});
    EXPECT_EQ(out, "Produced as pop: clean-up: 1 duplicate(s), 0 overlap(s), 0 stuck note(s), 0 past their clip, 0 sliver(s)");
}

TEST_F(ImpCommands, DuckingNeedsAKickAndNeverDucksTwice) {
    song();
    // The kick is looked for in the whole project, not only the imported
    // tracks.
    const std::string first = produce({N(1), N(0), S("house"), S("duck=1;seed=3")});
    // "Produced as house: " is 19 characters long, so the ducking report has to follow it at once.
    EXPECT_EQ(first.find("ducking: "), 19u) << first;
    std::size_t routes = 0;
    {
        auto g = state().lock();
        for (const auto& r : state().engine().project.routes) routes += r.kind == tovu::daw::RouteKind::Duck;
    }
    EXPECT_NE(first.find("under the kick"), std::string::npos) << first;
    EXPECT_GE(routes, 1u);
    // This run takes in the whole project, and the routes already there must keep it from adding
    // more.
    const std::string second = produce({N(0), N(0), S("house"), S("duck=1;seed=3")});
    EXPECT_EQ(second.find("under the kick"), std::string::npos) << second;
    std::size_t after = 0;
    {
        auto g = state().lock();
        for (const auto& r : state().engine().project.routes) after += r.kind == tovu::daw::RouteKind::Duck;
    }
    EXPECT_EQ(after, routes);
}

TEST_F(ImpCommands, NoKickNoDucking) {
    ASSERT_EQ(num("daw_track_add", {S("drums")}), 0);
    num("daw_clip_add_midi", {N(0), N(0), N(4)});
    num("daw_note_add", {N(0), N(0), N(0), N(0.25), N(38), N(0.9)});  // a snare only
    ASSERT_EQ(num("daw_track_add", {S("synth")}), 1);
    EXPECT_EQ(produce({N(0), N(0), S("house"), S("duck=1")}), "Produced as house: ducking: no kick to duck under");
}

TEST_F(ImpCommands, MasterStageAddsOneTovuMasterAndBypassesLimiters) {
    song();
    // Track -1 addresses the master chain. The stage has to bypass these two limiters while the
    // project's own limiter flag ends up on.
    num("daw_fx_add", {N(-1), S("Limiter")});
    num("daw_fx_add", {N(-1), S("Limiter")});
    const std::string out = produce({N(0), N(0), S("pop"), S("master=1;loud=3")});
    EXPECT_NE(out.find("at the end of the chain, aiming at -9.0 LUFS (Pop / rock -9)"), std::string::npos) << out;
    {
        auto g = state().lock();
        const auto& p = state().engine().project;
        ASSERT_FALSE(p.master_effects.empty());
        EXPECT_EQ(p.master_effects.back().name, "Tovu Master");
        for (const auto& s : p.master_effects)
            if (s.name == "Limiter") { EXPECT_TRUE(s.bypass); }
        EXPECT_TRUE(p.limiter);
    }
    // loud=12 picks no listed loudness, so the report names the genre's own target, where loud=3
    // above gave -9.0 LUFS.
    const std::string again = produce({N(0), N(0), S("pop"), S("master=1;loud=12")});
    EXPECT_NE(again.find("kept the Tovu Master already there"), std::string::npos) << again;
    EXPECT_NE(again.find("(the pop target)"), std::string::npos) << again;
}

}  // namespace
}  // namespace daw_cmd_test
