// QR module rows: sizes by version, the empty text, the capacity limit at
// level M and a known symbol.
#include <gtest/gtest.h>

#include "gfx/qr_code.h"

using tovu::gfx::qr_module_rows;

TEST(QrCode, RowsAndVersions) {
    const struct {
        std::string text;
        std::size_t side;  // 17 + 4 x version; 0: refused
    } cases[] = {
        {"", 21},
        {"HELLO", 21},
        {std::string(14, 'a'), 21},          // version 1-M holds 14 bytes
        {std::string(15, 'a'), 25},
        {std::string(2331, 'a'), 177},       // version 40-M: 2,331 bytes
        {std::string(2332, 'a'), 0},
        {std::string(5596, '7'), 177},       // 5,596 digits
        {std::string(5597, '7'), 0},
        {std::string(3000, 'a'), 0},
        {std::string("a\0b", 3), 21},
    };
    for (const auto& c : cases) {
        auto rows = qr_module_rows(c.text);
        if (c.side == 0) {
            EXPECT_FALSE(rows) << c.text.size();
            continue;
        }
        ASSERT_TRUE(rows) << c.text.size();
        ASSERT_EQ(rows->size(), c.side) << c.text.size();
        for (const auto& r : *rows) {
            ASSERT_EQ(r.size(), c.side);
            ASSERT_EQ(r.find_first_not_of("01"), std::string::npos);
        }
        // Finder patterns in three corners.
        EXPECT_EQ((*rows)[0].substr(0, 7), "1111111");
        EXPECT_EQ((*rows)[0].substr(c.side - 7), "1111111");
        EXPECT_EQ((*rows)[c.side - 1].substr(0, 7), "1111111");
        EXPECT_EQ((*rows)[1].substr(0, 7), "1000001");
    }
}

// "HELLO" at level M as libqrencode lays it out (alphanumeric segment,
// mask chosen by the encoder).
TEST(QrCode, KnownSymbol) {
    const std::vector<std::string> want = {
        "111111100101101111111", "100000101000101000001", "101110100100101011101", "101110100000001011101",
        "101110101001101011101", "100000100101001000001", "111111101010101111111", "000000000000000000000",
        "101010100110100010010", "110011001101010100001", "111101111111011101000", "111101010101110111110",
        "001101111101011100101", "000000001010001000101", "111111100110100010100", "100000100110001000111",
        "101110101100101010101", "101110100001010101010", "101110101111011100101", "100000100011110111011",
        "111111101101011100101",
    };
    auto rows = qr_module_rows("HELLO");
    ASSERT_TRUE(rows);
    EXPECT_EQ(*rows, want);
}
