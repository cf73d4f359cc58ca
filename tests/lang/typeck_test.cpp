/*
 * Pins the type checker's exact output: message texts and their order, the type and quantified
 * variables of each binding, and the behaviour of unification, generalisation, instantiation and
 * scopes. Two functions build tables of hand-made programs, and the tests loop over them; the
 * message table is run through both type_check and TypeChecker::check_program. Variable numbers
 * are part of the expected texts, so the results depend on the order in which the checker draws
 * fresh variables. Many programs therefore start with a binding to an await expression, which uses
 * up Var(0). The later tests call a TypeChecker directly, and its substitution, errors and counter
 * carry over from one call to the next within a test.
 */
#include "lang/typeck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/ast.h"
#include "tree_builder.h"

namespace tovu::lang {
namespace {

using namespace tree;
using Op = BinaryOp;
using Msgs = std::vector<std::string>;

// An empty expected list means the program must pass. The label has no effect on checking; it
// names the case when an expectation fails.
struct MessageCase {
    const char* label;
    Program program;
    Msgs expected;
};

// Returns a new table on each call, so the tests that use it share no trees.
std::vector<MessageCase> message_cases() {
    std::vector<MessageCase> c;
    c.push_back({"adding a string to a number", {bind("x", bin(Op::Add, num(1), str("a")))},
                 {"type mismatch: Float vs Str"}});
    c.push_back({"calling with too few arguments",
                 {fn("f", {"a", "b"}, {expr(id("a"))}), bind("y", call("f", {num(1)}))},
                 {"function parameter count mismatch: 2 vs 1"}});
    c.push_back({"calling with too many arguments: callee count first",
                 {bind("y", call("sleep", {num(1), num(2)}))},
                 {"function parameter count mismatch: 1 vs 2"}});
    // print has type Fn([Var(0)], Unit) with 0 quantified. Were the scheme used without renaming,
    // the first call would bind the variable to Float and print("x") would then report Float vs
    // Str.
    c.push_back({"print instantiated afresh at each use",
                 {fn("main", {}, {expr(call("print", {num(1)})), expr(call("print", {str("x")}))})},
                 {}});
    // The parameter a gets number 0, the same number the built-in schemes quantify, and a + 1
    // binds it to Float. Instantiation has to rename the quantified number before it applies the
    // substitution; otherwise print would turn into Fn([Float], Unit) and reject "x".
    c.push_back({"print stays polymorphic after its variable number is bound elsewhere",
                 {fn("main", {"a"}, {expr(bin(Op::Add, id("a"), num(1))), expr(call("print", {num(1)})),
                                     expr(call("print", {str("x")})), expr(call("len", {str("s")})),
                                     expr(call("len", {array({num(1)})}))})},
                 {}});
    c.push_back({"mixed list", {bind("l", array({num(1), str("a")}))}, {"type mismatch: Float vs Str"}});
    // Both messages have Float on the left, the type of the first element. Comparing neighbours
    // instead would give Str vs Bool for the second one. The final number agrees with the first
    // element and adds nothing.
    c.push_back({"each element against the first",
                 {bind("l", array({num(1), str("a"), boolean(true), num(2)}))},
                 {"type mismatch: Float vs Str", "type mismatch: Float vs Bool"}});
    // The missing else counts as Unit, so an if without else passes only when its branch is Unit
    // too.
    c.push_back({"if without else", {bind("v", if_(id("c"), {expr(num(1))}))}, {"type mismatch: Float vs Unit"}});
    c.push_back({"if with else", {bind("v", if_else(id("c"), {expr(num(1))}, {expr(num(2))}))}, {}});
    c.push_back({"if condition must be Bool", {bind("v", if_else(num(0), {expr(num(1))}, {expr(num(2))}))},
                 {"type mismatch: Float vs Bool"}});
    // The first and third messages read the same but come from different checks: the number 2 used
    // as the else-if condition, and the else block's Bool against the Float of the first branch.
    // The middle one is the else-if body.
    c.push_back({"else-if branch: condition, then body, then else",
                 {bind("v", if_(boolean(true), {expr(num(1))}, {{num(2), {expr(str("a"))}}},
                                Block{expr(boolean(false))}))},
                 {"type mismatch: Float vs Bool", "type mismatch: Float vs Str", "type mismatch: Float vs Bool"}});
    // Indexing asks the target to be a list of some fresh element type, which is how List(Var(0))
    // gets into the message even though the program contains no list.
    c.push_back({"indexing a string", {bind("x", index(str("abc"), num(0)))},
                 {"type mismatch: Str vs List(Var(0))"}});
    c.push_back({"index must be a number", {bind("x", index(array({num(1)}), str("k")))},
                 {"type mismatch: Str vs Float"}});
    // If x has type V, then x(x) needs V to equal a function that takes V. Binding that would make
    // a type that contains itself, so it is refused with a single message.
    c.push_back({"self application", {bind("f", closure({"x"}, call(id("x"), {id("x")})))}, {"recursive type"}});
    c.push_back({"comparing a value with a list of itself",
                 {fn("f", {"a"}, {expr(bin(Op::Eq, id("a"), array({id("a")})))})}, {"recursive type"}});
    // Mirrors the case before it: the variable is now on the right, so the recursion has to be
    // caught whichever side the variable is on.
    c.push_back({"a list on the left of its own element",
                 {fn("f", {"a"}, {expr(bin(Op::Eq, array({id("a")}), id("a")))})}, {"recursive type"}});
    // The name is bound after the body has been checked, so a recursive call does not find it. The
    // next case passes despite the same shape because `f` is a known built-in name, which is typed
    // Any.
    c.push_back({"a function cannot see itself", {fn("count", {"n"}, {expr(call("count", {id("n")}))})},
                 {"undefined name `count`"}});
    c.push_back({"one-letter names are built-ins", {fn("f", {"n"}, {expr(call("f", {id("n")}))})}, {}});
    c.push_back({"keyword-made identifier", {bind("x", call("ok", {num(1)}))}, {"undefined name `ok`"}});
    // A binding made by the program is found before the keyword rule applies, so the same call
    // that failed in the previous case now passes.
    c.push_back({"keyword name bound by the program",
                 {bind("ok", closure({"v"}, id("v"))), bind("x", call("ok", {num(1)}))}, {}});
    // Fixes the order of the walk: left operand before right, and callee before arguments. An
    // undefined name does not cut the walk short.
    c.push_back({"undefined names in order",
                 {bind("z", bin(Op::Add, id("foo"), id("bar"))), bind("w", call("baz", {id("qux")}))},
                 {"undefined name `foo`", "undefined name `bar`", "undefined name `baz`", "undefined name `qux`"}});
    c.push_back({"undefined name text is taken as is",
                 {bind("z", id("naïve")), bind("y", id("pop2")), bind("e", id(""))},
                 {"undefined name `naïve`", "undefined name `pop2`", "undefined name ``"}});
    // The method name `len` is not checked against the receiver's type, but the receiver and then
    // the arguments are still walked, so their undefined names are reported.
    c.push_back({"method call examines receiver and arguments",
                 {bind("m", method(id("recv"), "len", {id("argument")}))},
                 {"undefined name `recv`", "undefined name `argument`"}});
    // The operand is skipped altogether, so even an undefined name inside it goes unreported. The
    // result is a fresh variable, which makes await_(num(0)) a handy way to use up one number in
    // other cases.
    c.push_back({"await does not examine its operand", {bind("w", await_(id("nothing_here")))}, {}});
    c.push_back({"reference is its operand", {bind("r", ref(id("nothing_here")))},
                 {"undefined name `nothing_here`"}});
    // The first statement binds the parameter to Float. The second is reported with that binding
    // applied, as Float vs Str and not as Var(0) vs Str; in fact it is an error only because of
    // the earlier statement.
    c.push_back({"message after substitution",
                 {fn("g", {"a"}, {expr(bin(Op::Add, id("a"), num(1))), expr(bin(Op::Add, id("a"), str("s")))})},
                 {"type mismatch: Float vs Str"}});
    // After its own mismatch, 1 + "a" still has the type of its left operand, Float. That is why
    // the Bool element is then reported against Float.
    c.push_back({"several faults in one expression",
                 {bind("z", array({bin(Op::Add, num(1), str("a")), boolean(true)}))},
                 {"type mismatch: Float vs Str", "type mismatch: Float vs Bool"}});
    // Each operand is compared with Bool separately, giving two messages. The comparison in the
    // next case instead compares its operands with each other and gives one.
    c.push_back({"logical operators want Bool on both sides", {bind("z", bin(Op::And, num(1), str("a")))},
                 {"type mismatch: Float vs Bool", "type mismatch: Str vs Bool"}});
    c.push_back({"comparison of different types", {bind("z", bin(Op::Lt, str("a"), num(1)))},
                 {"type mismatch: Str vs Float"}});
    c.push_back({"range ends", {bind("r", range(num(1), str("z")))}, {"type mismatch: Float vs Str"}});
    c.push_back({"for over a number", {bind("u", for_("x", num(5), {}))},
                 {"type mismatch: Float vs List(Var(0))"}});
    // The iterated type is unified with a list of a fresh variable, and the loop variable takes
    // that element type. Here this is Float, so adding "a" fails inside the body.
    c.push_back({"for variable has the element type",
                 {bind("u", for_("item", array({num(1), num(2)}), {expr(bin(Op::Add, id("item"), str("a")))}))},
                 {"type mismatch: Float vs Str"}});
    // A bad condition does not stop the body from being checked, so both faults are reported,
    // condition first.
    c.push_back({"while condition", {bind("u", while_(num(1), {expr(id("inside"))}))},
                 {"type mismatch: Float vs Bool", "undefined name `inside`"}});
    c.push_back({"match arms agree",
                 {bind("m", match(num(1), {arm(p_wild(), num(1)), arm(p_num(2), str("s"))}))},
                 {"type mismatch: Float vs Str"}});
    c.push_back({"identifier pattern has the scrutinee's type",
                 {bind("m", match(num(1), {arm(p_id("val"), bin(Op::Add, id("val"), str("a"))),
                                           arm(p_wild(), num(2))}))},
                 {"type mismatch: Float vs Str"}});
    // The number pattern does not fit the Str scrutinee, yet no message is expected for it. Names
    // nested in constructor and variant patterns are not bound, so the bodies using them are
    // undefined and typed Any, which agrees with the Float of the last arm.
    c.push_back({"patterns bind nothing else and are not compared",
                 {bind("m", match(str("s"), {arm(p_ctor("ok", p_id("inner")), id("inner")),
                                             arm(p_variant("Some", {p_id("deep")}), id("deep")),
                                             arm(p_num(1), num(1))}))},
                 {"undefined name `inner`", "undefined name `deep`"}});
    // The use inside the arm passes and the one in `after` does not, so the single message comes
    // from the second binding.
    c.push_back({"identifier pattern is scoped to its arm",
                 {bind("m", match(num(1), {arm(p_id("val"), id("val"))})), bind("after", id("val"))},
                 {"undefined name `val`"}});
    // The callee's type is on the left. On the right is the function type the call asks for: the
    // argument type Float and a fresh variable for the result.
    c.push_back({"calling a number", {bind("z", call(num(1), {num(2)}))},
                 {"type mismatch: Float vs Fn([Float], Var(0))"}});
    // Instantiating push draws the first fresh number, so its list parameter appears as
    // List(Var(0)), on the left as the declared side. The second argument then simply binds that
    // variable to Float, so there is just one message.
    c.push_back({"push onto a number: fresh numbers in instantiation order",
                 {bind("e", call("push", {num(1), num(2)}))}, {"type mismatch: List(Var(0)) vs Float"}});
    // The await takes number 0, so the variable made for pop is 1.
    c.push_back({"pop after another fresh variable",
                 {bind("a", await_(num(0))), bind("e", call("pop", {num(1)}))},
                 {"type mismatch: List(Var(1)) vs Float"}});
    // Any is accepted as a parameter, as an operand on either side and nested inside a list: the
    // second list element has type List(Any) and is compared with List(Float).
    c.push_back({"Any passes everywhere",
                 {bind("n", call("int", {boolean(true)})), bind("l", array({array({num(1)}), array({id("q")})})),
                  bind("s", bin(Op::Add, id("x"), str("a"))), bind("t", bin(Op::Add, call("int", {num(1)}), id("z")))},
                 {}});
    c.push_back({"Any nested inside a function type",
                 {bind("g", closure({"h"}, call(id("h"), {num(1)}))), bind("z", call("int", {str("3")})),
                  bind("w", call("g", {id("k")}))},
                 {}});
    // After the module, k is a plain name of type Float, so k + "s" fails. The path m::k finds no
    // binding and is typed Any, so the same addition passes there.
    c.push_back({"module bindings become plain names",
                 {mod("m", {bind("k", num(1))}), bind("a", bin(Op::Add, id("k"), str("s"))),
                  bind("b", bin(Op::Add, path({"m", "k"}), str("s")))},
                 {"type mismatch: Float vs Str"}});
    // If the outer Str binding survived the module, k + 1 would report Str vs Float. The empty
    // expectation shows that the module's k has taken its place.
    c.push_back({"module replaces outer bindings of the same name",
                 {bind("k", str("s")), mod("m", {bind("k", num(1))}), bind("z", bin(Op::Add, id("k"), num(1)))},
                 {}});
    c.push_back({"module sees enclosing bindings",
                 {bind("outer", num(1)), mod("m", {bind("k", bin(Op::Add, id("outer"), str("x")))})},
                 {"type mismatch: Float vs Str"}});
    // The binding y checks out because `inner` is visible within the block; the message comes from
    // z, after the scope has ended. The next cases repeat the idea for other constructs that open
    // a scope.
    c.push_back({"block bindings stay inside",
                 {bind("y", do_({let("inner", num(1)), expr(id("inner"))})), bind("z", id("inner"))},
                 {"undefined name `inner`"}});
    c.push_back({"function parameters stay inside", {fn("f", {"param"}, {expr(id("param"))}), bind("q", id("param"))},
                 {"undefined name `param`"}});
    c.push_back({"function bindings stay inside", {fn("f", {}, {let("local", num(1))}), bind("q", id("local"))},
                 {"undefined name `local`"}});
    c.push_back({"closure parameters stay inside",
                 {bind("f", closure({"cp"}, id("cp"))), bind("q", id("cp"))}, {"undefined name `cp`"}});
    c.push_back({"for variable stays inside", {bind("u", for_("elem", array({}), {})), bind("q", id("elem"))},
                 {"undefined name `elem`"}});
    c.push_back({"loop body bindings stay inside",
                 {bind("u", while_(boolean(false), {let("w", num(1))})), bind("q", id("w2"))},
                 {"undefined name `w2`"}});
    // Two returns of different types do not clash: they are compared neither with each other nor
    // with a declared result.
    c.push_back({"return is not compared with anything",
                 {fn("f", {}, {ret(num(1)), ret(str("a"))})}, {}});
    c.push_back({"declarations are ignored",
                 {type_item("T", "Float"), form("P", {"x", "y"}), choose("C", {{"A", 1}}), use("lib", "l"),
                  bind("q", id("P"))},
                 {"undefined name `P`"}});
    // Each item holds a different kind of fault, and the messages follow program order, so no
    // fault may end the run or hide a later one.
    c.push_back({"checking goes on after every fault",
                 {bind("a", bin(Op::Add, num(1), str("a"))), fn("f", {}, {expr(id("nope"))}),
                  bind("b", index(boolean(true), num(0))), bind("c", call("sleep", {}))},
                 {"type mismatch: Float vs Str", "undefined name `nope`", "type mismatch: Bool vs List(Var(0))",
                  "function parameter count mismatch: 1 vs 0"}});
    // path({"m", "id"}) finds the binding whose name is the text "m::id". Its type is used without
    // renaming, so the first call binds the closure's variable to Float and the second call fails.
    // The leading await matters: it makes the closure's variable number 1, which can be
    // generalised, so the failure is due to the path lookup alone.
    c.push_back({"path is looked up but not instantiated",
                 {bind("zero", await_(num(0))), bind("m::id", closure({"x"}, id("x"))),
                  bind("a", call(path({"m", "id"}), {num(1)})), bind("b", call(path({"m", "id"}), {str("s")}))},
                 {"type mismatch: Float vs Str"}});
    // The counterpart of the case above: through a plain name, each use gets its own copy of the
    // variable, so Float and Str do not meet.
    c.push_back({"plain use of a generalised binding is instantiated",
                 {bind("zero", await_(num(0))), bind("ident", closure({"x"}, id("x"))),
                  bind("a", call("ident", {num(1)})), bind("b", call("ident", {str("s")}))},
                 {}});
    // The built-in schemes quantify Var(0) and that number counts as free in
    // the environment, so a value whose type is the run's first variable is
    // not generalised.
    c.push_back({"the first fresh variable is never generalised",
                 {bind("ident", closure({"x"}, id("x"))), bind("a", call("ident", {num(1)})),
                  bind("b", call("ident", {str("s")}))},
                 {"type mismatch: Float vs Str"}});
    // h returns the outer parameter a. Its own parameter is generalised, so h(1) and h("s") both
    // pass, but a stays shared. h(1) + "t" therefore makes a Str, and a + 1 reports Str vs Float.
    // If a were generalised too, the last statement would pass unnoticed.
    c.push_back({"inner binding that uses an outer parameter stays monomorphic in it",
                 {fn("g", {"a"}, {let("h", closure({"x"}, id("a"))), expr(call("h", {num(1)})),
                                  expr(call("h", {str("s")})), expr(bin(Op::Add, call("h", {num(1)}), str("t"))),
                                  expr(bin(Op::Add, id("a"), num(1)))})},
                 {"type mismatch: Str vs Float"}});
    return c;
}

TEST(TypeChecker, MessagesInOrder) {
    for (const auto& c : message_cases()) {
        const TypeCheckReport r = type_check(c.program);
        EXPECT_EQ(r.errors, c.expected) << c.label;
    }
}

TEST(TypeChecker, CheckProgramJoinsMessages) {
    for (const auto& c : message_cases()) {
        // A new checker for each case: errors and variable numbers accumulate in the object, so
        // reusing it would carry one case's messages and numbers into the next.
        TypeChecker tc;
        const auto err = tc.check_program(c.program);
        if (c.expected.empty()) {
            EXPECT_FALSE(err.has_value()) << c.label;
            continue;
        }
        // ASSERT protects the dereferences of err below. Cases without expected messages have
        // already left through the continue.
        ASSERT_TRUE(err.has_value()) << c.label;
        EXPECT_EQ(err->kind, CompileError::Kind::Type);
        std::string joined;
        // The separator goes in front of every message but the first, so there is no trailing
        // newline: "A" and "B" give "A\nB".
        for (const auto& m : c.expected) joined += (joined.empty() ? "" : "\n") + m;
        EXPECT_EQ(err->message, joined) << c.label;
        EXPECT_EQ(err->display(), "Type error: " + joined) << c.label;
    }
}

TEST(TypeChecker, EmptyProgramSucceeds) {
    TypeChecker tc;
    EXPECT_FALSE(tc.check_program({}).has_value());
    // The Var(0) in the built-in schemes is written into them and not drawn from the counter, so
    // the first fresh variable of a program is also number 0.
    EXPECT_EQ(tc.next_var(), 0u);
}

// type is the printed form of the bound type. vars lists the quantified numbers in order; it is
// empty for a type without variables, and also for one whose variables were left free.
struct BindingCase {
    const char* label;
    Program program;
    const char* name;
    const char* type;
    std::vector<std::uint64_t> vars;
};

std::vector<BindingCase> binding_cases() {
    std::vector<BindingCase> c;
    c.push_back({"number", {bind("x", num(1))}, "x", "Float", {}});
    c.push_back({"string", {bind("x", str("s"))}, "x", "Str", {}});
    c.push_back({"bool", {bind("x", boolean(false))}, "x", "Bool", {}});
    c.push_back({"unit", {bind("x", unit())}, "x", "Unit", {}});
    c.push_back({"asm", {bind("x", asm_("nop"))}, "x", "Unit", {}});
    c.push_back({"empty list is the first variable, kept free", {bind("e", array())}, "e", "List(Var(0))", {}});
    // With number 0 spent on a, the list's variable is 1. That number is not free in the
    // environment, so it can be quantified, unlike in the case before.
    c.push_back({"empty list after another variable is generalised",
                 {bind("a", await_(num(0))), bind("e", array())}, "e", "List(Var(1))", {1}});
    c.push_back({"list of numbers", {bind("l", array({num(1), num(2)}))}, "l", "List(Float)", {}});
    c.push_back({"if with else", {bind("v", if_else(id("c"), {expr(num(1))}, {expr(num(2))}))}, "v", "Float", {}});
    c.push_back({"if without else", {bind("v", if_(id("c"), {expr(unit())}))}, "v", "Unit", {}});
    c.push_back({"method call on anything", {bind("m", method(str("s"), "len"))}, "m", "Float", {}});
    c.push_back({"method call on a list", {bind("m", method(array({str("s")}), "first", {num(1)}))}, "m", "Float", {}});
    // The result is a new variable with no link to the Str operand.
    c.push_back({"await", {bind("w", await_(str("s")))}, "w", "Var(0)", {}});
    c.push_back({"range", {bind("r", range(num(0), num(3)))}, "r", "List(Float)", {}});
    c.push_back({"arithmetic gives the left type", {bind("s", bin(Op::Add, str("a"), str("b")))}, "s", "Str", {}});
    c.push_back({"comparison", {bind("b", bin(Op::Ge, num(1), num(2)))}, "b", "Bool", {}});
    c.push_back({"logical", {bind("b", bin(Op::Or, boolean(true), boolean(false)))}, "b", "Bool", {}});
    c.push_back({"index", {bind("i", index(array({str("a")}), num(0)))}, "i", "Str", {}});
    c.push_back({"call result", {bind("n", call("len", {str("abc")}))}, "n", "Float", {}});
    // `sin` is a built-in name typed Any, not a prelude function. Unifying Any with the call's
    // function type binds nothing, so the result variable stays Var(0).
    c.push_back({"builtin call is Any-typed callee", {bind("n", call("sin", {num(1)}))}, "n", "Var(0)", {}});
    c.push_back({"undefined name is Any", {bind("n", id("missing"))}, "n", "Any", {}});
    c.push_back({"built-in name is Any", {bind("n", id("afficher"))}, "n", "Any", {}});
    c.push_back({"identity after another variable",
                 {bind("zero", await_(num(0))), bind("ident", closure({"x"}, id("x")))}, "ident",
                 "Fn([Var(1)], Var(1))", {1}});
    // The await takes 0 and the closure's parameters take 1 and 2. Using `first` renames those to
    // 3 and 4, and binding the result to t quantifies the new numbers.
    c.push_back({"instantiation numbers follow the quantifier order",
                 {bind("zero", await_(num(0))), bind("first", closure({"a", "b"}, id("a"))), bind("t", id("first"))},
                 "t", "Fn([Var(3), Var(4)], Var(3))", {3, 4}});
    // push quantifies 0 in the prelude. This use renames it to 1, and the binding p generalises it
    // again under that number.
    c.push_back({"prelude instantiation", {bind("zero", await_(num(0))), bind("p", id("push"))}, "p",
                 "Fn([List(Var(1)), Var(1)], Unit)", {1}});
    c.push_back({"closure over numbers", {bind("f", closure({"a"}, bin(Op::Mul, id("a"), num(2))))}, "f",
                 "Fn([Float], Float)", {}});
    c.push_back({"function result is its last expression", {fn("f", {"a"}, {expr(num(1)), expr(str("s"))})}, "f",
                 "Fn([Var(0)], Str)", {}});
    // A trailing binding makes the function's result Unit. A do block treats the same ending
    // differently: further down, its bindings are skipped and the last expression counts.
    c.push_back({"function ending in a binding gives Unit", {fn("f", {}, {expr(num(1)), let("x", num(2))})}, "f",
                 "Fn([], Unit)", {}});
    c.push_back({"empty function", {fn("f", {}, {})}, "f", "Fn([], Unit)", {}});
    c.push_back({"function ending in return", {fn("f", {}, {ret(str("s"))})}, "f", "Fn([], Str)", {}});
    // a becomes Float through the addition, while b keeps its variable 1. The quantifier list is
    // empty although Var(1) is still open, because function items are not generalised.
    c.push_back({"function parameters are unified through the body",
                 {fn("f", {"a", "b"}, {expr(bin(Op::Add, id("a"), num(1))), expr(id("b"))})}, "f",
                 "Fn([Float, Var(1)], Var(1))", {}});
    // The call f(1) comes after the definition and still changes its type from Fn([Var(0)],
    // Var(0)) to Fn([Float], Float): callers share one variable, and the report shows the final
    // substitution.
    c.push_back({"functions are never generalised",
                 {fn("f", {"a"}, {expr(id("a"))}), bind("x", call("f", {num(1)}))}, "f", "Fn([Float], Float)", {}});
    c.push_back({"block type is its last expression, bindings skipped",
                 {bind("v", do_({expr(num(1)), let("x", str("s"))}))}, "v", "Float", {}});
    c.push_back({"empty block", {bind("v", do_({}))}, "v", "Unit", {}});
    c.push_back({"block ends in return", {bind("v", do_({expr(num(1)), ret(str("s"))}))}, "v", "Str", {}});
    c.push_back({"for and while are Unit",
                 {bind("u", for_("x", array({num(1)}), {expr(id("x"))}))}, "u", "Unit", {}});
    c.push_back({"match type", {bind("m", match(num(1), {arm(p_wild(), str("a"))}))}, "m", "Str", {}});
    c.push_back({"match without arms is its fresh variable", {bind("m", match(num(1), {}))}, "m", "Var(0)", {}});
    c.push_back({"module binding visible afterwards", {mod("m", {bind("k", num(1))})}, "k", "Float", {}});
    c.push_back({"module path is Any", {mod("m", {bind("k", num(1))}), bind("p", path({"m", "k"}))}, "p", "Any", {}});
    // The path segments are joined with "::" for the lookup, so a binding with that literal name
    // is found. The case above, where no such name is bound, gives Any.
    c.push_back({"path to a bound text", {bind("m::k", str("s")), bind("p", path({"m", "k"}))}, "p", "Str", {}});
    c.push_back({"rebinding replaces", {bind("x", num(1)), bind("x", str("s"))}, "x", "Str", {}});
    return c;
}

TEST(TypeChecker, BindingTypes) {
    for (const auto& c : binding_cases()) {
        const TypeCheckReport r = type_check(c.program);
        const TypeScheme* s = r.find(c.name);
        // Stops the test before s is dereferenced. The label says which name was missing.
        ASSERT_NE(s, nullptr) << c.label;
        EXPECT_EQ(debug_text(s->ty), c.type) << c.label;
        EXPECT_EQ(s->vars, c.vars) << c.label;
    }
}

TEST(TypeChecker, ModuleNameItselfIsUnbound) {
    const auto r = type_check({mod("m", {bind("k", num(1))})});
    EXPECT_EQ(r.find("m"), nullptr);
    EXPECT_NE(r.find("k"), nullptr);
    EXPECT_TRUE(r.ok());
}

TEST(TypeChecker, DeclarationsBindNothing) {
    const auto r = type_check({type_item("T", "Float"), form("P", {"x"}), choose("C", {{"A", 0}}), use("lib", "l")});
    // Comparing with the prelude's size shows that none of the four declarations added a name,
    // whatever that name might be.
    EXPECT_EQ(r.bindings.size(), TypeChecker::prelude().size());
}

TEST(TypeChecker, Prelude) {
    const TypeEnv env = TypeChecker::prelude();
    struct Entry { const char* name; const char* type; std::vector<std::uint64_t> vars; };
    const Entry entries[] = {
        {"print", "Fn([Var(0)], Unit)", {0}},
        {"now", "Fn([], Float)", {}},
        {"sleep", "Fn([Float], Unit)", {}},
        {"len", "Fn([Var(0)], Float)", {0}},
        {"push", "Fn([List(Var(0)), Var(0)], Unit)", {0}},
        {"pop", "Fn([List(Var(0))], Var(0))", {0}},
        {"type", "Fn([Var(0)], Str)", {0}},
        {"assert", "Fn([Bool], Unit)", {}},
        {"int", "Fn([Any], Float)", {}},
        {"str", "Fn([Var(0)], Str)", {0}},
        {"read_file", "Fn([Str], Str)", {}},
        {"write_file", "Fn([Str, Str], Unit)", {}},
    };
    // The loop below looks up the listed names, so it could not notice an additional built-in; the
    // size check does. A new prelude entry needs a line in this table.
    EXPECT_EQ(env.size(), std::size(entries));
    for (const auto& e : entries) {
        const TypeScheme* s = env.find(e.name);
        ASSERT_NE(s, nullptr) << e.name;
        EXPECT_EQ(debug_text(s->ty), e.type) << e.name;
        EXPECT_EQ(s->vars, e.vars) << e.name;
    }
}

TEST(TypeChecker, PreludeCallsCheckTheirArguments) {
    struct Case { Expr call; Msgs expected; };
    const Case cases[] = {
        {call("now", {}), {}},
        {call("now", {num(1)}), {"function parameter count mismatch: 0 vs 1"}},
        {call("sleep", {str("1")}), {"type mismatch: Float vs Str"}},
        {call("assert", {num(1)}), {"type mismatch: Bool vs Float"}},
        {call("read_file", {num(1)}), {"type mismatch: Str vs Float"}},
        {call("write_file", {str("p"), array()}), {"type mismatch: Str vs List(Var(1))"}},
        {call("push", {array({num(1)}), str("s")}), {"type mismatch: Float vs Str"}},
        {call("pop", {array({str("s")})}), {}},
        {call("type", {array()}), {}},
        {call("str", {num(1), num(2)}), {"function parameter count mismatch: 1 vs 2"}},
        {call("int", {array()}), {}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The leading await uses up number 0, so the empty list passed to write_file is reported
        // as List(Var(1)).
        const auto r = type_check({bind("zero", await_(num(0))), bind("v", cases[i].call)});
        EXPECT_EQ(r.errors, cases[i].expected) << "case " << i;
    }
}

// Deeper than anything the parser accepts: checking must not exhaust the
// stack (the sanitizer build has the largest frames).
template <class T>
std::vector<T> moved(T a) {
    std::vector<T> v;
    v.push_back(std::move(a));
    return v;
}
// Builds on the one-element overload, so the order is a, then b, and neither value is copied.
template <class T>
std::vector<T> moved(T a, T b) {
    std::vector<T> v = moved(std::move(a));
    v.push_back(std::move(b));
    return v;
}

TEST(TypeChecker, DeepTrees) {
    constexpr int kDepth = 1500;
    const char* kinds[] = {"array", "closure", "if", "call", "binop", "do"};
    // Converting each entry to std::string makes the == tests below compare text; on const char*
    // they would compare pointers.
    for (const std::string kind : kinds) {
        // Built by moving: initializer lists would copy the whole subtree at
        // every level.
        Expr e = num(1);
        for (int i = 0; i < kDepth; ++i) {
            // The old tree is moved into the new node before the result is assigned back to e, so
            // each pass adds one level around the same subtree.
            if (kind == "array") e = array(moved(std::move(e)));
            else if (kind == "closure") e = closure({"a"}, std::move(e));
            else if (kind == "if") e = if_else(boolean(true), moved(expr(std::move(e))), moved(expr(num(2))));
            else if (kind == "call") e = call(id("f"), moved(std::move(e)));
            else if (kind == "binop") e = bin(Op::Add, num(1), std::move(e));
            else e = do_(moved(let("v", std::move(e)), expr(id("v"))));
        }
        const auto r = type_check(moved(bind("x", std::move(e))));
        // Each wrapper keeps the program well typed, so any message is a failure. Both if branches
        // are Float, for example, and `f` is a built-in name typed Any that accepts every
        // argument.
        EXPECT_TRUE(r.ok()) << kind;
        ASSERT_NE(r.find("x"), nullptr);
    }
}

// ---- the building blocks ----

TEST(TypeDebugText, Forms) {
    // The variable with the largest 64-bit number must print in full and unsigned. An empty
    // parameter list still prints its brackets, as in Fn([], Float).
    struct Case { Type t; const char* text; };
    const Case cases[] = {
        {Type::int_(), "Int"},
        {Type::float_(), "Float"},
        {Type::bool_(), "Bool"},
        {Type::str(), "Str"},
        {Type::unit(), "Unit"},
        {Type::any(), "Any"},
        {Type::var_(18446744073709551615ull), "Var(18446744073709551615)"},
        {Type::list(Type::var_(3)), "List(Var(3))"},
        {Type::tuple({}), "Tuple([])"},
        {Type::tuple({Type::int_(), Type::list(Type::bool_())}), "Tuple([Int, List(Bool)])"},
        {Type::fn({Type::float_(), Type::str()}, Type::unit()), "Fn([Float, Str], Unit)"},
        {Type::fn({}, Type::float_()), "Fn([], Float)"},
        {Type::fn({Type::fn({}, Type::any())}, Type::list(Type::fn({Type::var_(0)}, Type::var_(1)))),
         "Fn([Fn([], Any)], List(Fn([Var(0)], Var(1))))"},
    };
    for (const auto& c : cases) EXPECT_EQ(debug_text(c.t), c.text);
}

TEST(TypeEquality, Structural) {
    EXPECT_EQ(Type::fn({Type::float_()}, Type::unit()), Type::fn({Type::float_()}, Type::unit()));
    EXPECT_NE(Type::fn({Type::float_()}, Type::unit()), Type::fn({}, Type::float_()));
    // Both types hold Float followed by Unit, so the kind of type has to take part in the
    // comparison, not just the parts.
    EXPECT_NE(Type::fn({Type::float_()}, Type::unit()), Type::tuple({Type::float_(), Type::unit()}));
    EXPECT_NE(Type::var_(1), Type::var_(2));
    EXPECT_NE(Type::list(Type::int_()), Type::list(Type::float_()));
}

// Messages name the first argument's type on the left. A difference in length or parameter count
// is reported alone, without comparing the parts; with equal counts, every differing pair gets its
// own message, the function result last.
TEST(Unify, DirectPairs) {
    struct Case { Type a; Type b; Msgs expected; };
    const Case cases[] = {
        {Type::int_(), Type::float_(), {"type mismatch: Int vs Float"}},
        {Type::int_(), Type::int_(), {}},
        {Type::tuple({Type::float_()}), Type::tuple({Type::float_(), Type::str()}), {"tuple length mismatch: 1 vs 2"}},
        {Type::tuple({Type::float_(), Type::str()}), Type::tuple({Type::bool_(), Type::int_()}),
         {"type mismatch: Float vs Bool", "type mismatch: Str vs Int"}},
        {Type::tuple({}), Type::list(Type::float_()), {"type mismatch: Tuple([]) vs List(Float)"}},
        {Type::list(Type::float_()), Type::tuple({}), {"type mismatch: List(Float) vs Tuple([])"}},
        {Type::fn({}, Type::unit()), Type::fn({Type::float_(), Type::float_()}, Type::unit()),
         {"function parameter count mismatch: 0 vs 2"}},
        {Type::fn({Type::str()}, Type::bool_()), Type::fn({Type::float_()}, Type::float_()),
         {"type mismatch: Str vs Float", "type mismatch: Bool vs Float"}},
        {Type::fn({}, Type::unit()), Type::unit(), {"type mismatch: Fn([], Unit) vs Unit"}},
        {Type::any(), Type::fn({}, Type::unit()), {}},
        {Type::list(Type::any()), Type::list(Type::str()), {}},
        {Type::tuple({Type::any(), Type::int_()}), Type::tuple({Type::str(), Type::int_()}), {}},
        {Type::var_(7), Type::list(Type::var_(7)), {"recursive type"}},
        {Type::fn({Type::var_(7)}, Type::unit()), Type::var_(7), {"recursive type"}},
        {Type::var_(7), Type::var_(7), {}},
        {Type::var_(7), Type::any(), {}},
    };
    for (const auto& c : cases) {
        TypeChecker tc;
        // Var(7) in the table was not drawn from this checker's counter; unify accepts such
        // numbers as well.
        tc.unify(c.a, c.b);
        EXPECT_EQ(tc.errors(), c.expected) << debug_text(c.a) << " ~ " << debug_text(c.b);
    }
}

TEST(Unify, BindsVariablesAndAppliesThem) {
    TypeChecker tc;
    const Type v0 = tc.fresh_var();
    const Type v1 = tc.fresh_var();
    tc.unify(v0, Type::list(v1));
    tc.unify(v1, Type::str());
    EXPECT_TRUE(tc.errors().empty());
    // v0 was bound to a list of v1 before v1 itself was bound, so applying the substitution must
    // also follow variables found inside a binding.
    EXPECT_EQ(debug_text(tc.apply_subst(v0)), "List(Str)");
    EXPECT_EQ(debug_text(tc.apply_subst(Type::fn({v0, v1}, Type::var_(9)))), "Fn([List(Str), Str], Var(9))");
    // A bound variable is seen through: the message shows the binding.
    tc.unify(v0, Type::list(Type::float_()));
    // The two lists are compared by their elements, so the message names Str and Float and not the
    // list types.
    EXPECT_EQ(tc.errors(), Msgs{"type mismatch: Str vs Float"});
    // Any leaves the variable unbound.
    const Type v2 = tc.fresh_var();
    tc.unify(Type::any(), v2);
    EXPECT_EQ(tc.apply_subst(v2), v2);
    // The two entries are v0 and v1. Neither the failed unification nor the one with Any added a
    // binding.
    EXPECT_EQ(tc.substitution().size(), 2u);
}

TEST(Unify, RecursiveTypeThroughSubstitution) {
    TypeChecker tc;
    const Type a = tc.fresh_var();
    const Type b = tc.fresh_var();
    tc.unify(a, b);                  // a := b
    tc.unify(b, Type::list(a));      // b ~ List(b): recursive
    EXPECT_EQ(tc.errors(), Msgs{"recursive type"});
    // The refused binding leaves b as it was. Had b been bound to List(b), applying the
    // substitution would have no end.
    EXPECT_EQ(tc.apply_subst(b), b);
}

TEST(FreeTypeVars, LooksThroughSubstitution) {
    TypeChecker tc;
    for (int i = 0; i < 6; ++i) tc.fresh_var();
    tc.unify(Type::var_(4), Type::fn({Type::var_(5), Type::var_(1)}, Type::var_(5)));
    const Type t = Type::fn({Type::var_(4), Type::list(Type::var_(3))}, Type::tuple({Type::var_(1), Type::int_()}));
    // Var(4) is replaced by its binding, which contributes 5 and 1, and 4 itself disappears. The
    // result is ascending and free of duplicates, although 1 and 5 are each met twice.
    EXPECT_EQ(tc.free_type_vars(t), (std::vector<std::uint64_t>{1, 3, 5}));
    EXPECT_TRUE(tc.free_type_vars(Type::fn({}, Type::any())).empty());
}

TEST(Generalize, SkipsVariablesFreeInTheEnvironment) {
    TypeChecker tc;
    for (int i = 0; i < 5; ++i) tc.fresh_var();
    TypeEnv env;
    env.bind("a", TypeScheme{Type::var_(2), {}});
    // A quantified number still counts as free in the environment.
    env.bind("b", TypeScheme{Type::list(Type::var_(3)), {3}});
    tc.unify(Type::var_(1), Type::var_(4));
    // The substitution turns Var(1) into Var(4), so the open numbers are 4, 2, 3 and 0. The
    // environment holds 2 and 3, which leaves 0 and 4 to quantify, listed in ascending order.
    const TypeScheme s = tc.generalize(Type::fn({Type::var_(1), Type::var_(2), Type::var_(3)}, Type::var_(0)), env);
    EXPECT_EQ(debug_text(s.ty), "Fn([Var(4), Var(2), Var(3)], Var(0))");
    EXPECT_EQ(s.vars, (std::vector<std::uint64_t>{0, 4}));
}

TEST(Instantiate, RenamesQuantifiedVariablesToFreshOnes) {
    TypeChecker tc;
    for (int i = 0; i < 3; ++i) tc.fresh_var();
    tc.unify(Type::var_(0), Type::float_());
    // The quantifiers are deliberately out of numeric order: 2 comes first and becomes 3, then 1
    // becomes 4. Var(0) is not quantified, so its binding to Float shows through.
    const TypeScheme s{Type::fn({Type::var_(2), Type::var_(1)}, Type::var_(0)), {2, 1}};
    // Numbers are handed out in quantifier order.
    EXPECT_EQ(debug_text(tc.instantiate(s)), "Fn([Var(3), Var(4)], Float)");
    EXPECT_EQ(tc.next_var(), 5u);
    // A quantified number that has since been bound is still renamed.
    const TypeScheme p{Type::fn({Type::var_(0)}, Type::unit()), {0}};
    EXPECT_EQ(debug_text(tc.instantiate(p)), "Fn([Var(5)], Unit)");
    // The same bound variable as in the line above, but not quantified: here the substitution
    // applies and no number is drawn.
    EXPECT_EQ(debug_text(tc.instantiate(TypeScheme{Type::var_(0), {}})), "Float");
}

TEST(Helpers, OccursCheckAndRename) {
    const Type t = Type::fn({Type::list(Type::var_(2))}, Type::tuple({Type::var_(5)}));
    // The result is true when the variable is absent from the type, that is, when binding it is
    // allowed. 2 and 5 occur in t and give false; 3 does not and gives true.
    EXPECT_FALSE(occurs_check(2, t));
    EXPECT_FALSE(occurs_check(5, t));
    EXPECT_TRUE(occurs_check(3, t));
    EXPECT_TRUE(occurs_check(0, Type::any()));
    // 2 becomes 7. The entry for 9 matches nothing and is ignored, and 5, which has no entry,
    // stays.
    EXPECT_EQ(debug_text(rename_type_vars(t, {{2, 7}, {9, 1}})), "Fn([List(Var(7))], Tuple([Var(5)]))");
    // Renaming is simultaneous, not chained.
    EXPECT_EQ(debug_text(rename_type_vars(Type::tuple({Type::var_(1), Type::var_(2)}), {{1, 2}, {2, 3}})),
              "Tuple([Var(2), Var(3)])");
}

TEST(TypeEnv, ScopesUndoTheirBindings) {
    TypeEnv env;
    env.bind("a", TypeScheme{Type::float_(), {}});
    {
        TypeEnv::Scope outer(env);
        env.bind("a", TypeScheme{Type::str(), {}});
        env.bind("b", TypeScheme{Type::bool_(), {}});
        {
            TypeEnv::Scope inner(env);
            env.bind("a", TypeScheme{Type::unit(), {}});
            // Binding the same name twice in one scope makes the undo work harder: leaving it must
            // bring back the outer Str, not the Unit bound just before.
            env.bind("a", TypeScheme{Type::any(), {}});
            env.bind("c", TypeScheme{Type::int_(), {}});
            EXPECT_EQ(env.find("a")->ty, Type::any());
            // The three names are a, b and c. A shadowed binding does not count separately.
            EXPECT_EQ(env.size(), 3u);
        }
        EXPECT_EQ(env.find("a")->ty, Type::str());
        EXPECT_EQ(env.find("c"), nullptr);
        EXPECT_EQ(env.find("b")->ty, Type::bool_());
    }
    EXPECT_EQ(env.find("a")->ty, Type::float_());
    EXPECT_EQ(env.find("b"), nullptr);
    EXPECT_EQ(env.size(), 1u);
    // Outside every scope a binding stays.
    env.bind("d", TypeScheme{Type::str(), {}});
    EXPECT_NE(env.find("d"), nullptr);
}

// Every construct that opens a scope, shadowing prelude names inside.
TEST(TypeChecker, InferenceLeavesTheEnvironmentAsItFoundIt) {
    TypeChecker tc;
    TypeEnv env = TypeChecker::prelude();
    // A full copy, so the comparisons below catch a changed or lost built-in as well as a leftover
    // name.
    const TypeEnv before = env;
    const Expr exprs[] = {
        do_({let("inner", num(1)), let("print", num(2)), expr(id("inner"))}),
        closure({"print", "fresh_param"}, id("print")),
        match(num(1), {arm(p_id("len"), id("len")), arm(p_wild(), num(2))}),
        for_("push", array({num(1)}), {let("pop", num(1))}),
        while_(boolean(false), {let("type", num(1)), let("newname", num(1))}),
        if_(boolean(true), {let("assert", num(1))}, {{boolean(true), {let("str", num(1))}}},
            Block{let("now", num(1))}),
    };
    for (const Expr& e : exprs) {
        // The inferred type is ignored here. One checker and one environment serve all the
        // expressions, so a leak from any of them would also reach the next.
        tc.infer_expr(e, env);
        EXPECT_EQ(env, before);
    }
    tc.infer_block({let("other", num(1)), let("int", num(1))}, env);
    EXPECT_EQ(env, before);
    EXPECT_TRUE(tc.errors().empty());
}

TEST(TypeChecker, FunctionItemBindsOnlyItsName) {
    TypeChecker tc;
    TypeEnv env = TypeChecker::prelude();
    tc.check_item(fn("f", {"print", "p"}, {let("local", num(1)), expr(id("p"))}), env);
    // The twelve prelude names plus f: the parameters and the local binding are gone.
    EXPECT_EQ(env.size(), 13u);
    EXPECT_EQ(debug_text(env.find("f")->ty), "Fn([Var(0), Var(1)], Var(1))");
    // The parameter called print had number 0 of its own inside the function; afterwards the name
    // must again refer to the built-in.
    EXPECT_EQ(debug_text(env.find("print")->ty), "Fn([Var(0)], Unit)");
}

}  // namespace
}  // namespace tovu::lang
