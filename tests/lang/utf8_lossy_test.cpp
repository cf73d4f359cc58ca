#include <gtest/gtest.h>

#include "lang/utf8.h"

using tovu::lang::utf8_lossy;

TEST(Utf8Lossy, EachIllFormedRunBecomesOneReplacement) {
    const std::string R = "\uFFFD";
    const std::pair<std::string, std::string> cases[] = {
        {"plain é 日本", "plain é 日本"},
        {"\xff", R},
        {"a\x80z", "a" + R + "z"},
        {"\xe2\x82", R},                 // cut three-byte sequence
        {"\xe2\x82z", R + "z"},
        {"\xf0\x9f\x98", R},             // cut four-byte sequence
        {"\xc0\xaf", R + R},             // overlong lead is never valid
        {"\xed\xa0\x80", R + R + R},     // surrogate: ED takes only 80-9F next
        {"\xf4\x90\x80\x80", R + R + R + R},  // above U+10FFFF
        {"\xe0\x80\x80", R + R + R},
        {"\xf0\x9f\x98\x80\xff", "\U0001F600" + R},
        {std::string("\0", 1), std::string("\0", 1)},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(utf8_lossy(in), want);
}
