// `&&` and `||` of three or more comparisons that read only the frame,
// items of lists among them, are tested in one operation, only until their
// value is known (two are cheaper as the ops they make). Both sides always count in
// the language, so a program must print and fail exactly as when every
// leaf runs: a leaf the value does not need still fails where it would
// (a list too short, a name bound nowhere, an index that is no number
// within its list, an order of texts), and everything else gives the value
// of the whole tree, in a condition, a binding or a function's last place.
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "builtins/core/std_output.h"
#include "lang/parser.h"
#include "runtime/interpreter.h"
#include "runtime/runner.h"

using namespace tovu::runtime;

namespace {

// What the program printed, then "error: <text> | <trace>" when it failed.
std::string run_printed(const std::string& src) {
    // A program that fails to parse comes back as text starting with "parse: ", before output
    // capture is switched on, so a mistyped case shows up as an ordinary mismatch against its
    // expected output.
    auto parsed = tovu::lang::tokenize_and_parse(src);
    if (!parsed.ok()) return "parse: " + *parsed.error;
    // Each call builds its own interpreter, so names bound by one case and the error trace of a
    // failed one cannot reach the next case.
    Interpreter in;
    std::string out;
    // From here until the reset below, the capture holds a pointer to the local string, which must
    // therefore outlive the run.
    set_stdout_capture(&out);
    auto err = run_program(in, parsed.items);
    // Capture is switched off whether or not the program failed, and before this function returns;
    // otherwise the pointer to the local string would dangle and a later print could write through
    // it.
    set_stdout_capture(nullptr);
    if (err) {
        // The message is appended rather than returned alone, so whatever was printed before the
        // failure stays in front of it. That lets a case check how far the program got as well as
        // how it failed.
        out += "error: " + *err;
        // The trace may be absent, and then the message stands alone. Otherwise its first entry
        // follows " | " and later ones " > ", so entries start and wins give "error: index 3 out
        // of bounds | start > wins".
        if (in.error_trace)
            for (std::size_t i = 0; i < in.error_trace->size(); ++i) out += (i ? " > " : " | ") + (*in.error_trace)[i];
    }
    return out;
}

// One program and the exact text it must yield. The pointers own nothing: a source put together at
// run time has to stay alive in a named string until the cases have been run.
struct ChainCase {
    // Shown when the outputs differ, to tell which entry of the table failed.
    const char* what;
    const char* src;
    // Compared whole, so it includes the newline that ends each print. Error text is added without
    // one, which is why failing cases end right after their trace.
    const char* expect;
};

// Runs every case even after a mismatch, since EXPECT_EQ records the failure and goes on. The left
// side is a std::string, so the comparison is of contents, not of pointers.
void expect_outputs(std::span<const ChainCase> cases) {
    for (const ChainCase& c : cases) EXPECT_EQ(run_printed(c.src), c.expect) << c.what;
}

// The win test of noughts and crosses, written out as programs write it.
constexpr const char* kWins = R"(fn wins(b, p) {
    (b[0] == p && b[1] == p && b[2] == p) || (b[3] == p && b[4] == p && b[5] == p) ||
    (b[6] == p && b[7] == p && b[8] == p) || (b[0] == p && b[3] == p && b[6] == p) ||
    (b[1] == p && b[4] == p && b[7] == p) || (b[2] == p && b[5] == p && b[8] == p) ||
    (b[0] == p && b[4] == p && b[8] == p) || (b[2] == p && b[4] == p && b[6] == p)
}
)";

// The win test comes first and its raw string ends with a newline, so the rest starts on a line of
// its own. The first operand is made a std::string because two character pointers cannot be added.
std::string with_wins(const char* rest) { return std::string(kWins) + rest; }

// Programs that run to the end, where the chain's result must equal that of the whole tree.
// Grouping matters in several of them, as && binds tighter than ||: the loop in run, given [1, 0,
// 1], counts to 2 on its left pair and to 3 on its right one.
TEST(LogicChains, GiveTheValueOfEveryLeafWorkedOut) {
    const std::string boards = with_wins(R"(
fn owner(b) {
    if b[4] != 0 && ((b[3] == b[4] && b[4] == b[5]) || (b[1] == b[4] && b[4] == b[7])) { return b[4] }
    0
}
bind start = do {
    bind all = [[1, 1, 1, 0, 2, 2, 0, 0, 0], [2, 0, 0, 2, 1, 0, 2, 1, 1], [1, 2, 1, 2, 1, 2, 2, 1, 2],
                [0, 0, 2, 0, 2, 0, 2, 1, 1], [0, 2, 0, 1, 2, 1, 0, 2, 0], [0, 0, 0, 0, 0, 0, 0, 0, 0]]
    bind i = 0
    while i < len(all) {
        bind b = all[i]
        bind both = wins(b, 1) || wins(b, 2)
        print(wins(b, 1), " ", wins(b, 2), " ", both, " ", owner(b))
        bind i = i + 1
    }
}
)");
    // In the first case, the fifth board has 2 at items 1, 4 and 7, so wins holds for 2 and owner
    // returns 2. The fourth is won on a diagonal, which owner does not look at, so it gives 0. In
    // the case of indexes below 0 or with a fraction, -3 reads item 0 and 1.99 reads item 1;
    // row(b, -0.2) asks for items -0.4 and 0.6, both item 0, and 5 == 6 makes it false.
    const ChainCase cases[] = {
        {"boards won by either mark, by none, along rows, columns and diagonals", boards.c_str(),
         "true false true 0\nfalse true true 0\nfalse false false 0\nfalse true true 0\nfalse true true 2\n"
         "false false false 0\n"},
        {"numbers within the tolerance, texts, truth values, unit and lists among the items",
         R"(fn t(b, p) { b[0] == p && b[1] != p || b[2] == () && b[3] == [] }
bind start = do {
    print(t([0.30000000000000004, 1, 0, 0], 0.1 + 0.2), " ", t(["x", "o", (), []], "x"), " ", t([true, false, (), 0], true))
    print(t(["x", "x", (), [1]], "x"), " ", t([1, 2, 3, 4], "1"))
})",
         "true true true\nfalse false\n"},
        {"orders of numbers, and of texts read as numbers",
         R"(fn inside(xs, lo, hi) { xs[0] >= lo && xs[0] <= hi && xs[1] > lo && xs[1] < hi }
bind start = do {
    print(inside([3, 4], 1, 5), " ", inside([0, 4], 1, 5), " ", inside([3, 5], 1, 5))
    print(inside(["3", "4"], 1, 5), " ", inside([3, 4], "1", "5"), " ", inside(["9", "10"], "1", "50"))
})",
         "true false false\ntrue true true\n"},
        {"items at indexes read from a list of lines",
         R"(bind LINES = [[0, 1, 2], [3, 4, 5], [0, 4, 8], [2, 4, 6]]
fn winner(board) {
    for line in LINES {
        bind a = board[line[0]]
        if a != 0 && a == board[line[1]] && a == board[line[2]] { return a }
    }
    0
}
fn same(board, line) { board[line[0]] == board[line[1]] && board[line[1]] == board[line[2]] && board[line[0]] != 0 }
fn owns(board, i, j, k, p) { board[i] == p && board[j] == p && board[k] == p }
bind start = do {
    print(owns([1, 1, 2, 1], 0, 1, 3, 1), " ", owns([1, 1, 2, 1], 0, 2, 3, 1), " ", owns([1, 1, 2, 1], 0.5, 1.5, 3.5, 1))
    print(winner([0, 0, 2, 0, 2, 0, 2, 1, 1]), " ", winner([1, 2, 0, 1, 1, 1, 0, 0, 0]), " ", winner([0, 0, 0, 0, 0, 0, 0, 0, 0]))
    print(same([1, 1, 1], [0, 1, 2]), " ", same([1, 2, 1], [0.5, 2.9, 2]), " ", same([1, 1, 2], [2, 1, 0]))
})",
         "true false true\n2 1 0\ntrue true false\n"},
        {"items at indexes worked out from names",
         R"(fn row(b, r, p) { b[r * 3] == p && b[r * 3 + 1] == p && b[r * 3 + 2] == p }
fn col(b, c, p) { b[c] == p && b[c + 3] == p && b[6 + c] == p }
bind start = do {
    bind b = [1, 1, 1, 2, 2, 0, 2, 1, 0]
    print(row(b, 0, 1), row(b, 1, 2), row(b, 2, 2), col(b, 0, 2), col(b, 1, 1), row(b, 0.5, 1), row(b, "1", 2))
})",
         "truefalsefalsefalsefalsefalsefalse\n"},
        {"indexes below 0 or with a fraction, read as an item read reads them",
         R"(fn two(b, i, j) { b[i] == 5 && b[j] == 6 && b[2] == 7 }
fn row(b, r) { b[r * 2] == 5 && b[r * 2 + 1] == 6 && b[2] == 7 }
fn via(b, l) { b[l[0]] == 5 && b[l[1]] == 6 && b[2] == 7 }
bind start = do {
    bind b = [5, 6, 7]
    print(two(b, -1, 1), two(b, 0.9, 1.2), two(b, -3, 1.99), row(b, -0.2), row(b, 0.4), via(b, [-1, 1.5]), via(b, [0.2, 1]))
})",
         "truetruetruefalsetruetruetrue\n"},
        {"top-level names among the operands",
         R"(bind X = 1
bind O = 2
fn three(b, i, j, k) { b[i] == X && b[j] == X && b[k] == X || b[i] == O && b[j] == O && b[k] == O }
bind start = do {
    bind b = [1, 1, 1, 2, 0, 2, 2, 2, 2]
    print(three(b, 0, 1, 2), three(b, 3, 4, 5), three(b, 6, 7, 8), three(b, 0, 3, 6))
})",
         "truefalsetruefalse\n"},
        {"a chain in a loop's condition, bound and handed on",
         R"(fn run(xs) {
    bind i = 0
    while xs[0] == 1 && i < 2 || xs[2] == 1 && i < 3 { bind i = i + 1 }
    bind done = xs[0] == 1 && xs[2] == 1 && xs[1] >= 0
    return [i, done, !(xs[1] == 0 || xs[2] == 0 || xs[0] == 5)]
}
bind start = do { print(run([1, 0, 1]), " ", run([0, 1, 0]), " ", run([1, 1, 0])) })",
         "[3, true, false] [0, false, false] [2, false, false]\n"},
    };
    expect_outputs(cases);
}

// Here a leaf fails although the others already settle the result. With f([1, "a", "b"]) the first
// comparison is true, yet the order of "a" and "b" must still raise its conversion error. Where
// the chain is bound to r, "bound " must not be printed a second time, as the failure belongs to
// the binding itself.
TEST(LogicChains, LeavesTheValueDoesNotNeedStillFail) {
    // The first row already wins, but the second row reads item 3 of a list of three. "won" must
    // still appear, being printed before the call.
    const std::string short_list = with_wins(R"(bind start = do { print("won"); print(wins([1, 1, 1], 1)) })");
    // Leaving out p does not fail at the call but where p is read, so the trace includes wins.
    const std::string no_player = with_wins(R"(bind start = do { print(wins([1, 1, 1, 0, 0, 0, 0, 0, 0])) })");
    const std::string no_list = with_wins(R"(bind start = do { print(wins(7, 1)) })");
    // Indexing a text gives its characters, so the first three "x" win and all nine positions
    // exist: this one must succeed.
    const std::string text = with_wins(R"(bind start = do { print(wins("xxxoo.ooo", "x")) })");
    // Several programs first make a call that succeeds, to show that only the bad operand causes
    // the error. For example, inside(1, -1, 5, "9") is false because r is below 0, with "9" read
    // as a number; changing it to "x" leaves the answer just as settled but must fail.
    const ChainCase cases[] = {
        {"a list too short for a later row", short_list.c_str(), "won\nerror: index 3 out of bounds | start > wins"},
        {"a missing argument", no_player.c_str(), "error: undefined: 'p' | start > wins"},
        {"no list at all", no_list.c_str(), "error: cannot index Number(7.0) | start > wins"},
        {"the characters of a text", text.c_str(), "true\n"},
        {"a name bound on one path only",
         R"(fn f(xs, flag) {
    if flag { bind q = 1 }
    xs[0] == 1 || xs[0] == 2 || q == 1
}
bind start = do { print(f([1], true), " ", f([0], true)); print(f([1], false)) })",
         "true true\nerror: undefined: 'q' | start > f"},
        {"an order of texts that are no numbers, past the leaf that decides",
         R"(fn f(xs) { xs[0] == 1 || xs[0] == 2 || xs[1] < xs[2] }
bind start = do { print(f([0, 1, 2]), " ", f([1, "10", "9"])); print(f([1, "a", "b"])) })",
         "true true\nerror: cannot convert 'a' to number | start > f"},
        {"an order of a worked-out number and a text, past the leaf that decides",
         R"(fn inside(c, r, w, h) { c >= 0 && r >= 0 && c + 2 < w && r + 2 < h }
bind start = do {
    print(inside(1, 1, 5, 5), inside(1, -1, 5, 5), inside(3, 1, 5, 5))
    print(inside(1, -1, 5, "9"))
    print(inside(1, -1, 5, "x"))
})",
         "truefalsefalse\nfalse\nerror: cannot convert 'x' to number | start > inside"},
        {"an order of texts bound past the leaf that decides",
         R"(fn h(xs) {
    bind r = xs[0] == 1 || xs[0] == 2 || xs[1] < xs[2]
    print("bound ", r)
    r
}
bind start = do { print(h([1, 2, 3])); print(h([1, "a", "b"])) })",
         "bound true\ntrue\nerror: cannot convert 'a' to number | start > h"},
        {"an index read from a line that is out of the board, or no number",
         R"(fn same(board, line) { board[line[0]] == 0 && board[line[1]] >= 0 && board[line[1]] == board[line[2]] }
bind start = do {
    print(same([1, 1, 1], [0, 1, 2]))
    print(same([1, 1, 1], [0, 1, 5]))
})",
         "false\nerror: index 5 out of bounds | start > same"},
        {"an index of a name that is out of the list, or no number",
         R"(fn owns(board, i, j, p) { board[i] == p && board[j] == p && p == p }
bind start = do { print(owns([1, 2], 1, 0, 1), owns([1, 2], 0, "0", 1)); print(owns([1, 2], 1, "x", 1)) })",
         "falsetrue\nerror: cannot convert 'x' to number | start > owns"},
        {"an index of a name past the list",
         R"(fn owns(board, i, j, p) { board[i] == p && board[j] == p && p == p }
bind start = do { print(owns([1, 2], 1, 2, 1)) })",
         "error: index 2 out of bounds | start > owns"},
        {"an index worked out past the list, or from a text that is no number",
         R"(fn row(b, r, p) { b[r * 3] == p && b[r * 3 + 1] == p && b[r * 3 + 2] == p }
bind start = do { print(row([1, 1, 1, 2, 2, 0, 2, 1], 0, 1)); print(row([1, 1, 1, 2, 2, 0, 0, 1], 2, 1)) })",
         "true\nerror: index 8 out of bounds | start > row"},
        {"an index worked out from a text", R"(fn row(b, r, p) { b[r * 3] == p && b[r * 3 + 1] == p && p == p }
bind start = do { print(row([1, 1, 1], "0", 2)); print(row([1, 1, 1], "a", 2)) })",
         "false\nerror: cannot convert 'a' to number | start > row"},
        {"a top-level name bound nowhere",
         R"(fn f(b) { b[0] == 1 && b[1] == 1 && b[1] == NOWHERE }
bind start = do { print("start"); print(f([0, 0])) })",
         "start\nerror: undefined: 'NOWHERE' | start > f"},
        {"a line too short", R"(fn same(board, line) { board[line[0]] == 0 && board[line[1]] >= 0 && board[line[1]] == board[line[2]] }
bind start = do { print(same([1, 1, 1], [0, 1])) })",
         "error: index 2 out of bounds | start > same"},
        {"a key that is a text", R"(fn same(board, line) { board[line[0]] == 0 && board[line[0]] >= 0 && board[line[1]] == 2 }
bind start = do { print(same([1, 1, 1], [0, "x"])) })",
         "error: cannot convert 'x' to number | start > same"},
    };
    expect_outputs(cases);
}

}  // namespace
