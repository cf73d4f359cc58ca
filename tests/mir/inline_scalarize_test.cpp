// The inliner and scalar replacement: table rows of input MIR, expected MIR
// and result, with the rows that must stay untouched because the rewrite
// would change what the program prints (an error's trace, the call depth
// at which the limit fires, a copy-on-write list, an index error).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "mir/optimizations/passes.h"
#include "mir/pass_manager.h"
#include "mir_builders.h"

namespace {

using namespace mir_builders;

// ---- inliner ----

// id(x) = x
MirFunction id_fn() { return fn(1, 0, {{{use(0, c(1))}}}, "id"); }
// sq(x) = x * x
MirFunction sq_fn() { return fn(1, 0, {{{bin(0, MirBinOp::Mul, c(1), c(1))}}}, "sq"); }

// Keyed by name, so when two functions in fs share one, the later entry wins. Calls in the built
// bodies name their callee by text, which makes the key the only link between a call and its body.
FunctionTable table_of(std::vector<MirFunction> fs) {
    FunctionTable t;
    for (auto& f : fs) t.insert_or_assign(f.name, f);
    return t;
}

// One row: the MIR before, its callees, and the exact text and count after. The functions are held
// as builders, so a test makes its own and can rewrite the caller without touching the table.
struct InlineCase {
    std::string name;
    std::function<MirFunction()> caller;
    // The callees only; the test adds the caller itself. A name called in a row but found in
    // neither, such as print, has no body to copy.
    std::function<std::vector<MirFunction>()> others;
    // Full text of the caller afterwards. In a row that must stay untouched this is the caller's
    // own text, so a rewrite that wrongly reports zero still fails.
    std::string expected;
    std::size_t inlined;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// row type. Without it a failing row would be printed as raw bytes instead of by name.
void PrintTo(const InlineCase& c, std::ostream* os) { *os << c.name; }

class InlineTable : public ::testing::TestWithParam<InlineCase> {};

// No InlineRules are passed here, unlike in the tests of copies with frames, so a call is copied
// only where neither an error's trace nor the depth limit could tell the difference.
TEST_P(InlineTable, InlinesOnlyWhatCannotShow) {
    const InlineCase& ic = GetParam();
    MirFunction f = ic.caller();
    std::vector<MirFunction> all = ic.others();
    // The caller goes into the table too: the depth facts need its calls to see a cycle such as g
    // to f to g, and a call to itself must find a body for the self-inlining row to mean anything.
    // This pushes a copy, so the f rewritten below is a separate function.
    all.push_back(f);
    const FunctionTable table = table_of(all);
    // Worked out before the rewrite, from the calls as they stand in the table.
    const CallDepthFacts depth = call_depth_facts(table);
    EXPECT_EQ(mir_inline(f, table, kInlineLimit, depth), ic.inlined);
    EXPECT_EQ(body(f), ic.expected);
}

// A chain of `n` blocks ending in `_0 = copy _1; return`.
MirFunction chain_fn(const char* fname, std::size_t n) {
    // Writing k + 1 < n rather than k < n - 1 keeps n = 0 from wrapping round; it then gives the
    // same single block as n = 1. For n = 99 the loop makes blocks 0 to 97, each jumping to the
    // next, and block 98 holds the copy and the return.
    std::vector<Blk> blocks;
    for (std::size_t k = 0; k + 1 < n; ++k) blocks.push_back({{}, go(k + 1)});
    blocks.push_back({{use(0, c(1))}});
    return fn(1, 0, std::move(blocks), fname);
}

// How to read the numbers: the continuation takes the next free block and the copy's blocks follow
// it; the callee's locals are renumbered after the caller's. In the first row the caller has bb0
// and _0, _1, so the rest of bb0 moves to bb1, id's body becomes bb2, its return slot _0 becomes
// _2 and its parameter _1 becomes _3. The argument is stored in _3 first, and _2 is copied to the
// destination _1 last.
const std::vector<InlineCase> kInlineCases = {
    {"leaf_copy_of_its_argument", [] { return fn(0, 1, {{{call(1, "id", {i(5)})}}}, "main"); },
     [] { return std::vector<MirFunction>{id_fn()}; },
     "bb0: goto bb2 | bb1: return | bb2: live _3; _3 = 5i; live _2; _2 = copy _3; _1 = copy _2; goto bb1", 1},
    {"statements_around_the_call_split_the_block",
     [] {
         // The caller already has bb0, bb1 and locals up to _2, so the continuation is bb2, the
         // copy is bb3, and the callee's slots are _3 and _4. The statement after the call and the
         // block's switch both move to bb2; bb0 keeps only what ran before the call.
         return fn(0, 2, {{{use(1, i(1)), call(2, "id", {c(1)}), use(1, c(2))}, br(c(1), 1, 1)}, {{}}}, "main");
     },
     [] { return std::vector<MirFunction>{id_fn()}; },
     "bb0: _1 = 1i; goto bb3 | bb1: return | bb2: _1 = copy _2; switch copy _1 [1: bb1, else: bb1] | "
     "bb3: live _4; _4 = copy _1; live _3; _3 = copy _4; _2 = copy _3; goto bb2",
     1},
    {"arithmetic_on_numbers_the_caller_passes",
     [] { return fn(0, 1, {{{call(1, "sq", {i(3)})}}}, "main"); },
     [] { return std::vector<MirFunction>{sq_fn()}; },
     "bb0: goto bb2 | bb1: return | bb2: live _3; _3 = 3i; live _2; _2 = Mul(copy _3, copy _3); _1 = copy _2; goto bb1",
     1},
    // x * x fails for a text; the error's trace would lose "sq".
    {"arithmetic_that_may_fail_stays_a_call", [] { return fn(1, 1, {{{call(2, "sq", {c(1)})}}}, "main"); },
     [] { return std::vector<MirFunction>{sq_fn()}; }, "bb0: _2 = call fn sq(copy _1); return", 0},
    {"argument_that_is_a_look_up_stays", [] { return fn(0, 1, {{{call(1, "id", {name("g")})}}}, "main"); },
     [] { return std::vector<MirFunction>{id_fn()}; }, "bb0: _1 = call fn id(name g); return", 0},
    {"callee_that_calls_stays",
     [] { return fn(0, 1, {{{call(1, "wrap", {i(1)})}}}, "main"); },
     [] { return std::vector<MirFunction>{fn(1, 0, {{{call(0, "print", {c(1)})}}}, "wrap")}; },
     "bb0: _1 = call fn wrap(1i); return", 0},
    {"argument_count_must_match",
     [] { return fn(0, 1, {{{call(1, "id", {i(1), i(2)}), call(1, "id", {})}}}, "main"); },
     [] { return std::vector<MirFunction>{id_fn()}; }, "bb0: _1 = call fn id(1i, 2i); _1 = call fn id(); return", 0},
    {"built_in_and_value_calls_stay",
     [] { return fn(0, 2, {{{use(2, Op::fn_ref("id")), call(1, "print", {i(1)}), call_local(1, 2, {i(1)})}}}, "main"); },
     [] { return std::vector<MirFunction>{id_fn()}; },
     "bb0: _2 = fn id; _1 = call fn print(1i); _1 = call copy _2(1i); return", 0},
    {"a_function_never_inlines_itself", [] { return fn(0, 1, {{{call(1, "main", {})}}}, "main"); },
     [] { return std::vector<MirFunction>{}; }, "bb0: _1 = call fn main(); return", 0},
    {"callee_of_100_blocks_stays", [] { return fn(0, 1, {{{call(1, "long", {i(1)})}}}, "main"); },
     [] { return std::vector<MirFunction>{chain_fn("long", 100)}; }, "bb0: _1 = call fn long(1i); return", 0},
    {"two_returns_meet_in_the_continuation",
     [] { return fn(0, 1, {{{call(1, "pick", {Op::boolean(true)})}}}, "main"); },
     [] {
         // Callee blocks 0, 1, 2 become bb2, bb3, bb4. Each return turns into its own write of _1
         // and a jump to bb1. The switch on the constant true is still there afterwards: the
         // inliner copies and does not fold.
         return std::vector<MirFunction>{
             fn(1, 0, {{{}, br(c(1), 1, 2)}, {{use(0, i(1))}}, {{use(0, i(2))}}}, "pick")};
     },
     "bb0: goto bb2 | bb1: return | bb2: live _3; _3 = true; live _2; switch copy _3 [1: bb3, else: bb4] | "
     "bb3: _2 = 1i; _1 = copy _2; goto bb1 | bb4: _2 = 2i; _1 = copy _2; goto bb1",
     1},
    {"end_of_the_return_slot_is_dropped",
     [] { return fn(0, 1, {{{call(1, "k", {})}}}, "main"); },
     [] {
         // The copy still reads the return slot, now _2, for `_1 = copy _2` after the callee's
         // last statement. A marker ending _2 before that read would end its storage too early, so
         // it is left out.
         return std::vector<MirFunction>{fn(0, 0, {{{use(0, i(7)), marker(MirStatementKind::StorageDead, 0)}}}, "k")};
     },
     "bb0: goto bb2 | bb1: return | bb2: live _2; _2 = 7i; _1 = copy _2; goto bb1", 1},
    {"callee_ending_in_unreachable_stays", [] { return fn(0, 1, {{{call(1, "u", {})}}}, "main"); },
     [] { return std::vector<MirFunction>{fn(0, 0, {{{}, unreachable()}}, "u")}; }, "bb0: _1 = call fn u(); return",
     0},
    {"callee_that_may_return_unset_stays", [] { return fn(0, 1, {{{call(1, "n", {i(1)})}}}, "main"); },
     [] {
         // Block 2 returns without writing _0, unlike the two arms of pick above. The argument 1
         // selects the arm that does write, yet the call stays: what counts is that some path
         // leaves the slot unset, not which path this call takes.
         return std::vector<MirFunction>{fn(1, 0, {{{}, br(c(1), 1, 2)}, {{use(0, i(1))}}, {{}}}, "n")};
     },
     "bb0: _1 = call fn n(1i); return", 0},
    // f and g call each other: g's frame may sit at the depth limit, so
    // even a leaf call inside g stays a call.
    {"caller_on_a_cycle_keeps_its_calls",
     [] { return fn(1, 2, {{{call(2, "id", {i(1)}), call(2, "f", {c(1)})}}}, "g"); },
     [] { return std::vector<MirFunction>{id_fn(), fn(1, 1, {{{call(2, "g", {c(1)})}}}, "f")}; },
     "bb0: _2 = call fn id(1i); _2 = call fn f(copy _1); return", 0},
    {"caller_below_a_cycle_keeps_its_calls",
     [] { return fn(1, 1, {{{call(2, "id", {i(1)})}}}, "h"); },
     [] {
         // Here f calls itself and h, while h calls nothing that leads back to f. So h is on no
         // cycle, but it can be entered from an f that is already deep.
         return std::vector<MirFunction>{id_fn(), fn(1, 1, {{{call(2, "f", {c(1)}), call(2, "h", {c(1)})}}}, "f")};
     },
     "bb0: _2 = call fn id(1i); return", 0},
    // A built-in given a function value may call it back.
    {"cycle_through_a_function_value",
     [] { return fn(1, 2, {{{call(2, "id", {i(1)}), use(2, Op::fn_ref("h")), call(2, "apply", {c(2)})}}}, "h"); },
     [] { return std::vector<MirFunction>{id_fn()}; },
     "bb0: _2 = call fn id(1i); _2 = fn h; _2 = call fn apply(copy _2); return", 0},
};

// The row name becomes part of the test's name, so it must be unique within the table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Inliner, InlineTable, ::testing::ValuesIn(kInlineCases),
                         [](const auto& info) { return info.param.name; });

// Thirteen calls in one block, each with its own number as argument, so the text shows which of
// them was left.
TEST(Inliner, StopsAtTheLimit) {
    std::vector<St> calls;
    for (int k = 0; k < 13; ++k) calls.push_back(call(1, "id", {i(k)}));
    MirFunction f = fn(0, 1, {{calls}}, "main");
    const FunctionTable table = table_of({id_fn(), f});
    EXPECT_EQ(mir_inline(f, table, kInlineLimit, call_depth_facts(table)), 12u);
    // The 13th call is left in the last continuation block.
    std::size_t calls_left = 0;
    // Looks through every block, because each copy splits the block that held the calls and moves
    // the remaining ones into a new continuation.
    for (const auto& blk : f.blocks)
        for (const auto& st : blk.statements) calls_left += st.kind == MirStatementKind::Call;
    EXPECT_EQ(calls_left, 1u);
    // The arguments run from 0 to 12, so finding 12i shows that the calls were taken in order and
    // the last one was left.
    EXPECT_NE(body(f).find("call fn id(12i)"), std::string::npos);
}

// The other side of the row with 100 blocks, which stays a call: 99 is the longest chain these
// tests see copied.
TEST(Inliner, ChainOfNinetyNineBlocksIsCopiedWhole) {
    MirFunction f = fn(0, 1, {{{call(1, "long", {i(1)})}}}, "main");
    const FunctionTable table = table_of({chain_fn("long", 99), f});
    // An assertion that stops the test, since the lines below index blocks that exist only if the
    // copy was made.
    ASSERT_EQ(mir_inline(f, table, kInlineLimit, call_depth_facts(table)), 1u);
    // The caller's block, its continuation and the 99 copied ones: bb0 to bb100.
    ASSERT_EQ(f.blocks.size(), 1u + 1u + 99u);
    EXPECT_EQ(mir_text(*f.blocks[0].terminator), "goto bb2");
    // Targets inside the copy are shifted by the two blocks ahead of it: the callee's block 0, now
    // bb2, jumped to 1 and now jumps to 3. Its last block, 98, is bb100, where the return has
    // become a jump to the continuation bb1.
    EXPECT_EQ(mir_text(*f.blocks[2].terminator), "goto bb3");
    EXPECT_EQ(mir_text(*f.blocks.back().terminator), "goto bb1");
}

TEST(Inliner, CallDepthFactsFollowCyclesAndValues) {
    // main -> a -> b (leaf); c <-> d; d -> e; f passes "g" to a built-in.
    const FunctionTable t = table_of({
        fn(0, 1, {{{call(1, "a", {}), call(1, "c", {})}}}, "main"),
        fn(0, 1, {{{call(1, "b", {})}}}, "a"),
        fn(0, 0, {{{use(0, i(1))}}}, "b"),
        fn(0, 1, {{{call(1, "d", {})}}}, "c"),
        fn(0, 1, {{{call(1, "c", {}), call(1, "e", {})}}}, "d"),
        fn(0, 0, {{{use(0, i(1))}}}, "e"),
    });
    // Depth passes from caller to callee and not back. So e, which is on no cycle, counts as deep
    // because d calls it, while main stays shallow although it calls c.
    const CallDepthFacts d = call_depth_facts(t);
    for (const char* shallow : {"main", "a", "b"}) EXPECT_FALSE(d.may_run_deep(shallow)) << shallow;
    for (const char* deep : {"c", "d", "e"}) EXPECT_TRUE(d.may_run_deep(deep)) << deep;
    // A text naming a function, handed to a built-in, counts as a way in.
    const FunctionTable v = table_of({
        fn(0, 1, {{{call(1, "run_by_name", {s("w")})}}}, "w"),
        fn(0, 0, {{{use(0, i(1))}}}, "main"),
    });
    // The table has no run_by_name, so it is taken for a built-in that might call w by the text it
    // is given, which closes a cycle from w to itself. Nothing leads from there to main.
    EXPECT_TRUE(call_depth_facts(v).may_run_deep("w"));
    EXPECT_FALSE(call_depth_facts(v).may_run_deep("main"));
}

// The argument 3 is a number, so x * x cannot fail and the call may be copied.
TEST(Inliner, PassManagerInlinesFromLevelTwo) {
    auto program = [] {
        return std::vector<MirFunction>{fn(0, 1, {{{call(1, "sq", {i(3)}), call(1, "print", {c(1)})}}}, "main2"),
                                        sq_fn()};
    };
    // Two separate programs, because each run rewrites its functions in place.
    std::vector<MirFunction> one = program(), two = program();
    mir_pass_manager_run(mir_pass_manager_new(1), one);
    mir_pass_manager_run(mir_pass_manager_new(2), two);
    EXPECT_NE(body(one[0]).find("call fn sq"), std::string::npos) << body(one[0]);
    EXPECT_EQ(body(two[0]).find("call fn sq"), std::string::npos) << body(two[0]);
    // The folded square reaches the call of print.
    EXPECT_NE(body(two[0]).find("call fn print(9"), std::string::npos) << body(two[0]);
}

// ---- scalar replacement ----

struct ScalarCase {
    std::string name;
    std::function<MirFunction()> input;
    // Only elements that are read or stored get a local, numbered from _7 in the order of their
    // first use. In the first row element 1 is read first and becomes _7, and element 0 becomes
    // _8. With several literals, the one in the lower-numbered local is numbered first.
    std::string expected;
    bool changed;
};

void PrintTo(const ScalarCase& c, std::ostream* os) { *os << c.name; }

class ScalarTable : public ::testing::TestWithParam<ScalarCase> {};

// A row that must not change is checked twice: the pass has to report false, and the text has to
// equal the input.
TEST_P(ScalarTable, ReplacesOnlyProvenLiterals) {
    const ScalarCase& sc = GetParam();
    MirFunction f = sc.input();
    EXPECT_EQ(mir_scalarize(f), sc.changed);
    EXPECT_EQ(body(f), sc.expected);
}

// Locals: _1 a, _2 b (arguments), _3 t, _4 x, _5 y, _6 z, fields from _7.
const std::vector<ScalarCase> kScalarCases = {
    {"reads_through_a_copy",
     [] { return fn(2, 4, {{{list(3, {c(1), c(2)}), use(4, c(3)), get(5, c(4), i(1)), get(6, c(4), i(0))}}}); },
     "bb0: live _7; live _8; _8 = copy _1; _7 = copy _2; _5 = copy _7; _6 = copy _8; return", true},
    // A store through x must leave t as it was: one local per element
    // cannot hold both versions.
    {"store_through_a_second_alias_stays",
     [] {
         // The list in _3 is not read after the store, and the row still stays: a store while a
         // second name exists is enough to rule the rewrite out.
         return fn(2, 4, {{{list(3, {c(1), c(2)}), use(4, c(3)), get(5, c(4), i(1)), set(c(4), i(0), i(5)),
                             get(6, c(4), i(0))}}});
     },
     "bb0: _3 = list[copy _1, copy _2]; _4 = copy _3; _5 = copy _4[1i]; indexset(copy _4, 0i, 5i); "
     "_6 = copy _4[0i]; return",
     false},
    {"store_with_one_alias",
     [] { return fn(2, 4, {{{list(3, {c(1), c(2)}), set(c(3), i(0), i(5)), get(6, c(3), i(0))}}}); },
     "bb0: live _7; _7 = copy _1; _7 = 5i; _6 = copy _7; return", true},
    {"whole_float_index_names_the_element",
     [] { return fn(2, 4, {{{list(3, {c(1), c(2)}), get(5, c(3), fl(1.0))}}}); },
     "bb0: live _7; _7 = copy _2; _5 = copy _7; return", true},
    {"index_past_the_end_stays", [] { return fn(2, 4, {{{list(3, {c(1), c(2)}), get(5, c(3), i(2))}}}); },
     "bb0: _3 = list[copy _1, copy _2]; _5 = copy _3[2i]; return", false},
    {"negative_index_stays", [] { return fn(2, 4, {{{list(3, {c(1), c(2)}), get(5, c(3), i(-1))}}}); },
     "bb0: _3 = list[copy _1, copy _2]; _5 = copy _3[-1i]; return", false},
    {"fractional_index_stays", [] { return fn(2, 4, {{{list(3, {c(1), c(2)}), get(5, c(3), fl(0.5))}}}); },
     "bb0: _3 = list[copy _1, copy _2]; _5 = copy _3[0.5]; return", false},
    {"text_index_stays", [] { return fn(2, 4, {{{list(3, {c(1), c(2)}), get(5, c(3), s("1"))}}}); },
     "bb0: _3 = list[copy _1, copy _2]; _5 = copy _3[\"1\"]; return", false},
    {"index_from_a_local_stays", [] { return fn(2, 4, {{{list(3, {c(1), c(2)}), get(5, c(3), c(1))}}}); },
     "bb0: _3 = list[copy _1, copy _2]; _5 = copy _3[copy _1]; return", false},
    {"two_literals_in_one_local_stay",
     [] { return fn(2, 4, {{{}, br(c(1), 1, 2)}, {{list(3, {i(1)})}, go(3)}, {{list(3, {i(2)})}, go(3)}, {{get(5, c(3), i(0))}}}); },
     "bb0: switch copy _1 [1: bb1, else: bb2] | bb1: _3 = list[1i]; goto bb3 | bb2: _3 = list[2i]; goto bb3 | "
     "bb3: _5 = copy _3[0i]; return",
     false},
    {"passed_to_a_call_stays", [] { return fn(2, 4, {{{list(3, {i(1)}), get(5, c(3), i(0)), call(6, "len", {c(3)})}}}); },
     "bb0: _3 = list[1i]; _5 = copy _3[0i]; _6 = call fn len(copy _3); return", false},
    {"copied_into_the_return_slot_stays", [] { return fn(2, 4, {{{list(3, {i(1)}), get(5, c(3), i(0)), use(0, c(3))}}}); },
     "bb0: _3 = list[1i]; _5 = copy _3[0i]; _0 = copy _3; return", false},
    {"switch_on_the_literal_stays",
     [] { return fn(2, 4, {{{list(3, {i(1)}), get(5, c(3), i(0))}, br(c(3), 1, 1)}, {{}}}); },
     "bb0: _3 = list[1i]; _5 = copy _3[0i]; switch copy _3 [1: bb1, else: bb1] | bb1: return", false},
    {"never_read_stays", [] { return fn(2, 4, {{{list(3, {i(1)}), use(4, c(3))}}}); },
     "bb0: _3 = list[1i]; _4 = copy _3; return", false},
    {"element_that_is_a_look_up_stays", [] { return fn(2, 4, {{{list(3, {name("g"), i(1)}), get(5, c(3), i(1))}}}); },
     "bb0: _3 = list[name g, 1i]; _5 = copy _3[1i]; return", false},
    {"read_before_the_literal_stays",
     [] { return fn(2, 4, {{{}, br(c(1), 1, 2)}, {{list(3, {i(1)})}, go(2)}, {{get(5, c(3), i(0))}}}); },
     "bb0: switch copy _1 [1: bb1, else: bb2] | bb1: _3 = list[1i]; goto bb2 | bb2: _5 = copy _3[0i]; return",
     false},
    // Inside a loop the literal is built again each time round; a copy
    // made in an earlier round would still hold the old elements.
    {"copy_inside_a_loop_stays",
     [] {
         // Compare the next row, the same loop without the copy into _4, which is rewritten.
         return fn(2, 4, {{{}, go(1)}, {{list(3, {c(1)}), use(4, c(3)), get(5, c(4), i(0))}, br(c(2), 1, 2)}, {{}}});
     },
     "bb0: goto bb1 | bb1: _3 = list[copy _1]; _4 = copy _3; _5 = copy _4[0i]; "
     "switch copy _2 [1: bb1, else: bb2] | bb2: return",
     false},
    {"single_alias_inside_a_loop",
     [] { return fn(2, 4, {{{}, go(1)}, {{list(3, {c(1)}), get(5, c(3), i(0))}, br(c(2), 1, 2)}, {{}}}); },
     "bb0: goto bb1 | bb1: live _7; _7 = copy _1; _5 = copy _7; switch copy _2 [1: bb1, else: bb2] | bb2: return",
     true},
    {"read_through_a_copy_made_on_one_path_stays",
     [] {
         // bb2 is also reached straight from bb0, where _4 was never set. A read turned into a
         // field local would give 1 on that path too.
         return fn(2, 4, {{{list(3, {i(1)})}, br(c(1), 1, 2)}, {{use(4, c(3))}, go(2)}, {{get(5, c(4), i(0))}}});
     },
     "bb0: _3 = list[1i]; switch copy _1 [1: bb1, else: bb2] | bb1: _4 = copy _3; goto bb2 | "
     "bb2: _5 = copy _4[0i]; return",
     false},
    {"two_literals_in_ascending_order",
     [] { return fn(2, 4, {{{list(4, {i(1)}), list(3, {i(2)}), get(5, c(4), i(0)), get(6, c(3), i(0))}}}); },
     "bb0: live _8; _8 = 1i; live _7; _7 = 2i; _5 = copy _8; _6 = copy _7; return", true},
    {"literal_in_an_argument_stays", [] { return fn(2, 4, {{{list(1, {i(1)}), get(5, c(1), i(0))}}}); },
     "bb0: _1 = list[1i]; _5 = copy _1[0i]; return", false},
    {"storage_markers_of_aliases_go",
     [] {
         // With the list gone, _3 has no uses left, so both its markers go. The field local _7
         // gets a live marker of its own.
         return fn(2, 4, {{{marker(MirStatementKind::StorageLive, 3), list(3, {i(1)}), get(5, c(3), i(0)),
                             marker(MirStatementKind::StorageDead, 3)}}});
     },
     "bb0: live _7; _7 = 1i; _5 = copy _7; return", true},
};

INSTANTIATE_TEST_SUITE_P(Scalarize, ScalarTable, ::testing::ValuesIn(kScalarCases),
                         [](const auto& info) { return info.param.name; });

// Both elements start as copies of arguments, so the types expected here can only come from the
// constants stored later.
TEST(Scalarize, FieldLocalsTakeTheStoredType) {
    MirFunction f = fn(2, 4, {{{list(3, {c(1), c(2)}), set(c(3), i(1), s("x")), set(c(3), i(0), fl(2)), get(5, c(3), i(0))}}});
    ASSERT_TRUE(mir_scalarize(f));
    // The vector leaves out the return slot and the two arguments, so index 0 is _3. The four
    // locals of the input fill 0 to 3, and the two new ones, _7 and _8, sit at 4 and 5. Element 1
    // is stored to first and so comes first.
    ASSERT_EQ(f.locals.size(), 6u);
    EXPECT_EQ(f.locals[4].ty.code, MirType::Str);    // element 1, first stored
    EXPECT_EQ(f.locals[5].ty.code, MirType::Float);  // element 0
}

}  // namespace

#include "lang/parser.h"
#include "mir/lower.h"

namespace {

// A lowered program: from level 2 the helpers called with numbers are
// inlined and folded; from level 1 the pair literal is never built.
TEST(Inliner, LoweredProgramAtEachLevel) {
    // The program is lowered but never run. It calls sq and pick both with constants and inside a
    // loop, where sq(i) can be copied only if i is known to be a number: it starts at 0 and only
    // ever has 1 added.
    const std::string src = R"(fn sq(x) { x * x }
fn same(a, b) { a == b }
fn pick(c) {
    if c { return 1 }
    return 2
}
bind start = do {
    print(sq(3), " ", same(1, 1), " ", pick(true))
    bind i = 0
    bind s = 0
    while i < 10 {
        bind s = s + sq(i) + pick(i < 5)
        bind i = i + 1
    }
    bind p = [i, s]
    print(p[0] + p[1])
}
)";
    auto parsed = tovu::lang::tokenize_and_parse(src);
    ASSERT_TRUE(parsed.ok());
    // Lowers afresh for each level. A missing function gives an empty text, which would pass the
    // checks for absence, but each level also has a text that must be found.
    auto main_of = [&](std::uint8_t level) {
        MirProgram p = lower_and_optimize(parsed.items, level);
        const MirFunction* m = p.find("__main__");
        return m ? mir_text(*m) : std::string();
    };
    const std::string zero = main_of(0), one = main_of(1), two = main_of(2);
    // Shows that lowering does build the pair, so its absence from level 1 on is the optimizer's
    // work.
    EXPECT_NE(zero.find("list["), std::string::npos) << zero;
    EXPECT_EQ(one.find("list["), std::string::npos) << one;
    for (const char* kept : {"call fn sq(", "call fn same(", "call fn pick("})
        EXPECT_NE(one.find(kept), std::string::npos) << kept << "\n" << one;
    for (const char* gone : {"call fn sq(", "call fn same(", "call fn pick(", "list["})
        EXPECT_EQ(two.find(gone), std::string::npos) << gone << "\n" << two;
    // All three answers are folded into the arguments: sq(3) to 9.0, same(1, 1) to true,
    // pick(true) to 1.0. Numbers from source text appear here as floats, unlike the integer
    // constants of the hand-built rows.
    EXPECT_NE(two.find("call fn print(9.0, \" \", true, \" \", 1.0)"), std::string::npos) << two;
}

}  // namespace
