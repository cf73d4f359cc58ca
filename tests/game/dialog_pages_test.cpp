#include <gtest/gtest.h>

#include "game/dialog_pages.h"

namespace tovu::game {
namespace {

std::string page_text(const DialogBox& b, std::size_t p) {
    std::string s;
    for (const DialogGlyph& g : b.pages[p]) s += static_cast<char>(g.ch);
    return s;
}

TEST(DialogPages, MarksAndBreaks) {
    struct Case {
        const char* text;
        std::vector<std::string> pages;
    } cases[] = {
        {"Hello||World", {"Hello", "World"}},
        {"{x}", {"{x}"}},
        {"a|b", {"a|b"}},
        {"||late", {"", "late"}},
        {"a|||b", {"a", "|b"}},
        {"{n}A{/}B{", {"AB{"}},
        {"{n", {"{n"}},
        {"", {""}},
    };
    for (const Case& c : cases) {
        const DialogBox b = dialog_show(c.text, 10);
        ASSERT_EQ(b.pages.size(), c.pages.size()) << c.text;
        for (std::size_t p = 0; p < c.pages.size(); ++p) EXPECT_EQ(page_text(b, p), c.pages[p]) << c.text;
    }
    // A style stays in force across a page break.
    const DialogBox styled = dialog_show("{i}a||b", 10);
    EXPECT_EQ(styled.pages[1][0].style, 3);
    EXPECT_EQ(dialog_show("x", 0).chars_per_sec, 1.0f);
    EXPECT_EQ(dialog_show("x", NAN).chars_per_sec, 1.0f);
}

TEST(DialogPages, TypingPauseAndAdvance) {
    DialogBox b = dialog_show("Hello||World", 10);
    for (int i = 0; i < 5; ++i) b.step(0.1f);
    EXPECT_FALSE(b.typing());
    EXPECT_EQ(b.hold, 0.0f);  // the overshoot does not carry into the pause
    for (int i = 0; i < 13; ++i) b.step(0.1f);
    EXPECT_EQ(b.page, 0u);
    b.step(0.1f);
    EXPECT_EQ(b.page, 1u);
    EXPECT_EQ(b.revealed, 0.0f);
    b.advance();
    EXPECT_FALSE(b.typing());
    EXPECT_EQ(b.page, 1u);
    b.advance();
    EXPECT_TRUE(b.done);
    b.step(5);
    b.advance();
    EXPECT_TRUE(b.done);

    DialogBox neg = dialog_show("abc", 10);
    neg.step(-1);  // a negative reveal counts as none shown
    EXPECT_TRUE(neg.typing());
    EXPECT_TRUE(neg.visible_runs().empty());
}

TEST(DialogPages, VisibleRuns) {
    DialogBox b = dialog_show("{n}Guard:{/} hi\n\nthere\n", 1000);
    b.step(1);
    const std::vector<DialogRun> runs = b.visible_runs();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].text, "Guard:");
    EXPECT_EQ(runs[0].style, 1);
    EXPECT_EQ(runs[1].text, " hi");
    EXPECT_EQ(runs[1].style, 0);
    EXPECT_FALSE(runs[1].new_line);
    EXPECT_EQ(runs[2].text, "there");  // two breaks make one new line
    EXPECT_TRUE(runs[2].new_line);

    DialogBox part = dialog_show("h\xC3\xA9llo", 10);
    part.step(0.25f);  // two and a half characters: two shown
    ASSERT_EQ(part.visible_runs().size(), 1u);
    EXPECT_EQ(part.visible_runs()[0].text, "h\xC3\xA9");
}

}  // namespace
}  // namespace tovu::game
