/*
 * Checks that split returns one piece more than there are separators, so ";" gives two empty
 * pieces and an empty text gives one, never an empty list.
 */
#include "text/split.h"

#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace tovu::text {
namespace {

using Pieces = std::vector<std::string_view>;

TEST(Split, KeepsEveryPieceIncludingEmptyOnes) {
    struct Case {
        std::string_view text;
        char sep;
        Pieces want;
    } const cases[] = {
        {"0:16:intro", ':', {"0", "16", "intro"}},
        {"a::b", ':', {"a", "", "b"}},
        {"", ';', {""}},
        {";", ';', {"", ""}},
        {"no separator", ':', {"no separator"}},
    };
    for (const Case& c : cases) EXPECT_EQ(split(c.text, c.sep), c.want) << c.text;
}

}  // namespace
}  // namespace tovu::text
