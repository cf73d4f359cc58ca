#include <gtest/gtest.h>

#include <string>

#include "runtime/text_equal.h"

// Texts of every length up to past the longest the quick loads cover,
// taken from the middle of a longer buffer (so a load past either end
// would read bytes that differ): each equals its copy, and differs from
// a copy with any one byte changed, whichever load covers that byte, and
// from the same text one byte shorter.
TEST(TextEqual, EveryLengthAndEveryChangedByte) {
    const std::string room = "<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<";
    for (std::size_t n = 0; n <= 24; ++n) {
        std::string a = room;
        std::string b = room;
        for (std::size_t i = 0; i < n; ++i) a[20 + i] = b[20 + i] = static_cast<char>('a' + (i * 7) % 26);
        b[19] = '>';  // what lies outside the texts differs
        b[20 + n] = '>';
        const std::string_view x(a.data() + 20, n);
        const std::string_view y(b.data() + 20, n);
        EXPECT_TRUE(tovu::runtime::text_equal(x, y)) << n;
        for (std::size_t i = 0; i < n; ++i) {
            std::string c = b;
            c[20 + i] = static_cast<char>(c[20 + i] ^ 0x20);
            EXPECT_FALSE(tovu::runtime::text_equal(x, std::string_view(c.data() + 20, n))) << n << " at " << i;
        }
        if (n > 0) {
            EXPECT_FALSE(tovu::runtime::text_equal(x, std::string_view(b.data() + 20, n - 1))) << n;
        }
    }
}

// Multi-byte characters compare byte for byte: a text and the same
// letters with another accent are apart, the same bytes equal.
TEST(TextEqual, MultiByteTexts) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"日本", "日本", true},         {"日本", "日木", false},
        {"é", "e\xCC\x81", false},      {"café au lait", "café au lait", true},
        {"café au lait", "cafè au lait", false}, {"", "", true},
        {"\xF0\x9F\x8E\xB5x", "\xF0\x9F\x8E\xB5y", false},
    };
    for (const Case& c : cases) EXPECT_EQ(tovu::runtime::text_equal(c.a, c.b), c.equal) << c.a << " / " << c.b;
}
