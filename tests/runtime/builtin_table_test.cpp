/*
 * Checks that the core name table and its lookup agree: a row sits at the index of its id, a name
 * belongs to one row and leads back to it, and matching neither folds case nor trims spaces.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "runtime/builtin_table.h"

using namespace tovu::runtime;

TEST(BuiltinTable, RowsAreIndexedById) {
    ASSERT_EQ(builtin_rows().size(), kBuiltinCount);
    for (std::size_t i = 0; i < builtin_rows().size(); ++i)
        EXPECT_EQ(static_cast<std::size_t>(builtin_rows()[i].id), i);
}

TEST(BuiltinTable, EveryNameResolvesToItsOwnRow) {
    std::set<std::string_view> seen;
    for (const BuiltinRow& row : builtin_rows()) {
        ASSERT_FALSE(row.names.empty());
        for (std::string_view n : row.names) {
            EXPECT_TRUE(seen.insert(n).second) << "name in two rows: " << n;
            // Sizes count bytes, not characters: "印" is one character but 3 bytes in UTF-8, so it
            // passes the minimum of 2.
            EXPECT_GE(n.size(), 2u) << n;
            EXPECT_LE(n.size(), 96u) << n;
            auto id = find_core_builtin(n);
            // Must stop the test on a miss, since the next line dereferences id.
            ASSERT_TRUE(id) << n;
            EXPECT_EQ(*id, row.id) << n;
        }
    }
}

TEST(BuiltinTable, MatchIsExactOnBytes) {
    ASSERT_TRUE(find_core_builtin("print"));
    // Any spelling leads to the shared row, whose first name is the one compared here.
    EXPECT_EQ(builtin_row(*find_core_builtin("印")).names.front(), "print");
    EXPECT_EQ(builtin_row(*find_core_builtin("格式::拼接")).names.front(), "format::join");
    for (const char* miss : {"Print", "PRINT", " print", "print ", "prin", "printt", "", "p", "format:join",
                             "str_upper2"})
        EXPECT_FALSE(find_core_builtin(miss)) << miss;
    // One byte over the 96 that the longest name may have.
    EXPECT_FALSE(find_core_builtin(std::string(97, 'a')));
    // A prefix of a longer name, or a longer name, is another name.
    EXPECT_FALSE(find_core_builtin("str_"));
    EXPECT_FALSE(find_core_builtin("trimx"));
}

TEST(BuiltinTable, CapabilityTexts) {
    EXPECT_EQ(builtin_cap_text(BuiltinCap::none), "");
    EXPECT_EQ(builtin_cap_text(BuiltinCap::fs), "fs");
    EXPECT_EQ(builtin_cap_text(BuiltinCap::clipboard), "clipboard");
    EXPECT_EQ(builtin_row(*find_core_builtin("print")).cap, BuiltinCap::none);
}
