// Bodies run with their names resolved to frame slots must behave as they
// did when every name was looked up by text: copies for do, for, match and
// closures, fallbacks to globals, shadowing, redefinition while call sites
// remember their targets, and the operators' number rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "ast_builders.h"
#include "builtins/core/std_output.h"
#include "lang/parser.h"
#include "runtime/eval.h"
#include "runtime/interpreter.h"
#include "runtime/loader.h"
#include "runtime/ops.h"
#include "runtime/resolve.h"
#include "runtime/runner.h"
#include "runtime/scope.h"
#include "test_support.h"

using namespace tovu::runtime;
using namespace tovu::runtime::testing;
using namespace tovu::testing_ast;
using tovu::lang::BinaryOp;

namespace {

// What the program printed, then "error: <text>" when it failed.
std::string run_source(const std::string& src) {
    // A parse failure returns before the capture is installed, so there is nothing to undo on that
    // path.
    auto parsed = tovu::lang::tokenize_and_parse(src);
    if (!parsed.ok()) return "parse: " + *parsed.error;
    std::string out;
    // The capture keeps a pointer to a local string, so it has to be cleared before this function
    // returns; otherwise later output would be written to a dead object.
    set_stdout_capture(&out);
    Interpreter in;
    auto err = run_program(in, parsed.items);
    set_stdout_capture(nullptr);
    // The error follows whatever was printed before it, so a case can check both at once: "5 1"
    // and a newline, then the undefined name.
    if (err) out += "error: " + *err;
    return out;
}

TEST(ResolvedFrames, ScopesBehaveAsNamedLookups) {
    // Each row is a whole program with its printed text, including the newline print adds, and the
    // error text if the run fails. The first field is just the label shown when the row does not
    // match.
    struct Case {
        const char* what;
        const char* src;
        const char* expect;
    };
    // The scoping rule behind many rows is that a while body binds in the frame around it, while
    // do, for, match arms and closures work on copies. So the while row reads the global first and
    // the local in round two, but the for row prints 10, 11, 12 and not 10, 11, 13, because t is
    // 10 again at the start of each round. Its last print fails as a whole on i, so the values of
    // t and seen before it are not printed.
    const Case cases[] = {
        {"a loop reads a name before the statement that binds it",
         R"(bind x = "global"
fn f() {
    bind out = ""
    bind i = 0
    while i < 2 {
        bind out = out + x + ","
        bind x = "local"
        bind i = i + 1
    }
    out
}
bind start = do { print(f()) })",
         "global,local,\n"},
        {"do-block bindings and rebindings stay inside",
         R"(fn f() {
    bind a = 1
    bind got = do { bind a = 2
        bind b = 3
        a + b }
    print(got, " ", a)
    b
}
bind start = do { f() })",
         "5 1\nerror: undefined: 'b'"},
        {"every for iteration starts from the frame as it was",
         R"(fn f() {
    bind t = 10
    bind seen = ""
    for i in 3 {
        bind t = t + i
        bind seen = t
        print(seen)
    }
    print(t, " ", seen, " ", i)
}
bind start = do { f() })",
         "10\n11\n12\nerror: undefined: 'i'"},
        {"match bindings stay in their arm",
         R"(fn f(v) {
    bind m = "outer"
    bind r = match v { ok(m) => m * 2, bad(e) => e }
    print(r, " ", m)
}
bind start = do {
    f(ok(21))
    f(bad("no"))
})",
         "42 outer\nno outer\n"},
        {"a closure keeps the frame as it was when made",
         R"(fn f() {
    bind k = 1
    bind g = |x| x + k
    bind k = 2
    print(g(10), " ", k)
    bind h = | | k
    bind k = 3
    h()
}
bind start = do { print(f()) })",
         "11 2\n2\n"},
        {"closures inside closures and their own bindings",
         R"(fn make(n) {
    |x| do {
        bind y = x + n
        bind add = |z| z + y
        add(1)
    }
}
bind start = do {
    bind f = make(10)
    print(f(1), " ", f(2))
})",
         "12 13\n"},
        {"a closure made in a loop sees the frame of its own round",
         R"(bind k = "global"
fn late() {
    bind out = ""
    bind i = 0
    while i < 2 {
        bind g = |x| x + k
        bind out = out + g("v") + ","
        bind k = "local" + str(i)
        bind i = i + 1
    }
    out
}
bind start = do { print(late()) })",
         "vglobal,vlocal0,\n"},
        {"an argument that rebinds the called name calls the new value",
         R"(fn swap() {
    bind g = |x| "g"
    bind h = |x| "h"
    bind i = 0
    bind first = g(0)
    first + g(while i < 1 { bind g = h
        bind i = i + 1 })
}
bind start = do { print(swap()) })",
         "gh\n"},
        {"captures through two closures are taken when each is made",
         R"(fn nested() {
    bind a = 2
    bind mk = |x| |y| x + y + a
    bind add = mk(10)
    bind a = 100
    add(1)
}
bind start = do { print(nested()) })",
         "13\n"},
        {"closures running do and match, and passed to a list built-in",
         R"(fn with_do() {
    bind k = 3
    bind g = |x| do { bind t = x + k
        t * 2 }
    bind m = |x| match x { 1 => k, _ => x }
    bind l = list_map([1, 2], |v| v + k)
    print(g(1), " ", m(1), " ", m(7), " ", l)
}
bind start = do { with_do() })",
         "8 3 7 [4, 5]\n"},
        {"a closure's debug form lists the bindings it saw that its body reads, by name",
         R"(fn shown() {
    bind q = 1
    bind w = "two"
    bind g = |x| x + q
    g + 1
}
bind start = do { shown() })",
         "error: cannot add Fn([\"x\"], [Expr(BinOp(Add, Ident(\"x\"), Ident(\"q\")))], {\"q\": Number(1.0)}) "
         "and Number(1.0)"},
        {"the debug form of a closure made by a closure",
         R"(fn shown_nested() {
    bind a = 2
    bind mk = |x| |y| x + y + a
    bind add = mk(10)
    add + 1
}
bind start = do { shown_nested() })",
         "error: cannot add Fn([\"y\"], [Expr(BinOp(Add, BinOp(Add, Ident(\"x\"), Ident(\"y\")), Ident(\"a\")))], "
         "{\"a\": Number(2.0), \"x\": Number(10.0)}) and Number(1.0)"},
        {"a missing argument reads the global of the parameter's name",
         R"(bind b = 100
fn add(a, b) { a + b }
bind start = do { print(add(1), " ", add(1, 2), " ", add(1, 2, 3)) })",
         "101 3 3\n"},
        {"a local function value shadows the user function",
         R"(fn g() { "user" }
fn f() {
    bind first = g()
    bind g = | | "local"
    print(first, " ", g())
}
bind start = do { f() })",
         "user local\n"},
        {"a remembered call site meets a local a later round binds to the name",
         R"(fn twice(x) { x * 2 }
fn f() {
    bind total = 0
    bind i = 0
    while i < 4 {
        bind total = total + twice(i)
        bind twice = |x| x + 100
        bind i = i + 1
    }
    total
}
bind start = do { print(f(), " ", f()) })",
         "306 306\n"},
        {"an argument that binds the called name: the call follows the new meaning",
         R"(fn twice(x) { x * 2 }
fn f(n) {
    bind a = twice(n)
    bind b = twice(if n > 0 { bind twice = |x| x + 100
        n } else { 0 })
    print(a, " ", b)
}
bind start = do { f(3) })",
         "6 103\n"},
        {"a repeated parameter name takes the last argument",
         R"(fn f(a, a) { a }
bind start = do { print(f(1, 2)) })",
         "2\n"},
        {"in-place list changes under every spelling keep other copies",
         R"(fn f() {
    bind xs = [1]
    bind keep = xs
    bind xs = ajouter_liste(xs, 2)
    bind xs = list_push(xs, 3)
    bind xs = 设元素(xs, 0, "a")
    do { bind xs = list_push(xs, "inner") }
    print(xs, " ", keep)
}
bind start = do { f() })",
         "[a, 2, 3] [1]\n"},
        {"the entry's own bindings and a user function of a built-in's name",
         R"(fn len(x) { "mine" }
bind start = do {
    bind n = 3
    bind n = n * 2
    print(n, " ", len([1, 2]))
})",
         "6 mine\n"},
        {"errors name the call and keep their texts",
         R"(fn f(n) { if n == 0 { missing() } else { f(n - 1) } }
bind start = do { f(3) })",
         "error: unknown function 'missing'"},
    };
    // In the row with the remembered call site, round 0 calls the user function and adds 0, then
    // the local closure adds 101, 102 and 103, giving 306. The second f() gives 306 again because
    // the local binding ended with its frame, so the site must go back to the user function.
    for (const auto& c : cases) EXPECT_EQ(run_source(c.src), c.expect) << c.what;
}

// The marks (1 moves, 0 shares) of the binds of one local's name to
// another, in the order they stand, nested blocks after their statement.
void bind_marks(const tovu::lang::Block& b, std::string& out);
// Walks just the places where the cases put nested blocks: loop, do, if and match bodies, and the
// arguments of calls and method calls. Conditions, the sequence of a for, the matched value, a
// method's receiver, operands and closure bodies are not entered, so a bind placed there adds no
// mark and a new case that needs one must extend this switch.
void bind_marks(const tovu::lang::Expr& e, std::string& out) {
    using tovu::lang::Expr;
    switch (e.kind()) {
        case Expr::While: bind_marks(e.as<tovu::lang::WhileExpr>().body, out); break;
        case Expr::For: bind_marks(e.as<tovu::lang::ForExpr>().body, out); break;
        case Expr::Do: bind_marks(e.as<tovu::lang::DoExpr>().body, out); break;
        case Expr::If: {
            const auto& f = e.as<tovu::lang::IfExpr>();
            // Taken in source order, then, else-ifs, else, because the marks are compared as one
            // string and their position tells which bind each belongs to.
            bind_marks(f.then, out);
            for (const auto& ei : f.elseifs) bind_marks(ei.body, out);
            if (f.else_body) bind_marks(*f.else_body, out);
            break;
        }
        case Expr::Match:
            for (const auto& arm : e.as<tovu::lang::MatchExpr>().arms) bind_marks(arm.body, out);
            break;
        case Expr::Call:
            for (const auto& a : e.as<tovu::lang::CallExpr>().args) bind_marks(a, out);
            break;
        case Expr::MethodCall:
            for (const auto& a : e.as<tovu::lang::MethodCallExpr>().args) bind_marks(a, out);
            break;
        default: break;
    }
}
// Calls the expression overload for nested blocks, which calls back here; that is why this one is
// declared ahead of it. Return statements are passed over.
void bind_marks(const tovu::lang::Block& b, std::string& out) {
    for (const auto& st : b) {
        if (st.kind() == tovu::lang::Stmt::Bind) {
            const auto& bs = std::get<tovu::lang::BindStmt>(st.node);
            // A mark is written just when the value is a bare name, so `bind a = list_push(a, i)`
            // leaves no character. The flag read here is filled in by resolve_body, so the walk
            // means something only after that has run.
            if (bs.value.kind() == tovu::lang::Expr::Ident) out += bs.take ? '1' : '0';
            bind_marks(bs.value, out);
        } else if (st.kind() == tovu::lang::Stmt::Expr) {
            bind_marks(std::get<tovu::lang::ExprStmt>(st.node).expr, out);
        }
    }
}

// `bind a = xs` moves the value only when no path reads `xs` again before
// binding it anew; every other shape shares it, so the old name keeps its
// value when the new one is changed. Results on both roads are the golden
// program bind-moves-list's.
TEST(ResolvedFrames, BindsOfAnotherNameMoveOnlyWhenItIsNotReadAgain) {
    // The source is a single function that is resolved but not run, so names such as two or Some
    // need no definition here. The marks hold one character for each name-to-name bind.
    struct Case {
        const char* what;
        const char* fn;
        const char* marks;
    };
    // In the first row both binds move: xs gets a new value from a before it is read again, and a
    // is bound anew at the top of the next round. Without that rebinding, the next round and the
    // final read still need xs, so it is shared. The for row shares even though its round binds
    // xs, since every round starts from the outer frame and needs the old value there. In the
    // argument rows, the enclosing call already names g1, so moving it out from inside a later
    // argument would take the value the call is about to use.
    const Case cases[] = {
        {"a loop's round rebinds both", R"(fn f(n) {
    bind xs = []
    bind i = 0
    while i < n {
        bind a = xs
        bind a = list_push(a, i)
        bind xs = a
        bind i = i + 1
    }
    xs
})", "11"},
        {"the next round reads it", R"(fn f(n) {
    bind xs = [1]
    bind i = 0
    while i < n {
        bind a = xs
        bind a = list_push(a, i)
        bind i = i + 1
    }
    xs
})", "0"},
        {"a parameter", R"(fn f(out, v) {
    bind res = out
    bind res = list_push(res, v)
    res
})", "1"},
        {"a parameter returned", R"(fn f(out, v) {
    bind res = out
    bind res = list_push(res, v)
    out
})", "0"},
        {"read after a branch", R"(fn f(c) {
    bind xs = [1]
    if c {
        bind a = xs
        bind a = list_push(a, 2)
    }
    xs
})", "0"},
        {"read in one branch only", R"(fn f(c) {
    bind xs = [1]
    bind a = xs
    if c {
        return len(xs)
    }
    a
})", "0"},
        {"a closure made after reads it", R"(fn f() {
    bind xs = [1]
    bind a = xs
    bind g = |z| len(xs) + z
    g(0)
})", "0"},
        {"a field read after", R"(fn f(bag) {
    bind b = bag
    bind n = bag.items
    len(b) + n
})", "0"},
        {"read by the index of a later read", R"(fn f() {
    bind xs = [1, 2]
    bind a = xs
    a[len(xs) - 1]
})", "0"},
        {"a for loop's round binds it", R"(fn f() {
    bind xs = [1]
    for k in [1, 2] {
        bind a = xs
        bind xs = list_push(a, k)
    }
    xs
})", "0"},
        {"a bind among the arguments of the call that changes it", R"(fn f() {
    bind g1 = [1, 2, 3]
    bind g1 = list_push(g1, do {
        bind q = g1
        len(q)
    })
    g1
})", "0"},
        {"a bind among a method's arguments, its receiver", R"(fn f() {
    bind g1 = [1, 2, 3]
    bind g1 = g1.push(do {
        bind q = g1
        len(q)
    })
    g1
})", "0"},
        {"a bind among the arguments of a call that names it", R"(fn f(two) {
    bind g1 = [1, 2, 3]
    two(g1, do {
        bind q = g1
        len(q)
    })
})", "0"},
        {"a bind among the arguments of a call that names it not", R"(fn f() {
    bind g1 = [1, 2, 3]
    bind n = len(do {
        bind q = g1
        q
    })
    n
})", "1"},
        {"a match arm's name", R"(fn f(v) {
    match v {
        Some(inner) => do {
            bind a = inner
            len(a)
        },
        _ => 0,
    }
})", "0"},
    };
    // Works on the parsed tree directly, without an interpreter, so a mark is checked even where
    // sharing and moving would print the same result.
    for (const Case& c : cases) {
        auto parsed = tovu::lang::tokenize_and_parse(c.fn);
        ASSERT_TRUE(parsed.ok()) << c.what << ": " << *parsed.error;
        // Exactly one item is required, since the line below takes the first one as a function and
        // std::get throws on another kind.
        ASSERT_EQ(parsed.items.size(), 1u) << c.what;
        // Not const, because resolve_body writes slots and marks into the tree itself.
        auto& fn = std::get<tovu::lang::FnItem>(parsed.items[0].node);
        resolve_body(fn.body, fn.params);
        std::string marks;
        bind_marks(fn.body, marks);
        EXPECT_EQ(marks, c.marks) << c.what;
        // Resolved again, the marks are the same.
        resolve_body(fn.body, fn.params);
        std::string again;
        bind_marks(fn.body, again);
        EXPECT_EQ(again, marks) << c.what;
    }
}

// A frame of many names is indexed by hash once it grows past a few
// dozen: names bound before and after that point, rebound, captured by a
// closure and repeated as parameters must keep their slots.
TEST(ResolvedFrames, LargeFramesKeepEveryName) {
    // Builds a function with the parameters v0 and w, w and then v1 to v39, enough names to pass
    // the point where the index changes.
    std::string body;
    // Each name is the one before it plus one, so with v0 = 0 every vN holds N, and a name that
    // got the wrong slot would disturb the numbers after it.
    for (int i = 1; i < 40; ++i)
        body += "    bind v" + std::to_string(i) + " = v" + std::to_string(i - 1) + " + 1\n";
    // Stands after the chain, so v3 was already worked out from the old v2 and stays 3. The
    // rebinding must find the slot v2 was given while the frame was still small.
    body += "    bind v2 = v2 * 100\n";
    body += "    bind pick = | k | k + v3 + v38\n";
    const std::string src = "fn f(v0, w, w) {\n" + body +
                            "    print(v0, \" \", v2, \" \", v24, \" \", v25, \" \", v39, \" \", w, \" \", pick(1000))\n}\n"
                            "bind start = do { f(0, 7, 8) }";
    // v2 is 2 * 100 = 200, w is the last of its two arguments, 8, and pick(1000) is 1000 + 3 + 38
    // = 1041, which reads one captured name from each side of the change.
    EXPECT_EQ(run_source(src), "0 200 24 25 39 8 1041\n");
}

// A function's frame is worked out when it is first called or first taken
// as a value, not when the program is loaded: whichever comes first, the
// body then runs with its slots as it always did.
TEST(ResolvedFrames, FramesAreWorkedOutOnFirstUse) {
    struct Case {
        const char* what;
        const char* src;
        const char* expect;
    };
    // Each row reaches its function by a different first use. In the recursive row the inner calls
    // arrive while the first is still running, and count(4) adds 1 four times before n reaches 0.
    // Every body binds or captures a local, so running it without its slots worked out would show
    // in the result.
    const Case cases[] = {
        {"taken as a value before any call",
         R"(fn twice(x) { bind y = x * 2
    y }
bind start = do {
    bind g = twice
    print(g(3), " ", twice(4))
})",
         "6 8\n"},
        {"handed to another function and called there",
         R"(fn twice(x) { bind y = x * 2
    y }
fn apply(f, v) { f(v) }
bind start = do { print(apply(twice, 5)) })",
         "10\n"},
        {"first called from inside its own first call",
         R"(fn count(n) { bind m = n - 1
    if n == 0 { 0 } else { 1 + count(m) } }
bind start = do { print(count(4)) })",
         "4\n"},
        {"captured by a closure made in another function",
         R"(fn scale(k) { bind f = | x | x * k
    f }
bind start = do {
    bind by3 = scale(3)
    print(by3(7))
})",
         "21\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(run_source(c.src), c.expect) << c.what;

    // Loading leaves a function nobody calls as parsed.
    auto parsed = tovu::lang::tokenize_and_parse(R"(fn unused(a) { bind b = a
    b }
fn used(a) { bind b = a
    b }
bind start = do { print(used(1)) })");
    ASSERT_TRUE(parsed.ok());
    std::string out;
    set_stdout_capture(&out);
    Interpreter in;
    // The items are moved into the run, so from here on the functions are inspected through the
    // interpreter's table and not through parsed.
    auto err = run_program(in, std::move(parsed.items));
    // Cleared before the assertions below, because a failing ASSERT leaves the test at once and
    // would leave the capture pointing at a destroyed string.
    set_stdout_capture(nullptr);
    ASSERT_FALSE(err) << *err;
    EXPECT_EQ(out, "1\n");
    // Gives the slot of the first statement in a function's body. That statement has to be a bind,
    // and the function has to be registered, or the lookup throws.
    auto bind_slot = [&](const char* name) {
        const tovu::lang::Block& body = *in.functions.at(name)->body;
        return std::get<tovu::lang::BindStmt>(body.at(0).node).slot;
    };
    // -1 is what a bind holds while its body is still as parsed; a resolved bind has a slot from 0
    // up. A negative value for the called function, or another value for the uncalled one, would
    // mean the work was done at the wrong time.
    EXPECT_EQ(bind_slot("unused"), -1);
    EXPECT_GE(bind_slot("used"), 0);
}

// A call site may remember the function it found, so registering a name again has to make that
// memory stale. Both ways are tried: a user function replaced by another, and a built-in hidden by
// a new user function.
TEST(ResolvedFrames, RedefinitionReachesRememberedCallSites) {
    Interpreter in;
    ASSERT_FALSE(register_item(in, "", fn_item("f", {}, {ret(num(1))})));
    // g holds the call site under test, and g itself is never registered again, so a changed
    // answer can come just from the site inside it.
    ASSERT_FALSE(register_item(in, "", fn_item("g", {}, {ret(call("f", {}))})));
    std::vector<Value> none;
    EXPECT_EQ(outcome(call_builtin(in, "g", none)), "1");
    // The same call a second time, so that the site has been through the remembered path before f
    // is replaced.
    EXPECT_EQ(outcome(call_builtin(in, "g", none)), "1");
    // a module registered later replaces f: the call inside g follows
    ASSERT_FALSE(register_item(in, "", fn_item("f", {}, {ret(num(2))})));
    EXPECT_EQ(outcome(call_builtin(in, "g", none)), "2");
    // a function that shadows a built-in the site already called
    ASSERT_FALSE(register_item(in, "", fn_item("h", {}, {ret(call("abs", {num(-3)}))})));
    EXPECT_EQ(outcome(call_builtin(in, "h", none)), "3");
    EXPECT_EQ(outcome(call_builtin(in, "h", none)), "3");
    // Until now the site in h reached the built-in abs and gave 3 for -3. The new function has the
    // same name and ignores its argument, so the text can come from nowhere else.
    ASSERT_FALSE(register_item(in, "", fn_item("abs", {"x"}, {ret(str("user abs"))})));
    EXPECT_EQ(outcome(call_builtin(in, "h", none)), "user abs");
    EXPECT_TRUE(in.call_stack.empty());
}

// A function value called through a local runs without a copy of its own
// when the arguments only read bindings: the local keeps it alive, and the
// arguments cannot rebind the name. Values move between frames without
// changing what anything else holds. Each case: what it printed, then the
// error and the trace of calls, outermost first.
TEST(ResolvedFrames, ClosureCallsThroughLocals) {
    // The expected text joins three things in order: the printed output, "error: " with the
    // message, and for short traces " | " followed by the calls.
    struct Case {
        const char* what;
        const char* src;
        const char* expect;
    };
    // In the first row b * 2 is 2 and the additions go left to right, so "n" takes on 2, 5 and "!"
    // to make "n25!"; the second closure ignores its third argument and gives 10 - 2 = 8. In the
    // rebinding row the argument itself yields 2 after f has become x * 100, so the answer is 200
    // and not the 3 of the closure passed in. In the row that grows lists, each call returns a
    // longer list while xs stays [1] and ys stays [1, 2].
    const Case cases[] = {
        {"plain arguments: locals, numbers, texts and operators on them",
         R"(fn apply(f, a, b) { f(a, b * 2, "!") }
bind start = do {
    bind k = 5
    bind join = |x, y, z| x + y + k + z
    print(apply(join, "n", 1), " ", apply(|x, y, z| x - y, 10, 1))
})",
         "n25! 8\n"},
        {"the callee's parameter holds the only reference to the closure",
         R"(fn apply(f, x) { f(x) }
fn make(k) { |x| [x, k] }
bind start = do { print(apply(make("k"), 1), " ", apply(make(make(2)), 0)) })",
         "[1, k] [0, <fn>]\n"},
        {"an argument that rebinds the called name first: the new binding is called",
         R"(fn g(f) { f(if true { bind f = |x| x * 100
    2 } else { 0 }) }
bind start = do { print(g(|x| x + 1)) })",
         "200\n"},
        {"a list handed through a closure and grown there leaves the caller's list alone",
         R"(fn grow(xs, v) { bind xs = list_push(xs, v)
    xs }
fn apply(f, x) { f(x) }
bind start = do {
    bind xs = [1]
    bind ys = apply(|v| grow(xs, v), 2)
    bind zs = apply(|v| grow(ys, v), 3)
    print(xs, ys, zs)
})",
         "[1][1, 2][1, 2, 3]\n"},
        {"a global closure and a global it reads",
         R"(bind base = 40
bind add = |x| x + base
fn apply(f, x) { f(x) }
bind start = do { print(apply(add, 2)) })",
         "42\n"},
        {"an error inside a closure called through a parameter",
         R"(fn apply(f, x) { f(x) }
bind start = do { apply(|x| apply(|y| y - "a", x), 1) })",
         "error: cannot convert 'a' to number | start > apply > <closure> > apply > <closure>"},
        {"calling something that is no function through a parameter",
         R"(fn apply(f, x) { f(x) }
bind start = do { apply(3, 1) })",
         "error: unknown function 'f' | start > apply"},
        {"recursion through a closure handed to itself stops at the depth limit",
         R"(fn go(g, n) { g(g, n) }
bind start = do { go(|g, n| g(g, n + 1), 0) })",
         "error: call depth limit exceeded"},
    };
    for (const auto& c : cases) {
        auto parsed = tovu::lang::tokenize_and_parse(c.src);
        ASSERT_TRUE(parsed.ok()) << c.what;
        std::string out;
        set_stdout_capture(&out);
        // Made here instead of through run_source, since the trace, the call stack and the depth
        // are read from the interpreter after the run. A new one for each row also keeps one row's
        // functions and error trace out of the next.
        Interpreter in;
        auto err = run_program(in, parsed.items);
        set_stdout_capture(nullptr);
        if (err) {
            out += "error: " + *err;
            // Checked before the trace is dereferenced. The capture is already cleared, so leaving
            // the test here does not leave it pointing at out.
            ASSERT_TRUE(in.error_trace) << c.what;
            const auto& trace = *in.error_trace;
            // The depth case's trace is as deep as the stack allows: only its ends.
            if (trace.size() > 8) {
                // Nothing is added to the output on this path, so the expected text of the depth
                // row ends with the error message. The ends still show that the calls went from
                // start through go into the closure.
                EXPECT_EQ(trace.front(), "start") << c.what;
                EXPECT_EQ(trace[1], "go") << c.what;
                EXPECT_EQ(trace.back(), "<closure>") << c.what;
            } else {
                // The first name is set off from the message by a bar and later ones are joined by
                // arrows, as in "unknown function 'f' | start > apply".
                for (std::size_t i = 0; i < trace.size(); ++i) out += (i ? " > " : " | ") + trace[i];
            }
        }
        // Stack and depth must be back to empty after failures too, including the run stopped at
        // the depth limit, where many nested calls are unwound at once. A call path that skips its
        // cleanup on an error would be caught here.
        EXPECT_TRUE(in.call_stack.empty()) << c.what;
        EXPECT_EQ(in.call_depth, 0u) << c.what;
        EXPECT_EQ(out, c.expect) << c.what;
    }
}

// The operators on numbers held in locals take a shorter road; it must give
// the bits the general operator gives (signed zeros, NaN, tolerance).
TEST(ResolvedFrames, NumberOperatorsMatchTheGeneralRule) {
    // Every operator is run twice on each pair: once as a user function whose operands are
    // parameters, and once by handing the same values straight to eval_binary_op, whose answer is
    // taken as the rule.
    Interpreter in;
    const BinaryOp ops[] = {BinaryOp::Add, BinaryOp::Sub, BinaryOp::Mul, BinaryOp::Div, BinaryOp::Rem,
                            BinaryOp::Eq,  BinaryOp::Ne,  BinaryOp::Lt,  BinaryOp::Gt,  BinaryOp::Le,
                            BinaryOp::Ge,  BinaryOp::And, BinaryOp::Or};
    for (BinaryOp op : ops) {
        // The enum's number keeps the names distinct, and the second loop builds the same name
        // again to find the function.
        std::string name = "op" + std::to_string(static_cast<int>(op));
        ASSERT_FALSE(register_item(in, "", fn_item(name, {"a", "b"}, {expr_stmt(bin(op, id("a"), id("b")))})));
    }
    const double inf = INFINITY, nan = NAN;
    // 0.1 + 0.2 is not the same double as 0.3, so that pair shows whether both roads compare with
    // the same tolerance. The two zeros, the infinities and NaN cover the results where a plain
    // machine operation and the language's rule could part.
    const double values[] = {0.0, -0.0, 1, -1, 2, -4, 7, -7, 3, -3, 5.5, 0.1 + 0.2, 0.3, 9007199254740992.0,
                             -9007199254740993.0, 1e300, inf, -inf, nan};
    for (BinaryOp op : ops) {
        std::string name = "op" + std::to_string(static_cast<int>(op));
        for (double a : values)
            for (double b : values) {
                std::vector<Value> args{N(a), N(b)};
                BuiltinResult got = call_builtin(in, name, args);
                EvalResult want = eval_binary_op(op, N(a), N(b));
                // No pair may end in an error, so division and remainder by either zero have to
                // give a value on both roads.
                ASSERT_TRUE(got.ok() && want.ok());
                // The kinds are compared first and stop the test when they differ, because the
                // branch below is chosen from the wanted value alone and reads the other one in
                // the same way.
                ASSERT_EQ(got.value().kind(), want.value().kind()) << name << " " << a << " " << b;
                if (want.value().is_number()) {
                    double g = got.value().as_number(), w = want.value().as_number();
                    // Bytes are compared because == calls 0.0 and -0.0 equal and would hide a lost
                    // sign. NaN is the exception: it has many bit patterns, so it is enough that
                    // both results are NaN.
                    EXPECT_TRUE(std::memcmp(&g, &w, sizeof g) == 0 || (std::isnan(g) && std::isnan(w)))
                        << name << "(" << a << ", " << b << ") gave " << g << ", want " << w;
                } else {
                    EXPECT_EQ(got.value().as_bool(), want.value().as_bool()) << name << "(" << a << ", " << b << ")";
                }
            }
    }
}

}  // namespace
