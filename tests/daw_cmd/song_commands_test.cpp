// The song planner's commands through the dispatcher: what the project
// records, how a sound tweak reads its amount and refuses, what the plan's
// arguments fall back to, and the model's request text.
#include "daw_fixture.h"

namespace daw_cmd_test {
namespace {

class DawSong : public DawCommands {
protected:
    std::vector<double> params(int track) {
        std::vector<double> out;
        auto g = state().lock();
        for (const auto& p : state().engine().project.tracks[static_cast<std::size_t>(track)].instrument->params())
            out.push_back(p.value);
        return out;
    }
};

TEST_F(DawSong, GenreIsTheFirstRecordedOne) {
    EXPECT_EQ(c("daw_song_genre"), "");
    {
        auto g = state().lock();
        auto& meta = state().engine().project.meta;
        meta.emplace_back("title", "x");
        meta.emplace_back("ai.genre", "trance");
        meta.emplace_back("ai.genre", "house");
    }
    EXPECT_EQ(c("daw_song_genre"), "trance");
    EXPECT_EQ(c("daw_song_genres").substr(0, 15), "[trance, house,");
}

TEST_F(DawSong, TweakAmountsAndRefusals) {
    ASSERT_EQ(num("daw_track_add", {S("synth")}), 0);
    ASSERT_EQ(num("daw_track_add", {S("synth")}), 1);
    const std::uint64_t rev = state().revision;
    EXPECT_EQ(c("daw_song_tweak", {N(0), S("hello"), N(1)}),
              "No sound words in that (try grittier, darker, brighter, wider, punchier, more movement ...)");
    EXPECT_EQ(c("daw_song_tweak", {N(5), S("darker"), N(1)}), "");
    EXPECT_EQ(state().revision, rev);
    const std::string one = c("daw_song_tweak", {N(0), S("darker"), N(1)});
    EXPECT_NE(one.find("darker"), std::string::npos) << one;
    EXPECT_EQ(state().revision, rev + 1);
    EXPECT_TRUE(state().dirty);
    // Amounts of 0, below 0 or missing are 1.0: the same change on a twin.
    for (std::vector<Value> args : {std::vector<Value>{N(1), S("darker"), N(0)},
                                    std::vector<Value>{N(1), S("darker"), N(-3)},
                                    std::vector<Value>{N(1), S("darker")}}) {
        c("daw_track_remove", {N(1)});
        ASSERT_EQ(num("daw_track_add", {S("synth")}), 1);
        const std::string again = c("daw_song_tweak", args);
        EXPECT_EQ(again.substr(again.find(':')), one.substr(one.find(':'))) << args.size();
        EXPECT_EQ(params(1), params(0));
    }
}

TEST_F(DawSong, PlanFallsBackAndLeavesTheProjectAlone) {
    const std::uint64_t rev = state().revision;
    const std::string bare = c("daw_song_plan");
    EXPECT_EQ(c("daw_song_plan", {S(""), S(""), S(""), S("no/such/reference.wav"), N(-2), N(0)}), bare);
    EXPECT_EQ(c("daw_song_plan", {S(""), S(""), S(""), S(""), N(0.1), N(0.5)}), bare);
    EXPECT_NE(c("daw_song_plan", {S(""), S(""), S(""), S(""), N(2), N(1)}), bare);
    EXPECT_NE(c("daw_song_plan", {S(""), S(""), S(""), S(""), N(0.25), N(2)}), bare);
    EXPECT_EQ(state().revision, rev);
    // The reply's chorus progression reaches the plan under its own name.
    const std::string reply = R"(Here: {"key": "A minor", "chorus_progression": "VI VII i i", "genre": "house"} hope it helps)";
    const std::string plan = c("daw_song_plan", {S(""), S(""), S(reply)});
    EXPECT_NE(plan.find("chorus=VI VII i i;"), std::string::npos) << plan;
    EXPECT_NE(plan.find("genre=house;"), std::string::npos) << plan;
    EXPECT_NE(plan.find("key=A minor;"), std::string::npos) << plan;
    const std::string sized = c("daw_song_plan", {S("pop at 120 bpm"), S(""), S(""), S(""), N(1), N(1), S(""), N(0), S("1:00")});
    EXPECT_NE(sized.find("asked 1:00"), std::string::npos) << sized;
    EXPECT_NE(c("daw_song_plan", {S("pop"), S(""), S(""), S(""), N(1), N(1), S(""), N(0), S(""), S("a hero returns")})
                  .find("story=hero"),
              std::string::npos);
}

TEST_F(DawSong, ModelTexts) {
    EXPECT_NE(c("daw_song_model_prompt", {S("x"), S("one\ntwo")}).find("\nThe song has lyrics (2 lines).\n"), std::string::npos);
    EXPECT_NE(c("daw_song_model_prompt", {S("x"), S("one\ntwo\n")}).find("(3 lines)"), std::string::npos);
    EXPECT_EQ(c("daw_song_model_prompt", {S("x"), S(" \n\n ")}).rfind("Description: x\n\nFill in this JSON", 0), 0u);
    EXPECT_EQ(c("daw_song_model_prompt").rfind("Description: \n\nFill", 0), 0u);
    const std::string prompt = c("daw_song_model_prompt");
    EXPECT_NE(prompt.find("dub, garage"), std::string::npos);
    EXPECT_NE(prompt.find("dubstep, hardstyle"), std::string::npos);
    EXPECT_NE(prompt.find("hip hop, witch house, lofi"), std::string::npos);
    const std::string system = c("daw_song_model_system");
    EXPECT_EQ(system.rfind("You plan songs for a music program. Reply with one JSON object only, no other text.\nRoles: drums", 0), 0u);
    EXPECT_TRUE(system.ends_with("hyper lead = very bright pop lead."));
}

TEST_F(DawSong, AgentCommandsKeepTheirAnswers) {
    const std::string sentence = "make this track sound like trance";
    const std::string off = c("daw_song_agent_route", {S(sentence), S("ignored"), N(0.5)});
    const std::string on = c("daw_song_agent_route", {S(sentence), S(""), N(0.51)});
    EXPECT_NE(on.find("redesign"), std::string::npos) << on;
    EXPECT_EQ(off, "[restyle, trance]");
    EXPECT_EQ(c("daw_song_agent_parse", {S("[{\"tool\": \"undo\", \"arg\": \"\"}]")}), "[undo, ]");
    EXPECT_FALSE(c("daw_song_agent_system").empty());
}

TEST_F(DawSong, UnknownNamesAreErrors) {
    for (const char* name : {"daw_song_plans", "daw_song_builds", "daw_deco_clips", "daw_cycle_plans", "daw_tune_checks"})
        EXPECT_EQ(c(name), std::string("error: unknown builtin ") + name);
}

}  // namespace
}  // namespace daw_cmd_test
