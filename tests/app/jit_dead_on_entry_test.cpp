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

// The queue a search loop read its tickets' numbers from, each ticket
// read where it lies (a view through the queue's items) while the loop
// escalates some into the queue above: the view is read only inside the
// loop, so the queue may go on the loop's way out, and the next hour's
// push onto it changes it in place (the run copied it at every push onto
// the last queue searched before). A ticket read out of a row inside a
// loop and read again after it keeps its row, which the same way out
// may not let go.
TEST(JitDeadOnEntry, AQueueWhoseItemsWereReadAsViewsGoesOnTheLoopsWayOut) {
    struct Case {
        const char* what;
        const char* search;
        const char* end;
        const char* out;
        bool in_place;
    };
    const Case cases[] = {
        {"tickets read through the queue's numbers, escalated a queue up",
         "            bind i = if len(q) > 8 { len(q) - 8 } else { 0 }\n"
         "            while i < len(q) {\n"
         "                bind id = q[i]\n"
         "                bind t = tickets[id]\n"
         "                if t.prio == p && t.due < hour {\n"
         "                    bind tickets = list_set(tickets, id, Ticket(id, p - 1, hour + 3))\n"
         "                    bind queues = list_set(queues, p - 1, list_push(queues[p - 1], id))\n"
         "                }\n"
         "                bind i = i + 1\n"
         "            }\n",
         "    print(len(queues[0]), \" \", len(queues[3]), \" \", tickets[9].prio, \" \", queues[0][200])",
         "588 150 0 196\n", true},
        {"a ticket of the last queue searched read again after the loop",
         "            if len(q) > 0 { bind first = tickets[q[0]] }\n"
         "            if len(q) < 0 { bind queues = list_set(queues, p, []) }\n",
         "    print(len(queues[3]), \" \", first.id, \" \", first.due)", "150 5 5\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string program = std::string("form Ticket { id: num, prio: num, due: num }\n"
                                                "bind start = do {\n"
                                                "    bind tickets = []\n"
                                                "    bind queues = [[], [], [], []]\n"
                                                "    bind hour = 0\n"
                                                "    while hour < 300 {\n"
                                                "        bind k = 0\n"
                                                "        while k < 2 {\n"
                                                "            bind id = len(tickets)\n"
                                                "            bind prio = (hour + k) % 4\n"
                                                "            bind tickets = list_push(tickets, Ticket(id, prio, hour + 3))\n"
                                                "            bind queues = list_set(queues, prio, list_push(queues[prio], id))\n"
                                                "            bind k = k + 1\n"
                                                "        }\n"
                                                "        bind p = 1\n"
                                                "        while p < 4 {\n"
                                                "            bind q = queues[p]\n") +
                                    c.search +
                                    "            bind p = p + 1\n"
                                    "        }\n"
                                    "        bind hour = hour + 1\n"
                                    "    }\n" +
                                    c.end + "\n}\n";
        platform::FakeEnvironment env;
        const std::uint64_t before = runtime::list_copies_made();
        const compiled_run::Outcome r = compiled_run::run(program, env);
        const std::uint64_t copies = runtime::list_copies_made() - before;
        ASSERT_FALSE(r.error.has_value()) << r.error->message << r.err;
        EXPECT_EQ(r.out, c.out);
        if (c.in_place) {
            EXPECT_LT(copies, 20u);
        }
    }
}

}  // namespace
