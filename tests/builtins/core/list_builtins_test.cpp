// GCC 12 reports a false maybe-uninitialized inside the brace-built Value
// tables below.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <gtest/gtest.h>

#include <cmath>

#include "builtins/source_probe.h"
#include "runtime/test_support.h"

using namespace tovu::runtime;
using namespace tovu::runtime::testing;

namespace {

// A table row for a built-in whose outcome is checked as text. Success and failure share the want
// column: the harness's call returns either the displayed result or a text starting with "error:
// ", so one string comparison covers both.
struct ListCase {
    const char* name;
    std::vector<Value> args;
    const char* want;  // display form, or "error: ..."
};

// Builds a new three-item list on each use, so a row whose built-in changes its argument in place
// cannot alter the list another row sees. The items are a string, a number and a boolean, which
// makes a wrong position visible in the text.
Value xs3() { return L({S("a"), N(2), B(true)}); }

}  // namespace

TEST(ListBuiltins, Results) {
    auto in = interp_new();
    // Positions are truncated and negative ones become 0: on [a, 2, true], 1.9 reads item 1, which
    // is 2, and -1 reads a. Past the end, list_get shows nothing and list_set leaves the list as
    // it was. Extremes over a list skip items that are not numbers, so ["9", 3, 5] has the maximum
    // 5, and the second argument answers only when no number is found. A leading NaN stays, since
    // no comparison with it succeeds. A bad callback is an error only once there is an item to
    // call it on.
    const ListCase cases[] = {
        {"list_new", {}, "[]"}, {"새목록", {N(1), N(2)}, "[]"},
        {"list_iota", {N(3.7)}, "[0, 1, 2]"}, {"list_iota", {N(-2)}, "[]"}, {"list_iota", {}, "[]"},
        {"list_iota", {N(NAN)}, "[]"}, {"list_iota", {S("2")}, "[0, 1]"},
        {"list_iota", {N(1e300)}, "error: list_iota: list too large"},
        {"list_iota", {N(INFINITY)}, "error: list_iota: list too large"},
        {"list_iota", {S("x")}, "error: cannot convert 'x' to number"},
        {"list_cat", {xs3(), N(5)}, "[a, 2, true]"}, {"list_cat", {}, "[]"},
        {"list_cat", {L({N(1)}), L({N(2), L({N(3)})})}, "[1, 2, [3]]"}, {"list_cat", {N(5), L({N(1)})}, "[1]"},
        {"list_cat", {L({N(1)}), L({N(2)}), L({N(3)})}, "[1, 2]"},
        {"list_get", {xs3(), N(99)}, ""}, {"list_get", {xs3(), N(-1)}, "a"}, {"list_get", {xs3()}, "a"},
        {"list_get", {xs3(), N(1.9)}, "2"}, {"list_get", {xs3(), S("2")}, "true"}, {"list_get", {N(7), N(0)}, ""},
        {"list_get", {}, ""}, {"list_get", {xs3(), N(1e300)}, ""},
        {"list_get", {xs3(), S("x")}, "error: cannot convert 'x' to number"},
        {"list_get", {N(7), B(true)}, "error: expected number, got Bool(true)"},
        {"取元素", {L({N(4), N(5)}), N(1)}, "5"},
        {"list_set", {xs3(), N(5), N(0)}, "[a, 2, true]"}, {"list_set", {N(7), N(0), N(1)}, "[]"},
        {"list_set", {xs3(), N(1), S("b")}, "[a, b, true]"}, {"list_set", {xs3(), N(-3), N(9)}, "[9, 2, true]"},
        {"list_set", {xs3(), N(2)}, "[a, 2, ()]"}, {"list_set", {xs3()}, "[(), 2, true]"}, {"list_set", {}, "[]"},
        {"list_set", {xs3(), S("x"), N(1)}, "error: cannot convert 'x' to number"},
        {"list_set", {N(7), S("x"), N(1)}, "error: cannot convert 'x' to number"},
        {"设元素", {L({N(1)}), N(0), N(2)}, "[2]"},
        {"list_push", {}, "[()]"}, {"list_push", {N(5)}, "[()]"}, {"list_push", {N(5), N(7)}, "[7]"},
        {"list_push", {L({}), L({N(1)})}, "[[1]]"},
        {"list_max", {L({S("9"), N(3), N(5)})}, "5"}, {"list_max", {L({}), N(7)}, "7"},
        {"list_min", {L({N(3), N(NAN), N(1)})}, "1"}, {"list_max", {L({N(NAN), N(3)})}, "NaN"},
        {"list_max", {L({S("a")}), N(-2)}, "-2"}, {"list_max", {N(5), N(2)}, "2"}, {"list_min", {}, "0"},
        {"list_min", {L({N(2), L({N(-9)}), N(-1)})}, "-1"},
        {"list_max", {N(5), S("x")}, "error: cannot convert 'x' to number"},
        {"列表最小值", {L({N(4), N(-4)})}, "-4"}, {"列表最大值", {L({N(4), N(-4)})}, "4"},
        {"list_map", {xs3(), N(5)}, "error: cannot call Number(5.0)"},
        {"list_map", {xs3()}, "error: cannot call Unit"},
        {"list_filter", {xs3(), S("f")}, "error: cannot call Str(\"f\")"},
        {"list_find", {xs3(), N(1)}, "error: cannot call Number(1.0)"},
        {"list_map", {L({}), N(5)}, "[]"}, {"list_map", {N(7), N(5)}, "[]"},
        {"list_filter", {N(7)}, "[]"}, {"list_find", {N(7)}, "()"}, {"list_find", {L({}), N(1)}, "()"},
    };
    // Many rows share a name, so the name alone does not identify a failing row; the two texts
    // printed by the comparison narrow it down.
    for (const ListCase& c : cases) EXPECT_EQ(call(*in, c.name, c.args), c.want) << c.name;
}

// Equal extremes keep the earlier element, which shows with signed zeros.
TEST(ListBuiltins, ExtremesKeepTheEarlierOfEqualValues) {
    auto in = interp_new();
    // Since 0.0 == -0.0, an ordinary comparison could not tell which element was returned. The
    // sign bit can: the positive zero comes first here, so it must be the one handed back.
    std::vector<Value> a = {L({N(0.0), N(-0.0)})};
    auto r = call_builtin(*in, "list_min", a);
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(std::signbit(r.value().as_number()));
    // The mirrored order for the maximum: the negative zero is first and must win, although a
    // sign-aware maximum would pick the positive one.
    std::vector<Value> b = {L({N(-0.0), N(0.0)})};
    auto s = call_builtin(*in, "list_max", b);
    ASSERT_TRUE(s.ok());
    EXPECT_TRUE(std::signbit(s.value().as_number()));
}

// Changing built-ins hand back a changed list; other holders keep the old.
TEST(ListBuiltins, ChangesNeverReachOtherHolders) {
    auto in = interp_new();
    Value a = L({N(1), L({N(2)})});
    // Copying a Value shares the list behind it, so from here a and b hold the same object.
    Value b = a;
    for (const char* name : {"list_set", "list_push"}) {
        // The argument vector adds one more holder beside a and b, which forces both built-ins to
        // copy before they write.
        std::vector<Value> args = {a, N(0), N(9)};
        // list_push takes a list and a value but no position, so the three-argument form is
        // replaced for it.
        if (std::string_view(name) == "list_push") args = {a, N(9)};
        auto r = call_builtin(*in, name, args);
        ASSERT_TRUE(r.ok());
        // Compares identity, not contents: the result has to be a different list object from the
        // one a still holds.
        EXPECT_FALSE(r.value().as_list().same(a.as_list())) << name;
    }
    EXPECT_EQ(value_to_string(a), "[1, [2]]");
    EXPECT_EQ(value_to_string(b), "[1, [2]]");
    // list_get and list_cat copy elements: nested lists stay shared.
    {
        // Position 1 is the nested list [2], the only element here that has an identity to
        // compare.
        std::vector<Value> get = {a, N(1)};
        auto inner = call_builtin(*in, "list_get", get);
        ASSERT_TRUE(inner.ok());
        EXPECT_TRUE(inner.value().as_list().same(a.as_list().items()[1].as_list()));
    }
    // A list held only by the argument is changed in place, without a copy.
    ListObj* before = a.as_list().get();
    // The vectors and results of the earlier blocks are already gone, so dropping b leaves a as
    // the sole holder. Without this line the push would have to copy and the pointer check below
    // would fail.
    b = Value();
    // Moving empties a. The braces build a temporary array that is copied into the vector, but
    // that array ends with the statement, so the vector alone holds the list when the call starts.
    std::vector<Value> only = {std::move(a), N(3)};
    auto pushed = call_builtin(*in, "list_push", only);
    ASSERT_TRUE(pushed.ok());
    EXPECT_EQ(pushed.value().as_list().get(), before);
    EXPECT_EQ(value_to_string(pushed.value()), "[1, [2], 3]");
}

// list_cat grows a first list nothing else holds in place and moves the
// items of a second one held only by the call; a list held elsewhere,
// either side, is copied and its holders keep what they had.
TEST(ListBuiltins, CatGrowsOnlyListsNothingElseHolds) {
    auto in = interp_new();
    // Held by the test for its whole length, so a join may move or copy the handle to this list
    // but must not end up with a different one.
    Value nested = L({N(7)});
    {
        Value a = L({N(1), nested});
        // The address is taken before the move, because afterwards a no longer leads to the list.
        ListObj* own = a.as_list().get();
        std::vector<Value> args = {std::move(a), L({N(2), L({N(3)})})};
        auto r = call_builtin(*in, "list_cat", args);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.value().as_list().get(), own);
        EXPECT_EQ(value_to_string(r.value()), "[1, [7], 2, [3]]");
        // Nested lists stay shared, not copied.
        EXPECT_TRUE(r.value().as_list().items()[1].as_list().same(nested.as_list()));
    }
    // Says which of the two arguments keeps a second holder during the call. The case with neither
    // held is the block above.
    struct Held {
        const char* what;
        bool keep_first, keep_second;
    };
    for (const Held h : {Held{"first held", true, false}, Held{"second held", false, true},
                         Held{"both held", true, true}}) {
        Value a = L({N(1)});
        Value b = L({N(2), nested});
        // An argument that is not to be held gets an empty Value here, so no extra reference
        // exists and the list stays free for in-place growth.
        const Value a_kept = h.keep_first ? a : Value();
        const Value b_kept = h.keep_second ? b : Value();
        ListObj* own = a.as_list().get();
        std::vector<Value> args = {std::move(a), std::move(b)};
        auto r = call_builtin(*in, "list_cat", args);
        ASSERT_TRUE(r.ok()) << h.what;
        EXPECT_EQ(value_to_string(r.value()), "[1, 2, [7]]") << h.what;
        // Only the first list decides whether the result reuses its object; holding the second has
        // no bearing on it. When the first is held, a_kept also keeps its object alive, so a new
        // list cannot turn up at the same address by chance.
        EXPECT_EQ(r.value().as_list().get() == own, !h.keep_first) << h.what;
        if (h.keep_first) {
            EXPECT_EQ(value_to_string(a_kept), "[1]") << h.what;
        }
        if (h.keep_second) {
            EXPECT_EQ(value_to_string(b_kept), "[2, [7]]") << h.what;
        }
    }
    // A list joined to itself is held twice: copied, both halves whole.
    Value self = L({N(1), N(2)});
    std::vector<Value> twice = {self, self};
    // Leaves exactly two holders, both of them arguments of the one call. An in-place join would
    // be reading the very list it is extending.
    self = Value();
    auto r = call_builtin(*in, "list_cat", twice);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(value_to_string(r.value()), "[1, 2, 1, 2]");
}

TEST(ListBuiltins, FunctionArguments) {
    // The body of boom names a function that does not exist, which surfaces only when a callback
    // runs it. In keep_old, a and b share one list while c receives the pushed one.
    SourceProbe p(
        "fn boom(x) { nosuch(x) }\n"
        "fn keep_old() { bind a = [1, 2]\n bind b = a\n bind c = list_push(a, 3)\n return [len(a), len(b), len(c)] }\n"
        "bind start = do { 0 }\n");
    EXPECT_EQ(p.eval("list_map([1, 2, 3], |x| x * 2)"), "[2, 4, 6]");
    EXPECT_EQ(p.eval("映射列表([\"a\"], |x| x + \"!\")"), "[a!]");
    EXPECT_EQ(p.eval("list_filter([1, 2, 3], |x| x > 1)"), "[2, 3]");
    // Only the boolean true keeps an item. The number 1 here, and ok(true) in the next check, do
    // not count as true.
    EXPECT_EQ(p.eval("list_filter([1, 2, 3], |x| 1)"), "[]");
    EXPECT_EQ(p.eval("过滤列表([1, 2], |x| ok(true))"), "[]");
    // Both 2 and 3 satisfy the test, so this also fixes that the search returns the first match,
    // as the item itself.
    EXPECT_EQ(p.eval("list_find([1, 2, 3], |x| x > 1)"), "2");
    EXPECT_EQ(p.eval("查找列表([1], |x| x > 5)"), "()");
    EXPECT_EQ(p.eval("list_map([1, 2], |x| boom(x))"), "error: unknown function 'nosuch'");
    EXPECT_EQ(p.eval("list_filter([1, 2], |x| boom(x))"), "error: unknown function 'nosuch'");
    EXPECT_EQ(p.eval("list_find([1, 2], |x| boom(x))"), "error: unknown function 'nosuch'");
    // Each callback pushes to an element of the list being mapped, and the results come back as
    // separate lists, each with its own 0.
    EXPECT_EQ(p.eval("list_map([[1], [2]], |x| list_push(x, 0))"), "[[1, 0], [2, 0]]");
    EXPECT_EQ(p.eval("keep_old()"), "[2, 2, 3]");
}

// `xs = list_set(xs, i, v)` and `xs = list_push(xs, v)` on a local list take
// an in-place road inside the evaluator; it must answer as the ordinary call.
TEST(ListBuiltins, InPlaceStatementsMatchTheOrdinaryCall) {
    // The functions rebind a local to the result of changing it, which is the shape that takes the
    // in-place path. Where ys exists, it is a second holder that must keep the old contents.
    SourceProbe p(
        "fn set_bad() { bind xs = [1, 2]\n bind xs = list_set(xs, \"x\", 9)\n xs }\n"
        "fn set_bad_alias() { bind xs = [1, 2]\n bind xs = 设元素(xs, true, 9)\n xs }\n"
        "fn set_ok() { bind xs = [1, 2]\n bind ys = xs\n bind xs = list_set(xs, 0, 9)\n return [xs, ys] }\n"
        "fn set_far() { bind xs = [1, 2]\n bind xs = list_set(xs, 5, 9)\n bind xs = list_set(xs, -1, 7)\n xs }\n"
        "fn push() { bind xs = [1]\n bind ys = xs\n bind xs = list_push(xs, 2)\n bind xs = リスト追加(xs, 3)\n return [xs, ys] }\n"
        "bind start = do { 0 }\n");
    // A position that cannot be converted must fail with the same text as the plain call checked
    // next.
    EXPECT_EQ(p.eval("set_bad()"), "error: cannot convert 'x' to number");
    EXPECT_EQ(p.eval("list_set([1, 2], \"x\", 9)"), "error: cannot convert 'x' to number");
    EXPECT_EQ(p.eval("set_bad_alias()"), "error: expected number, got Bool(true)");
    EXPECT_EQ(p.eval("set_ok()"), "[[9, 2], [1, 2]]");
    // Position 5 is past the end and changes nothing; -1 then counts as 0, so [1, 2] becomes [7,
    // 2].
    EXPECT_EQ(p.eval("set_far()"), "[7, 2]");
    // The first push meets a list that ys also holds, and the second goes through an alias name.
    // Both items reach xs while ys stays [1].
    EXPECT_EQ(p.eval("push()"), "[[1, 2, 3], [1]]");
}
