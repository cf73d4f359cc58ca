#include "compose/style_cache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tovu::compose {
namespace {

TEST(StyleCache, ReadsThreeLinesAndRefusesAnythingElse) {
    struct Case {
        std::string text;
        std::optional<StyleCacheEntry> want;
    };
    const std::vector<Case> cases{
        {"a dark song\nkey=A minor;bpm=90\n8", StyleCacheEntry{"a dark song", "key=A minor;bpm=90", 8}},
        {"s\nf\n  12.5 \r\n", StyleCacheEntry{"s", "f", 12.5}},
        {"\n\n0", StyleCacheEntry{"", "", 0}},
        {"s\nf\n8\nmore", std::nullopt},  // the count is the rest of the file
        {"s\nf", std::nullopt},
        {"s\nf\n", std::nullopt},
        {"s\nf\nnan", std::nullopt},
        {"s\nf\ninf", std::nullopt},
        {"s\nf\n1e999", std::nullopt},
        {"s\nf\n0x10", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(read_style_cache(c.text), c.want) << c.text;
}

TEST(StyleCache, WrittenEntriesReadBack) {
    for (const StyleCacheEntry& e : {StyleCacheEntry{"story", "key=C;prog=i-iv", 16}, StyleCacheEntry{"", "", 0},
                                     StyleCacheEntry{"é", "x=y", 123456789}, StyleCacheEntry{"s", "f", 0.25}}) {
        EXPECT_EQ(read_style_cache(style_cache_text(e)), e) << e.story;
    }
    // A count that is no number is never written: it would make the file
    // unreadable and the song described again on every scan.
    const auto nan = read_style_cache(style_cache_text({"s", "f", std::numeric_limits<double>::quiet_NaN()}));
    ASSERT_TRUE(nan);
    EXPECT_EQ(nan->bars, 0);
}

}  // namespace
}  // namespace tovu::compose
