// A list of lists changed one item at a time on the JIT road: the row is
// read out of its grid, changed and put back (`rows = list_set(rows, c,
// list_set(rows[c], j, v))`), and nothing else may hold the row while it
// changes, or it is copied whole at every change. Each case changes rows
// of 200 records 300 times: held by a second holder, a row is copied at
// every round, so more than a few copies in all is a fault. What the run
// prints is checked too, and a row another name still holds must keep
// what it had.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "compiled_run.h"
#include "runtime/value.h"

namespace {

using namespace tovu;

// The grid and the loop every case shares; a case gives the round's
// change, the functions it calls and what the run prints at the end.
std::string rows_program(const std::string& helpers, const std::string& round, const std::string& end) {
    return "form T { id: num, n: num }\n"
           "choose S { Open(T), Done(T, num) }\n" +
           helpers +
           "\nbind start = do {\n"
           "    bind rows = list_map(list_iota(4), |c| list_map(list_iota(200), |i| T(i, 0)))\n"
           "    bind qs = [[], [], [], []]\n"
           "    bind k = 0\n"
           "    while k < 300 {\n"
           "        bind c = k % 4\n"
           "        bind j = (k * 7) % 200\n" +
           round +
           "\n        bind k = k + 1\n"
           "    }\n" +
           end + "\n}\n";
}

TEST(JitRowsInPlace, ARowTakenOutAndPutBackIsChangedWhereItLies) {
    struct Case {
        const char* what;
        const char* helpers;
        const char* round;
        const char* end;
        const char* out;
        bool in_place;
    };
    const Case cases[] = {
        {"the item's fields read after the row is read again", "",
         "        bind t = rows[c][j]\n"
         "        bind rows = list_set(rows, c, list_set(rows[c], j, T(t.id, t.n + 1)))",
         "    print(rows[1][7].n, \" \", rows[2][14].n)", "2 2\n", true},
        {"the item read by list_get, its fields read after", "",
         "        bind t = list_get(rows[c], j)\n"
         "        bind rows = list_set(rows, c, list_set(rows[c], j, T(t.id, t.n + 1)))",
         "    print(rows[1][7].n, \" \", rows[2][14].n)", "2 2\n", true},
        {"the item handed to a compiled helper that matches on it",
         "fn bump(t, k) { match Open(t) { Open(x) => T(x.id, x.n + k % 2 + 1), Done(x, h) => x } }",
         "        bind t = rows[c][j]\n"
         "        bind rows = list_set(rows, c, list_set(rows[c], j, bump(t, k)))",
         "    print(rows[1][7].n, \" \", rows[2][14].n)", "4 2\n", true},
        {"a queue pushed at an index read twice from one field", "",
         "        bind t = T(k, k % 3)\n"
         "        bind qs = list_set(qs, t.n, list_push(qs[t.n], t.id))",
         "    print(len(qs[0]), \" \", len(qs[1]), \" \", len(qs[2]), \" \", qs[2][99])", "100 100 100 299\n", true},
        // A row another name holds is copied, and that name keeps it.
        {"a row held by another name across the change", "",
         "        bind kept = rows[c]\n"
         "        bind t = rows[c][j]\n"
         "        bind rows = list_set(rows, c, list_set(rows[c], j, T(t.id, t.n + 1)))\n"
         "        bind seen = kept[j].n",
         "    print(rows[1][7].n, \" \", kept[7].n, \" \", seen)", "2 0 1\n", false},
        {"a row a closure captured before the change", "",
         "        bind row = rows[c]\n"
         "        bind at = |i| row[i].n\n"
         "        bind t = rows[c][j]\n"
         "        bind rows = list_set(rows, c, list_set(rows[c], j, T(t.id, t.n + 1)))\n"
         "        bind seen = at(j)",
         "    print(rows[1][7].n, \" \", seen)", "2 1\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::FakeEnvironment env;
        const std::uint64_t before = runtime::list_copies_made();
        const compiled_run::Outcome r = compiled_run::run(rows_program(c.helpers, c.round, c.end), env);
        const std::uint64_t copies = runtime::list_copies_made() - before;
        ASSERT_FALSE(r.error.has_value()) << r.error->message << r.err;
        EXPECT_EQ(r.out, c.out);
        if (c.in_place) {
            EXPECT_LT(copies, 20u);
        }
    }
}

}  // namespace
