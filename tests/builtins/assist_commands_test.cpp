/*
 * Calls the assistant commands by name with DawValue arguments and checks the kind, text and list
 * of each answer. A result may be empty, so the tests check that it holds a value before most
 * reads.
 */
#include <gtest/gtest.h>

#include "builtins/assist_commands.h"

using namespace tovu::runtime;

namespace {

DawValue text(std::string s) {
    DawValue v;
    v.kind = DawValue::Text;
    v.text = std::move(s);
    return v;
}
// The kind stays at the DawValue default.
DawValue number(double d) {
    DawValue v;
    v.number = d;
    return v;
}

}  // namespace

TEST(AssistDawCommands, ArgumentsAndAnswers) {
    // This name yields no result at all, which differs from a result holding 0 as below.
    EXPECT_FALSE(run_assist_daw_command("daw_track_add", {}));
    auto avail = run_assist_daw_command("daw_ai_available", {});
    ASSERT_TRUE(avail);
    EXPECT_EQ(avail->kind, DawValue::Number);
    EXPECT_EQ(avail->number, 0);
    auto genres = run_assist_daw_command("daw_ai_genres", {});
    ASSERT_TRUE(genres);
    // 13 is the length of "trap, hip hop", so this compares the end of the list.
    EXPECT_EQ(genres->text.substr(genres->text.size() - 13), "trap, hip hop");
    // The track switch is argument 2 read as a number (text or number).
    const std::string ask = "make this track sound like house";
    for (const DawValue& on : {number(1), text("0.9")}) {
        auto routed = run_assist_daw_command("daw_song_agent_route", {text(ask), number(0), on});
        ASSERT_TRUE(routed);
        ASSERT_EQ(routed->kind, DawValue::List);
        ASSERT_EQ(routed->list.size(), 2u);
        EXPECT_EQ(routed->list[0].text, "redesign");
    }
    // Without argument 2 the answer still has two items, the second being the genre.
    auto off = run_assist_daw_command("daw_song_agent_route", {text(ask)});
    ASSERT_EQ(off->list.size(), 2u);
    EXPECT_EQ(off->list[1].text, "house");
    // A number argument is read as its text.
    auto tempo = run_assist_daw_command("daw_song_agent_route", {number(120)});
    ASSERT_EQ(tempo->list.size(), 0u);
    auto parsed = run_assist_daw_command("daw_song_agent_parse", {text("[{\"tool\":\"tempo\",\"arg\":128}]")});
    ASSERT_EQ(parsed->list.size(), 2u);
    EXPECT_EQ(parsed->list[1].text, "128");
}
