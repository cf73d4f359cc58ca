// Bodies run in compact form (and calls between them without a native
// frame each) must end as the tree walker's do: the same value, the same
// error and trace, and nothing left on the call stack or the depth count,
// however a call ends; a name that means something else midway is looked
// up again. Calls between compact bodies take no native stack, so deep
// recursion stops at the depth limit itself (start and 100,001 calls), in
// every build, as the tree walker does where the stack is large enough.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "ast_builders.h"
#include "builtins/core/std_output.h"
#include "lang/parser.h"
#include "runtime/builtin_fns.h"
#include "runtime/compact_body.h"
#include "runtime/eval.h"
#include "runtime/interpreter.h"
#include "runtime/loader.h"
#include "runtime/runner.h"
#include "test_support.h"

using namespace tovu::runtime;
using namespace tovu::runtime::testing;
using namespace tovu::testing_ast;
using tovu::lang::BinaryOp;

namespace {

// What the program printed, then "error: <text> | <trace>" when it failed.
std::string run_traced(Interpreter& in, const std::string& src) {
    auto parsed = tovu::lang::tokenize_and_parse(src);
    if (!parsed.ok()) return "parse: " + *parsed.error;
    std::string out;
    set_stdout_capture(&out);
    auto err = run_program(in, parsed.items);
    set_stdout_capture(nullptr);
    if (err) {
        out += "error: " + *err;
        if (in.error_trace) {
            const auto& t = *in.error_trace;
            if (t.size() > 8)
                out += " | " + t.front() + " > " + t[1] + " > ... > " + t.back() + " (" + std::to_string(t.size()) +
                       " names)";
            else
                for (std::size_t i = 0; i < t.size(); ++i) out += (i ? " > " : " | ") + t[i];
        }
    }
    return out;
}

// A program, and what run_traced gives for it.
struct ProgramCase {
    const char* what;
    const char* src;
    const char* expect;
};

// Each program run in an interpreter of its own against what it gives.
void expect_outputs(std::span<const ProgramCase> cases) {
    for (const ProgramCase& c : cases) {
        Interpreter in;
        EXPECT_EQ(run_traced(in, c.src), c.expect) << c.what;
    }
}

TEST(CompactBodies, EndLikeTreeWalkerFrames) {
    using Case = ProgramCase;
    const Case cases[] = {
        {"recursion with the step worked out by the call",
         R"(fn fib(n) { if n < 2 { n } else { fib(n - 1) + fib(n - 2) } }
bind start = do { print(fib(15)) })",
         "610\n"},
        {"an error three compact frames deep",
         R"(fn a(x) { b(x) + 1 }
fn b(x) { c(x) * 2 }
fn c(x) { x - "q" }
bind start = do { print(a(1)) })",
         "error: cannot convert 'q' to number | start > a > b > c"},
        {"an error in a closure called through a parameter, below compact frames",
         R"(fn apply(f, x) { f(x) }
fn run(x) { apply(|y| y + [1], x) }
bind start = do { print(run(2)) })",
         "error: cannot add Number(2.0) and List([Number(1.0)]) | start > run > apply > <closure>"},
        {"an error in a tree-walker body below compact frames",
         R"(fn a(x) { b(x) + 1 }
fn b(x) { c(x) * 2 }
fn c(x) { bind xs = [x]
    x - "q" }
bind start = do { print(a(1)) })",
         "error: cannot convert 'q' to number | start > a > b > c"},
        {"an unknown function called three compact frames deep",
         R"(fn a(x) { b(x) + 1 }
fn b(x) { c(x) * 2 }
fn c(x) { nope(x) }
bind start = do { print(a(1)) })",
         "error: unknown function 'nope' | start > a > b > c"},
        {"an error after deep calls returned names only the frames still running",
         R"(fn down(n) { if n > 0 { down(n - 1) + 1 } else { 0 } }
fn f(x) { bind d = down(40)
    d - x }
fn g(x) { f(x) + down(3) }
bind start = do { print(g(2))
    print(g("q")) })",
         "41\nerror: cannot convert 'q' to number | start > g > f"},
        {"an error through a closure after deep calls through closures returned",
         R"(fn apply(f, x) { f(x) }
fn deep(n) { if n > 0 { apply(|y| deep(y), n - 1) } else { 0 } }
fn h(x) { deep(5) + apply(|y| y - "q", x) }
bind start = do { print(h(1)) })",
         "error: cannot convert 'q' to number | start > h > apply > <closure>"},
        {"a step argument that is no number",
         R"(fn id(x) { x }
fn dec(n) { id(n - 1) }
bind start = do { print(dec([2])) })",
         "error: expected number, got List([Number(2.0)]) | start > dec"},
        {"recursion stops at the depth limit",
         R"(fn down(n) { down(n + 1) }
bind start = do { down(0) })",
         "error: call depth limit exceeded | start > down > ... > down (100002 names)"},
        {"recursion through a closure stops at the depth limit",
         R"(fn go(g, n) { g(g, n + 1) }
bind start = do { go(|g, n| go(g, n), 0) })",
         "error: call depth limit exceeded | start > go > ... > go (100002 names)"},
        {"a loop in a compact body, a return out of it",
         R"(fn first_over(k) {
    bind i = 0
    while true {
        if i * i > k { return i }
        bind i = i + 1
    }
}
bind start = do { print(first_over(50), " ", first_over(0)) })",
         "8 1\n"},
        {"a local takes the called name's place midway",
         R"(fn helper(x) { x * 10 }
fn f(x) {
    bind a = helper(x)
    bind helper = |y| y + 1
    a + helper(x)
}
bind start = do { print(f(2)) })",
         "23\n"},
        {"an argument binds the called name before the call looks it up",
         R"(fn helper(x) { x * 10 }
fn f(x) { helper(if x > 0 { bind helper = |y| y - 1
    x } else { x }) }
bind start = do { print(f(5), " ", f(0 - 5)) })",
         "4 -50\n"},
        {"a local that is no function, called",
         R"(fn f(x) { bind g = 3
    g(x) }
bind start = do { print(f(1)) })",
         "error: unknown function 'g' | start > f"},
        {"a parameter left unbound reads the global of that name",
         R"(bind k = 7
fn f(a, k) { k + 1 }
fn g(a, k) { f(k + 1) }
bind start = do { print(f(1), " ", g(1), " ", f(1, 2)) })",
         "8 8 3\n"},
        {"a closure keeps what it captured after the making call ended",
         R"(fn make(k) { |x| x + k }
fn apply(f, x) { f(x) }
fn twice(f, x) { apply(f, apply(f, x)) }
bind start = do {
    bind add = make(5)
    bind cat = make("!")
    print(twice(add, 1), " ", twice(cat, "a"))
})",
         "11 a!!\n"},
        {"texts and lists pass through compact frames unchanged",
         R"(fn id(x) { x }
fn both(a, b) { len(id(a)) + len(id(b)) + len(a) }
bind start = do {
    bind xs = [1, 2, 3]
    print(both(xs, "four"), " ", len(xs), " ", id(xs))
})",
         "10 3 [1, 2, 3]\n"},
        {"texts short and long, lists and functions handed to parameters; a parameter the body rebinds",
         R"(fn id(x) { x }
fn pass(a, b) { id(a) + id(b) }
fn rebind(s) { bind s = s + "!"
    s }
fn keep(f, v) { f(v) }
fn twice_text(t) { keep(id, t) + keep(id, t) }
bind start = do {
    bind short = "ab"
    bind long = "a text long enough to live on the heap, not inside the value itself"
    print(pass(short, long))
    print(rebind(short), " ", short, " ", rebind(long))
    print(twice_text(short), " ", len(twice_text(long)))
    bind xs = [1, 2]
    bind ys = id(xs)
    bind xs = 0
    print(ys, " ", xs, " ", keep(|v| v + 1, 2), " ", keep(id, "t"))
})",
         "aba text long enough to live on the heap, not inside the value itself\n"
         "ab! ab a text long enough to live on the heap, not inside the value itself!\n"
         "abab 134\n"
         "[1, 2] 0 3 t\n"},
        {"an entry loop calling compact functions",
         R"(fn apply(f, x) { f(x) }
fn make(k) { |x| x + k }
bind start = do {
    bind add = make(3)
    bind total = 0
    bind i = 0
    while i < 100 {
        bind total = apply(add, total) - 2
        bind i = i + 1
    }
    print(total)
})",
         "100\n"},
    };
    for (const auto& c : cases) {
        Interpreter in;
        EXPECT_EQ(run_traced(in, c.src), c.expect) << c.what;
        EXPECT_TRUE(in.call_stack.empty()) << c.what;
        EXPECT_EQ(in.call_depth, 0u) << c.what;
    }
}

// A function registered again reaches call sites in compact bodies that
// remembered the one before.
TEST(CompactBodies, RedefinitionReachesCompactCallSites) {
    Interpreter in;
    ASSERT_FALSE(register_item(in, "", fn_item("f", {}, {ret(num(1))})));
    ASSERT_FALSE(register_item(in, "", fn_item("g", {"x"}, {expr_stmt(bin(BinaryOp::Add, call("f", {}), id("x")))})));
    ASSERT_FALSE(register_item(in, "", fn_item("h", {}, {expr_stmt(call("g", {num(10)}))})));
    std::vector<Value> none;
    EXPECT_EQ(outcome(call_builtin(in, "h", none)), "11");
    EXPECT_EQ(outcome(call_builtin(in, "h", none)), "11");
    ASSERT_FALSE(register_item(in, "", fn_item("f", {}, {ret(num(2))})));
    EXPECT_EQ(outcome(call_builtin(in, "h", none)), "12");
    EXPECT_TRUE(in.call_stack.empty());
    EXPECT_EQ(in.call_depth, 0u);
}

// Branches on an item compared where it lies (`xs[i] == v`, `rows[i][k] !=
// v`, `xs[j] > xs[j + 1]`) and built-in calls handed top-level names where
// they lie end as the reads and calls they stand for: the same answers, and
// the same first error where a read fails. (A body of more than one
// expression: a body of one runs on the tree walker.)
TEST(CompactBodies, ItemTestsAndTopLevelArgumentsEndLikeTheirReads) {
    using Case = ProgramCase;
    const Case cases[] = {
        {"texts, numbers within the tolerance, other kinds and a row that is a text",
         R"(fn at(xs, k) {
    bind i = 0
    while i < len(xs) {
        if xs[i] == k { return i }
        bind i = i + 1
    }
    bind none = -1
    none
}
fn rows_not(rows, w) {
    bind n = 0
    bind j = 0
    while j < len(rows) {
        if rows[j][0] != w { bind n = n + 1 }
        bind j = j + 1
    }
    n
}
bind start = do {
    bind xs = ["a", 1, true, (), [1], 0.30000000000000004]
    print(at(xs, "a"), at(xs, 1), at(xs, true), at(xs, ()), at(xs, [1]), at(xs, 0.1 + 0.2), at(xs, "z"))
    print(rows_not([["a"], "ab", ["b"], [1, 2]], "a"), rows_not([], "a"))
})",
         "0123-15-1\n20\n"},
        {"an item past the end of its list in a branch's test",
         R"(fn seek(xs) {
    bind i = 0
    while xs[i] != 0 { bind i = i + 1 }
    i
}
bind start = do { print(seek([3, 0])) print(seek([1, 2])) })",
         "1\nerror: index 2 out of bounds | start > seek"},
        {"a row past the end of its list in a branch's test",
         R"(fn second(rows) {
    bind found = if rows[2][0] == "x" { 1 } else { 0 }
    found
}
bind start = do { print(second([["x"], ["y"], ["x"]])) print(second([["x"]])) })",
         "1\nerror: index 2 out of bounds | start > second"},
        {"two items: numbers by every comparison, within the tolerance, other kinds by == and !=",
         R"(fn eq(xs, ys) {
    bind out = ""
    bind i = 0
    while i < len(xs) {
        if xs[i] == ys[i] { bind out = out + "=" } else { bind out = out + "." }
        if xs[i] != ys[i] { bind out = out + "!" } else { bind out = out + "." }
        bind i = i + 1
    }
    out
}
fn order(xs, ys) {
    bind out = ""
    bind i = 0
    while i < len(xs) {
        if xs[i] < ys[i] { bind out = out + "<" } else { bind out = out + "." }
        if xs[i] <= ys[i] { bind out = out + "l" } else { bind out = out + "." }
        if xs[i] > ys[i] { bind out = out + ">" } else { bind out = out + "." }
        if xs[i] >= ys[i] { bind out = out + "g" } else { bind out = out + "." }
        bind i = i + 1
    }
    out
}
fn sorted(xs) {
    bind out = xs
    bind moved = true
    while moved {
        bind moved = false
        bind j = 0
        while j + 1 < len(out) {
            if out[j] > out[j + 1] {
                bind t = out[j]
                bind out = list_set(out, j, out[j + 1])
                bind out = list_set(out, j + 1, t)
                bind moved = true
            }
            bind j = j + 1
        }
    }
    out
}
bind start = do {
    print(eq([1, 0.30000000000000004, "a", "a", true, (), [1], "1", [1, [2]]], [1, 0.1 + 0.2, "a", "b", true, (), [1], 1, [1, [3]]]))
    print(order([1, 2, 3, 0.30000000000000004, -0], [2, 2, 1, 0.1 + 0.2, 0]))
    print(sorted([5, 3, 9, 1, 1, 0.5]))
    print(sorted(["pear", "apple", "fig"]))
})",
         "=.=.=..!=.=..!.!.!\n<l...l.g..>g.l.g.l.g\n[0.5, 1, 1, 3, 5, 9]\nerror: cannot convert 'pear' to number | start > sorted"},
        {"two items: the first read that fails, a target bound later read by name",
         R"(bind grid = [3, 4]
fn same(xs, ys, i) {
    bind hit = if xs[i] == ys[i + 1] { 1 } else { 0 }
    hit
}
fn late(xs, i) {
    bind v = if grid[i] < xs[i] { 1 } else { 0 }
    bind grid = [0]
    v + grid[0]
}
fn missing(xs, i) {
    bind v = if xs[i] != nowhere[i] { 1 } else { 0 }
    v
}
bind start = do {
    print(same([1, 2], [0, 0, 2], 1), " ", try(same, [1], [5], 0), " ", try(same, [], [], 3), " ", try(same, 1, [], 0))
    print(late([5, 1], 0), late([5, 1], 1))
    print(missing([1], 0))
})",
         "1 Err(index 1 out of bounds) Err(index 3 out of bounds) Err(cannot index Number(1.0))\n10\n"
         "error: undefined: 'nowhere' | start > missing"},
        {"top-level names handed to len, min, max and str_find, first and second",
         R"(bind letters = "abcdefghijklmnopqrstuvwxyz"
bind names = ["ann", "bob"]
bind top = 10
fn code(w, i) {
    bind c = str_find(letters, w[i]) * 100 + str_find(w, letters)
    c
}
fn sized(x) {
    bind n = len(names) + len(letters) + min(top, x) + max(x, top)
    n
}
bind start = do { print(code("hey", 1), " ", code("abcdefghijklmnopqrstuvwxyz!", 0), " ", sized(3), " ", sized(30)) })",
         "399 0 41 68\n"},
        {"a top-level name of the wrong kind goes to the built-in itself",
         R"(bind count = 3
fn odd(x) {
    bind n = str_find(count, x) + len(count)
    n
}
bind start = do { print(odd("3"), " ", odd(3)) })",
         "0 0\n"},
        {"closures and functions whose body is a do block: binds, a return from a loop, unit",
         R"(fn apply(f, v) { f(v) }
fn steps(n) {
    do {
        bind i = 0
        while i < n {
            if i * i > n { return i }
            bind i = i + 1
        }
        bind none = -1
        none
    }
}
bind start = do {
    bind k = 2
    print(list_filter([1, 2, 3, 4, 5, 6], |v| do {
        bind k = v % 3
        if k == 0 { return false }
        v > 2
    }), " ", k)
    print(steps(10), steps(0), apply(|v| do { bind z = v }, 1))
})",
         "[4, 5] 2\n4-1()\n"},
        {"an error inside a closure's do block",
         R"(fn apply(f, v) { f(v) }
bind start = do { print(apply(|v| do {
    bind q = v + 1
    q - "x"
}, 1)) })",
         "error: cannot convert 'x' to number | start > apply > <closure>"},
        {"items at indexes of nested arithmetic, a target bound later read by name before",
         R"(bind grid = [10, 11, 12, 13]
fn at(dist, w, x, y) {
    bind v = dist[y * w + x] * 10 + dist[(y + 1) * w - x - 1]
    v
}
fn late(i) {
    bind v = grid[i * 2 + 1]
    bind grid = 0
    v + grid
}
fn of_number(n) {
    bind v = n[n * 2 - 1]
    v
}
bind start = do { print(at([1, 2, 3, 4, 5, 6], 3, 1, 1), " ", late(1), " ", try(of_number, 1), " ", try(at, [1], 1, 1, 0)) })",
         "55 13 Err(cannot index Number(1.0)) Err(index 1 out of bounds)\n"},
        {"a target bound nowhere fails before its index of nested arithmetic",
         R"(fn missing(i) {
    bind v = nowhere[i * "x" + 1]
    bind nowhere = 1
    v
}
bind start = do { print(missing(1)) })",
         "error: undefined: 'nowhere' | start > missing"},
        {"a name bound nowhere fails before an item read after it",
         R"(fn missing(xs) {
    bind n = str_find(nowhere, xs[5])
    n
}
bind start = do { print(missing([1])) })",
         "error: undefined: 'nowhere' | start > missing"},
    };
    for (const auto& c : cases) {
        Interpreter in;
        EXPECT_EQ(run_traced(in, c.src), c.expect) << c.what;
        EXPECT_TRUE(in.call_stack.empty()) << c.what;
        EXPECT_EQ(in.call_depth, 0u) << c.what;
    }
}

// `bind line = line + mark(c)` reads the slot at the addition, after its
// right operand is worked out, so that a text grows where it lies: only
// where nothing in that operand reads or binds the slot and a statement
// before binds it. Each shape ends as the reads in order do.
TEST(CompactBodies, AdditionsToTheirOwnSlotEndLikeTheirReads) {
    const std::string helpers = R"(fn mark(c) { if c % 3 == 0 { "X" } else { str(c) } }
bind title = "T"
)";
    using Case = ProgramCase;
    const Case cases[] = {
        {"texts grown by calls and by items at worked-out indexes, in loops",
         R"(fn row(n) {
    bind line = ""
    bind i = 0
    while i < n {
        bind line = line + mark(i)
        bind i = i + 1
    }
    line
}
fn names(parts, n) {
    bind out = []
    bind s = 7
    bind k = 0
    while k < n {
        bind name = ""
        bind j = 0
        while j < 3 {
            bind s = (s * 31) % 1009
            bind name = name + parts[s % len(parts)]
            bind j = j + 1
        }
        bind out = list_push(out, name)
        bind k = k + 1
    }
    join(out, " ")
}
bind start = do { print(row(12), " ", names(["ka", "lo", "mi"], 4)) })",
         "X12X45X78X1011 lolomi kakaka lolomi mimilo\n"},
        {"an operand that binds or reads the slot, a slot read by name",
         R"(fn rebound(k) {
    bind acc = "a"
    bind acc = acc + if k > 0 {
        bind acc = "z"
        "y"
    } else { "n" }
    acc
}
fn self_read(k) {
    bind acc = "ab"
    bind acc = acc + str_upper(acc)
    bind total = 1
    bind total = total + len(acc) * k
    return [acc, total]
}
fn late_name(x) {
    bind title = title + mark(x)
    title
}
bind start = do { print(rebound(1), " ", rebound(0), " ", self_read(2), " ", late_name(3), late_name(4)) })",
         "ay an [abAB, 9] TXT4\n"},
        {"an operand that fails",
         R"(fn failing(xs) {
    bind acc = "x"
    bind acc = acc + xs[3]
    acc
}
bind start = do {
    print(try(failing, ["a"]), " ", failing(["a", "b", "c", "d"]))
    print(failing(1))
})",
         "Err(index 3 out of bounds) xd\nerror: cannot index Number(1.0) | start > failing"},
    };
    for (const auto& c : cases) {
        Interpreter in;
        EXPECT_EQ(run_traced(in, helpers + c.src), c.expect) << c.what;
    }
}

// Fields handed to calls are read by the call itself, and lent where the
// callee only reads its parameter: the answers, and the first error with
// its trace, are those of the reads made before the call.
TEST(CompactBodies, FieldArgumentsEndLikeTheirReads) {
    using Case = ProgramCase;
    const char* forms = R"(form P { name: str, n: num, xs: list }
fn keep(t) {
    bind u = t
    u
}
fn grow(t) {
    bind t = t + "+"
    t
}
fn pair(a, b) {
    bind s = a + b
    s
}
)";
    const Case cases[] = {
        {"lent, bound anew by the callee, returned over the form's own name, the form bound anew after",
         R"(fn run(p, q) {
    bind a = keep(p.name)
    bind b = grow(q.name)
    bind c = pair(p.name, q.name)
    bind p = keep(p.name)
    bind q = P("new", 0, [])
    return [a, b, c, p, q.name, keep(q.xs)]
}
bind start = do { print(run(P("a text longer than a short text's room", 1, [1]), P("b", 2, [2]))) })",
         "[a text longer than a short text's room, b+, a text longer than a short text's roomb, a text longer than a "
         "short text's room, new, []]\n"},
        {"numbers and the form handed beside its field",
         R"(fn both(t, p) {
    bind p = 0
    return [t, p]
}
fn run(p) {
    bind a = pair(p.n, p.n)
    bind b = both(p.name, p)
    return [a, b, p.n]
}
fn last(n) {
    bind p = P("a text longer than a short text's room", n, [])
    both(p.name, p)
}
bind start = do { print(run(P("x", 4, []))) print(last(4)) })",
         "[8, [x, 0], 4]\n[a text longer than a short text's room, 0]\n"},
        {"a missing field fails in its place",
         R"(fn run(p) {
    bind a = pair(p.name, p.age)
    a
}
bind start = do { print(run(P("x", 4, []))) })",
         "error: no field 'age' on P { name: x, n: 4, xs: [] } | start > run"},
        {"a field of a number fails in its place",
         R"(fn run(p) {
    bind a = keep(p.name)
    a
}
bind start = do { print(run(3)) })",
         "error: no method 'name' on 3 | start > run"},
        {"a field's error comes before a later name's, and a name bound nowhere fails",
         R"(fn run(p) {
    bind a = pair(p.age, nowhere)
    a
}
fn run2(p) {
    bind a = pair(nowhere.name, p.name)
    a
}
bind start = do { print(try(run2, P("x", 1, []))) print(run(P("x", 4, []))) })",
         "Err(undefined: 'nowhere')\nerror: no field 'age' on P { name: x, n: 4, xs: [] } | start > run"},
    };
    for (const auto& c : cases) {
        Interpreter in;
        EXPECT_EQ(run_traced(in, std::string(forms) + c.src), c.expect) << c.what;
        EXPECT_TRUE(in.call_stack.empty()) << c.what;
        EXPECT_EQ(in.call_depth, 0u) << c.what;
    }
}

// A top-level binding loaded again (the functions kept) reaches the
// built-in calls of compact bodies that were handed its value where it lay.
TEST(CompactBodies, RebindingReachesBuiltinCallsOfTopLevelNames) {
    Interpreter in;
    const auto load = [&](const char* src) {
        auto parsed = tovu::lang::tokenize_and_parse(src);
        ASSERT_TRUE(parsed.ok());
        ASSERT_FALSE(interp_load_program(in, parsed.items));
    };
    const char* fns = R"(
fn pos(c) {
    bind at = str_find(letters, c)
    at
}
fn size() {
    bind n = len(letters)
    n
}
fn both(c) { pos(c) * 10 + size() })";
    load((std::string("bind letters = \"abc\"") + fns).c_str());
    // `both` runs on the tree walker, its calls in compact form.
    const auto both = [&] {
        std::vector<Value> c{Value::str("c")};
        return outcome(call_builtin(in, "both", c));
    };
    EXPECT_EQ(both(), "23");
    load("bind letters = \"cabbage\"");
    EXPECT_EQ(both(), "7");
    load("bind letters = \"a\"");
    EXPECT_EQ(both(), "-9");
    EXPECT_TRUE(in.call_stack.empty());
    EXPECT_EQ(in.call_depth, 0u);
}

// clamp(x, lo, hi) of three numbers is worked out by the compact machine
// itself; its answers are the built-in's: bounds either way round, a NaN in
// any place, zeros of either sign (seen through 1 / v), texts read as
// numbers, and a name that means something else.
TEST(CompactBodies, ClampsInPlaceAnswerAsTheBuiltin) {
    const char* clamps = R"(fn edges(xs, lo, hi) {
    bind out = ""
    bind i = 0
    while i < len(xs) {
        bind out = out + " " + str(clamp(xs[i], lo, hi))
        bind i = i + 1
    }
    out
}
fn zero_sign(x, lo, hi) {
    bind v = clamp(x, lo, hi)
    1 / v
}
fn shadowed(clamp) { clamp(1, 2, 3) }
bind start = do {
    print(edges([-3, 0, 4.5, 10, 12], 0, 10))
    print(edges([-3, 4.5, 12], 10, 0))
    print(edges([0 / 0, 5], 0, 10), edges([5], 0 / 0, 3), edges([5], 1, 0 / 0))
    bind nz = -1 / (1 / 0)
    print(zero_sign(nz, 0, 1), " ", zero_sign(0, nz, 1), " ", zero_sign(nz, -1, 0), " ", zero_sign(0, -1, nz), " ", zero_sign(nz, nz, 0))
    print(edges(["7", "-2"], 0, 5), edges([3], "1", 2))
    print(shadowed(|a, b, c| a + b + c))
})";
    const ProgramCase cases[] = {
        {"numbers, texts, NaN and zeros of either sign", clamps,
         " 0 0 4.5 10 10\n 0 4.5 10\n 0 5 5 1\ninf -inf inf -inf inf\n 5 0 2\n6\n"},
        {"a function of the program named clamp",
         "fn clamp(x, lo, hi) { x + lo + hi }\nfn at(x) { clamp(x, 0, 10) }\nbind start = do { print(at(20)) }",
         "30\n"},
    };
    expect_outputs(cases);
}

// A closure that only picks an item by a comparison (a list rebuilt around
// a changed place) is answered without a run of its body: it must give the
// item the read gives, of any kind, and an index past the end must still
// fail in the closure, with its trace.
TEST(CompactBodies, ItemPicksInMapsEndLikeTheirReads) {
    const char* picks = R"(fn shift(xs, at) { list_map(list_iota(len(xs) - 1), |i| if i < at { xs[i] } else { xs[i + 1] }) }
fn grow(xs, at, v) { list_map(list_iota(len(xs) + 1), |i| if i < at { xs[i] } else if i == at { v } else { xs[i - 1] }) }
bind start = do {
    bind xs = ["a", [1, 2], 3, "a longer text than fifteen bytes"]
    print(shift(xs, 1), " ", grow(xs, 2, "new"), " ", grow(xs, 0, 7), " ", shift(xs, 3))
    bind ys = shift(xs, 0)
    print(len(ys[0]), " ", xs[1][1], " ", list_map(list_iota(3), |i| if i > 0 { xs } else { i }))
)";
    const std::string fine = std::string(picks) + "}";
    const std::string past_end =
        std::string(picks) + "    print(list_map(list_iota(3), |i| if i < 2 { xs[i] } else { xs[i + 5] }))\n}";
    const std::string printed =
        "[a, 3, a longer text than fifteen bytes] [a, [1, 2], new, 3, a longer text than fifteen bytes] "
        "[7, a, [1, 2], 3, a longer text than fifteen bytes] [a, [1, 2], 3]\n"
        "2 2 [0, [a, [1, 2], 3, a longer text than fifteen bytes], [a, [1, 2], 3, a longer text than fifteen "
        "bytes]]\n";
    const struct {
        const char* what;
        std::string src, expect;
    } cases[] = {
        {"items of every kind, a captured text and the list itself", fine, printed},
        {"an index past the end", past_end, printed + "error: index 7 out of bounds | start > <closure>"},
    };
    for (const auto& c : cases) {
        Interpreter in;
        EXPECT_EQ(run_traced(in, c.src), c.expect) << c.what;
    }
}

// A loop in a compact body stops when its run is cancelled, as a loop of the
// tree walker does.
TEST(CompactBodies, LoopStopsWhenCancelled) {
    // One comparison, two joined ones and a length: each tested by the
    // loop's jump back in its own way.
    const char* const sources[] = {
        R"(fn spin(n) {
    bind i = 0
    while i >= 0 { bind i = i + n }
    i
}
bind start = do { spin(1) })",
        R"(fn spin(n) {
    bind i = 0
    while i >= 0 && n > 0 { bind i = i + n }
    i
}
bind start = do { spin(1) })",
        R"(fn spin(xs) {
    bind i = 0
    while i < len(xs) { bind i = i * 1 }
    i
}
bind start = do { spin([1]) })",
    };
    for (const char* src : sources) {
        auto parsed = tovu::lang::tokenize_and_parse(src);
        ASSERT_TRUE(parsed.ok());
        Interpreter in;
        in.cancel_flag = std::make_shared<std::atomic<bool>>(false);
        auto flag = in.cancel_flag;
        std::thread canceller([flag] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            flag->store(true);
        });
        auto err = run_program(in, parsed.items);
        canceller.join();
        ASSERT_TRUE(err) << src;
        EXPECT_EQ(*err, "cancelled") << src;
        EXPECT_TRUE(in.call_stack.empty()) << src;
        EXPECT_EQ(in.call_depth, 0u) << src;
    }
}

// Recursion with no loop stops when its run is cancelled too: every call
// between compact bodies, the quickest entry included, asks first. The
// recursion is shallow (its small frames fit the run's first slots, so no
// call starts a block, whose entry asks as well) and forty calls wide.
TEST(CompactBodies, RecursionStopsWhenCancelled) {
    std::string wide;
    for (int i = 0; i < 40; ++i) wide += "    bind a = w(n - 1)\n";
    auto parsed = tovu::lang::tokenize_and_parse("fn w(n) {\n    if n < 1 { return 1 }\n" + wide +
                                                 "    a\n}\nbind start = do { w(6) }");
    ASSERT_TRUE(parsed.ok());
    Interpreter in;
    in.cancel_flag = std::make_shared<std::atomic<bool>>(false);
    auto flag = in.cancel_flag;
    std::thread canceller([flag] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        flag->store(true);
    });
    auto err = run_program(in, parsed.items);
    canceller.join();
    ASSERT_TRUE(err);
    EXPECT_EQ(*err, "cancelled");
    EXPECT_TRUE(in.call_stack.empty());
    EXPECT_EQ(in.call_depth, 0u);
}

// A parameter is lent (the caller's value shown with no reference of its
// own) only while nothing in the body could change it in place: one that
// list_set, list_push, `.push` or a user function takes over in the last
// place (the list or the item handed to it), or in a bind after which
// nothing reads it, is the callee's own, so that a caller handing its list
// over lets the change happen in place. A variant matched by an arm that
// lends its parts is never taken over from inside that arm, since the
// parts live in it.
TEST(CompactBodies, ParametersLentUnlessTakenOver) {
    Interpreter in;
    ASSERT_EQ(run_traced(in, R"(choose Chain { Link(num, Chain), End }
fn reads(xs, i) { xs[i] + len(xs) }
fn measured(xs) { len(xs) }
fn put(xs, i, v) { list_set(xs, i, v) }
fn add(xs, v) { list_push(xs, v) }
fn put_on(xs, i, v) { put(xs, i, v) }
fn put_then_read(xs, i, v) {
    bind ys = list_set(xs, i, v)
    len(ys) + xs[0]
}
fn put_bound(xs, i, v) {
    bind ys = list_set(xs, i, v)
    ys
}
fn put_bound_in_loop(xs, n) {
    bind i = 0
    bind ys = xs
    while i < n {
        bind ys = list_set(xs, i, 9)
        bind i = i + 1
    }
    ys
}
fn pushed(xs, v) { xs.push(v) }
fn pushed_then_read(xs, v) { len(xs.push(v)) + len(xs) }
fn rebound(xs, v) {
    bind xs = list_push(xs, v)
    xs
}
fn keep(c, r) {
    bind c = 0
    r
}
fn hand_over_part(x) {
    match x {
        Link(_, r) => keep(x, r),
        _ => End,
    }
}
fn hand_over_whole(x) {
    match x {
        Link(_, _) => keep(x, End),
        _ => End,
    }
}
bind start = do { print(put_on([1, 2], 0, 3)) })"),
              "[3, 2]\n");
    struct Case {
        const char* fn;
        std::size_t param;
        bool lent;
    };
    const Case cases[] = {
        {"reads", 0, true},           {"measured", 0, true},        {"put", 0, false},
        {"put", 2, false},            {"add", 0, false},            {"put_on", 0, false},
        {"put_then_read", 0, true},   {"rebound", 0, false},        {"hand_over_part", 0, true},
        {"hand_over_whole", 0, false}, {"pushed", 0, false},         {"pushed_then_read", 0, true},
        {"put_bound", 0, false},       {"put_bound_in_loop", 0, true},
    };
    for (const Case& c : cases) {
        const FnDef& def = *in.functions.at(c.fn);
        const CompactFn* code = compact_of(in, def);
        ASSERT_TRUE(code) << c.fn;
        const std::int32_t slot = code->layout->param_slots.at(c.param);
        EXPECT_EQ((code->lent_params >> slot & 1) != 0, c.lent) << c.fn << " parameter " << c.param;
    }
    EXPECT_NE(compact_of(in, *in.functions.at("hand_over_part"))->lent_parts, 0u);
}

// Bodies the compact machine does not cover (a range in them) hand a list
// over to list_set or list_push in their last place, and from a bind that
// writes over the list's name to the call's parameter; the list must still
// be copied wherever something else sees it: the caller's own name, an item
// naming it again, a second name, a form's field, an argument that reads
// it.
TEST(CompactBodies, TreeWalkerBodiesHandListsOver) {
    const std::string helpers = R"(form Box { items: list }
fn put(xs, i, v) {
    bind r = 0..2
    list_set(xs, i, v)
}
fn add(xs, v) {
    bind r = 0..2
    list_push(xs, v)
}
fn add_self(xs) {
    bind r = 0..2
    list_push(xs, xs)
}
)";
    using Case = ProgramCase;
    const Case cases[] = {
        {"the caller keeps its list",
         R"(bind start = do { bind a = [1, 2]
    bind b = put(a, 0, 5)
    print(a, " ", b) })",
         "[1, 2] [5, 2]\n"},
        {"the item is the list itself",
         R"(bind start = do { bind a = [1, 2]
    print(add_self(a), " ", a) })",
         "[1, 2, [1, 2]] [1, 2]\n"},
        {"a tree-walker caller hands over, keeps a second name, a field, an item",
         R"(fn walked(xs) {
    bind r = 0..2
    bind kept = xs
    bind xs = add(xs, 3)
    bind xs = put(xs, 0, 9)
    bind xs = add(xs, xs)
    bind xs = put(xs, 1, len(xs))
    bind b = Box(xs)
    bind xs = add(xs, 4)
    return [kept, xs, b.items]
}
bind start = do { print(walked([1, 2])) })",
         "[[1, 2], [9, 4, 3, [9, 2, 3], 4], [9, 4, 3, [9, 2, 3]]]\n"},
        {"a tree-walker caller grows its list and reads it",
         R"(fn grow(n) {
    bind r = 0..2
    bind d = []
    bind i = 0
    while i < n {
        bind d = add(d, i)
        bind d = put(d, i, i * 2)
        bind i = i + 1
    }
    bind d = put(d, 0, d[n - 1])
    d
}
bind start = do { print(grow(4)) })",
         "[6, 2, 4, 6]\n"},
        {"a failed call hands nothing back",
         R"(fn bad(xs) {
    bind r = 0..2
    bind xs = put(xs, "q", 1)
    xs
}
bind start = do { print(bad([1])) })",
         "error: cannot convert 'q' to number | start > bad > put"},
    };
    for (const Case& c : cases) {
        Interpreter in;
        EXPECT_EQ(run_traced(in, helpers + c.src), c.expect) << c.what;
    }
}

// `list_set(xs, i, v)` as a compact body's value changes a list the frame
// holds alone in place (the swap helper's last line) and moves a named item
// in: the caller's list, a second name, a list named as the item and one
// kept by the caller must still read as they were, an index off the list
// or a fraction does what the built-in does, a name taken by a function of
// the program runs that, and a failed index fails where the call did.
TEST(CompactBodies, ListSetAsTheValueChangesInPlace) {
    const std::string helpers = R"(fn swap(xs, a, b) {
    bind t = xs[a]
    bind xs = list_set(xs, a, xs[b])
    list_set(xs, b, t)
}
fn put(xs, i, v) { list_set(xs, i, v) }
fn put_either(xs, i, v) { if i > 1 { list_set(xs, i, v) } else { list_set(xs, i + 1, [v]) } }
)";
    const ProgramCase cases[] = {
        {"the caller keeps its list", R"(bind start = do { bind a = [1, 2, 3, 4]
    bind b = swap(a, 0, 3)
    print(a, " ", b) })",
         "[1, 2, 3, 4] [4, 2, 3, 1]\n"},
        {"swapped over the caller's name, in a loop", R"(bind start = do { bind a = [5, 4, 3, 2, 1]
    bind i = 0
    while i < 4 {
        bind a = swap(a, i, i + 1)
        bind i = i + 1
    }
    print(a) })",
         "[4, 3, 2, 1, 5]\n"},
        {"a list as the item, kept by the caller", R"(bind start = do { bind keep = [5, 6]
    bind a = put([1, 2], 1, keep)
    bind keep = list_set(keep, 0, 7)
    print(a, " ", keep, " ", put_either(a, 0, keep), " ", put_either(a, 2, 0)) })",
         "[1, [5, 6]] [7, 6] [1, [[7, 6]]] [1, [5, 6]]\n"},
        {"off the list and a fraction", R"(bind start = do { bind a = [1, 2]
    print(put(a, 9, 0), " ", put(a, -1, 0), " ", put(a, 1.5, 0)) })",
         "[1, 2] [0, 2] [1, 0]\n"},
        {"a function of the program named list_set", R"(fn list_set(xs, i, v) { [v] }
bind start = do { print(put([1, 2], 0, 3), " ", swap([1, 2], 0, 1)) })",
         "[3] [1]\n"},
        {"a failed index", R"(bind start = do { print(put([1], "q", 1)) })",
         "error: cannot convert 'q' to number | start > put"},
        {"a failed read before the change", R"(bind start = do { print(swap([1, 2], 0, 7)) })",
         "error: index 7 out of bounds | start > swap"},
    };
    for (const ProgramCase& c : cases) {
        Interpreter in;
        EXPECT_EQ(run_traced(in, helpers + c.src), c.expect) << c.what;
    }
}

// A swap of two items (an item read, list_set of the other item over it,
// list_set of the read item at the other place), written out or as a
// helper's value, exchanges them where they lie: the caller's list and a
// list shared with another name keep theirs, the read item's name holds it
// after the swap, places worked out from a name or a constant, a fraction,
// an index off the list and a function of the program named list_set all
// do what the statements do.
TEST(CompactBodies, SwapsOfTwoItems) {
    const std::string helpers = R"(fn swap_at(xs, i) {
    bind t = xs[i - 1]
    bind xs = list_set(xs, i - 1, xs[i])
    list_set(xs, i, t)
}
fn swap_ends(xs) {
    bind t = xs[0]
    bind xs = list_set(xs, 0, xs[2])
    list_set(xs, 2, t)
}
fn by_length(xs) {
    bind i = 1
    bind last = 0
    while i < len(xs) {
        bind j = i
        while j > 0 && len(xs[j - 1]) < len(xs[j]) {
            bind up = xs[j]
            bind xs = list_set(xs, j, xs[j - 1])
            bind xs = list_set(xs, j - 1, up)
            bind last = up
            bind j = j - 1
        }
        bind i = i + 1
    }
    bind r = [xs, last]
    r
}
)";
    const ProgramCase cases[] = {
        {"the caller keeps its list", R"(bind start = do { bind a = [[1], [2], [3]]
    bind b = swap_at(a, 2)
    print(a, " ", b, " ", swap_ends(b), " ", b) })",
         "[[1], [2], [3]] [[1], [3], [2]] [[2], [3], [1]] [[1], [3], [2]]\n"},
        {"written out in a sort, the read item kept", R"(bind start = do {
    print(by_length([[1], [1, 1, 1], [], [1, 1]]), " ", by_length([1, [2, 3]])) })",
         "[[[1, 1, 1], [1, 1], [1], []], [1, 1]] [[[2, 3], 1], [2, 3]]\n"},
        {"a fraction", R"(bind start = do { print(swap_at([1, 2, 3], 1.5)) })", "[2, 1, 3]\n"},
        {"off the list", R"(bind start = do { print(swap_at([1], 5)) })",
         "error: index 4 out of bounds | start > swap_at"},
        {"a function of the program named list_set", R"(fn list_set(xs, i, v) { [v] }
bind start = do { print(swap_ends([1, 2, 3])) })",
         "[1]\n"},
    };
    for (const ProgramCase& c : cases) {
        Interpreter in;
        EXPECT_EQ(run_traced(in, helpers + c.src), c.expect) << c.what;
    }
}

// A list grown in a loop by calls that read it as well (an item at an
// index worked out from its length, a helper handed the list) must change
// in place: a read that left a holder of the list behind made every round
// copy it whole. The rounds' copies are counted; a copy per round shows as
// two hundred of them. Each shape also keeps what the loop printed.
TEST(CompactBodies, ListsGrownByReadingThemselvesAreNotCopied) {
    const std::string helpers = R"(fn copy_back(out, dist, length) {
    bind res = out
    bind k = 0
    while k < length {
        bind res = list_push(res, res[len(res) - dist])
        bind k = k + 1
    }
    res
}
)";
    struct Case {
        const char* what;
        const char* src;
        const char* expect;
    };
    const Case cases[] = {
        {"an item at the length's distance pushed back",
         R"(fn grow(n) {
    bind out = ["a", "b"]
    bind i = 0
    while i < n {
        bind out = list_push(out, out[len(out) - 2])
        bind i = i + 1
    }
    out
}
bind start = do { bind g = grow(200)
    print(len(g), g[199], g[200], g[201]) })",
         "202bab\n"},
        {"the item bound first, then pushed",
         R"(fn grow(n) {
    bind out = [1, 2]
    bind i = 0
    while i < n {
        bind c = out[len(out) - 1] + out[len(out) - 2]
        bind out = list_push(out, c % 1000)
        bind i = i + 1
    }
    out[len(out) - 1]
}
bind start = do { print(grow(200)) })",
         "177\n"},
        {"a helper handed the list, at the top level",
         R"(bind start = do {
    bind out = ["a", "b"]
    bind i = 0
    while i < 70 {
        bind out = copy_back(out, 2, 3)
        bind i = i + 1
    }
    print(len(out), out[211]) })",
         "212b\n"},
        {"a helper handed the list from a match's arm",
         R"(choose Token { Lit(text), Ref(num, num) }
fn unpack(tokens) {
    bind out = []
    bind i = 0
    while i < len(tokens) {
        bind out = match tokens[i] {
            Lit(c) => list_push(out, c),
            Ref(d, l) => copy_back(out, d, l),
        }
        bind i = i + 1
    }
    out
}
bind start = do {
    bind toks = [Lit("x"), Lit("y")]
    bind i = 0
    while i < 70 {
        bind toks = list_push(toks, Ref(2, 3))
        bind i = i + 1
    }
    bind out = unpack(toks)
    print(len(out), join(list_map(list_iota(6), |k| out[k]), "")) })",
         "212xyxyxy\n"},
    };
    for (const Case& c : cases) {
        Interpreter in;
        const std::uint64_t before = list_copies_made();
        EXPECT_EQ(run_traced(in, helpers + c.src), c.expect) << c.what;
        EXPECT_LT(list_copies_made() - before, 20u) << c.what;
    }
}

// A program after a prelude its cases share, what it prints, and whether
// its lists must change in place: a list copied at every round of its
// loops makes hundreds of copies.
struct InPlaceCase {
    const char* what;
    const char* src;
    const char* expect;
    bool in_place;
};

void expect_in_place(const std::string& prelude, std::span<const InPlaceCase> cases) {
    for (const InPlaceCase& c : cases) {
        Interpreter in;
        const std::uint64_t before = list_copies_made();
        EXPECT_EQ(run_traced(in, prelude + c.src), c.expect) << c.what;
        if (c.in_place) {
            EXPECT_LT(list_copies_made() - before, 20u) << c.what;
        }
    }
}

// A row taken out of a list of rows, grown by a few calls in turn and put
// back at the same index (`list_set(t, b, list_push(list_push(t[b], k),
// v))`) changes in place; one still held elsewhere, or whose later
// arguments read the list, is left as it was.
TEST(CompactBodies, RowsGrownByNestedCallsArePutBackInPlace) {
    const InPlaceCase cases[] = {
        {"two pushes in turn, the row's index worked out",
         R"(bind start = do {
    bind t = [[], [], []]
    bind i = 0
    while i < 300 {
        bind b = i % 3
        bind t = list_set(t, b, list_push(list_push(t[b], i), i * 2))
        bind i = i + 1
    }
    print(len(t[0]), " ", t[2][0], " ", t[2][1], " ", t[0][199])
})",
         "200 2 4 594\n", true},
        {"the list held by another name midway",
         R"(bind start = do {
    bind t = [[], []]
    bind keep = t
    bind i = 0
    while i < 6 {
        bind t = list_set(t, i % 2, list_push(list_push(t[i % 2], i), 0 - i))
        if i == 2 { bind keep = t }
        bind i = i + 1
    }
    print(t, " ", keep)
})",
         "[[0, 0, 2, -2, 4, -4], [1, -1, 3, -3, 5, -5]] [[0, 0, 2, -2], [1, -1]]\n", false},
        {"the row held by a name of its own",
         R"(bind start = do {
    bind u = [[1], [2]]
    bind row = u[0]
    bind u = list_set(u, 0, list_push(list_push(u[0], 5), len(row)))
    print(u, " ", row)
})",
         "[[1, 5, 1], [2]] [1]\n", false},
        {"a later argument reads the list",
         R"(bind start = do {
    bind w = [[1], [2]]
    bind w = list_set(w, 1, list_push(list_push(w[1], len(w)), w[0][0]))
    print(w)
})",
         "[[1], [2, 2, 1]]\n", false},
        {"a function of the program grows the row",
         R"(fn grow(r, v) { list_push(r, v) }
bind start = do {
    bind t = [[], [], []]
    bind i = 0
    while i < 300 {
        bind t = list_set(t, i % 3, grow(t[i % 3], i))
        bind i = i + 1
    }
    print(len(t[0]), " ", t[1][99])
})",
         "100 298\n", true},
        {"a function of the program grows the row in a program that may load a script",
         R"(fn grow(r, v) { list_push(r, v) }
fn never() { script_load("none.tovu") }
bind start = do {
    bind t = [[], []]
    bind i = 0
    while i < 5 {
        bind t = list_set(t, i % 2, grow(t[i % 2], i))
        bind i = i + 1
    }
    print(t)
})",
         "[[0, 2, 4], [1, 3]]\n", false},
    };
    expect_in_place("", cases);
}

// A list bound to itself without its last item as the guide shows (`bind
// xs = list_map(list_iota(len(xs) - 1), |i| xs[i])`, a stack's pop) loses
// the item in place: the whole list was built anew at every pop, so a long
// stack popped in a loop was quadratic (bench/untuned/tune4/flood_stack).
// Each answer is the statement's as written: a stack popped to the end and
// once more, a list another name holds, a text in the slot, a name of the
// three that means something else.
// A group record read in a walk (`bind g = gs[i]`) and put back with its
// members grown (`list_set(gs, i, Group(g.key, list_push(g.members, v)))`,
// in the walk or in a helper handed the list, the place and the record)
// grows the members where they lie: the put back's list, held by its
// argument alone, lets go of the old record first. A record or a list
// still held elsewhere keeps what it held, and a bad index fails as
// before.
TEST(CompactBodies, RecordsPutBackWithAGrownListGrowItInPlace) {
    const std::string prelude = R"(form Group { key: str, n: num, members: list }
fn put(gs, i, g, v) { list_set(gs, i, Group(g.key, g.n + 1, list_push(g.members, v))) }
fn walk_put(gs, key, v) {
    bind i = 0
    while i < len(gs) {
        bind g = gs[i]
        if g.key == key { return put(gs, i, g, v) }
        bind i = i + 1
    }
    list_push(gs, Group(key, 1, [v]))
}
fn walk_inline(gs, key, v) {
    bind i = 0
    while i < len(gs) {
        bind g = gs[i]
        if g.key == key { return list_set(gs, i, Group(g.key, g.n + 1, list_push(g.members, v))) }
        bind i = i + 1
    }
    list_push(gs, Group(key, 1, [v]))
}
fn sizes(gs) { list_map(gs, |g| g.key + "=" + str(len(g.members)) + "/" + str(g.n)) }
)";
    const InPlaceCase cases[] = {
        {"the walk's own put back",
         R"(bind start = do {
    bind gs = []
    bind k = 0
    while k < 400 {
        bind gs = walk_inline(gs, "k" + str(k % 3), k)
        bind k = k + 1
    }
    print(sizes(gs), " ", gs[2].members[132])
})",
         "[k0=134/134, k1=133/133, k2=133/133] 398\n", true},
        {"a helper's put back",
         R"(bind start = do {
    bind gs = []
    bind k = 0
    while k < 400 {
        bind gs = walk_put(gs, "k" + str(k % 4), k)
        bind k = k + 1
    }
    print(sizes(gs), " ", gs[3].members[99])
})",
         "[k0=100/100, k1=100/100, k2=100/100, k3=100/100] 399\n", true},
        {"the old record kept by another name",
         R"(bind start = do {
    bind gs = [Group("a", 1, [0])]
    bind kept = gs[0]
    bind gs = walk_put(gs, "a", 5)
    bind gs = walk_inline(gs, "a", 6)
    print(sizes(gs), " ", kept.members, " ", gs[0].members)
})",
         "[a=3/3] [0] [0, 5, 6]\n", false},
        {"the list kept by another name",
         R"(bind start = do {
    bind gs = [Group("a", 1, [0]), Group("b", 1, [1])]
    bind before = gs
    bind gs = walk_put(gs, "b", 7)
    bind gs = walk_inline(gs, "a", 8)
    print(sizes(gs), " ", sizes(before), " ", before[1].members)
})",
         "[a=2/2, b=2/2] [a=1/1, b=1/1] [1]\n", false},
        {"a failure caught by try leaves the caller's list as it was",
         R"(form Pair { key: str, members: list }
fn grow_all(gs) {
    bind gs = walk_put(gs, "a", 1)
    walk_put(gs, "b", 2)
}
bind start = do {
    bind gs = [Group("a", 1, [0]), Pair("b", [1])]
    print(try(grow_all, gs), " ", sizes([gs[0]]), " ", gs[1].members)
    print(try(grow_all, [Group("a", 1, [0]), Pair("b", [1])]))
})",
         "Err(no field 'n' on Pair { key: b, members: [1] }) [a=1/1] [1]\n"
         "Err(no field 'n' on Pair { key: b, members: [1] })\n",
         false},
        {"a place past the end leaves the list as it was",
         R"(bind start = do {
    bind gs = [Group("a", 1, [0])]
    bind g = gs[0]
    bind gs = put(gs, 3, g, 9)
    print(sizes(gs), " ", g.members)
})",
         "[a=1/1] [0]\n", false},
    };
    expect_in_place(prelude, cases);
    // A failure while the new record is made, after the old one left its
    // place, reports what it reported.
    Interpreter in;
    EXPECT_EQ(run_traced(in, prelude + R"(form Pair { key: str, members: list }
bind start = do {
    bind gs = [Pair("a", [0]), Pair("b", [1])]
    print(walk_put(gs, "b", 2))
})"),
              "error: no field 'n' on Pair { key: b, members: [1] } | start > walk_put > put");
}

// The same put back in a program's own loop, in the shapes that copied the
// whole list at each round: a closure made at the top of the next round
// that captures nothing of the record, a `for` loop after the walk naming
// its items as the record, the place a field of another record
// (`list_set(ms, o.month, ...)`) or an item of an index list, and the new
// record given by a match.
// A closure that captures the record, and the record read after such a
// `for` loop, still see it whole.
TEST(CompactBodies, RecordsPutBackInTheLoopGrowInPlace) {
    const std::string prelude = R"(form Total { key: str, n: num, ids: list }
form Order { id: num, month: num }
choose Kind { Sale(num), Refund(num), Gift }
)";
    const InPlaceCase cases[] = {
        {"a closure made at the next round's top",
         R"(bind start = do {
    bind ts = [Total("a", 0, []), Total("b", 0, [])]
    bind i = 0
    while i < 400 {
        bind two = list_map(list_iota(2), |q| q)
        bind at = i % 2
        bind t = ts[at]
        bind ts = list_set(ts, at, Total(t.key, t.n + two[1], list_push(t.ids, i)))
        bind i = i + 1
    }
    print(ts[1].n, " ", len(ts[0].ids), " ", ts[1].ids[199])
})",
         "200 200 399\n", true},
        {"a for loop after the walk names its items as the record",
         R"(bind start = do {
    bind ts = [Total("a", 0, []), Total("b", 0, [])]
    bind i = 0
    while i < 400 {
        bind at = i % 2
        bind t = ts[at]
        bind ts = list_set(ts, at, Total(t.key, t.n + 1, list_push(t.ids, i)))
        bind i = i + 1
    }
    for t in ts {
        print(t.key, " ", len(t.ids))
    }
})",
         "a 200\nb 200\n", true},
        {"the place a field of another record",
         R"(bind start = do {
    bind ms = [Total("m0", 0, []), Total("m1", 0, []), Total("m2", 0, [])]
    bind i = 0
    while i < 600 {
        bind o = Order(i, floor(i / 2) % 3)
        bind m = ms[o.month]
        bind ms = list_set(ms, o.month, Total(m.key, m.n + 1, list_push(m.ids, o.id)))
        bind i = i + 1
    }
    print(ms[2].n, " ", ms[2].ids[1], " ", len(ms[0].ids))
})",
         "200 5 200\n", true},
        {"the place an item of an index list",
         R"(bind start = do {
    bind idx = [2, 0, 1, 2]
    bind ms = [Total("m0", 0, []), Total("m1", 0, []), Total("m2", 0, [])]
    bind i = 0
    while i < 600 {
        bind o = Order(i, floor(i / 3) % 4)
        bind m = ms[idx[o.month]]
        bind ms = list_set(ms, idx[o.month], Total(m.key, m.n + 1, list_push(m.ids, o.id)))
        bind i = i + 1
    }
    print(ms[2].n, " ", ms[2].ids[3], " ", len(ms[0].ids))
})",
         "300 9 150\n", true},
        {"the new record given by a match",
         R"(bind start = do {
    bind kinds = [Sale(2), Refund(1), Gift, Sale(1)]
    bind ts = [Total("a", 0, []), Total("b", 0, [])]
    bind i = 0
    while i < 800 {
        bind at = floor(i / 4) % 2
        bind t = ts[at]
        bind ts = list_set(ts, at, match kinds[i % 4] {
            Sale(q) => Total(t.key, t.n + q, list_push(t.ids, i)),
            Refund(q) => Total(t.key, t.n - q, t.ids),
            Gift() => Total(t.key, t.n, t.ids),
        })
        bind i = i + 1
    }
    print(ts[0].n, " ", len(ts[1].ids), " ", ts[1].ids[1])
})",
         "200 200 7\n", true},
        {"a closure that captures the record",
         R"(bind start = do {
    bind ts = [Total("a", 0, [])]
    bind sizes = []
    bind i = 0
    while i < 4 {
        bind t = ts[0]
        bind ts = list_set(ts, 0, Total(t.key, t.n + 1, list_push(t.ids, i)))
        bind size = | | len(t.ids)
        bind sizes = list_push(sizes, size())
        bind i = i + 1
    }
    print(sizes, " ", ts[0].ids)
})",
         "[0, 1, 2, 3] [0, 1, 2, 3]\n", false},
        {"the record read after a for loop of its name",
         R"(bind start = do {
    bind ts = [Total("a", 0, []), Total("b", 0, [])]
    bind t = ts[0]
    bind i = 0
    while i < 6 {
        bind t = ts[i % 2]
        bind ts = list_set(ts, i % 2, Total(t.key, t.n + 1, list_push(t.ids, i)))
        bind i = i + 1
    }
    for t in ts {
        print(t.key, " ", t.ids)
    }
    print(t.key, " ", t.ids)
})",
         "a [0, 2, 4]\nb [1, 3, 5]\nb [1, 3]\n", false},
    };
    expect_in_place(prelude, cases);
    // A failure while the new record is made, at a field's place, reports
    // what it reported.
    Interpreter in;
    EXPECT_EQ(run_traced(in, prelude + R"(bind start = do {
    bind ms = [Total("m0", 0, [])]
    bind o = Order(0, 0)
    bind m = ms[o.month]
    bind ms = list_set(ms, o.month, Total(m.key, m.count + 1, list_push(m.ids, 1)))
    print(ms)
})"),
              "error: no field 'count' on Total { key: m0, n: 0, ids: [] } | start");
}

// An item read at a constant place in a loop that never binds its list
// anew (`bind r = rows[0]`) is read again by the next round: it stays in
// the list, as the JIT road leaves it.
TEST(CompactBodies, ItemsReadInALoopStayForTheNextRound) {
    struct Case {
        const char* what;
        const char* src;
        const char* expect;
    };
    const Case cases[] = {
        {"a record's field bound",
         R"(form Product { id: num, price: num }
bind start = do {
    bind products = [Product(1, 5), Product(2, 7)]
    bind n = 0
    while n < 3 {
        bind p = products[0]
        bind a = p.price
        bind n = n + 1
    }
    print(a)
})",
         "5\n"},
        {"a record's field summed in a function",
         R"(form Product { id: num, price: num }
fn f(products) {
    bind n = 0
    bind t = 0
    while n < 3 {
        bind p = products[1]
        bind t = t + 2 * p.price
        bind n = n + 1
    }
    t
}
bind start = do { print(f([Product(1, 5), Product(2, 7)])) })",
         "42\n"},
        {"a row's item summed",
         R"(bind start = do {
    bind rows = [[5, 1], [7, 2]]
    bind n = 0
    bind t = 0
    while n < 3 {
        bind r = rows[0]
        bind t = t + 2 * r[0]
        bind n = n + 1
    }
    print(t)
})",
         "30\n"},
    };
    for (const Case& c : cases) {
        Interpreter in;
        EXPECT_EQ(run_traced(in, c.src), c.expect) << c.what;
    }
}

TEST(CompactBodies, ListsPoppedAsTheGuideShowsLoseTheirLastItemInPlace) {
    const InPlaceCase cases[] = {
        {"a stack popped to the end",
         R"(bind start = do {
    bind st = list_map(list_iota(3000), |i| i * 3)
    bind s = 0
    while len(st) > 0 {
        bind s = s + st[len(st) - 1]
        bind st = list_map(list_iota(len(st) - 1), |i| st[i])
    }
    bind st = list_map(list_iota(len(st) - 1), |i| st[i])
    print(s, " ", st)
})",
         "13495500 []\n", false},
        {"another name holds the list",
         R"(bind start = do {
    bind st = [1, [2], "3"]
    bind keep = st
    bind st = list_map(list_iota(len(st) - 1), |i| st[i])
    print(st, " ", keep)
})",
         "[1, [2]] [1, [2], 3]\n", false},
        {"a text in the slot",
         R"(bind start = do {
    bind st = "abc"
    bind st = list_map(list_iota(len(st) - 1), |i| st[i])
    print(st, " ", len(st))
})",
         "[a, b] 2\n", false},
        {"a local len",
         R"(bind start = do {
    bind len = |x| 1
    bind st = [4, 5, 6]
    bind st = list_map(list_iota(len(st) - 1), |i| st[i])
    print(st)
})",
         "[]\n", false},
        {"the program's own list_iota",
         R"(fn list_iota(n) { [0, 0] }
bind start = do {
    bind st = [4, 5, 6]
    bind st = list_map(list_iota(len(st) - 1), |i| st[i])
    print(st)
})",
         "[4, 4]\n", false},
    };
    expect_in_place("", cases);
}

// A named slot handed for the last time to a function that only reads it
// (`put(m, d, value(r, a) + 1)` after `bind r = m.regs`, the frame's last
// value) lets go of it when that function returns, as a move would: it
// shared the record's list while the next call changed the list, which was
// copied at every step. A slot read after the call, beside it or in the
// next round keeps its value.
TEST(CompactBodies, SlotsLentForTheLastTimeAreLetGo) {
    const std::string prelude = R"(form M { regs: list, pc: num }
fn value(regs, a) { regs[a] }
fn put(m, d, v) { M(list_set(m.regs, d, v), m.pc + 1) }
fn both(xs, v) { [len(xs), v] }
fn one(m, d) {
    bind r = m.regs
    put(m, d, value(r, 1) + 1)
}
fn two(m, d) {
    bind r = m.regs
    put(m, d, value(r, 0) + value(r, 1))
}
fn bound(m, d) {
    bind r = m.regs
    bind v = value(r, 1) + 1
    put(m, d, v)
}
fn run(f, n) {
    bind m = M([1, 1, 0, 0, 0, 0, 0, 0], 0)
    while m.pc < n { bind m = f(m, m.pc % 6 + 2) }
    m.regs
}
)";
    const InPlaceCase cases[] = {
        {"the last read in a side of the frame's value",
         "bind start = do { print(run(one, 600)) }", "[1, 1, 2, 2, 2, 2, 2, 2]\n", true},
        {"two reads, the second the last",
         "bind start = do { print(run(two, 600)) }", "[1, 1, 2, 2, 2, 2, 2, 2]\n", true},
        {"the last read in a bind",
         "bind start = do { print(run(bound, 600)) }", "[1, 1, 2, 2, 2, 2, 2, 2]\n", true},
        {"the slot handed beside the call",
         R"(bind start = do {
    bind r = [4, 5]
    print(both(r, value(r, 1)))
})",
         "[2, 5]\n", false},
        {"the slot read after the call in the same value",
         R"(fn last(r) { value(r, 1) + len(r) }
fn first(r) { r[0] + value(r, 1) }
bind start = do { print(last([4, 5, 6]), " ", first([4, 5, 6])) })",
         "8 9\n", false},
        {"the slot read in the next round",
         R"(bind start = do {
    bind r = [3, 4]
    bind s = 0
    bind i = 0
    while i < 5 {
        bind s = s + value(r, 1)
        bind i = i + 1
    }
    print(s, " ", r)
})",
         "20 [3, 4]\n", false},
    };
    expect_in_place(prelude, cases);
}

// A list item grown inside the list or record made of its row (`[r[0],
// list_push(r[1], v)]`, a pair of a key and its list) leaves the row when
// nothing reads the row again but for its other items: the item was copied
// at every round while the row still held it. A row read whole after, the
// item read again, a row the next round reads again or a row the caller
// still holds keeps what it holds.
TEST(CompactBodies, ItemsGrownInTheListMadeOfTheirRowAreNotCopied) {
    const std::string prelude = R"(fn add(r, v) { [r[0], list_push(r[1], v)] }
)";
    const InPlaceCase cases[] = {
        {"pairs of a key and a list, the row put back",
         R"(bind start = do {
    bind groups = [["a", []], ["b", []]]
    bind i = 0
    while i < 400 {
        bind k = i % 2
        bind r = groups[k]
        bind groups = list_set(groups, k, [r[0], list_push(r[1], i)])
        bind i = i + 1
    }
    print(groups[1][0], " ", len(groups[0][1]), " ", groups[1][1][199])
})",
         "b 200 399\n", true},
        {"a row bound anew from its own items",
         R"(bind start = do {
    bind r = ["x", 0, []]
    bind i = 0
    while i < 300 {
        bind r = [r[0], r[1] + i, list_push(r[2], i * 2)]
        bind i = i + 1
    }
    print(r[0], " ", r[1], " ", len(r[2]), " ", r[2][299])
})",
         "x 44850 300 598\n", true},
        {"the item read again in the same list",
         R"(bind start = do {
    bind r = ["y", [1]]
    bind two = [list_push(r[1], 2), r[1]]
    print(two)
})",
         "[[1, 2], [1]]\n", false},
        {"the row read whole after",
         R"(bind start = do {
    bind r = ["z", [1]]
    bind p = [r[0], list_push(r[1], 2)]
    print(p, " ", r)
})",
         "[z, [1, 2]] [z, [1]]\n", false},
        {"the row read again in the next round",
         R"(bind start = do {
    bind r = ["w", [1]]
    bind last = []
    bind i = 0
    while i < 3 {
        bind last = [r[0], list_push(r[1], i)]
        bind i = i + 1
    }
    print(last, " ", r)
})",
         "[w, [1, 2]] [w, [1]]\n", false},
        {"a row the caller still holds",
         R"(bind start = do {
    bind r = ["v", [1]]
    bind p = add(r, 5)
    print(p, " ", r)
})",
         "[v, [1, 5]] [v, [1]]\n", false},
    };
    expect_in_place(prelude, cases);
}

// `dst = list_set(dst, k, src[i])` writes the item of the other list where
// the slot holds its list: a merge pass copies nothing, a list another name
// holds is copied once and the other name keeps it as it was, and the
// list's own items shift in place.
TEST(CompactBodies, ItemsSetFromAnotherListChangeInPlace) {
    const std::string prelude = R"(fn merge(src, dst, lo, mid, hi) {
    bind i = lo
    bind j = mid
    bind k = lo
    while i < mid && j < hi {
        if src[i] <= src[j] {
            bind dst = list_set(dst, k, src[i])
            bind i = i + 1
        } else {
            bind dst = list_set(dst, k, src[j])
            bind j = j + 1
        }
        bind k = k + 1
    }
    while i < mid {
        bind dst = list_set(dst, k, src[i])
        bind i = i + 1
        bind k = k + 1
    }
    while j < hi {
        bind dst = list_set(dst, k, src[j])
        bind j = j + 1
        bind k = k + 1
    }
    dst
}
)";
    const InPlaceCase cases[] = {
        {"a merge of two runs of 150",
         R"(bind start = do {
    bind src = list_map(list_iota(300), |i| if i < 150 { i * 2 } else { (i - 150) * 2 + 1 })
    bind dst = list_map(list_iota(300), |i| 0)
    bind dst = merge(src, dst, 0, 150, 300)
    print(dst[0], " ", dst[1], " ", dst[150], " ", dst[299], " ", src[150])
})",
         "0 1 150 299 1\n", true},
        {"the list held by another name",
         R"(bind start = do {
    bind dst = [0, 0, 0, 0]
    bind keep = dst
    bind dst = merge([3, 4, 1, 2], dst, 0, 2, 4)
    print(dst, " ", keep)
})",
         "[1, 2, 3, 4] [0, 0, 0, 0]\n", false},
        {"items of the list itself, and items that are lists",
         R"(bind start = do {
    bind xs = [[1], 2, "c", 4]
    bind k = 0
    while k < 3 {
        bind j = k + 1
        bind xs = list_set(xs, k, xs[j])
        bind k = k + 1
    }
    print(xs)
})",
         "[2, c, 4, 4]\n", false},
    };
    expect_in_place(prelude, cases);
}

// A named list read into a temporary because a later argument runs
// something (`look(grid, n % w, floor(n / w))`) is let go of by that
// temporary once the call is done: a branch after the call that changes the
// list copied it at every round while the temporary still shared it.
TEST(CompactBodies, ArgumentTemporariesLetGoAfterTheCall) {
    const std::string prelude = R"(fn look(grid, a, b) { grid[a] + b }
fn keep(grid, a, b) { grid }
)";
    const InPlaceCase cases[] = {
        {"a set in an else branch after the call",
         R"(bind start = do {
    bind grid = list_map(list_iota(50), |i| 0)
    bind grow = 3
    bind s = 0
    bind step = 0
    while step < 300 {
        bind s = s + look(grid, step % 50, floor(step / 50))
        if grow > 0 {
            bind grow = grow - 1
        } else {
            bind grid = list_set(grid, step % 50, step)
        }
        bind step = step + 1
    }
    print(s, " ", grid[3], " ", grid[49])
})",
         "31872 253 299\n", true},
        {"a set in an if branch, the index a constant",
         R"(bind start = do {
    bind grid = [0, 0, 0]
    bind step = 0
    while step < 300 {
        bind t = look(grid, step % 3, step * 2)
        if t >= 0 { bind grid = list_set(grid, 1, t) }
        bind step = step + 1
    }
    print(grid)
})",
         "[0, 598, 0]\n", true},
        {"a callee that keeps the list it was handed sees it unchanged",
         R"(bind start = do {
    bind grid = [1, 2, 3]
    bind kept = keep(grid, len(grid) - 1, floor(7 / 2))
    if len(kept) > 0 { bind grid = list_set(grid, 0, 9) }
    print(grid, " ", kept)
})",
         "[9, 2, 3] [1, 2, 3]\n", false},
    };
    expect_in_place(prelude, cases);
}

// A list handed back beside another value (`return [list_push(xs, v), s]`)
// and taken apart again by the caller, or a state list of lists a function
// takes apart and makes anew, must change in place round after round: the
// list was copied whole at every call while the function's parameter or the
// pair still held it. Where an item after the call reads the list, the old
// list is what it reads.
TEST(CompactBodies, ListsHandedBackInPairsAreNotCopied) {
    const std::string grow = R"(fn grow(n) {
    bind out = []
    bind s = 1
    bind i = 0
    while i < n {
        bind r = step(out, s)
        bind out = r[0]
        bind s = r[1]
        bind i = i + 1
    }
    return [len(out), s, out[n - 1]]
}
)";
    const InPlaceCase cases[] = {
        {"a push returned as a pair's first item",
         R"(fn step(xs, s) {
    bind s = (s * 7) % 101
    return [list_push(xs, s), s]
}
bind start = do { print(grow(200)) })",
         "[200, 1, 1]\n", true},
        {"a pair bound, then the function's value",
         R"(fn step(xs, s) {
    bind s = (s * 7) % 101
    bind r = [list_push(xs, s), s]
    r
}
bind start = do { print(grow(200)) })",
         "[200, 1, 1]\n", true},
        {"a state of a list and a count, taken apart and made anew",
         R"(fn step(state) {
    bind xs = state[0]
    bind n = state[1]
    bind xs = list_push(xs, n)
    return [xs, n + 1]
}
bind start = do {
    bind st = [[], 0]
    bind i = 0
    while i < 200 {
        bind st = step(st)
        bind i = i + 1
    }
    print(len(st[0]), " ", st[1], " ", st[0][199])
})",
         "200 200 199\n", true},
        {"a state kept by the caller as well is left as it was",
         R"(fn step(state) {
    bind xs = state[0]
    bind xs = list_push(xs, 1)
    return [xs, state[1] + 1]
}
bind start = do {
    bind st = [[0], 0]
    bind next = step(st)
    print(st, " ", next)
})",
         "[[0], 0] [[0, 1], 1]\n", false},
        {"items after the call read the list it was handed",
         R"(fn step(xs, s) {
    return [list_push(xs, s), len(xs), xs]
}
bind start = do {
    bind out = []
    bind t = 0
    bind i = 0
    while i < 200 {
        bind r = step(out, i)
        bind out = r[0]
        bind t = t + r[1] * 1000 + len(r[2])
        bind i = i + 1
    }
    print(len(out), " ", t)
})",
         "200 19919900\n", false},
    };
    expect_in_place(grow, cases);
}

// The program's entry hands a list to a function and takes it back from
// the list the function answers; the function answers it from a match arm
// in its last place (`[list_set(xs, i, v), n]`, no `return`). Neither the
// entry's slot nor the pair it binds may keep the list while the function
// changes it: it was copied whole at every call. Where something reads the
// old list afterwards, that is what it reads.
TEST(CompactBodies, ListsTheEntryHandsOverAreNotCopied) {
    const std::string moves = R"(choose Move { Add(num, num), Skip }
fn apply(xs, mv) {
    match mv {
        Add(i, v) => [list_set(xs, i, xs[i] + v), 1],
        Skip => [xs, 0],
    }
}
fn draw(k) {
    if k % 4 == 0 { return Skip }
    Add(k % 50, k)
}
fn zeros(n) {
    bind xs = []
    while len(xs) < n { bind xs = list_push(xs, 0) }
    xs
}
)";
    const InPlaceCase cases[] = {
        {"a list handed over and taken back from the pair",
         R"(bind start = do {
    bind xs = zeros(50)
    bind done = 0
    bind k = 0
    while k < 400 {
        bind res = apply(xs, draw(k))
        bind xs = res[0]
        bind done = done + res[1]
        bind k = k + 1
    }
    print(done, " ", xs[1], " ", xs[49])
})",
         "300 1408 1792\n", true},
        {"a pair made in the function's last place, no match",
         R"(fn bump(xs, i) { [list_set(xs, i, xs[i] + 1), i] }
bind start = do {
    bind xs = zeros(50)
    bind k = 0
    while k < 400 {
        bind r = bump(xs, k % 50)
        bind xs = r[0]
        bind k = k + 1
    }
    print(xs[0], " ", xs[49])
})",
         "8 8\n", true},
        {"a pair returned to the entry's loop, the list taken back",
         R"(fn put(xs, i) { return [list_set(xs, i % 50, i), i] }
bind start = do {
    bind xs = zeros(50)
    bind k = 0
    while k < 400 {
        bind r = put(xs, k)
        bind xs = r[0]
        bind k = r[1] + 1
    }
    print(xs[0], " ", xs[49])
})",
         "350 399\n", true},
        {"a row taken out of a grid and put back, in the entry's loop",
         R"(bind start = do {
    bind grid = [zeros(50), zeros(50)]
    bind k = 0
    while k < 400 {
        bind i = k % 2
        bind row = grid[i]
        bind row = list_set(row, k % 50, k)
        bind grid = list_set(grid, i, row)
        bind k = k + 1
    }
    print(grid[0][0], " ", grid[1][49])
})",
         "350 399\n", true},
        {"a row changed in its grid by one call, in the entry's loop",
         R"(bind start = do {
    bind grid = [zeros(50), zeros(50), zeros(50)]
    bind k = 300
    while k > 0 {
        bind k = k - 1
        bind i = k % 3
        bind grid = list_set(grid, i, list_set(grid[i], k % 50, k))
    }
    print(grid[0][0], " ", grid[2][49])
})",
         "0 149\n", true},
        {"the grid read before its row goes back, in the entry",
         R"(bind start = do {
    bind grid = [[1, 2], [3, 4]]
    bind i = 1
    bind row = grid[i]
    bind row = list_set(row, 0, 9)
    print(grid, " ", row)
    bind grid = list_set(grid, i, row)
    print(grid)
})",
         "[[1, 2], [3, 4]] [9, 4]\n[[1, 2], [9, 4]]\n", false},
        {"the entry reads the list it handed over",
         R"(bind start = do {
    bind xs = [1, 2, 3]
    bind res = apply(xs, Add(0, 10))
    print(xs, " ", res[0])
})",
         "[1, 2, 3] [11, 2, 3]\n", false},
        {"the entry reads the whole pair after taking an item",
         R"(bind start = do {
    bind res = apply([1, 2], Add(1, 5))
    bind xs = res[0]
    print(xs, " ", res)
})",
         "[1, 7] [[1, 7], 1]\n", false},
        {"an item after the call reads the old list",
         R"(fn swap_first(xs) { [list_set(xs, 0, 9), xs[0], xs] }
bind start = do {
    bind r = swap_first([1, 2])
    print(r)
})",
         "[[9, 2], 1, [1, 2]]\n", false},
    };
    expect_in_place(moves, cases);
}

}  // namespace

// A field read looks first where it last found its field: a site that
// meets records of several forms with the field at other places and
// values that are no records, and records read out of a list into a
// temporary (`rs[i].a`, a field of a field), must each read what the
// record holds. Once a form names a field twice (its first field is the
// one read), the reads after it scan the names (the last case: a process
// that has loaded such a form keeps no hints).
// A name handed over to a call, or a list an item is taken out of, in a
// loop whose next round binds the name anew first: the loop may end
// instead, and what follows it reads the name as it was left.
TEST(CompactBodies, NamesMovedInALoopAreReadAfterIt) {
    const ProgramCase cases[] = {
        {"a list handed to list_push, read after the loop",
         R"(fn f(n) {
    bind y = [0]
    bind k = 0
    while k < n {
        bind y = [k]
        bind x = list_push(y, 1)
        bind k = k + 1
    }
    y
}
bind start = do { print(f(3)) })",
         "[2]\n"},
        {"a list handed on as the item a list statement puts in, read after the loop",
         R"(fn id(v) { v }
fn f(n) {
    bind t = [[]]
    bind y = [0]
    bind k = 0
    while k < n {
        bind y = [k]
        bind t = list_push(t, id(y))
        bind k = k + 1
    }
    return [t, y]
}
bind start = do { print(f(2)) })",
         "[[[], [0], [1]], [1]]\n"},
        {"an item taken out of a list, the list read after the loop",
         R"(fn g(n) {
    bind xs = [[1]]
    bind k = 0
    while k < n {
        bind xs = [[k], [9]]
        bind x = xs[0]
        bind k = k + 1
    }
    xs
}
bind start = do { print(g(3)) })",
         "[[2], [9]]\n"},
    };
    expect_outputs(cases);
}

// `len(xs)` of a named slot, answered by the machine for a list, gives what
// the call gives: for a text, a slot that changes kind between rounds, a
// local or a user function of the name, and a value with no length.
TEST(CompactBodies, LengthsOfNamedSlotsAnswerAsTheCall) {
    const ProgramCase cases[] = {
        {"a list in a loop's condition",
         R"(fn total(xs) {
    bind n = 0
    bind i = 0
    while i < len(xs) {
        bind n = n + xs[i]
        bind i = i + 1
    }
    n
}
bind start = do { print(total([1, 2, 3, 4])) })",
         "10\n"},
        {"a text of characters longer than a byte",
         R"(fn chars(s) {
    bind i = 0
    while i < len(s) { bind i = i + 1 }
    i
}
bind start = do { print(chars("héllo")) })",
         "5\n"},
        {"a slot that holds a list, then a text",
         R"(fn turns(x) {
    bind k = 0
    bind seen = []
    while k < 3 {
        bind seen = list_push(seen, len(x))
        bind x = "abcdefg"
        bind k = k + 1
    }
    seen
}
bind start = do { print(turns([1, 2])) })",
         "[2, 7, 7]\n"},
        {"a local closure of the name",
         R"(fn shadowed(xs) {
    bind len = |v| 7
    bind a = len(xs)
    a + 1
}
bind start = do { print(shadowed([1])) })",
         "8\n"},
        {"a user function of the name",
         R"(fn len(xs) { 40 }
fn total(xs) {
    bind n = 0
    while n < len(xs) { bind n = n + 1 }
    n
}
bind start = do { print(total([1, 2])) })",
         "40\n"},
        {"a number",
         R"(fn bad(n) {
    bind m = n + 1
    len(m)
}
bind start = do { print(bad(3)) })",
         "0\n"},
    };
    expect_outputs(cases);
}

// `list_get(xs, i)` read in its own op answers as the built-in wherever
// the read cannot be made: past either end, a list that is no list, an
// index that is no number, another meaning of the name. A loop's condition
// of two joined comparisons, tested by the jump back, ends as the
// condition's own ops do when an operand is no number.
TEST(CompactBodies, ItemGetsAndJoinedLoopTestsAnswerAsTheirOps) {
    const ProgramCase cases[] = {
        {"items within the list, past its end and before its start",
         R"(fn reads(xs) {
    bind out = []
    bind i = 0
    while i < 5 {
        bind out = list_push(out, list_get(xs, i - 1))
        bind i = i + 1
    }
    out
}
bind start = do { print(reads([7, "b", [1]])) })",
         "[7, 7, b, [1], ]\n"},
        {"a text, a number and a fraction of an index",
         R"(fn reads(x, i) { [list_get(x, i), list_get([4, 5], 1.7)] }
bind start = do { print(reads("abc", 1), " ", reads(3, 0), " ", reads([1], "0")) })",
         "[, 5] [, 5] [1, 5]\n"},
        {"a temporary list let go once read",
         R"(fn cell(rows, r, c) { list_get(rows[r], c) }
bind start = do { print(cell([[1, 2], [3, 4]], 1, 0)) })",
         "3\n"},
        {"a local closure of the name",
         R"(fn shadowed(xs) {
    bind list_get = |v, i| i * 10
    list_get(xs, 2)
}
bind start = do { print(shadowed([1, 2, 3])) })",
         "20\n"},
        {"a user function of the name",
         R"(fn list_get(xs, i) { "mine" }
fn reads(xs) { list_get(xs, 0) }
bind start = do { print(reads([1])) })",
         "mine\n"},
        {"a merge of two runs",
         R"(fn merge(src, out, lo, mid, hi) {
    bind i = lo
    bind j = mid
    bind k = lo
    while i < mid && j < hi {
        if list_get(src, i) <= list_get(src, j) {
            bind out = list_set(out, k, list_get(src, i))
            bind i = i + 1
        } else {
            bind out = list_set(out, k, list_get(src, j))
            bind j = j + 1
        }
        bind k = k + 1
    }
    return [out, i, j, k]
}
bind start = do { print(merge([1, 4, 9, 2, 3, 10], [0, 0, 0, 0, 0, 0], 0, 3, 6)) })",
         "[[1, 2, 3, 4, 9, 0], 3, 5, 5]\n"},
        {"either of two comparisons",
         R"(fn steps(a, b) {
    bind n = 0
    while a > 0 || b > 0 {
        bind a = a - 1
        bind b = b - 2
        bind n = n + 1
    }
    n
}
bind start = do { print(steps(2, 7), " ", steps(0, 0)) })",
         "4 0\n"},
        {"a bound that turns into a text, then into a list",
         R"(fn walk(hi) {
    bind i = 0
    bind j = 0
    while i < 10 && j < hi {
        bind i = i + 1
        bind j = j + 1
        if j == 2 { bind hi = "4" }
        if j == 3 { bind hi = [1] }
    }
    return [i, j]
}
bind start = do { print(walk(6)) })",
         "error: expected number, got List([Number(1.0)]) | start > walk"},
        {"a text bound throughout",
         R"(fn walk(hi) {
    bind i = 0
    while i < 10 && i < hi { bind i = i + 1 }
    i
}
bind start = do { print(walk("3"), " ", walk(12)) })",
         "3 10\n"},
        {"a length in the condition",
         R"(fn count(xs) {
    bind i = 0
    while i < len(xs) {
        bind i = i + 1
        if i == 2 { bind xs = "abcde" }
    }
    i
}
bind start = do { print(count([1, 2, 3])) })",
         "5\n"},
    };
    expect_outputs(cases);
}

// A `for` round leaves its loop's name bound to its item until the next
// round binds it anew; the name is as before the loop once the loop ends,
// whichever way, as the other names its body binds are after each round.
TEST(CompactBodies, ForLoopsPutTheirNamesBack) {
    const ProgramCase cases[] = {
        {"a list the loop's name held before, and the body's binds",
         R"(fn walk(xs) {
    bind x = [9]
    bind seen = ""
    for x in xs {
        bind seen = seen + x
        print(seen, " ", x)
    }
    return [x, seen]
}
bind start = do { print(walk([1, "b", [3]]), " ", walk([])) })",
         "1 1\nb b\n[3] [3]\n[[9], ] [[9], ]\n"},
        {"loops of one name inside each other",
         R"(fn grid(n) {
    bind i = "outer"
    for i in n {
        for i in 0..(i + 1) { print("inner ", i) }
        print("outer ", i)
    }
    i
}
bind start = do { print(grid(2)) })",
         "inner 0\nouter 0\ninner 0\ninner 1\nouter 1\nouter\n"},
        {"a return from a round",
         R"(fn first_over(xs, k) {
    for x in xs { if x > k { return x } }
    return 0 - 1
}
bind start = do { print(first_over([1, 5, 9], 4), " ", first_over([1], 4)) })",
         "5 -1\n"},
        {"a name bound only by the loop",
         R"(fn after(xs) {
    for x in xs { print(x) }
    x
}
bind start = do { print(after([4])) })",
         "4\nerror: undefined: 'x' | start > after"},
    };
    expect_outputs(cases);
}

// A text and a number joined by `+` (`"line:" + i`, a key built in a
// loop) give the number's display form on its side of the text, whatever
// the number: whole, a fraction, large, negative zero, NaN or infinite,
// the text a literal, a name or the slot the join is written back to.
TEST(CompactBodies, TextsJoinedWithNumbersShowTheNumber) {
    const ProgramCase cases[] = {
        {"keys built in a loop, the number after or before",
         R"(fn key(i) { "line:" + i }
fn back(i) { i + ":enil" }
bind start = do {
    bind out = []
    bind i = 0
    while i < 3 {
        bind out = list_push(out, key(i))
        bind out = list_push(out, back(i + 0.5))
        bind i = i + 1
    }
    print(out)
})",
         "[line:0, 0.5:enil, line:1, 1.5:enil, line:2, 2.5:enil]\n"},
        {"numbers of every kind beside a named text",
         R"(fn show(t, n) { print(t + n, " ", n + t) }
bind start = do {
    show("x", 12345678901234567890)
    show("x", 0.0 * -1.0)
    show("x", 0 / 0)
    show("x", 1 / 0)
    show("x", 0.1 + 0.2)
    show("", 7)
})",
         "x12345678901234567000 12345678901234567000x\nx0 0x\nxNaN NaNx\nxinf infx\nx0.30000000000000004 0.30000000000000004x\n7 7\n"},
        {"the text joined back into its own slot",
         R"(fn run(n) {
    bind w = "r"
    bind i = 0
    while i < n {
        bind w = w + i
        bind w = i + w
        bind i = i + 1
    }
    w
}
bind start = do { print(run(4)) })",
         "3210r0123\n"},
    };
    expect_outputs(cases);
}

// Arithmetic of a name and an item read at a plain index, worked out
// where the item lies, answers as the read and the operator do: numbers
// on either side of each operator, texts joined, anything else the
// operator's error or the read's.
TEST(CompactBodies, ItemArithmeticAnswersAsItsReadAndOperator) {
    const ProgramCase cases[] = {
        {"each operator, the item on either side",
         R"(fn sums(xs) {
    bind total = 0
    bind back = 100
    bind i = 0
    while i < len(xs) {
        bind total = total + xs[i]
        bind back = back - xs[i]
        print(total, " ", back, " ", 2 * xs[i], " ", xs[i] / 4, " ", 7 % xs[i])
        bind i = i + 1
    }
    return [total, back]
}
bind start = do { print(sums([1, 2.5, 4])) })",
         "1 99 2 0.25 0\n3.5 96.5 5 0.625 2\n7.5 92.5 8 1 3\n[7.5, 92.5]\n"},
        {"texts joined where an item or the sum is one",
         R"(fn sums(xs) {
    bind total = 0
    bind i = 0
    while i < len(xs) {
        bind total = total + xs[i]
        bind i = i + 1
    }
    total
}
bind start = do { print(sums([1, "2", 3]), " ", sums(["a", 1])) })",
         "123 0a1\n"},
        {"a text read as a number, then a list",
         R"(fn less(xs, m) {
    bind out = []
    bind i = 0
    while i < 3 {
        bind out = list_push(out, xs[i] - m)
        bind i = i + 1
    }
    out
}
bind start = do { print(less([5, "7", 9], 1)) ; print(less([5, [1]], 1)) })",
         "[4, 6, 8]\nerror: expected number, got List([Number(1.0)]) | start > less"},
        {"an index past the end",
         R"(fn over(xs) {
    bind t = 0
    bind i = 0
    while i < 4 {
        bind t = t + xs[i]
        bind i = i + 1
    }
    t
}
bind start = do { print(over([1, 2, 3])) })",
         "error: index 3 out of bounds | start > over"},
    };
    expect_outputs(cases);
}

// A list or record read out of a form into a name (`bind ps = c.players`,
// `bind club = game.club`) that nothing reads again from that form: the
// form lets go of the field, so that the name's changes are made in place
// rather than copied while the form still holds it. A form held elsewhere,
// a field read again, or the form read whole keeps its value.
TEST(CompactBodies, FieldsReadIntoNamesAreLetGo) {
    const std::string forms = R"(form Club { players: list, games: num }
form Game { club: Club, half: num }
fn zeros(n) {
    bind xs = []
    while len(xs) < n { bind xs = list_push(xs, 0) }
    xs
}
fn play(club, a) {
    bind ps = club.players
    bind ps = list_set(ps, a, ps[a] + 1)
    Game(Club(ps, club.games + 1), a % 2)
}
fn season(club, n) {
    bind k = 0
    bind halves = 0
    while k < n {
        bind game = play(club, k % 50)
        bind club = game.club
        bind halves = halves + game.half
        bind k = k + 1
    }
    return [club, halves]
}
)";
    const InPlaceCase cases[] = {
        {"a list read out of the form, changed, the form made anew",
         R"(bind start = do {
    bind r = season(Club(zeros(50), 0), 400)
    print(r[0].games, " ", r[0].players[0], " ", r[0].players[49], " ", r[1])
})",
         "400 8 8 200\n", true},
        {"the caller keeps the old form and reads it after",
         R"(bind start = do {
    bind old = Club(zeros(3), 0)
    bind g = play(old, 1)
    print(old, " ", g.club)
})",
         "Club { players: [0, 0, 0], games: 0 } Club { players: [0, 1, 0], games: 1 }\n", false},
        {"the field read again after the name is changed",
         R"(fn twice(c) {
    bind ps = c.players
    bind ps = list_set(ps, 0, 5)
    return [ps, c.players]
}
bind start = do { print(twice(Club([1, 2], 0))) })",
         "[[5, 2], [1, 2]]\n", false},
        {"the form read whole after the name is changed",
         R"(fn shown(c) {
    bind ps = c.players
    bind ps = list_push(ps, 3)
    print(c)
    ps
}
bind start = do { print(shown(Club([1, 2], 0))) })",
         "Club { players: [1, 2], games: 0 }\n[1, 2, 3]\n", false},
        {"the field read in the loop's next round",
         R"(fn rounds(c) {
    bind out = []
    bind k = 0
    while k < 3 {
        bind ps = c.players
        bind out = list_push(out, len(ps))
        bind k = k + 1
    }
    return [out, c.games]
}
bind start = do { print(rounds(Club([1, 2], 4))) })",
         "[[2, 2, 2], 4]\n", false},
        {"the form kept in a list as well",
         R"(fn first_of(cs) {
    bind c = cs[0]
    bind ps = c.players
    bind ps = list_set(ps, 0, 9)
    return [ps, cs[0].players, c.games]
}
bind start = do { print(first_of([Club([1, 2], 7)])) })",
         "[[9, 2], [1, 2], 7]\n", false},
    };
    expect_in_place(forms, cases);
}

// A form's field handed to a function of the program that changes it
// (`Editor(put(ed.undo, ed.top, e), ed.top + 1)`), where nothing reads the
// form after the call but its other fields: the form lets go of the field
// once the arguments are in the callee's slots, so the callee's list_set or
// list_push changes the list in place instead of copying the whole stack
// at every push. A form its caller still holds, the field read again, the
// form read whole, or a callee that fails sees what it always saw.
TEST(CompactBodies, FieldsHandedToFunctionsAreLetGo) {
    const std::string forms = R"(form Editor { undo: list, top: num, name: text }
fn put(stack, top, e) {
    if top < len(stack) { list_set(stack, top, e) } else { list_push(stack, e) }
}
fn push(ed, e) { Editor(put(ed.undo, ed.top, e), ed.top + 1, ed.name) }
fn grow(xs, v) {
    bind xs = list_push(xs, v)
    xs
}
)";
    const InPlaceCase cases[] = {
        {"a stack pushed through a helper, the form made anew",
         R"(bind start = do {
    bind ed = Editor([], 0, "a")
    bind i = 0
    while i < 400 {
        bind ed = push(ed, i)
        bind i = i + 1
    }
    print(len(ed.undo), " ", ed.undo[399], " ", ed.top, " ", ed.name)
})",
         "400 399 400 a\n", true},
        {"a helper of two statements, called from the loop itself",
         R"(bind start = do {
    bind ed = Editor([], 0, "b")
    bind i = 0
    while i < 400 {
        bind ed = Editor(grow(ed.undo, i * 2), ed.top + 1, ed.name)
        bind i = i + 1
    }
    print(len(ed.undo), " ", ed.undo[10], " ", ed.top)
})",
         "400 20 400\n", true},
        {"the caller keeps the old form and reads it after",
         R"(bind start = do {
    bind old = Editor([1], 1, "c")
    bind ed = push(old, 2)
    print(old, " ", ed)
})",
         "Editor { undo: [1], top: 1, name: c } Editor { undo: [1, 2], top: 2, name: c }\n", false},
        {"the field read again after the call",
         R"(fn both(ed) {
    bind grown = grow(ed.undo, 9)
    return [grown, ed.undo]
}
bind start = do { print(both(Editor([1], 1, "d"))) })",
         "[[1, 9], [1]]\n", false},
        {"the form read whole after the call",
         R"(fn shown(ed) {
    bind grown = grow(ed.undo, 9)
    print(ed)
    grown
}
bind start = do { print(shown(Editor([1], 1, "e"))) })",
         "Editor { undo: [1], top: 1, name: e }\n[1, 9]\n", false},
        {"the same field handed twice, the second only read",
         R"(fn both(xs, ys) { list_push(xs, len(ys)) }
fn twice(ed) { Editor(both(ed.undo, ed.undo), ed.top + 1, ed.name) }
bind start = do { print(twice(Editor([7, 8], 2, "g"))) })",
         "Editor { undo: [7, 8, 2], top: 3, name: g }\n", false},
        {"a callee that fails on the list it was handed",
         R"(fn bad_put(stack, e) { stack[5] + e }
fn push_bad(ed, e) { Editor(bad_put(ed.undo, e), ed.top + 1, ed.name) }
bind start = do {
    bind ed = Editor([1, 2], 2, "f")
    print(push_bad(ed, 3))
})",
         "error: index 5 out of bounds | start > push_bad > bad_put", false},
    };
    expect_in_place(forms, cases);
}

// A name that still holds a form's list when a function of the program is
// called (`bind doc = ed.lines` read in the round, then `bind ed = step(ed,
// i)`) lets go of it there when nothing reads the name again before it is
// bound anew, so that the callee changes the list in place. A name read
// after the call, or one a do block, a match arm or a for round binds on
// a copy of the scope, keeps what it held.
TEST(CompactBodies, NamesDeadAtACallLetGoOfTheirLists) {
    const std::string forms = R"(form Ed { lines: list, n: num }
fn grow(xs, v) { list_push(xs, v) }
fn step(ed, i) { Ed(list_set(ed.lines, i % 3, i), ed.n + 1) }
)";
    const InPlaceCase cases[] = {
        {"the name bound anew in the next round",
         R"(bind start = do {
    bind ed = Ed([0, 0, 0], 0)
    bind i = 0
    bind total = 0
    while i < 400 {
        bind doc = ed.lines
        bind total = total + doc[0]
        bind ed = step(ed, i)
        bind i = i + 1
    }
    print(ed, " ", total)
})",
         "Ed { lines: [399, 397, 398], n: 400 } 79002\n", true},
        {"the name read after the loop, and kept in a round",
         R"(bind start = do {
    bind ed = Ed([0, 0, 0], 0)
    bind seen = []
    bind i = 0
    while i < 5 {
        bind doc = ed.lines
        bind ed = step(ed, i)
        if i == 2 { bind seen = doc }
        bind i = i + 1
    }
    print(ed, " ", seen, " ", doc)
})",
         "Ed { lines: [3, 4, 2], n: 5 } [0, 1, 0] [3, 1, 2]\n", false},
        {"names bound anew on a copy of the scope",
         R"(fn inner(xs) {
    bind keep = xs
    bind out = do {
        bind keep = grow([0], 5)
        keep
    }
    bind m = match out[0] { 0 => do { bind keep = grow([9], 1); keep }, _ => keep }
    for k in 2 { bind keep = grow(keep, k) }
    return [keep, out, m]
}
bind start = do {
    bind keep = [1, 2]
    bind out = do {
        bind keep = grow([0], 5)
        keep
    }
    print(keep, " ", out, " ", inner([7]))
})",
         "[1, 2] [0, 5] [[7], [0, 5], [9, 1]]\n", false},
        {"a part of the matched value, dead at the call, kept by the callee",
         R"(choose Chain { Link(num, Chain), End }
fn make(n) { if n == 0 { End } else { Link(n, make(n - 1)) } }
fn size(c) { match c { Link(_, r) => 1 + size(r), _ => 0 } }
fn keep(c) {
    bind f = | | size(c)
    f
}
fn via_part(c) {
    match c {
        Link(_, r) => keep(r),
        _ => keep(c),
    }
}
bind start = do { print(via_part(make(4))(), " ", via_part(End)()) })",
         "3 0\n", false},
    };
    expect_in_place(forms, cases);
}

// An edit that gives back the changed list with a closure undoing it
// (`Ed(list_set(doc, i, v), |d| list_set(d, i, old))`): the closure made
// after the change captures only the names it reads, so the change takes
// the list over and makes it in place. A closure that reads the list, in
// this place or in a later round, keeps the list as it was.
TEST(CompactBodies, ClosuresMadeAfterAChangeLeaveTheListToIt) {
    const std::string forms = R"(form Ed { doc: list, undo: fn }
fn set_line(doc, i, v) {
    bind old = doc[i]
    Ed(list_set(doc, i, v), |d| list_set(d, i, old))
}
fn undo_all(doc, undos) {
    bind k = len(undos) - 1
    while k >= 0 {
        bind f = undos[k]
        bind doc = f(doc)
        bind k = k - 1
    }
    doc
}
)";
    const InPlaceCase cases[] = {
        {"the inverse captures the index and the old item",
         R"(bind start = do {
    bind doc = list_map(list_iota(300), |k| "line " + k)
    bind undos = []
    bind i = 0
    while i < 400 {
        bind r = set_line(doc, (i * 7) % 300, "edit " + i)
        bind doc = r.doc
        bind undos = list_push(undos, r.undo)
        bind i = i + 1
    }
    print(doc[7], " ", doc[0])
    bind doc = undo_all(doc, undos)
    print(doc[7], " ", doc[0], " ", len(undos))
})",
         "edit 301 edit 300\nline 7 line 0 400\n", true},
        {"the closure reads the list it is made beside",
         R"(fn keep_old(doc, i, v) { Ed(list_set(doc, i, v), |d| doc) }
bind start = do {
    bind r = keep_old([1, 2, 3], 1, 9)
    bind f = r.undo
    print(r.doc, " ", f([]))
})",
         "[1, 9, 3] [1, 2, 3]\n", false},
        {"a closure made in the round before reads the list",
         R"(bind start = do {
    bind doc = [0, 0, 0]
    bind seen = []
    bind i = 0
    while i < 3 {
        bind doc = list_set(doc, i, i + 1)
        bind f = | | doc
        bind seen = list_push(seen, f())
        bind i = i + 1
    }
    print(doc, " ", seen)
})",
         "[1, 2, 3] [[1, 0, 0], [1, 2, 0], [1, 2, 3]]\n", false},
        {"a closure that binds a name of the frame's own",
         R"(fn with_bind(doc, i) {
    bind old = doc[i]
    Ed(list_set(doc, i, 0), |d| do {
        bind doc = list_set(d, i, old)
        doc
    })
}
bind start = do {
    bind r = with_bind([4, 5, 6], 2)
    bind f = r.undo
    print(r.doc, " ", f(r.doc))
})",
         "[4, 5, 0] [4, 5, 6]\n", false},
        {"an index past the end still fails where it is read",
         R"(bind start = do {
    bind r = set_line([1, 2], 5, 0)
    print(r.doc)
})",
         "error: index 5 out of bounds | start > set_line", false},
    };
    expect_in_place(forms, cases);
}

// A record read out of a list, its list grown and the record made anew by
// its form's constructor and put back (`bind p = ps[k]`, `ps = list_set(ps,
// k, P(p.name, list_push(p.hist, x)))`): the record leaves the list while
// it changes, so its list grows in place. A user function on the way, or
// the record read after the put back, sees what it always saw.
TEST(CompactBodies, RecordsPutBackByTheirConstructorAreNotCopied) {
    // Each function grows the records' lists in turn, putting back what
    // its expression makes of `p` and `i`, then runs its statement.
    std::string forms = R"(form P { name: text, hist: list }
fn tag(p, x) { P(p.name + "!", list_push(p.hist, x)) }
)";
    const char* const put_backs[][3] = {
        {"note", "P(p.name, list_push(p.hist, i))", ""},
        {"tagged", "tag(p, i)", ""},
        {"shown", "P(p.name, list_push(p.hist, i))", "print(p, \" \", ps[k])"},
        {"short", "P(p.name)", ""},
    };
    for (const auto& [name, made, then] : put_backs)
        forms += std::string("fn ") + name + R"((n) {
    bind ps = [P("a", []), P("b", [])]
    bind i = 0
    while i < n {
        bind k = i % 2
        bind p = ps[k]
        bind ps = list_set(ps, k, )" + made + R"()
        )" + then + R"(
        bind i = i + 1
    }
    ps
}
)";
    const InPlaceCase cases[] = {
        {"the record's list grown, the record put back",
         R"(bind start = do { bind ps = note(400)
    print(len(ps[0].hist), " ", ps[1].hist[199], " ", ps[1].name) })",
         "200 399 b\n", true},
        {"a user function makes the record put back",
         R"(bind start = do { print(tagged(4)) })",
         "[P { name: a!!, hist: [0, 2] }, P { name: b!!, hist: [1, 3] }]\n", false},
        {"a user function makes the record put back, round after round",
         R"(bind start = do { bind ps = tagged(400)
    print(len(ps[0].hist), " ", ps[1].hist[199], " ", len(ps[1].name)) })",
         "200 399 201\n", true},
        {"the entry block grows a record's list and puts the record back",
         R"(bind start = do {
    bind ps = [P("a", []), P("b", [])]
    bind i = 0
    while i < 400 {
        bind k = i % 2
        bind p = ps[k]
        bind ps = list_set(ps, k, P(p.name, list_push(p.hist, i)))
        bind i = i + 1
    }
    print(len(ps[0].hist), " ", ps[1].hist[199], " ", ps[1].name)
})",
         "200 399 b\n", true},
        {"the record read after it is put back",
         R"(bind start = do { print(shown(3)) })",
         "P { name: a, hist: [] } P { name: a, hist: [0] }\nP { name: b, hist: [] } P { name: b, hist: [1] }\n"
         "P { name: a, hist: [0] } P { name: a, hist: [0, 2] }\n[P { name: a, hist: [0, 2] }, P { name: b, hist: [1] }]\n",
         false},
        {"the constructor given too few fields",
         R"(bind start = do { print(short(3)) })",
         "error: P expects 2 field(s), got 1 | start > short", false},
    };
    expect_in_place(forms, cases);
}

// Functions of the names given, each running its round `n` times over
// `t` after the lines `before`.
static std::string round_functions(std::span<const std::pair<const char*, const char*>> rounds, const char* before) {
    std::string fns;
    for (const auto& [name, round] : rounds)
        fns += std::string("fn ") + name + "(t, n) {\n" + before + R"(    bind i = 0
    while i < n {
        )" + round + R"(
        bind i = i + 1
    }
    t
}
)";
    return fns;
}

// A row read into a name, its place in the list let go and the row grown
// and put back in one statement (`row = t[0]`, `t = list_set(t, 0, [])`,
// `t = list_set(t, 0, list_push(row, i))`): the row is handed to the push,
// which grows it in place. A row read after that statement, a list pushed
// onto itself, or a row pushed while the list still holds it keep what
// they hold.
TEST(CompactBodies, RowsGrownAsTheItemPutBackAreNotCopied) {
    const std::pair<const char*, const char*> rounds[] = {
        {"rows", "bind row = t[0]\n        bind t = list_set(t, 0, [])\n        bind t = list_set(t, 0, list_push(row, i))"},
        {"shown", "bind row = t[0]\n        bind t = list_set(t, 0, [])\n        bind t = list_set(t, 0, list_push(row, i))\n"
                  "        print(row, \" \", t)"},
        {"itself", "bind t = list_set(t, 1, list_push(t, i))"},
        {"grown", "bind row = t[0]\n        bind t = list_push(t, list_push(row, i))"},
    };
    const std::string rows = round_functions(rounds, "");
    const InPlaceCase cases[] = {
        {"the row's place let go, the row grown and put back",
         R"(bind start = do { bind t = rows([[], [1]], 400)
    print(len(t[0]), " ", t[0][399], " ", t[1]) })",
         "400 399 [1]\n", true},
        {"the row read after it is put back",
         R"(bind start = do { print(shown([[], [1]], 2)) })",
         "[] [[0], [1]]\n[0] [[0, 1], [1]]\n[[0, 1], [1]]\n", false},
        {"the list pushed onto itself",
         R"(bind start = do { print(itself([[], [1]], 2)) })",
         "[[], [[], [[], [1], 0], 1]]\n", false},
        {"the row pushed while the list holds it",
         R"(bind start = do { print(grown([[5]], 2)) })",
         "[[5], [5, 0], [5, 1]]\n", false},
    };
    expect_in_place(rows, cases);
}

// A row grown and put back at an index worked out twice by the same step
// of arithmetic (`t = list_set(t, k % 2, list_push(t[k % 2], i))`) leaves
// its list while it grows. Indexes of more steps, indexes worked out
// otherwise, a number inside them that names another item, a slot the
// item's operands bind anew, or a list held elsewhere keep what they held.
TEST(CompactBodies, RowsPutBackAtWorkedOutIndexesAreNotCopied) {
    const std::pair<const char*, const char*> rounds[] = {
        {"halves", "bind t = list_set(t, i % 2, list_push(t[i % 2], i))"},
        {"by_width", "bind t = list_set(t, i % w, list_push(t[i % w], i))"},
        {"shifted", "bind t = list_set(t, (i + 1) % 2, list_push(t[(i + 1) % 2], i))"},
        {"other_way", "bind t = list_set(t, i % 2, list_push(t[i % 3], i))"},
        {"other_number", "bind t = list_set(t, i / 2, list_push(t[i / 2.5], i))"},
        {"rebound", "bind t = list_set(t, i % 2, list_push(t[i % 2], if true { bind i = i + 1\n i } else { 0 }))"},
        {"kept", "bind t = list_set(t, i % 2, list_push(t[i % 2], i))\n        print(keep)"},
    };
    const std::string rows = round_functions(rounds, "    bind keep = t\n    bind w = len(t)\n");
    const InPlaceCase cases[] = {
        {"the same remainder read and put back",
         R"(bind start = do { bind t = halves([[], []], 800)
    print(len(t[0]), " ", len(t[1]), " ", t[0][399], " ", t[1][399]) })",
         "400 400 798 799\n", true},
        {"the same remainder of a slot",
         R"(bind start = do { bind t = by_width([[], [], []], 900)
    print(len(t[0]), " ", t[1][299], " ", t[2][0]) })",
         "300 898 2\n", true},
        {"the same remainder of a sum",
         R"(bind start = do { bind t = shifted([[], []], 800)
    print(len(t[0]), " ", t[0][0], " ", t[1][0]) })",
         "400 1 0\n", false},
        {"another remainder read than put back",
         R"(bind start = do { print(other_way([[7], [8], [9]], 4)) })",
         "[[9, 2], [9, 2, 3], [9]]\n", false},
        {"another number inside the index",
         R"(bind start = do { print(other_number([[7], [8], [9]], 4)) })",
         "[[7, 0, 1], [7, 0, 1, 2, 3], [9]]\n", false},
        {"the index's slot bound by the item",
         R"(bind start = do { print(rebound([[7], [8]], 2)) })",
         "[[7, 1], [8]]\n", false},
        {"the list held elsewhere",
         R"(bind start = do { print(kept([[], []], 2)) })",
         "[[], []]\n[[], []]\n[[0], [1]]\n", false},
    };
    expect_in_place(rows, cases);
}

// `bind t = match r { At(k) => list_set(t, k, v), _ => t }`: a list
// changed in an arm whose value the bind writes over the same slot, or in
// a call nested in that one (`list_set(list_set(t, a, 0), b, 9)`), is
// changed where it lies. A later argument that reads the list, a bind of
// another name, the list held elsewhere or the subject bound to a name of
// the arm keep what they held.
TEST(CompactBodies, ListsChangedInArmsOfTheirOwnBindAreNotCopied) {
    const std::pair<const char*, const char*> rounds[] = {
        {"marks", "bind t = match hit(i) { At(k) => list_set(t, k, i), _ => t }"},
        {"moves", "bind t = match hit(i) { At(k) => list_set(list_set(t, k, 0), (k + 1) % 4, i), Miss() => t }"},
        {"read_after", "bind t = match hit(i) { At(k) => list_set(list_set(t, k, 0), (k + 1) % 4, t[k] + 1), _ => t }"},
        {"other_name", "bind u = match hit(i) { At(k) => list_set(t, k, i), _ => t }\n        print(u, \" \", t)"},
        {"kept", "bind t = match hit(i) { At(k) => list_set(t, k, i), _ => t }\n        print(keep)"},
        {"itself", "bind t = match t { xs => list_set(t, i % 4, len(xs) + i) }"},
    };
    const std::string prelude = std::string("choose Hit { At(num), Miss }\nfn hit(i) { if i % 3 == 2 { return Miss } At(i % 4) }\n") +
                                round_functions(rounds, "    bind keep = t\n");
    const InPlaceCase cases[] = {
        {"one item set in the arm",
         R"(bind start = do { bind t = marks([0, 0, 0, 0], 900)
    print(t) })",
         "[892, 897, 898, 895]\n", true},
        {"two items set by nested calls in the arm",
         R"(bind start = do { bind t = moves([0, 0, 0, 0], 900)
    print(t) })",
         "[895, 0, 0, 898]\n", true},
        {"a later argument reads the list",
         R"(bind start = do { print(read_after([5, 6, 7, 8], 3)) })",
         "[0, 0, 7, 8]\n", false},
        {"the arm's value bound to another name",
         R"(bind start = do { print(other_name([5, 6, 7, 8], 2)) })",
         "[0, 6, 7, 8] [5, 6, 7, 8]\n[5, 1, 7, 8] [5, 6, 7, 8]\n[5, 6, 7, 8]\n", false},
        {"the list held elsewhere",
         R"(bind start = do { print(kept([5, 6], 2)) })",
         "[5, 6]\n[5, 6]\n[0, 1]\n", false},
        {"the subject bound to a name of the arm",
         R"(bind start = do { print(itself([5, 6, 7, 8], 3)) })",
         "[4, 5, 6, 8]\n", false},
    };
    expect_in_place(prelude, cases);
}

// Names bound by match arms only and read only inside the arms that bind
// them are left empty after the arm instead of saved and put back; a name
// that holds something else around the arm (bound outside, a parameter,
// the same name of an outer arm) is put back as before, and a name read
// after the match reads the top-level binding of that name.
TEST(CompactBodies, NamesOfArmsArePutBackOnlyWhereSomethingElseHoldsThem) {
    const std::string prelude = "choose V { P(num), Q(num, num), N }\nbind x = 100\n";
    const ProgramCase cases[] = {
        {"a name bound outside the arms as well",
         R"(fn f(v) {
    bind x = 5
    bind y = match v { P(x) => x, _ => 0 }
    x + y
}
bind start = do { print(f(P(1)), " ", f(N)) })",
         "6 5\n"},
        {"a name read after the match reads the top-level binding",
         R"(fn g(v) {
    bind y = match v { P(x) => x * 2, _ => 0 }
    y + x
}
bind start = do { print(g(P(1)), " ", g(N)) })",
         "102 100\n"},
        {"an arm inside another binding the same name",
         R"(fn h(v, w) {
    bind i = 0
    bind s = 0
    while i < 3 {
        bind s = s + match v { P(x) => x + match w { P(x) => x, Q(x, k) => x + k, _ => 0 } + x, _ => 0 }
        bind i = i + 1
    }
    s
}
bind start = do { print(h(P(1), Q(10, 20)), " ", h(P(2), N)) })",
         "96 12\n"},
        {"a parameter named as a part",
         R"(fn k(x, v) {
    bind y = match v { P(x) => x, Q(a, x) => a - x, _ => 0 }
    y * 1000 + x
}
bind start = do { print(k(7, P(1)), " ", k(7, Q(5, 2)), " ", k(7, N)) })",
         "1007 3007 7\n"},
        {"a closure made after the arms",
         R"(fn c(v) {
    bind y = match v { P(x) => x, _ => 0 }
    bind f = |z| z + x
    f(y)
}
bind start = do { print(c(P(3))) })",
         "103\n"},
        {"parts of many matches in a loop, one name in several arms",
         R"(fn run(n) {
    bind i = 0
    bind a = 0
    bind b = 0
    while i < n {
        bind t = if i % 3 == 0 { P(i) } else if i % 3 == 1 { Q(i, 2) } else { N }
        bind a = match t { P(p) => a + p, Q(p, m) => a + p * m, _ => a }
        bind b = match t { Q(m, p) => b + p, N() => b + 1, _ => b }
        bind i = i + 1
    }
    a * 1000 + b
}
bind start = do { print(run(10)) })",
         "42009\n"},
        {"a name bound in an arm's body and read in a later arm's body",
         R"(fn d(v) {
    bind r = match v { P(n) => do {
        bind m = n * 2
        m
    }, _ => 0 }
    bind s = match v { P(n) => n + r, _ => x }
    r * 1000 + s
}
bind start = do { print(d(P(4)), " ", d(N)) })",
         "8012 100\n"},
    };
    for (const ProgramCase& c : cases) {
        Interpreter in;
        EXPECT_EQ(run_traced(in, prelude + c.src), c.expect) << c.what;
    }
}

// Number arms (`0 => ..., 2.5 => ...`) in a compact body: a number fits
// within the tolerance of `==`, anything else fails, also where the arm's
// body binds a name of its own (left empty after the arm).
TEST(CompactBodies, NumberArmsFitNumbersWithinTheTolerance) {
    const std::string fns = R"(fn kind(v) {
    bind r = match v { 0 => "zero", 1 => "one", 2.5 => "two and a half", _ => "other" }
    r
}
fn tally(n) {
    bind i = 0
    bind s = 0
    while i < n {
        bind s = s + match (i % 4) { 0 => 1, 1 => 10, 2 => do {
            bind k = 100
            k
        }, _ => 1000 }
        bind i = i + 1
    }
    s
})";
    const ProgramCase cases[] = {
        {"numbers equal within the tolerance, and not",
         R"(bind start = do { print(kind(0), ", ", kind(1), ", ", kind(1 + 1 / 10000000000000), ", ",
    kind(1 + 1 / 1000000000), ", ", kind(2.5)) })",
         "zero, one, one, other, two and a half\n"},
        {"a text, a truth value, NaN, a list, a zero worked out",
         R"(bind start = do { print(kind("1"), ", ", kind(true), ", ", kind(0 / 0), ", ", kind([1]), ", ", kind(0 - 0)) })",
         "other, other, other, other, zero\n"},
        {"a number arm whose body binds a name, in a loop", R"(bind start = do { print(tally(10)) })", "2233\n"},
    };
    for (const ProgramCase& c : cases) {
        Interpreter in;
        EXPECT_EQ(run_traced(in, fns + "\n" + c.src), c.expect) << c.what;
    }
}

TEST(CompactBodies, FieldReadsFindTheirFieldInEveryForm) {
    using Case = ProgramCase;
    const char* forms = R"(form One { b: num, a: num }
form Two { a: num, b: num }
form Three { c: num, d: num, a: num }
form Box { inner: One, name: str }
fn read_a(r) { r.a }
fn sum_a(rs) {
    bind t = 0
    bind i = 0
    while i < len(rs) {
        bind t = t * 10 + read_a(rs[i])
        bind i = i + 1
    }
    t
}
)";
    const Case cases[] = {
        {"one site, forms in turn with the field at other places",
         R"(bind start = do { print(sum_a([One(1, 2), Two(3, 4), Three(5, 6, 7), One(8, 9), Two(1, 5)])) })",
         "23791\n"},
        {"the entry's read of a record bound from a list, other values between",
         R"(bind start = do {
    bind rs = [Two(3, 4), One(1, 2), 5, Three(5, 6, 7), "five", Two(1, 5), One(8, 9)]
    bind i = 0
    bind seen = []
    while i < len(rs) {
        bind r = rs[i]
        bind seen = list_push(seen, if i == 2 || i == 4 { r } else { r.a })
        bind i = i + 1
    }
    print(seen)
})",
         "[3, 2, 5, 7, five, 1, 9]\n"},
        {"fields of items read into temporaries, a field of a field",
         R"(fn get(rs, i) { rs[i].a + 1 }
bind start = do {
    bind rs = [One(1, 2), Three(3, 4, 5), Two(6, 7)]
    print([get(rs, 0), get(rs, 1), get(rs, 2), get(rs, 0)])
    bind bs = [Box(One(1, 2), "p"), Box(One(3, 4), "qq")]
    print([bs[1].inner.a + bs[0].inner.b, len(bs[1].name), bs[0].inner.a])
})",
         "[3, 6, 7, 3]\n[5, 2, 2]\n"},
        {"a field of an item that is no record fails in its place",
         R"(fn get(rs, i) { rs[i].a + 1 }
bind start = do {
    bind rs = [One(1, 2), 5]
    print(get(rs, 0))
    print(get(rs, 1))
})",
         "3\nerror: no method 'a' on 5 | start > get"},
        {"a field an item's record does not have fails in its place",
         R"(fn get(rs, i) { rs[i].c }
bind start = do {
    bind rs = [Three(1, 2, 3), One(1, 2)]
    print(get(rs, 0))
    print(get(rs, 1))
})",
         "1\nerror: no field 'c' on One { b: 1, a: 2 } | start > get"},
        {"a form that names a field twice, after one with the name at its second place",
         R"(form Twice { a: num, a: num }
bind start = do { print(sum_a([One(1, 2), Twice(3, 4), Three(5, 6, 7), One(8, 9), Twice(1, 5)])) })",
         "23791\n"},
    };
    for (const auto& c : cases) {
        Interpreter in;
        EXPECT_EQ(run_traced(in, std::string(forms) + c.src), c.expect) << c.what;
        EXPECT_TRUE(in.call_stack.empty()) << c.what;
    }
}

// A closure whose own names (its parameters) are also names of the frame
// it is made in reads the frame's binding by name where it is given no
// argument: the binding as it was when the closure was made, in the
// program's entry and in a function, with later rebindings unseen.
TEST(CompactBodies, ClosuresReadTheFramesNamesTheyShare) {
    using Case = ProgramCase;
    const Case cases[] = {
        {"the entry's names, rebound after the closure was made",
         R"(bind start = do {
    bind x = 10
    bind y = 20
    bind g = |a, x| a + x
    bind x = 30
    print([g(1), g(1, 2)])
    bind f = |y| y + x
    print([f(1), f()])
})",
         "[11, 3]\n[31, 50]\n"},
        {"a function's names, closures made in a loop",
         R"(fn mk(n) {
    bind y = n
    bind f = |a, y| a + y
    f(1)
}
fn twice(n) {
    bind y = n
    bind fs = []
    bind i = 0
    while i < 2 {
        bind fs = list_push(fs, |a, y| a + y + i)
        bind y = y * 10
        bind i = i + 1
    }
    bind f0 = fs[0]
    bind f1 = fs[1]
    return [f0(1), f1(1), f1(1, 0)]
}
bind start = do { print([mk(4), twice(3)]) })",
         "[5, [4, 32, 2]]\n"},
        {"a name the frame binds only after the closure is made",
         R"(fn later() {
    bind f = |a, z| a + z
    bind z = 5
    f(1)
}
bind start = do { print(try(later)) })",
         "Err(undefined: 'z')\n"},
    };
    for (const auto& c : cases) {
        Interpreter in;
        EXPECT_EQ(run_traced(in, c.src), c.expect) << c.what;
    }
}

// A helper whose body is one expression of its parameters runs in its
// caller's compact form while the call reaches it: the same values, and a
// failure in it traced in the helper's frame, also once the call has run in
// place for a while; a slot that holds nothing at the call, a local of the
// helper's name and a helper that reads a name of its own take the call.
TEST(CompactBodies, HelpersWrittenInPlaceEndAsTheirCalls) {
    const std::string helpers = R"(form R { name: text, v: num }
fn larger_at(xs, j, v) { if j >= 0 { xs[j] > v } else { false } }
fn value_of(r) { r.v }
fn band(v) { if v < 10 { "low" } else if v < 20 { "mid" } else { "high" } }
fn same(t, w) { t == w }
fn twice(x) { x * 2 }
fn at_or(xs, i, d) { if i < 100 { xs[i] + d } else { d } }
fn scaled(x) { x * SCALE }
bind SCALE = 3
fn bucket(x, w, n) { min(floor(x / w), n - 1) }
fn half(x) { return x / 2 }
fn sq(x) { x * x }
fn clamp_bucket(x, w, n) {
    bind b = floor(x / w)
    if b >= n { n - 1 } else { b }
}
fn wrap(x) {
    bind y = x % 10
    bind y = y * 2
    y + 1
}
fn second_plus(xs, k) {
    bind r = xs[1]
    r + k
}
fn row_len(t, i) {
    bind r = t[i]
    len(r)
}
fn spread(xs, m, n) {
    bind i = 0
    bind t = 0
    while i < n {
        bind t = t + sq(xs[i] - m) + twice(i + 1)
        bind i = i + 1
    }
    t
}
fn sorted(xs) {
    bind out = xs
    bind i = 1
    while i < len(out) {
        bind v = out[i]
        bind j = i - 1
        while larger_at(out, j, v) {
            bind out = list_set(out, j + 1, out[j])
            bind j = j - 1
        }
        bind out = list_set(out, j + 1, v)
        bind i = i + 1
    }
    out
}
fn total(rs) {
    bind i = 0
    bind t = 0
    while i < len(rs) {
        bind r = rs[i]
        bind t = t + value_of(r)
        bind i = i + 1
    }
    t
}
fn walk(xs) {
    bind i = 0
    bind t = 0
    while i < 4 {
        bind t = t + at_or(xs, i, 1)
        bind i = i + 1
    }
    t
}
)";
    const ProgramCase cases[] = {
        {"a helper in a loop's condition", "bind start = do { print(sorted([5, 3, 9, 1, 3, 0.5])) }",
         "[0.5, 1, 3, 3, 5, 9]\n"},
        {"fields, branches and texts",
         R"(bind start = do {
    bind rs = [R("a", 4), R("b", 15), R("a", 30)]
    bind k = 0
    bind seen = 0
    bind bands = ""
    while k < 3 {
        bind name = rs[k].name
        if same(name, "a") { bind seen = seen + 1 }
        bind v = rs[k].v
        bind bands = bands + band(v) + " "
        bind k = k + 1
    }
    print(total(rs), " ", seen, " ", bands, scaled(2))
})",
         "49 2 low mid high 6\n"},
        {"built-ins and a return in a helper",
         R"(bind start = do {
    bind i = 0
    bind s = ""
    while i < 4 {
        bind x = i * 7
        bind s = s + bucket(x, 5, 4) + half(x) + " "
        bind i = i + 1
    }
    print(s)
})",
         "00 13.5 27 310.5 \n"},
        {"a field read failing after rounds in place",
         R"(bind start = do { print(total([R("a", 1), R("b", 2), 7])) })",
         "error: no method 'v' on 7 | start > total > value_of"},
        {"an item read failing after a call in place",
         "bind start = do {\n    print(walk([1, 2, 3, 4, 5]))\n    print(walk([1, 2]))\n}",
         "14\nerror: index 2 out of bounds | start > walk > at_or"},
        {"a comparison failing in place",
         R"(fn count(xs) {
    bind i = 0
    bind n = 0
    while i < len(xs) {
        bind v = xs[i]
        if larger_at(xs, i, 1) { bind n = n + 1 }
        bind i = i + 1
    }
    n
}
bind start = do {
    print(count([1, 2, 3]))
    print(count([5, 6, "a", 7]))
})",
         "2\nerror: cannot convert 'a' to number | start > count > larger_at"},
        {"arguments worked out before the body",
         "bind start = do {\n    print(spread([1, 2, 3], 2, 3))\n    print(spread([1, 2, 3], 2, 4))\n}",
         "14\nerror: index 3 out of bounds | start > spread"},
        {"an argument worked out that the body cannot use",
         R"(bind start = do {
    bind t = 0
    bind xs = [1, 2, "a"]
    bind k = 0
    while k < 3 {
        bind t = t + sq(xs[k])
        bind k = k + 1
    }
    print(t)
})",
         "error: cannot convert 'a' to number | start > sq"},
        {"a helper's own names",
         R"(bind start = do {
    bind k = 0
    bind s = ""
    while k < 5 {
        bind x = k * 13
        bind s = s + clamp_bucket(x, 10, 4) + wrap(x) + " "
        bind k = k + 1
    }
    print(s)
})",
         "01 17 213 319 35 \n"},
        {"a helper's own name failing after rounds in place",
         R"(bind start = do {
    bind lists = [[1, 2], [3, 4], [5]]
    bind k = 0
    bind t = 0
    while k < 3 {
        bind xs = lists[k]
        bind t = t + second_plus(xs, 1)
        bind k = k + 1
    }
    print(t)
})",
         "error: index 1 out of bounds | start > second_plus"},
        {"a slot that holds nothing at the call",
         R"(fn f(c) {
    if c { bind y = 3 }
    twice(y)
}
bind start = do {
    print(f(true))
    print(f(false))
})",
         "6\nerror: undefined: 'y' | start > f"},
        {"a local of the helper's name",
         R"(fn g(twice) { twice(3) }
bind start = do {
    bind n = 0
    bind k = 0
    while k < 3 {
        bind n = n + twice(k)
        bind k = k + 1
    }
    print(n, " ", g(|v| v + 1))
})",
         "6 4\n"},
    };
    for (const ProgramCase& c : cases) {
        Interpreter in;
        EXPECT_EQ(run_traced(in, helpers + c.src), c.expect) << c.what;
        EXPECT_TRUE(in.call_stack.empty()) << c.what;
    }
    // A row a helper's own name read is let go of with the helper's body,
    // so that the caller's list of rows still changes in place.
    Interpreter in;
    const std::uint64_t before = list_copies_made();
    EXPECT_EQ(run_traced(in, helpers + R"(bind start = do {
    bind t = [[], [], []]
    bind k = 0
    bind n = 0
    while k < 300 {
        bind i = k % 3
        bind n = n + row_len(t, i)
        bind t = list_set(t, i, list_push(t[i], k))
        bind k = k + 1
    }
    print(n, " ", len(t[2]))
})"),
              "14850 100\n");
    EXPECT_LT(list_copies_made() - before, 20u);
}

// A helper's answer bound to a name just before the frame puts it back
// (`bind ng = grow(g, id)` then `return list_set(gs, i, ng)`, or the same
// call as the frame's value): the old record leaves the list before the
// helper grows its list, as it does when the call is the put back's own
// value; a row read whose frame ends putting a new record back at its
// place (`list_set(gs, at, G(g.key, g.n + 1, ms))` as the frame's value)
// is taken out at the read. Records kept by other names, a put back at
// another place than the one read, an empty list of groups, a bad place
// and a helper that fails all read as before.
TEST(CompactBodies, HelperAnswersBoundBeforeThePutBackGrowInPlace) {
    const std::string prelude = R"(form G { key: num, n: num, ids: list }
form Order { id: num, month: num }
fn grow(g, id) { G(g.key, g.n + 1, list_push(g.ids, id)) }
fn add_walk(gs, key, id) {
    bind i = 0
    while i < len(gs) {
        bind g = gs[i]
        if g.key == key {
            bind ng = grow(g, id)
            return list_set(gs, i, ng)
        }
        bind i = i + 1
    }
    list_push(gs, G(key, 1, [id]))
}
fn add_at(gs, at, id) {
    bind g = gs[at]
    bind ng = G(g.key, g.n + 1, list_push(g.ids, id))
    list_set(gs, at, ng)
}
fn add_month(gs, o) {
    bind g = gs[o.month]
    bind ng = grow(g, o.id)
    list_set(gs, o.month, ng)
}
fn add_first(gs, id) {
    bind g = gs[0]
    bind ng = grow(g, id)
    return list_set(gs, 0, ng)
}
fn move_on(gs, id) {
    bind g = gs[0]
    bind ng = grow(g, id)
    list_set(gs, 1, ng)
}
fn add_named(gs, at, id) {
    bind g = gs[at]
    bind ms = g.ids
    bind ms = list_push(ms, id)
    list_set(gs, at, G(g.key, g.n + 1, ms))
}
fn add_named_returned(gs, at, id) {
    bind g = gs[at]
    bind ms = list_push(g.ids, id)
    return list_set(gs, at, G(g.key, g.n + 1, ms))
}
fn add_or_keep(gs, at, id) {
    bind g = gs[at]
    bind ms = list_push(g.ids, id)
    if at < 0 { return gs }
    return list_set(gs, at, G(g.key, g.n + 1, ms))
}
)";
    const InPlaceCase cases[] = {
        {"found by a walk, bound, returned",
         R"(bind start = do {
    bind gs = []
    bind i = 0
    while i < 600 {
        bind gs = add_walk(gs, i % 3, i)
        bind i = i + 1
    }
    print(len(gs), " ", gs[1].n, " ", len(gs[2].ids), " ", gs[2].ids[199])
})",
         "3 200 200 599\n", true},
        {"a constructor bound, the call the frame's value",
         R"(bind start = do {
    bind gs = [G(0, 0, []), G(1, 0, [])]
    bind i = 0
    while i < 600 {
        bind gs = add_at(gs, i % 2, i)
        bind i = i + 1
    }
    print(gs[0].n, " ", gs[1].ids[299], " ", len(gs[0].ids))
})",
         "300 599 300\n", true},
        {"the place a field of another record",
         R"(bind start = do {
    bind gs = [G(0, 0, []), G(1, 0, []), G(2, 0, [])]
    bind i = 0
    while i < 600 {
        bind gs = add_month(gs, Order(i, floor(i / 2) % 3))
        bind i = i + 1
    }
    print(gs[2].n, " ", gs[2].ids[1], " ", len(gs[0].ids))
})",
         "200 5 200\n", true},
        {"a constant place",
         R"(bind start = do {
    bind gs = [G(7, 0, [])]
    bind i = 0
    while i < 400 {
        bind gs = add_first(gs, i)
        bind i = i + 1
    }
    print(gs[0].n, " ", len(gs[0].ids), " ", gs[0].ids[399])
})",
         "400 400 399\n", true},
        {"the old list and record kept by other names",
         R"(bind start = do {
    bind gs = add_walk(add_walk([], 5, 1), 5, 2)
    bind old = gs
    bind kept = gs[0]
    bind gs = add_walk(gs, 5, 3)
    bind gs = add_at(gs, 0, 4)
    print(old[0].ids, " ", kept.ids, " ", gs[0].ids, " ", gs[0].n)
})",
         "[1, 2] [1, 2] [1, 2, 3, 4] 4\n", false},
        {"put back at another place than the one read",
         R"(bind start = do {
    bind gs = move_on(move_on([G(0, 0, [9]), G(1, 0, [])], 1), 2)
    print(gs[0].ids, " ", gs[1].ids, " ", gs[1].n)
})",
         "[9] [9, 2] 1\n", false},
        {"a row taken at its read, its list read into a name, the put back the frame's value",
         R"(bind start = do {
    bind gs = [G(0, 0, []), G(1, 0, [])]
    bind i = 0
    while i < 600 {
        bind gs = add_named(gs, i % 2, i)
        bind gs = add_named_returned(gs, (i + 1) % 2, i)
        bind i = i + 1
    }
    print(gs[0].n, " ", len(gs[1].ids), " ", gs[1].ids[599], " ", gs[0].ids[1])
})",
         "600 600 599 1\n", true},
        {"a row taken at its read while another name keeps the list or the row",
         R"(bind start = do {
    bind gs = [G(0, 0, [5]), G(1, 0, [6])]
    bind old = gs
    bind gs = add_named(gs, 0, 7)
    bind row = gs[1]
    bind gs = add_named_returned(gs, 1, 8)
    print(old[0].ids, " ", row.ids, " ", gs[0].ids, " ", gs[1].ids)
})",
         "[5] [6] [5, 7] [6, 8]\n", false},
        {"a path that returns the list itself keeps the row read",
         R"(bind start = do {
    bind gs = add_or_keep(add_or_keep([G(0, 0, [1])], 0 - 1, 2), 0, 3)
    print(gs[0].ids, " ", gs[0].n)
})",
         "[1, 3] 1\n", false},
        {"an empty list of groups",
         R"(bind start = do {
    bind gs = add_walk([], 4, 8)
    print(gs[0].key, " ", gs[0].ids)
})",
         "4 [8]\n", false},
    };
    expect_in_place(prelude, cases);
    // A bad place fails where it did, with the same trace, and a helper
    // that fails reports its own failure.
    const ProgramCase fails[] = {
        {"a place past the end, read first",
         R"(bind start = do {
    bind gs = add_month([G(0, 0, [])], Order(1, 2))
    print(gs)
})",
         "error: index 2 out of bounds | start > add_month"},
        {"a row taken at its read, then a bad place",
         R"(bind start = do {
    bind gs = add_named([G(0, 0, [])], 3, 1)
    print(gs)
})",
         "error: index 3 out of bounds | start > add_named"},
        {"the helper fails",
         R"(fn bad_grow(g, id) { G(g.key, g.count + 1, list_push(g.ids, id)) }
fn add_bad(gs, id) {
    bind g = gs[0]
    bind ng = bad_grow(g, id)
    return list_set(gs, 0, ng)
}
bind start = do {
    bind gs = add_bad([G(0, 0, [])], 1)
    print(gs)
})",
         "error: no field 'count' on G { key: 0, n: 0, ids: [] } | start > add_bad > bad_grow"},
    };
    for (const ProgramCase& c : fails) {
        Interpreter in;
        EXPECT_EQ(run_traced(in, prelude + c.src), c.expect) << c.what;
    }
}
