#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/behavior_tree.h"

namespace tovu::game {
namespace {

TEST(BehaviorTree, TicksChooseTheLastActionReached) {
    struct Case {
        const char* text;
        std::vector<std::pair<std::string, float>> facts;
        std::string action;
        bool status;
    } cases[] = {
        {"selector { sequence { ?hp < 30 !flee } !fight }", {}, "flee", true},
        {"selector { sequence { ?hp < 30 !flee } !fight }", {{"hp", 50}}, "fight", true},
        {"sequence { !a !b }", {}, "b", true},
        {"parallel { !a ?x > 1 !b }", {}, "b", false},
        {"not ?x > 1", {}, "", true},
        {"?x = 0.5", {{"x", 0.5f}}, "", true},
        {"?x = 0.5", {{"x", 0.5001f}}, "", false},
        {"?x != 1", {{"x", NAN}}, "", false},
        {"?x == 2", {{"x", 2}}, "", true},
        {"?x <> 2", {{"x", 3}}, "", true},
        {"selector { }", {}, "", false},
        {"sequence{!go}", {}, "go", true},
        {"# plan\r\nselector {\r\n  !idle # rest\n}\n", {}, "idle", true},
        {"selector\xE3\x80\x80{ !wide }", {}, "wide", true},
        {"!", {}, "", true},
    };
    for (const Case& c : cases) {
        std::optional<BehaviorTree> t = BehaviorTree::parse(c.text);
        ASSERT_TRUE(t) << c.text;
        for (const auto& [name, value] : c.facts) t->set_fact(name, value);
        EXPECT_EQ(t->tick(), c.action) << c.text;
        EXPECT_EQ(t->status(), c.status) << c.text;
    }
}

TEST(BehaviorTree, InvalidTextsAreRefused) {
    for (const char* text : {"", "selector {", "sequence", "?x >", "?x >= five", "!a !b", "Sequence { !a }", "?x > 0x10",
                             "?x ~ 1", "}", "{"})
        EXPECT_FALSE(BehaviorTree::parse(text)) << text;
}

TEST(BehaviorTree, DeepNestingIsRefusedNotOverflowed) {
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "not ";
    deep += "!a";
    EXPECT_FALSE(BehaviorTree::parse(deep));
    std::string fine;
    for (int i = 0; i < 50; ++i) fine += "not ";
    fine += "!a";
    ASSERT_TRUE(BehaviorTree::parse(fine));
    EXPECT_EQ(BehaviorTree::parse(fine)->tick(), "a");
}

}  // namespace
}  // namespace tovu::game
