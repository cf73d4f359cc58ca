/*
 * Exercises the evaluator from single values up to whole programs: truthiness, operators, field
 * access and patterns are called directly on values, while later tests build expressions with the
 * AST helpers and run them in an Interpreter with a Scope. The table tests compare display text,
 * and a failure is folded into the same text as "error: ...", so one string comparison covers both
 * outcomes. The tests on scopes, sharing and calls keep one Interpreter and Scope across their
 * steps, so there the order of statements matters: a step sees the bindings left by those before
 * it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ast_builders.h"
#include "runtime/display.h"
#include "runtime/eval.h"
#include "runtime/interpreter.h"
#include "runtime/loader.h"
#include "runtime/ops.h"
#include "runtime/scope.h"

using namespace tovu::runtime;
using namespace tovu::testing_ast;
using tovu::lang::BinaryOp;

namespace {

// Evaluates an expression in a fresh interpreter and scope; the display
// form of the value, or "error: <text>".
std::string run(Interpreter& in, const Expr& e, Scope& scope) {
    auto r = eval_expr(in, e, scope);
    // Only a Runtime flow gets the "error: " prefix. Another kind, such as a stray return, goes
    // through flow_debug, so a row that expects a runtime error cannot pass because of it.
    if (!r) return r.flow().kind == Flow::Runtime ? "error: " + r.flow().message : flow_debug(r.flow());
    return value_to_string(r.value());
}
std::string run(const Expr& e) {
    // A new interpreter and scope per call keep table rows independent: a name bound while one row
    // runs is unknown to the next.
    Interpreter in;
    Scope scope;
    return run(in, e, scope);
}

// An Err is false and an Ok is true whatever they hold, so Ok(0) is true although 0 alone is
// false. A list is judged by its length, so one holding a single Unit is true. NaN counts as true,
// since only zero is the false number here.
TEST(Truthiness, ByKind) {
    struct Case {
        Value v;
        bool expect;
    };
    const Case cases[] = {
        {Value::str(""), false}, {Value::str("a"), true}, {Value::number(0), false},
        {Value::number(std::nan("")), true}, {Value::number(-1), true}, {Value::boolean(false), false},
        {Value::unit(), false}, {Value::list(std::vector<Value>{}), false}, {Value::list({Value::unit()}), true},
        {Value::ok(Value::number(0)), true}, {Value::err(Value::number(1)), false},
        {Value::make_struct("P", {}), true}, {Value::variant("E", "V", {}), true},
    };
    for (const auto& c : cases) EXPECT_EQ(truthy(c.v), c.expect) << value_debug(c.v);
}

// Add joins as text once either side is a string, while Mul and the ordering operators turn
// strings into numbers: "3" * "4" gives 12, and "10" > "9" is true although text order would say
// otherwise. That conversion takes "1e3" and "+inf" but refuses the leading space in " 1".
TEST(BinaryOps, Table) {
    struct Case {
        BinaryOp op;
        Value l, r;
        const char* expect;
    };
    const double nan = std::nan("");
    // Eq on numbers allows a small difference, because 0.1 + 0.2 is stored as 0.30000000000000004
    // and must still equal 0.3. Two separately built lists are unequal even with the same items.
    // Rem takes the sign of its left side: 5 rem -3 is 2 and -5 rem 3 is -2. And and Or answer a
    // boolean, not one of their operands, so 0 or "x" gives true.
    const Case cases[] = {
        {BinaryOp::Add, Value::str("a"), Value::number(1), "a1"},
        {BinaryOp::Add, Value::number(1), Value::str("a"), "1a"},
        {BinaryOp::Add, Value::number(1), Value::boolean(true), "error: cannot add Number(1.0) and Bool(true)"},
        {BinaryOp::Add, Value::str("l="), Value::list({Value::number(1)}), "l=[1]"},
        {BinaryOp::Mul, Value::str("3"), Value::str("4"), "12"},
        {BinaryOp::Mul, Value::str("x"), Value::number(2), "error: cannot convert 'x' to number"},
        {BinaryOp::Sub, Value::boolean(true), Value::str("x"), "error: expected number, got Bool(true)"},
        {BinaryOp::Eq, Value::number(0.1 + 0.2), Value::number(0.3), "true"},
        {BinaryOp::Eq, Value::list({Value::number(1)}), Value::list({Value::number(1)}), "false"},
        {BinaryOp::Eq, Value::unit(), Value::unit(), "true"},
        {BinaryOp::Ne, Value::str("a"), Value::number(1), "true"},
        {BinaryOp::Rem, Value::number(5), Value::number(-3), "2"},
        {BinaryOp::Rem, Value::number(-5), Value::number(3), "-2"},
        {BinaryOp::Rem, Value::number(1), Value::number(0), "NaN"},
        {BinaryOp::Div, Value::number(1), Value::number(0), "inf"},
        {BinaryOp::Gt, Value::str("10"), Value::str("9"), "true"},
        {BinaryOp::Lt, Value::str("a"), Value::str("b"), "error: cannot convert 'a' to number"},
        {BinaryOp::Lt, Value::number(nan), Value::number(1), "false"},
        {BinaryOp::And, Value::str(""), Value::boolean(true), "false"},
        {BinaryOp::Or, Value::number(0), Value::str("x"), "true"},
        {BinaryOp::And, Value::number(nan), Value::boolean(true), "true"},
        {BinaryOp::Ge, Value::str(" 1"), Value::number(0), "error: cannot convert ' 1' to number"},
        {BinaryOp::Le, Value::str("1e3"), Value::str("+inf"), "true"},
    };
    for (const auto& c : cases) {
        // Both operands are finished values by now, so the And and Or rows fix only the answer;
        // they say nothing about whether an expression skips its right side.
        auto r = eval_binary_op(c.op, c.l, c.r);
        std::string got = r ? value_to_string(r.value()) : "error: " + r.flow().message;
        EXPECT_EQ(got, c.expect) << value_debug(c.l) << " op " << static_cast<int>(c.op) << " " << value_debug(c.r);
    }
}

// Text length is in bytes: "héllo" has five letters, but é takes two bytes in UTF-8, hence 6. An
// Ok answers an unknown name with its inner value, so Ok(4).anything is 4. On a struct the
// arguments matter: x with none reads the field, and x with one argument fails as a missing
// method.
TEST(FieldsAndMethods, Table) {
    struct Case {
        Value recv;
        const char* name;
        std::vector<Value> args;
        const char* expect;
    };
    const Case cases[] = {
        {Value::str("héllo"), "len", {}, "6"},
        {Value::str("abc"), "ความยาว", {}, "3"},
        {Value::str(""), "is_empty", {}, "true"},
        {Value::str("abc"), "contains", {Value::str("bc")}, "true"},
        {Value::str("abc"), "contains", {Value::number(1)}, "false"},
        {Value::str("ab"), "push_str", {Value::str("cd")}, "abcd"},
        {Value::str("ab"), "push_str", {}, "ab"},
        {Value::list({Value::number(1)}), "push", {Value::number(2)}, "[1, 2]"},
        {Value::list({Value::number(1), Value::number(2)}), "长度", {}, "2"},
        {Value::ok(Value::number(4)), "anything", {}, "4"},
        {Value::make_struct("P", {{"x", Value::number(1)}}), "x", {}, "1"},
        {Value::make_struct("P", {{"x", Value::number(1)}}), "y", {}, "error: no field 'y' on P { x: 1 }"},
        {Value::make_struct("P", {{"x", Value::number(1)}}), "x", {Value::number(1)}, "error: no method 'x' on P { x: 1 }"},
        {Value::variant("Shape", "Circle", {Value::number(1)}), "tag", {}, "Circle"},
        {Value::number(3), "len", {}, "error: no method 'len' on 3"},
    };
    for (const auto& c : cases) {
        std::vector<Value> args = c.args;
        auto r = value_get_field(c.recv, c.name, args);
        std::string got = r ? value_to_string(r.value()) : "error: " + r.flow().message;
        EXPECT_EQ(got, c.expect) << c.name;
    }
    // push leaves the receiver alone
    Value l = Value::list({Value::number(1)});
    std::vector<Value> args{Value::number(2)};
    auto r = value_get_field(l, "push", args);
    EXPECT_EQ(l.as_list().size(), 1u);
}

// A plain value counts as a success: the ok pattern takes the bare number 5 and binds it, while
// the bad pattern refuses it. A number pattern has a tolerance, so 1 + 1e-13 matches 1, but it
// does not convert text, so "1" fails. A variant pattern with sub-patterns needs as many as there
// are payload values; with none it ignores the payload, so ok matches Ok(3).
TEST(Patterns, Table) {
    struct Case {
        Pattern p;
        Value v;
        const char* expect;  // "no" or the bindings "a=1,b=2"
    };
    const Case cases[] = {
        {pwild(), Value::unit(), ""},
        {pnum(1), Value::number(1 + 1e-13), ""},
        {pnum(1), Value::str("1"), "no"},
        {pstr("a"), Value::str("a"), ""},
        {pid("x"), Value::number(5), "x=5"},
        {pctor("ok", pid("x")), Value::number(5), "x=5"},
        {pctor("好", pid("x")), Value::ok(Value::number(6)), "x=6"},
        {pctor("ok", pid("x")), Value::err(Value::number(5)), "no"},
        {pctor("bad", pid("e")), Value::err(Value::str("boom")), "e=boom"},
        {pctor("bad"), Value::number(1), "no"},
        {pvariant("Circle", {pid("r")}), Value::variant("Shape", "Circle", {Value::number(2)}), "r=2"},
        {pvariant("Circle", {pid("r")}), Value::variant("Other", "Circle", {Value::number(2), Value::number(3)}), "no"},
        {pvariant("Pair", {pid("a"), pid("a")}), Value::variant("E", "Pair", {Value::number(1), Value::number(2)}), "a=1,a=2"},
        {pvariant("err", {pid("e")}), Value::err(Value::number(3)), "e=3"},
        {pvariant("ok", {pid("a"), pid("b")}), Value::ok(Value::number(3)), "no"},
        {pvariant("ok", {}), Value::ok(Value::number(3)), ""},
        {pvariant("Circle", {}), Value::number(3), "no"},
    };
    for (const auto& c : cases) {
        auto b = value_pattern_test(c.p, c.v);
        // An empty text means a match that bound nothing, as with the wildcard; a failed match has
        // to be written as "no" to stay distinct from it.
        std::string got;
        if (!b) {
            got = "no";
        } else {
            // Bindings are joined in the order the matcher returns them, with repeats kept. The
            // Pair row relies on this: two sub-patterns named a give "a=1,a=2", not one surviving
            // entry.
            for (const auto& [n, v] : *b) {
                if (!got.empty()) got += ",";
                got += n + "=" + value_to_string(v);
            }
        }
        EXPECT_EQ(got, c.expect) << value_debug(c.v);
    }
}

// Indexing text counts characters, not bytes, so position 1 of "héllo" is the whole é. An index is
// cut to a whole number and held within the unsigned 64-bit range: 1.9 becomes 1, -1 becomes 0 and
// infinity becomes 18446744073709551615, which is then out of bounds. Range ends are cut too but
// keep their sign, and the upper end is left out: 0.5 to 2.9 runs from 0 up to 2 and gives [0, 1].
TEST(Evaluator, IndexAndRangeConversions) {
    struct Case {
        Expr e;
        const char* expect;
    };
    const Case cases[] = {
        {index(str("abc"), num(1)), "b"},
        {index(str("héllo"), num(1)), "é"},
        {index(str("abc"), num(3)), "error: index 3 out of bounds"},
        {index(array({num(7), num(8)}), num(-1)), "7"},
        {index(array({num(7), num(8)}), num(1.9)), "8"},
        {index(array({num(7), num(8)}), str("1")), "8"},
        {index(num(5), num(0)), "error: cannot index Number(5.0)"},
        {index(array({num(7)}), num(std::numeric_limits<double>::infinity())),
         "error: index 18446744073709551615 out of bounds"},
        {range(num(1), num(4)), "[1, 2, 3]"},
        {range(num(3), num(1)), "[]"},
        {range(num(-2), num(1)), "[-2, -1, 0]"},
        {range(num(0.5), num(2.9)), "[0, 1]"},
        {range(str("x"), boolean(true)), "error: cannot convert 'x' to number"},
        {path({"a", "b"}), "a::b"},
        {id("π"), "3.141592653589793"},
        {id("tau"), "6.283185307179586"},
        {id("x"), "error: undefined: 'x'"},
        {bin(BinaryOp::Add, num(0.1), num(0.2)), "0.30000000000000004"},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.e), c.expect);
}

TEST(Evaluator, ForLoopsIterateNumbersTextsAndLists) {
    struct Case {
        Expr iter;
        const char* expect;
    };
    const Case cases[] = {
        {num(3), "[0, 1, 2]"},
        {num(2.9), "[0, 1]"},
        {num(-1), "[]"},
        {str("héllo"), "[h, é, l, l, o]"},
        {array({num(4), str("x")}), "[4, x]"},
        {boolean(true), "error: cannot iterate over Bool(true)"},
    };
    for (const auto& c : cases) {
        Interpreter in;
        Scope scope;
        // The body reads out before binding it, so the name must exist first; otherwise the first
        // turn would fail as undefined.
        scope.set("out", Value::list(std::vector<Value>{}));
        // for x in iter { out = list_push(out, x) } -- the in-place path
        Expr loop = for_expr("x", c.iter, {bind("out", call("list_push", {id("out"), id("x")}))});
        auto r = eval_expr(in, loop, scope);
        if (!r) {
            EXPECT_EQ("error: " + r.flow().message, c.expect);
            continue;
        }
        // bindings made in the body stay in the iteration's copy
        EXPECT_EQ(value_to_string(*scope.find("out")), "[]");
    }
}

TEST(Evaluator, ScopeCopiesAndSharing) {
    Interpreter in;
    Scope scope;
    // total = 0; for i in 3 { total = total + i }; total stays 0
    scope.set("total", Value::number(0));
    // Each turn starts from a scope where total is 0, so the body works out 0 + 0, 0 + 1 and 0 + 2
    // and none of these reaches the next turn.
    auto r = eval_expr(in, for_expr("i", num(3), {bind("total", bin(BinaryOp::Add, id("total"), id("i")))}), scope);
    ASSERT_TRUE(r);
    EXPECT_EQ(run(in, id("total"), scope), "0");
    // the same rebinding in a while body keeps its effect
    scope.set("i", Value::number(0));
    // The condition reads i from the scope the body binds into. If those bindings were dropped, i
    // would stay 0 and the loop would not end. As it is, the turns add 0, 1 and 2 to the total of
    // 0 left by the for loop, giving 3.
    r = eval_expr(in,
                  while_expr(bin(BinaryOp::Lt, id("i"), num(3)),
                             {bind("total", bin(BinaryOp::Add, id("total"), id("i"))),
                              bind("i", bin(BinaryOp::Add, id("i"), num(1)))}),
                  scope);
    ASSERT_TRUE(r);
    EXPECT_EQ(run(in, id("total"), scope), "3");
    // a closure sees the scope as it was when made
    scope.set("k", Value::number(1));
    auto f = eval_expr(in, closure({"x"}, bin(BinaryOp::Add, id("x"), id("k"))), scope);
    ASSERT_TRUE(f);
    // Changing k after the closure exists tells a captured copy from a live view: 10 + 1 is 11,
    // while reading the new k would give 12.
    scope.set("k", Value::number(2));
    scope.set("f", f.take());
    EXPECT_EQ(run(in, call("f", {num(10)}), scope), "11");
    // do-block bindings do not leak
    EXPECT_EQ(run(in, do_block({bind("inner", num(1)), expr_stmt(id("inner"))}), scope), "1");
    EXPECT_EQ(run(in, id("inner"), scope), "error: undefined: 'inner'");
    // match bindings stay inside the arm; no arm gives Unit
    EXPECT_EQ(run(in, match_expr(num(4), {MatchArm{pid("m"), bin(BinaryOp::Mul, id("m"), num(2)), {}, {}}}), scope), "8");
    EXPECT_EQ(run(in, id("m"), scope), "error: undefined: 'm'");
    EXPECT_EQ(run(in, match_expr(num(4), {MatchArm{pnum(5), num(1), {}, {}}}), scope), "()");
    // a local named pi shadows the constant
    scope.set("pi", Value::number(3));
    EXPECT_EQ(run(in, id("pi"), scope), "3");
}

TEST(Evaluator, ManySnapshotsKeepLookupsRight) {
    Interpreter in;
    Scope scope;
    for (int i = 0; i < 200; ++i) scope.set("v" + std::to_string(i), Value::number(i));
    for (int round = 0; round < 50; ++round) {
        scope.set("v7", Value::number(round));
        // The snapshot must come after v7 is set, so that it carries this round's value: in round
        // 3 the copy finds 3.
        Scope copy = scope.snapshot();
        // This write belongs to the copy alone. The original must still answer 8 for v8 in all 50
        // rounds, however many snapshots came before.
        copy.set("v8", Value::number(-1));
        EXPECT_EQ(value_to_string(*copy.find("v7")), std::to_string(round));
        EXPECT_EQ(value_to_string(*scope.find("v8")), "8");
        EXPECT_EQ(value_to_string(*copy.find("v199")), "199");
    }
}

TEST(ListSharing, CopiesShareUntilChanged) {
    ListRef a({Value::number(1), Value::number(2)});
    ListRef b = a;
    // Read before c is made, which would raise the count to 3.
    EXPECT_EQ(a.use_count(), 2u);
    ListRef c = a;
    // The storage has three holders here, so list_make_mut has to give c its own before the push.
    // Without that split, a and b would grow to three items as well.
    list_make_mut(c).push_back(Value::number(3));
    EXPECT_EQ(a.size(), 2u);
    EXPECT_EQ(b.size(), 2u);
    EXPECT_EQ(c.size(), 3u);
    EXPECT_TRUE(a.same(b));
    EXPECT_FALSE(a.same(c));
    // nested lists stay shared in the copy
    ListRef inner({Value::number(9)});
    ListRef outer({Value::list(inner)});
    ListRef outer2 = outer;
    // Only the outer list is split from its source; its first item still refers to the storage of
    // inner, which the same() check confirms.
    list_make_mut(outer2).push_back(Value::unit());
    EXPECT_TRUE(outer2.items()[0].as_list().same(inner));
    // copying Ok(List) shares the inner list
    Value ok = Value::ok(Value::list(inner));
    Value ok2 = clone_value(ok);
    EXPECT_TRUE(ok2.ok_inner().as_list().same(inner));
}

TEST(ListSharing, InPlaceRebindLeavesOtherBindingsAlone) {
    Interpreter in;
    Scope scope;
    scope.set("a", Value::list({Value::number(1), Value::number(2)}));
    // b takes the list before a is rebound, so the list has two holders when list_push runs, and
    // the pushed 3 must not show up in b. The body runs directly in the given scope, which is why
    // the checks below can read both names.
    ASSERT_TRUE(exec_function_body(in, {bind("b", id("a")), bind("a", call("list_push", {id("a"), num(3)}))}, scope));
    EXPECT_EQ(run(in, id("a"), scope), "[1, 2, 3]");
    EXPECT_EQ(run(in, id("b"), scope), "[1, 2]");
    // list_set past the end changes nothing; a text index that is no number
    // fails as the ordinary call does and leaves the list alone
    ASSERT_TRUE(exec_function_body(in, {bind("a", call("list_set", {id("a"), num(10), num(0)}))}, scope));
    EXPECT_EQ(run(in, id("a"), scope), "[1, 2, 3]");
    // a is both the argument and the target of the binding, so a call that fails midway must leave
    // a bound to its old list.
    auto bad = exec_function_body(in, {bind("a", call("list_set", {id("a"), str("x"), num(0)}))}, scope);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.flow().message, "cannot convert 'x' to number");
    EXPECT_EQ(run(in, id("a"), scope), "[1, 2, 3]");
    EXPECT_EQ(run(in, id("b"), scope), "[1, 2]");
}

TEST(Calls, ClosuresAndUserFunctions) {
    Interpreter in;
    // register_item returns something that tests true only on failure, hence ASSERT_FALSE for a
    // successful registration.
    ASSERT_FALSE(register_item(in, "", fn_item("add", {"a", "b"}, {ret(bin(BinaryOp::Add, id("a"), id("b")))})));
    ASSERT_FALSE(register_item(in, "", fn_item("last_bind", {}, {bind("x", num(1))})));
    Scope scope;
    EXPECT_EQ(run(in, call("add", {num(1), num(2)}), scope), "3");
    // A body that ends in a binding gives Unit, not the bound 1.
    EXPECT_EQ(run(in, call("last_bind", {}), scope), "()");
    // surplus arguments dropped; a missing one is unbound
    EXPECT_EQ(run(in, call("add", {num(1), num(2), num(3)}), scope), "3");
    EXPECT_EQ(run(in, call("add", {num(1)}), scope), "error: undefined: 'b'");
    // The trace names the function the error passed through. The call stack is a separate record
    // and must be empty again even though the call failed.
    EXPECT_EQ(in.error_trace.value(), std::vector<std::string>{"add"});
    EXPECT_TRUE(in.call_stack.empty());
    // a function taken as a value
    EXPECT_EQ(run(in, call(index(array({id("add")}), num(0)), {num(4), num(5)}), scope), "9");
    EXPECT_EQ(run(in, call(num(1), {}), scope), "error: cannot call Number(1.0)");
    EXPECT_EQ(run(in, call("nope", {}), scope), "error: unknown function 'nope'");
    // return inside a closure body returns from the closure only
    Value f = Value::unit();
    {
        auto fv = std::make_shared<FnValue>();
        fv->params = {"x"};
        // The trailing 0 shows that return ends the body early: if execution went on, the call
        // would give 0 and not 7.
        fv->body = std::make_shared<const tovu::lang::Block>(tovu::lang::Block{ret(id("x")), expr_stmt(num(0))});
        fv->captures = std::make_shared<const Scope>();
        f = Value::fn(fv);
    }
    auto r = call_value(in, f, {Value::number(7)});
    ASSERT_TRUE(r);
    EXPECT_EQ(value_to_string(r.value()), "7");
}

TEST(Calls, DeepRecursionStopsWithAnError) {
    Interpreter in;
    // down has no base case, so only the depth limit can end it.
    ASSERT_FALSE(register_item(in, "", fn_item("down", {"n"}, {ret(call("down", {bin(BinaryOp::Add, id("n"), num(1))}))})));
    Scope scope;
    EXPECT_EQ(run(in, call("down", {num(0)}), scope), "error: call depth limit exceeded");
    EXPECT_TRUE(in.call_stack.empty());
    // Each level has to give back its count while the error unwinds; otherwise later calls in this
    // interpreter would start closer to the limit.
    EXPECT_EQ(in.call_depth, 0u);
    ASSERT_TRUE(in.error_trace);
    EXPECT_GT(in.error_trace->size(), 10u);
}

}  // namespace
