// A list bound to a local inside a loop or a branch on the JIT road: the
// local keeps a holder until it is next assigned, so a change of the list
// it came from, made after the loop or in another branch, copies the list
// whole instead of changing it in place. Where no path reads the local
// again before its next value, the compiled code lets it go on the
// loop's way out. Each case pushes onto four queues of 300 numbers 300 times:
// with the local still held, nearly every push copies its queue. A local
// still read later must keep what it had.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "compiled_run.h"
#include "runtime/value.h"

namespace {

using namespace tovu;

// The queues and the loop every case shares; a case gives the round's
// body and what the run prints at the end.
std::string queues_program(const std::string& round, const std::string& end) {
    return "bind start = do {\n"
           "    bind queues = list_map(list_iota(4), |p| list_map(list_iota(300), |i| i))\n"
           "    bind found = 0\n"
           "    bind k = 0\n"
           "    while k < 300 {\n"
           "        bind p = k % 4\n" +
           round +
           "\n        bind k = k + 1\n"
           "    }\n" +
           end + "\n}\n";
}

TEST(JitDeadOnEntry, AListLocalDeadAfterItsBlockNoLongerHoldsTheList) {
    struct Case {
        const char* what;
        const char* round;
        const char* end;
        const char* out;
        bool in_place;
    };
    const Case cases[] = {
        // The loop may change the queues (never does): the local holds
        // its queue as a list of its own, not a view into them.
        {"a queue searched in a loop, then pushed onto after the loop",
         "        bind s = 0\n"
         "        while s < 4 {\n"
         "            bind q = queues[s]\n"
         "            bind h = 0\n"
         "            while h < 3 && h < len(q) {\n"
         "                bind found = found + q[h]\n"
         "                if q[h] < 0 { bind queues = list_set(queues, s, []) }\n"
         "                bind h = h + 1\n"
         "            }\n"
         "            bind s = s + 1\n"
         "        }\n"
         "        bind queues = list_set(queues, p, list_push(queues[p], k))",
         "    print(found, \" \", len(queues[0]), \" \", queues[3][374])", "3600 375 299\n", true},
        // A branch's end keeps what it bound (only a loop's way out lets
        // go); the queue is copied, and the run prints the same.
        {"a queue read in one branch, pushed onto after the branches",
         "        if k % 2 == 0 {\n"
         "            bind q = queues[p]\n"
         "            bind found = found + q[0]\n"
         "        } else {\n"
         "            bind found = found + 1\n"
         "        }\n"
         "        bind queues = list_set(queues, p, list_push(queues[p], k))",
         "    print(found, \" \", len(queues[1]), \" \", queues[2][300])", "150 375 2\n", false},
        // Read again after the loop: the local keeps its queue as it was.
        {"a queue read after the loop that bound it",
         "        bind s = 0\n"
         "        while s < 1 {\n"
         "            bind q = queues[p]\n"
         "            bind s = s + 1\n"
         "        }\n"
         "        bind queues = list_set(queues, p, list_push(queues[p], k))\n"
         "        bind found = found + len(q)",
         "    print(found, \" \", len(queues[0]))", "101100 375\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::FakeEnvironment env;
        const std::uint64_t before = runtime::list_copies_made();
        const compiled_run::Outcome r = compiled_run::run(queues_program(c.round, c.end), env);
        const std::uint64_t copies = runtime::list_copies_made() - before;
        ASSERT_FALSE(r.error.has_value()) << r.error->message << r.err;
        EXPECT_EQ(r.out, c.out);
        if (c.in_place) {
            EXPECT_LT(copies, 20u);
        }
    }
}

}  // namespace
