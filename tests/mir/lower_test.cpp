#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lang/parser.h"
#include "mir/lower.h"
#include "mir/mir.h"

namespace {

using namespace tovu::mir;

MirProgram lower_src(const std::string& src) {
    auto parsed = tovu::lang::tokenize_and_parse(src);
    EXPECT_TRUE(parsed.ok()) << src << ": " << parsed.error.value_or("");
    return lower_and_optimize(parsed.items, 0);
}

std::vector<std::string> names_of(const MirProgram& p) {
    std::vector<std::string> out;
    for (const auto& f : p.functions) out.push_back(f.name);
    return out;
}

// Every call statement's callee text with its argument texts, in block order.
std::vector<std::string> calls_of(const MirFunction& f) {
    std::vector<std::string> out;
    for (const auto& b : f.blocks)
        for (const auto& s : b.statements)
            if (s.kind == MirStatementKind::Call) out.push_back(mir_text(s).substr(mir_text(s).find("call ") + 5));
    return out;
}

std::vector<const MirStatement*> of_kind(const MirFunction& f, MirStatementKind k) {
    std::vector<const MirStatement*> out;
    for (const auto& b : f.blocks)
        for (const auto& s : b.statements)
            if (s.kind == k) out.push_back(&s);
    return out;
}

bool assigns(const MirFunction& f, LocalId l) {
    for (const auto& b : f.blocks)
        for (const auto& s : b.statements)
            if (is_assign(s.kind) && s.dest == l) return true;
    return false;
}

// Every local a statement names is declared, every block ends somewhere.
void expect_well_formed(const MirProgram& p) {
    for (const auto& f : p.functions) {
        std::vector<LocalId> uses;
        for (std::size_t bi = 0; bi < f.blocks.size(); ++bi) {
            const auto& b = f.blocks[bi];
            EXPECT_TRUE(b.terminator.has_value()) << f.name << " bb" << bi;
            for (const auto& s : b.statements) {
                statement_uses(s, uses);
                if (auto d = statement_def(s)) uses.push_back(*d);
            }
            for (BlockId t : successors(b)) EXPECT_LT(t, f.blocks.size()) << f.name;
        }
        for (LocalId l : uses) EXPECT_LT(l, f.local_count()) << f.name;
    }
}

TEST(MirModel, LocalsAndBlocksNumberAsDeclared) {
    MirFunction none("f", 0);
    EXPECT_EQ(none.add_local({}), 1u);
    MirFunction two("g", 2);
    EXPECT_EQ(two.add_local({}), 3u);
    EXPECT_EQ(two.add_local({}), 4u);
    EXPECT_EQ(two.decl(2), nullptr);
    EXPECT_NE(two.decl(4), nullptr);
    ASSERT_EQ(two.blocks.size(), 1u);
    EXPECT_EQ(two.blocks[0].terminator->kind, MirTerminator::Return);
}

TEST(MirModel, Successors) {
    MirBlock open;
    EXPECT_TRUE(successors(open).empty());
    MirBlock sw;
    MirTerminator t;
    t.kind = MirTerminator::Switch;
    t.targets = {{1, 4}, {0, 4}};
    t.default_target = 2;
    sw.terminator = t;
    EXPECT_EQ(successors(sw), (std::vector<BlockId>{4, 4, 2}));
    MirBlock no_pairs;
    t.targets.clear();
    no_pairs.terminator = t;
    EXPECT_EQ(successors(no_pairs), (std::vector<BlockId>{2}));
    MirBlock ret;
    ret.terminator = MirTerminator::ret();
    EXPECT_TRUE(successors(ret).empty());
}

TEST(MirModel, UsesAndDefinitions) {
    auto call = MirStatement::call(5, MirOperand::copy(1), {MirOperand::number(2), MirOperand::copy(3)});
    std::vector<LocalId> uses;
    statement_uses(call, uses);
    EXPECT_EQ(uses, (std::vector<LocalId>{1, 3}));
    EXPECT_EQ(statement_def(call), 5u);
    MirStatement live = MirStatement::storage_live(7);
    EXPECT_FALSE(statement_def(live).has_value());
    EXPECT_EQ(MirOperand::number(0.0) == MirOperand::number(-0.0), false);
    EXPECT_EQ(MirOperand::copy(2) == MirOperand::copy(2), true);
}

TEST(MirLowering, ProgramShapes) {
    struct Case {
        const char* src;
        std::vector<std::string> functions;
    };
    const Case cases[] = {
        {"", {"__main__"}},
        {"fn f(a) { a } fn g() { 1 } bind main = do { f(1) }", {"f", "g", "__main__"}},
        {"fn f() { 1 }", {"f"}},
        {"fn f() { 1 } fn f() { 2 } bind start = do { f() }", {"f", "f", "__main__"}},
        {"fn a() { |x| x } fn b() { |y| y } bind start = do { b() }", {"a", "__closure_0", "b", "__closure_1", "__main__"}},
        {"fn a() { |x| |y| x + y }", {"a", "__closure_0", "__closure_1"}},
    };
    for (const auto& c : cases) {
        MirProgram p = lower_src(c.src);
        EXPECT_EQ(names_of(p), c.functions) << c.src;
        expect_well_formed(p);
    }
}

TEST(MirLowering, EmptyProgramReturnsUnit) {
    MirProgram p = lower_src("");
    ASSERT_EQ(p.functions.size(), 1u);
    EXPECT_EQ(mir_text(p.functions[0]), "fn __main__() params=0\n bb0:\n  _0 = unit\n  return\n");
}

TEST(MirLowering, EntryChoiceAndGlobals) {
    // "start" wins over an earlier "main"; the other binding is a global read.
    MirProgram p = lower_src("bind main = do { 1 } bind g = 2 + 3 bind start = do { g }");
    const MirFunction* m = p.find("__main__");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(calls_of(*m), (std::vector<std::string>{"fn __tovu_global_read(\"g\")"}));
    ASSERT_FALSE(m->locals.empty());
    bool binds_start = false;
    for (const auto& d : m->locals) binds_start |= d.name == std::string("start");
    EXPECT_TRUE(binds_start);
    EXPECT_FALSE(assigns(*m, 0));

    // Without an entry every binding runs in "__main__", in item order.
    MirProgram q = lower_src("bind a = 1 bind b = 2");
    std::vector<std::string> bound;
    for (const auto& d : q.find("__main__")->locals)
        if (d.name) bound.push_back(*d.name);
    EXPECT_EQ(bound, (std::vector<std::string>{"a", "b"}));

    // A parameter hides the global of the same name.
    MirProgram r = lower_src("bind x = 1 fn f(x) { x } bind start = do { f(2) }");
    EXPECT_TRUE(calls_of(*r.find("f")).empty());
}

// A top-level name bound once to a number or truth value written out is
// read as that constant; any other binding is looked up when read.
TEST(MirLowering, GlobalsBoundToConstants) {
    struct Case {
        const char* src;
        bool folded;
        const char* value;
    };
    const Case cases[] = {
        {"bind g = 5 fn f() { g }", true, "5.0"},
        {"bind g = 2.5 fn f() { g }", true, "2.5"},
        {"bind g = true fn f() { g }", true, "true"},
        {"bind g = 2 + 3 fn f() { g }", false, ""},
        {"bind g = \"five\" fn f() { g }", false, ""},
        {"bind g = 5 bind g = 6 fn f() { g }", false, ""},
        {"bind g = 5 fn f(c) { if c { bind g = 1 } g }", true, "5.0"},
    };
    for (const auto& c : cases) {
        MirProgram p = lower_src(c.src);
        const MirFunction* f = p.find("f");
        ASSERT_NE(f, nullptr) << c.src;
        const std::vector<std::string> calls = calls_of(*f);
        if (c.folded) {
            EXPECT_TRUE(calls.empty()) << c.src;
            EXPECT_NE(mir_text(*f).find(c.value), std::string::npos) << c.src << "\n" << mir_text(*f);
        } else {
            EXPECT_EQ(calls, (std::vector<std::string>{"fn __tovu_global_read(\"g\")"})) << c.src;
        }
        expect_well_formed(p);
    }
}

TEST(MirLowering, OperatorCodes) {
    struct Case {
        const char* op;
        MirBinOp code;
    };
    const Case cases[] = {{"+", MirBinOp::Add}, {"-", MirBinOp::Sub}, {"*", MirBinOp::Mul}, {"/", MirBinOp::Div},
                          {"%", MirBinOp::Rem}, {"==", MirBinOp::Eq}, {"!=", MirBinOp::Ne}, {"<", MirBinOp::Lt},
                          {">", MirBinOp::Gt}, {"<=", MirBinOp::Le}, {">=", MirBinOp::Ge}};
    for (const auto& c : cases) {
        MirProgram p = lower_src(std::string("fn f(a, b) { a ") + c.op + " b }");
        auto bins = of_kind(p.functions[0], MirStatementKind::Binary);
        ASSERT_EQ(bins.size(), 1u) << c.op;
        EXPECT_EQ(bins[0]->bin_op(), c.code) << c.op;
    }
    EXPECT_EQ(static_cast<int>(MirBinOp::Le), 8);
    EXPECT_EQ(static_cast<int>(MirBinOp::Gt), 9);
}

TEST(MirLowering, IfWithoutElseGivesUnit) {
    MirProgram p = lower_src("fn f(c) { if c { 1 } }");
    const auto& f = p.functions[0];
    auto uses = of_kind(f, MirStatementKind::Use);
    bool unit_into_result = std::any_of(uses.begin(), uses.end(), [](const MirStatement* s) {
        return s->dest != 0 && s->operands[0].tag == MirConstant::Unit;
    });
    EXPECT_TRUE(unit_into_result);
    expect_well_formed(p);
}

TEST(MirLowering, StatementsAfterReturnHaveNoPredecessor) {
    MirProgram p = lower_src("fn f() { return 1\n print(2) }");
    const auto& f = p.functions[0];
    std::vector<int> preds(f.blocks.size(), 0);
    for (const auto& b : f.blocks)
        for (BlockId s : successors(b)) ++preds[s];
    bool found = false;
    for (std::size_t i = 1; i < f.blocks.size(); ++i)
        for (const auto& s : f.blocks[i].statements)
            if (s.kind == MirStatementKind::Call) found = preds[i] == 0;
    EXPECT_TRUE(found);
}

TEST(MirLowering, MatchArms) {
    // A wildcard first arm stops the lowering of later arms.
    MirProgram p = lower_src("fn f(x) { match x { _ => 1, 2 => 3 } }");
    EXPECT_TRUE(of_kind(p.functions[0], MirStatementKind::Binary).empty());

    // A variant with three sub-patterns: one test with count 3, then one part
    // fetch per sub-pattern, in order.
    MirProgram v = lower_src("fn f(x) { match x { P(a, b, c) => a } }");
    EXPECT_EQ(calls_of(v.functions[0]),
              (std::vector<std::string>{
                  "fn __tovu_pat_test(copy _3, \"v\", \"P\", 3.0)",
                  "fn __tovu_pat_part(copy _3, \"v\", \"P\", 0.0)",
                  "fn __tovu_pat_part(copy _3, \"v\", \"P\", 1.0)",
                  "fn __tovu_pat_part(copy _3, \"v\", \"P\", 2.0)",
              }));
    // A `_` part is fetched like any other, then tested by nothing.
    for (const auto& [src, want] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"fn f(x) { match x { P(_, b) => b } }",
              {"fn __tovu_pat_test(copy _3, \"v\", \"P\", 2.0)", "fn __tovu_pat_part(copy _3, \"v\", \"P\", 0.0)",
               "fn __tovu_pat_part(copy _3, \"v\", \"P\", 1.0)"}},
             {"fn f(x) { match x { Q(_) => 0 } }",
              {"fn __tovu_pat_test(copy _3, \"v\", \"Q\", 1.0)", "fn __tovu_pat_part(copy _3, \"v\", \"Q\", 0.0)"}},
         }) {
        EXPECT_EQ(calls_of(lower_src(src).functions[0]), want) << src;
    }
    // A literal arm compares with Eq against the literal.
    MirProgram l = lower_src("fn f(x) { match x { 1 => \"one\", _ => \"other\" } }");
    auto bins = of_kind(l.functions[0], MirStatementKind::Binary);
    ASSERT_EQ(bins.size(), 1u);
    EXPECT_EQ(bins[0]->bin_op(), MirBinOp::Eq);
    EXPECT_EQ(mir_text(bins[0]->operands[1]), "1.0");
    expect_well_formed(l);
}

TEST(MirLowering, ClosuresCaptureVisibleLocalsWhenMade) {
    MirProgram p = lower_src("fn f() {\n bind z = 1\n bind a = 2\n bind g = |x| x + z + a + w\n g(5)\n}");
    const MirFunction* cl = p.find("__closure_0");
    ASSERT_NE(cl, nullptr);
    // x, then the captures in name order; w is no local, so it is read by
    // name inside.
    EXPECT_TRUE(cl->closure);
    EXPECT_EQ(cl->param_count, 3u);
    EXPECT_EQ(cl->params, std::vector<std::string>{"x"});
    EXPECT_EQ(cl->captures, (std::vector<std::string>{"a", "z"}));
    ASSERT_NE(cl->source, nullptr);
    auto calls = calls_of(*p.find("f"));
    ASSERT_EQ(calls.size(), 2u);
    // The value is made from the locals as they are now; the call goes
    // through the local holding it.
    EXPECT_EQ(calls[0], "fn __tovu_closure(\"__closure_0\", copy _2, copy _1)");
    EXPECT_EQ(calls[1], "copy _4(5.0)");
    EXPECT_FALSE(p.find("f")->closure);

    EXPECT_EQ(free_variables(tovu::lang::Expr{tovu::lang::IdentExpr{"q"}}, {"q"}), std::vector<std::string>{});
}

TEST(MirLowering, MethodCallQualifiers) {
    MirProgram p = lower_src("fn f(xs) { xs.len()\n \"a\".len() }");
    auto calls = calls_of(p.functions[0]);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].substr(0, 9), "fn xs.len");
    EXPECT_EQ(calls[1].substr(0, 12), "fn value.len");
}

TEST(MirLowering, DoBlocksWorkOnACopyOfTheScope) {
    // x inside the do block is its own local seeded from the outer x; after
    // the block the outer local is read again.
    MirProgram p = lower_src("fn f() {\n bind x = 1\n do { bind x = 2 }\n x }");
    const auto& f = p.functions[0];
    std::vector<LocalId> xs;
    for (std::size_t i = 0; i < f.locals.size(); ++i)
        if (f.locals[i].name == std::string("x")) xs.push_back(f.param_count + 1 + i);
    ASSERT_EQ(xs.size(), 2u);
    const auto& last = f.blocks.back().statements;
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(mir_text(last.back()), "_0 = copy _" + std::to_string(xs[0]));
}

// The statements that set or test a flag: Use of a boolean constant.
std::size_t boolean_uses(const MirFunction& f) {
    std::size_t n = 0;
    for (const auto* s : of_kind(f, MirStatementKind::Use))
        if (s->operands[0].tag == MirConstant::Bool) ++n;
    return n;
}

TEST(MirLowering, ALoopRebindingAnOuterNameChoosesPerPass) {
    // The first pass calls the program function, later passes the local:
    // both calls are there, behind a test of the name's flag, and nothing
    // is left to the interpreter at any level (the small `twice` would be
    // inlined into the loop).
    const std::string src =
        "fn twice(x) { x * 2 }\nfn f() { bind t = 0\n bind i = 0\n while i < 4 { bind t = t + twice(i)\n"
        " bind twice = |x| x + 100\n bind i = i + 1 }\n t }\nbind start = do { print(f()) }";
    auto parsed = tovu::lang::tokenize_and_parse(src);
    ASSERT_TRUE(parsed.ok());
    for (std::uint8_t level : {0, 3}) {
        MirProgram p = lower_reached_and_optimize(parsed.items, level);
        EXPECT_FALSE(p.left_to_interpreter.has_value()) << *p.left_to_interpreter;
    }
    MirProgram p = lower_src(src);
    const MirFunction& f = *p.find("f");
    auto calls = calls_of(f);
    LocalId local = 0;
    for (std::size_t i = 0; i < f.locals.size(); ++i)
        if (f.locals[i].name == std::string("twice")) local = f.param_count + 1 + i;
    ASSERT_NE(local, 0u);
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("fn twice(", 0) == 0; }),
              1)
        << ::testing::PrintToString(calls);
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [&](const std::string& c) { return c.rfind("copy _" + std::to_string(local) + "(", 0) == 0; }),
              1)
        << ::testing::PrintToString(calls);
    // Its flag: false before the loop, true where the binding runs.
    EXPECT_EQ(boolean_uses(f), 2u);
    expect_well_formed(p);

    // Bound before the loop, the name is the local on every pass.
    MirProgram before = lower_src("fn twice(x) { x }\nfn f() { bind twice = |x| x\n bind i = 0\n"
                                  " while i < 2 { twice(i)\n bind twice = |x| 1\n bind i = i + 1 } }");
    EXPECT_EQ(boolean_uses(before.functions[1]), 0u);
    for (const auto& c : calls_of(before.functions[1])) EXPECT_EQ(c.find("fn twice"), std::string::npos) << c;
}

TEST(MirLowering, FlagsNoUseChoosesByAreDropped) {
    // Loop and branch temporaries bound before every use of them, and a
    // copy in a `do` block of a name a branch bound: no flag is left.
    for (const char* src : {
             "fn f() { bind i = 0\n while i < 3 { bind t = i * 2\n print(t)\n bind i = i + 1 } }",
             "fn f(c) { if c { bind t = 1\n print(t) } else { bind t = 2\n print(t) }\n t }",
             "fn f(c) { if c { bind t = 1 }\n do { bind t = 3\n print(t) } }",
             "fn f() { for k in 0..3 { if k > 1 { bind t = k\n print(t) } } }",
         }) {
        MirProgram p = lower_src(src);
        EXPECT_EQ(boolean_uses(p.functions[0]), 0u) << src << "\n" << mir_text(p.functions[0]);
        expect_well_formed(p);
    }
    // Read after a branch that binds it on one side only, the name keeps
    // its flag: false first, true in the branch.
    MirProgram p = lower_src("fn f(c) { if c { bind t = 1 }\n t }");
    EXPECT_EQ(boolean_uses(p.functions[0]), 2u) << mir_text(p.functions[0]);
}

TEST(MirLowering, ClosuresMadeWhereANameIsMaybeBoundHaveAFunctionPerCase) {
    // One name maybe bound: a closure function that captures it and one
    // that reads it by name.
    MirProgram p = lower_src("fn g(x) { x }\nfn f() { bind out = []\n bind i = 0\n while i < 2 {\n"
                             " bind out = list_push(out, |x| g(x) + i)\n bind g = |x| 0\n bind i = i + 1 }\n out }");
    std::vector<std::vector<std::string>> captures;
    for (const auto& fn : p.functions)
        if (fn.closure && fn.params == std::vector<std::string>{"x"} && fn.captures != std::vector<std::string>{})
            captures.push_back(fn.captures);
    EXPECT_EQ(captures, (std::vector<std::vector<std::string>>{{"i"}, {"g", "i"}}));
    EXPECT_FALSE(p.left_to_interpreter);
    expect_well_formed(p);

    // Four such names would take sixteen: one function takes each name's
    // value and flag, the names a call of it sees bound only where the
    // flag says so, in a function or the entry code.
    const std::string loop = "bind i = 0\n while i < 2 { bind h = |x| [a(x), b(x), c(x), d(x), i]\n"
                             " if i == 0 { bind a = 1\n bind b = 1\n bind c = 1\n bind d = 1 }\n bind i = i + 1 }";
    for (const std::string& src : {"fn f() { " + loop + " }", "bind start = do { " + loop + " }"}) {
        MirProgram four = lower_src(src);
        EXPECT_FALSE(four.left_to_interpreter) << src;
        EXPECT_TRUE(four.functions_left_to_interpreter.empty()) << src;
        std::vector<std::vector<std::string>> made;
        for (const auto& fn : four.functions)
            if (fn.closure) made.push_back(fn.captures);
        std::vector<std::string> want;
        for (const char* n : {"a", "b", "c", "d"}) {
            want.push_back(std::string(kMaybeCapturedValue) + n);
            want.push_back(std::string(kMaybeCapturedFlag) + n);
        }
        want.push_back("i");
        EXPECT_EQ(made, (std::vector<std::vector<std::string>>{want})) << src;
        expect_well_formed(four);
    }
}

TEST(MirLowering, ForLoopCountsWithAHiddenCounter) {
    MirProgram p = lower_src("fn f(n) { for i in 0..n { bind i = i * 10 } }");
    const auto& f = p.functions[0];
    LocalId var = 0;
    for (std::size_t i = 0; i < f.locals.size(); ++i)
        if (f.locals[i].name == std::string("i")) var = f.param_count + 1 + i;
    ASSERT_NE(var, 0u);
    for (const auto* s : of_kind(f, MirStatementKind::Binary)) {
        if (s->bin_op() == MirBinOp::Add) {
            EXPECT_NE(s->dest, var);
        }
    }
    auto calls = calls_of(f);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], "fn __tovu_range_start(0.0, copy _2)");
    expect_well_formed(p);
}

// Ends written as whole numbers give the first item and the rounds with
// no call; any other constant end (a fraction) still asks the runtime.
TEST(MirLowering, ForLoopOverConstantWholeEndsSetsOutWithoutCalls) {
    struct Case {
        const char* src;
        std::size_t calls;
    };
    for (const Case& c : {Case{"fn f() { for i in 0..3 { print(i) } }", 1},
                          Case{"fn f() { for i in 5..2 { print(i) } }", 1},
                          Case{"fn f() { for i in 1.5..4 { print(i) } }", 3}}) {
        MirProgram p = lower_src(c.src);
        EXPECT_EQ(calls_of(p.functions[0]).size(), c.calls) << c.src;
        expect_well_formed(p);
    }
}

// A small `for` over a value is two loops, one counting and one walking
// the list, so that in the walk the loop's name is assigned once, by an
// item read; a body with a closure, or a long one, is one loop that tells
// the two apart each round.
TEST(MirLowering, ForOverAValueIsTwoLoopsWhereTheBodyIsSmall) {
    std::string long_body;
    for (int i = 0; i < 80; ++i) long_body += "bind t = t + w * " + std::to_string(i) + "\n";
    struct Case {
        std::string src;
        std::size_t names, item_reads;
    };
    const Case cases[] = {
        {"fn f(ws) { for w in ws { print(len(w)) } }", 2, 1},
        {"fn f(ws) { for w in ws { for c in w { print(c) } } }", 6, 3},
        {"fn f(ws) { for w in ws { print(list_map([1], |x| x + w)) } }", 1, 1},
        {"fn f(ws) { bind t = 0\nfor w in ws {\n" + long_body + "} }", 1, 1},
    };
    for (const auto& c : cases) {
        MirProgram p = lower_src(c.src);
        const MirFunction* f = p.find("f");
        ASSERT_NE(f, nullptr);
        std::size_t names = 0;
        for (const auto& d : f->locals) names += d.name == std::string("w") || d.name == std::string("c");
        EXPECT_EQ(names, c.names) << c.src;
        EXPECT_EQ(of_kind(*f, MirStatementKind::IndexGet).size(), c.item_reads) << c.src;
        expect_well_formed(p);
    }
}

TEST(MirLowering, AwaitEvaluatesItsOperand) {
    MirProgram p = lower_src("fn f() { await g() }");
    EXPECT_EQ(calls_of(p.functions[0]).size(), 1u);
}

}  // namespace
