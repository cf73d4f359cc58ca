/*
 * Checks readers of raw module bytes: text fields, a byte table at offset 64 and pattern orders at
 * offset 80. Short data must read as zeros, and the order reader advances the caller's index.
 */
#include "seqhelp/tracker_fields.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tovu::seqhelp {
namespace {

TEST(TrackerFields, NameFieldsEndAtZeroAndBlankUnprintableBytes) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::string want;
    } const cases[] = {
        {{'B', 'a', 's', 's', 0, 'x', 'y', 'z'}, "Bass"},
        {{9, 65, 200}, " A "},
        {{'L', 'e', 'a', 'd', 127}, "Lead "},
        {{0, 'a'}, ""},
    };
    for (const Case& c : cases) {
        // Starting from a non-empty string shows that the text is appended.
        std::string out = ">";
        printable_field_text(c.bytes, out);
        EXPECT_EQ(out, ">" + c.want);
    }
}

TEST(TrackerFields, ChannelTableReadsZeroPastTheEndOfAShortFile) {
    // The data holds two bytes of the table, so the other two entries read as 0.
    std::vector<std::uint8_t> data(66, 0);
    data[64] = 7;
    data[65] = 9;
    std::vector<std::uint8_t> out;
    header_byte_table_at_64(data, 0, 4, out);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{7, 9, 0, 0}));
}

TEST(TrackerFields, OrderEntriesNamingMissingPatternsAreSkipped) {
    std::vector<std::uint8_t> data(84, 0);
    data[80] = 2;
    data[81] = 9;  // no such pattern
    data[82] = 0;
    data[83] = 1;
    // The loop tests whether an entry was found, not its value, so pattern 0 does not end it.
    auto all = [&](std::uint32_t patterns, std::size_t count) {
        std::vector<int> got;
        std::size_t at = 0;
        while (auto v = next_valid_order_entry(data, at, count, patterns)) got.push_back(*v);
        return got;
    };
    EXPECT_EQ(all(3, 4), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(all(0, 4), (std::vector<int>{0}));         // with no patterns only entry 0 passes
    EXPECT_EQ(all(3, 6), (std::vector<int>{2, 0, 1, 0, 0}));  // past the data reads 0
    // Starting at the bad entry 1, the call returns entry 2 and leaves the index at 3.
    std::size_t at = 1;
    EXPECT_EQ(next_valid_order_entry(data, at, 4, 3), 0);
    EXPECT_EQ(at, 3u);
}

}  // namespace
}  // namespace tovu::seqhelp
