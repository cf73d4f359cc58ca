/*
 * Checks that ascii_trim strips ASCII white space from both ends and leaves inner spaces and other
 * bytes alone.
 */
#include "text/ascii_trim.h"

#include <string_view>

#include <gtest/gtest.h>

namespace tovu::text {
namespace {

TEST(AsciiTrim, TrimsTheSixAsciiSpacesOnly) {
    struct Case {
        std::string_view in, want;
    } const cases[] = {
        {" \t\n\v\f\r word \r\n", "word"},
        {"a b", "a b"},
        {"", ""},
        {" \t ", ""},
        {"\xC2\xA0word\xC2\xA0", "\xC2\xA0word\xC2\xA0"},  // a no-break space is part of the word
        {"\x1Fword", "\x1Fword"},
    };
    for (const Case& c : cases) EXPECT_EQ(ascii_trim(c.in), c.want);
    // Compiles only while ascii_trim can be evaluated at compile time.
    static_assert(ascii_trim("  x ") == "x");
}

}  // namespace
}  // namespace tovu::text
