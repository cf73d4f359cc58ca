// Table tests of the optimisation passes: each row is an input function, the
// pass to run once, the expected dump of the result and the changed flag.
// Values are dynamic, so many rows check what a pass must leave alone.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "mir/mir.h"
#include "mir/optimizations/passes.h"

namespace {

using namespace tovu::mir;

using Op = MirOperand;
using St = MirStatement;

Op c(LocalId l) { return Op::copy(l); }
Op mv(LocalId l) { return Op::move(l); }
// The dump keeps the two kinds of number apart: i(5) prints as 5i and fl(5) as 5.0, so a row also
// pins down which kind a fold gives.
Op i(std::int64_t v) { return Op::integer(v); }
Op fl(double v) { return Op::number(v); }
Op b(bool v) { return Op::boolean(v); }
Op s(const char* t) { return Op::str(t); }
St use(LocalId d, Op o) { return St::use(d, std::move(o)); }
St bin(LocalId d, MirBinOp op, Op l, Op r) { return St::binary(d, op, std::move(l), std::move(r)); }
St un(LocalId d, MirUnOp op, Op o) { return St::unary(d, op, std::move(o)); }
// Calls a function by its name, printed as call fn g(...). Rows that call through a local use
// St::call with a copy operand as the callee instead.
St call(LocalId d, const char* f, std::vector<Op> args) { return St::call(d, Op::fn_ref(f), std::move(args)); }
// The store base[idx] = v, with its operands in that order and dest left at its default. It prints
// as indexset(copy _1, 0.0, 5.0). The rows below expect the passes to count it as a write of the
// base local, although that local stands among the operands.
St index_set(Op base, Op idx, Op v) {
    St st;
    st.kind = MirStatementKind::IndexSet;
    st.operands = {std::move(base), std::move(idx), std::move(v)};
    return st;
}
// Here dest receives the reference and local is the one borrowed: borrow(4, 1) prints as _4 = &_1.
// A borrowed local can be reached without being named, so passes have to be careful with it.
St borrow(LocalId d, LocalId l) {
    St st;
    st.kind = MirStatementKind::Borrow;
    st.dest = d;
    st.local = l;
    return st;
}

// The default terminator lets a row leave it out: {} is an empty block that returns, and {{...}}
// is a block of statements that then returns.
struct Blk {
    std::vector<St> statements;
    MirTerminator terminator = MirTerminator::ret();
};

MirTerminator go(BlockId t) { return MirTerminator::go_to(t); }
// Lowers to a switch with the single pair 1 and a default, so br(c(1), 1, 2) prints as switch copy
// _1 [1: bb1, else: bb2].
MirTerminator br(Op cond, BlockId t, BlockId e) { return MirTerminator::branch(std::move(cond), t, e); }
// A switch with its pairs in the given order, duplicates included. The order matters: the rows for
// simplify_cfg_pass expect the first pair of a value to win. With no pairs at all, control goes to
// def.
MirTerminator sw(Op cond, std::vector<std::pair<std::int64_t, BlockId>> pairs, BlockId def) {
    MirTerminator t;
    t.kind = MirTerminator::Switch;
    t.discr = std::move(cond);
    t.targets = std::move(pairs);
    t.default_target = def;
    return t;
}

// A function with `params` arguments and `locals` declared temporaries.
MirFunction fn(std::uint64_t params, std::size_t locals, std::vector<Blk> blocks, std::string name = "f") {
    // Arguments take the locals from _1 and the temporaries come after them: fn(2, 3, ...) has
    // arguments _1 and _2 and temporaries _3 to _5. A row that uses a higher local than this has
    // to raise the locals count.
    MirFunction f(std::move(name), params);
    for (std::size_t k = 0; k < locals; ++k) f.add_local(MirLocalDecl{std::nullopt, MirType{}, true, true});
    // Block ids in the rows are positions in the list, so the list must be empty before the row's
    // own blocks go in; otherwise go(1) would reach another block than the row means.
    f.blocks.clear();
    for (auto& bl : blocks) {
        MirBlock mb;
        mb.statements = std::move(bl.statements);
        mb.terminator = std::move(bl.terminator);
        f.blocks.push_back(std::move(mb));
    }
    return f;
}

// The blocks only: "bb0: s; s; term | bb1: ...".
std::string body(const MirFunction& f) {
    std::string out;
    for (std::size_t k = 0; k < f.blocks.size(); ++k) {
        if (k) out += " | ";
        out += "bb" + std::to_string(k) + ":";
        for (const auto& st : f.blocks[k].statements) out += " " + mir_text(st) + ";";
        // A block may have no terminator, which has to be tested before the dereference; it prints
        // as (open), so a pass that loses one shows up in the comparison.
        out += " " + (f.blocks[k].terminator ? mir_text(*f.blocks[k].terminator) : std::string("(open)"));
    }
    return out;
}

// One row of the table. It holds functions rather than finished objects, so building kCases
// neither fetches a pass nor makes any MIR; both happen inside the running test.
struct PassCase {
    std::string name;
    const MirPass& (*pass)();
    // Called once per test, so each run rewrites a function of its own and rows cannot disturb one
    // another.
    std::function<MirFunction()> input;
    std::string expected;
    bool changed;
};

// GoogleTest finds this by the type of its argument and prints the row's name in messages in place
// of the raw bytes of the struct.
void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

class PassTable : public ::testing::TestWithParam<PassCase> {};

TEST_P(PassTable, RewritesAsExpected) {
    const PassCase& pc = GetParam();
    MirFunction f = pc.input();
    // The pass runs exactly once and not to a fixed point, so the expected text shows what a
    // single run achieves. Work left over for a second run is part of the expectation.
    const bool changed = pc.pass().run(f);
    // Compares the blocks alone; the name, the argument count and the declared locals of the
    // function are not part of the text.
    EXPECT_EQ(body(f), pc.expected);
    // Checked apart from the text: a pass that rewrites but reports false, or reports true and
    // leaves the function as it was, fails here even if the blocks are right.
    EXPECT_EQ(changed, pc.changed);
}

// A local _2 set to `a` on one path and `b` on the other, then `tail` in the
// joining block (argument _1 picks the path; _3 and _4 are free).
MirFunction alg_local(Op a, Op b, std::vector<St> tail) {
    // Builds a diamond: bb0 branches to bb1 or bb2, each writes _2, and both go to bb3, which runs
    // tail and returns. With two writes, _2 has no single constant value in bb3, yet it is
    // assigned on both paths, so a pass can reason only about the set of its possible values.
    return fn(1, 3,
              {{{}, br(c(1), 1, 2)},
               {{use(2, std::move(a))}, go(3)},
               {{use(2, std::move(b))}, go(3)},
               {std::move(tail)}});
}

// Locals: _0 return, arguments from 1, declared after.
const std::vector<PassCase> kCases = {
    // ---- constant folding ----
    {"fold_int_add", const_fold_pass, [] { return fn(0, 1, {{{bin(1, MirBinOp::Add, i(2), i(3))}}}); },
     "bb0: _1 = 5i; return", true},
    {"fold_int_div_exact", const_fold_pass, [] { return fn(0, 1, {{{bin(1, MirBinOp::Div, i(-8), i(2))}}}); },
     "bb0: _1 = -4i; return", true},
    {"fold_int_div_is_f64_division", const_fold_pass,
     [] { return fn(0, 1, {{{bin(1, MirBinOp::Div, i(7), i(2))}}}); }, "bb0: _1 = 3.5; return", true},
    {"fold_int_div_inexact_stays", const_fold_pass,
     [] { return fn(0, 1, {{{bin(1, MirBinOp::Div, i(1), i(3))}}}); }, "bb0: _1 = Div(1i, 3i); return", false},
    {"fold_int_div_zero_stays", const_fold_pass,
     [] { return fn(0, 2, {{{bin(1, MirBinOp::Div, i(7), i(0)), bin(2, MirBinOp::Rem, i(7), i(0))}}}); },
     "bb0: _1 = Div(7i, 0i); _2 = Rem(7i, 0i); return", false},
    {"fold_int_rem_sign_of_dividend", const_fold_pass,
     [] { return fn(0, 1, {{{bin(1, MirBinOp::Rem, i(-7), i(2))}}}); }, "bb0: _1 = -1i; return", true},
    {"fold_int_rem_negative_zero", const_fold_pass,
     [] { return fn(0, 1, {{{bin(1, MirBinOp::Rem, i(-4), i(2))}}}); }, "bb0: _1 = -0.0; return", true},
    {"fold_int_mul_negative_zero", const_fold_pass,
     [] { return fn(0, 1, {{{bin(1, MirBinOp::Mul, i(0), i(-5))}}}); }, "bb0: _1 = -0.0; return", true},
    {"fold_int_no_wrap_at_2_63", const_fold_pass,
     [] { return fn(0, 1, {{{bin(1, MirBinOp::Add, i(std::numeric_limits<std::int64_t>::max()), i(1))}}}); },
     "bb0: _1 = Add(9223372036854775807i, 1i); return", false},
    {"fold_int_beyond_2_53_stays", const_fold_pass,
     [] { return fn(0, 1, {{{bin(1, MirBinOp::Add, i(std::int64_t{1} << 53), i(1))}}}); },
     "bb0: _1 = Add(9007199254740992i, 1i); return", false},
    {"fold_int_compare", const_fold_pass,
     [] { return fn(0, 2, {{{bin(1, MirBinOp::Lt, i(-7), i(2)), bin(2, MirBinOp::Eq, i(3), i(4))}}}); },
     "bb0: _1 = true; _2 = false; return", true},
    {"fold_float_arith", const_fold_pass,
     [] { return fn(0, 2, {{{bin(1, MirBinOp::Div, fl(1), fl(0)), bin(2, MirBinOp::Mul, fl(1.5), fl(2))}}}); },
     "bb0: _1 = inf; _2 = 3.0; return", true},
    {"fold_float_eq_has_tolerance", const_fold_pass,
     [] {
         // In doubles 0.1 + 0.2 is 0.30000000000000004, which C++ finds unequal to 0.3. The fold
         // has to give what the language gives, and there the tiny difference counts as equal: Eq
         // is true and Ne false.
         return fn(0, 2, {{{bin(1, MirBinOp::Eq, fl(0.1 + 0.2), fl(0.3)), bin(2, MirBinOp::Ne, fl(0.1 + 0.2), fl(0.3))}}});
     },
     "bb0: _1 = true; _2 = false; return", true},
    {"fold_float_nan_and_inf_are_unequal", const_fold_pass,
     [] {
         // Infinity is unequal even to itself here, unlike with == in C++. The difference inf -
         // inf is NaN, and a comparison of NaN with a tolerance is false.
         const double inf = std::numeric_limits<double>::infinity();
         return fn(0, 3, {{{bin(1, MirBinOp::Eq, fl(std::nan("")), fl(std::nan(""))),
                              bin(2, MirBinOp::Eq, fl(inf), fl(inf)), bin(3, MirBinOp::Lt, fl(std::nan("")), fl(1))}}});
     },
     "bb0: _1 = false; _2 = false; _3 = false; return", true},
    {"fold_float_rem_stays", const_fold_pass, [] { return fn(0, 1, {{{bin(1, MirBinOp::Rem, fl(5), fl(2))}}}); },
     "bb0: _1 = Rem(5.0, 2.0); return", false},
    {"fold_mixed_and_locals_stay", const_fold_pass,
     [] { return fn(1, 2, {{{bin(2, MirBinOp::Add, i(1), fl(2)), bin(3, MirBinOp::Add, c(1), i(1))}}}); },
     "bb0: _2 = Add(1i, 2.0); _3 = Add(copy _1, 1i); return", false},
    {"fold_text_stays", const_fold_pass, [] { return fn(0, 1, {{{bin(1, MirBinOp::Add, s("a"), s("b"))}}}); },
     "bb0: _1 = Add(\"a\", \"b\"); return", false},
    {"fold_bools", const_fold_pass,
     [] {
         // And and Eq fold on two booleans, while Lt has no folded value for them and stays as
         // written. The flag is true because the other two statements changed.
         return fn(0, 3, {{{bin(1, MirBinOp::And, b(true), b(false)), bin(2, MirBinOp::Eq, b(true), b(false)),
                              bin(3, MirBinOp::Lt, b(true), b(false))}}});
     },
     "bb0: _1 = false; _2 = false; _3 = Lt(true, false); return", true},
    {"fold_unary", const_fold_pass,
     [] {
         // Not takes an integer as a condition: 0 counts as false and gives true, and -1, like
         // other non-zero values, gives false. Neg of 0.0 must come out as 0.0 and not as -0.0,
         // which is the result of 0.0 - 0.0 rather than of flipping the sign bit.
         return fn(0, 4, {{{un(1, MirUnOp::Not, i(0)), un(2, MirUnOp::Not, i(-1)), un(3, MirUnOp::Neg, fl(0)),
                              un(4, MirUnOp::Neg, i(5))}}});
     },
     "bb0: _1 = true; _2 = false; _3 = 0.0; _4 = -5i; return", true},

    // ---- copy propagation ----
    {"copy_prop_dominated_reads", copy_prop_pass,
     [] {
         // The reads of _2 in the sum and in the call's arguments turn into reads of _1. The copy
         // itself stays, though nothing reads _2 any more; removing it is the work of
         // dead_assign_pass.
         return fn(1, 3, {{{use(2, c(1)), bin(3, MirBinOp::Add, c(2), fl(1)), call(4, "g", {c(2)})}}});
     },
     "bb0: _2 = copy _1; _3 = Add(copy _1, 1.0); _4 = call fn g(copy _1); return", true},
    {"copy_prop_callee_keeps_its_local", copy_prop_pass,
     [] { return fn(1, 2, {{{use(2, c(1)), St::call(3, c(2), {c(2)})}}}); },
     "bb0: _2 = copy _1; _3 = call copy _2(copy _1); return", true},
    {"copy_prop_not_before_the_copy", copy_prop_pass,
     [] { return fn(1, 2, {{{use(3, c(2)), use(2, c(1))}}}); }, "bb0: _3 = copy _2; _2 = copy _1; return", false},
    {"copy_prop_move_is_no_copy", copy_prop_pass,
     [] { return fn(1, 2, {{{use(2, mv(1)), use(3, c(2))}}}); }, "bb0: _2 = move _1; _3 = copy _2; return", false},
    {"copy_prop_dest_assigned_twice", copy_prop_pass,
     [] { return fn(1, 2, {{{use(2, c(1)), use(3, c(2)), use(2, fl(1))}}}); },
     "bb0: _2 = copy _1; _3 = copy _2; _2 = 1.0; return", false},
    {"copy_prop_argument_written_later_gets_no_exemption", copy_prop_pass,
     [] { return fn(1, 2, {{{use(2, c(1)), use(1, fl(9)), use(3, c(2))}}}); },
     "bb0: _2 = copy _1; _1 = 9.0; _3 = copy _2; return", false},
    {"copy_prop_source_written_after_copy", copy_prop_pass,
     [] { return fn(0, 3, {{{use(2, c(1)), use(1, fl(5)), use(3, c(2))}}}); },
     "bb0: _2 = copy _1; _1 = 5.0; _3 = copy _2; return", false},
    {"copy_prop_source_defined_before", copy_prop_pass,
     [] { return fn(0, 3, {{{use(1, fl(5)), use(2, c(1)), use(3, c(2))}}}); },
     "bb0: _1 = 5.0; _2 = copy _1; _3 = copy _1; return", true},
    {"copy_prop_inside_loop_counts_several", copy_prop_pass,
     [] {
         // bb1 can branch back to itself, so the one written copy runs many times. A write inside
         // a loop therefore counts as several, and _2 does not qualify for replacement even by the
         // statement right after it.
         return fn(1, 2, {{{}, go(1)}, {{use(2, c(1)), use(3, c(2))}, br(c(3), 1, 2)}, {{}, MirTerminator::ret()}});
     },
     "bb0: goto bb1 | bb1: _2 = copy _1; _3 = copy _2; switch copy _3 [1: bb1, else: bb2] | bb2: return", false},
    {"copy_prop_switch_operand_and_other_block", copy_prop_pass,
     [] { return fn(1, 1, {{{use(2, c(1))}, br(c(2), 1, 1)}, {{use(0, c(2))}}}); },
     "bb0: _2 = copy _1; switch copy _1 [1: bb1, else: bb1] | bb1: _0 = copy _1; return", true},
    {"copy_prop_not_across_a_branch_that_skips_it", copy_prop_pass,
     [] { return fn(1, 1, {{{}, br(c(1), 1, 2)}, {{use(2, c(1))}, go(2)}, {{use(0, c(2))}}}); },
     "bb0: switch copy _1 [1: bb1, else: bb2] | bb1: _2 = copy _1; goto bb2 | bb2: _0 = copy _2; return", false},
    {"copy_prop_borrowed_source", copy_prop_pass,
     [] { return fn(1, 3, {{{use(2, c(1)), borrow(4, 1), use(3, c(2))}}}); },
     "bb0: _2 = copy _1; _4 = &_1; _3 = copy _2; return", false},

    // ---- constant propagation ----
    {"const_prop_function_wide", const_prop_pass,
     [] { return fn(0, 2, {{{use(1, fl(5))}, br(c(1), 1, 1)}, {{bin(2, MirBinOp::Add, c(1), fl(1))}}}); },
     "bb0: _1 = 5.0; switch 5.0 [1: bb1, else: bb1] | bb1: _2 = Add(5.0, 1.0); return", true},
    {"const_prop_loop_write_is_block_local", const_prop_pass,
     [] {
         // Inside bb1 the read that follows the write becomes 5.0. The write sits in a loop and so
         // counts as several, which limits the knowledge to the statements of its block: the
         // switch operand and the read in bb2 stay.
         return fn(0, 2, {{{}, go(1)},
                          {{use(1, fl(5)), use(2, c(1))}, br(c(1), 1, 2)},
                          {{use(0, c(1))}}});
     },
     "bb0: goto bb1 | bb1: _1 = 5.0; _2 = 5.0; switch copy _1 [1: bb1, else: bb2] | bb2: _0 = copy _1; return", true},
    {"const_prop_not_before_the_assignment", const_prop_pass,
     [] { return fn(0, 2, {{{use(2, c(1)), use(1, fl(5))}}}); }, "bb0: _2 = copy _1; _1 = 5.0; return", false},
    {"const_prop_reassigned_in_block", const_prop_pass,
     [] {
         // The constant 5.0 is known for _2 only until the sum overwrites it. The last read must
         // see the sum, so replacing it by 5.0 would be wrong, and nothing changes.
         return fn(1, 2, {{{use(2, fl(5)), bin(2, MirBinOp::Add, c(1), fl(1)), use(3, c(2))}}});
     },
     "bb0: _2 = 5.0; _2 = Add(copy _1, 1.0); _3 = copy _2; return", false},
    {"const_prop_chain_in_one_run", const_prop_pass,
     [] { return fn(0, 3, {{{use(1, fl(5)), use(2, c(1)), bin(3, MirBinOp::Add, c(2), fl(1))}}}); },
     "bb0: _1 = 5.0; _2 = 5.0; _3 = Add(5.0, 1.0); return", true},
    {"const_prop_text_and_move", const_prop_pass,
     [] { return fn(0, 2, {{{use(1, s("abc")), use(2, mv(1))}}}); }, "bb0: _1 = \"abc\"; _2 = \"abc\"; return",
     true},
    {"const_prop_store_base_counts_as_write", const_prop_pass,
     [] { return fn(0, 2, {{{use(1, fl(5)), index_set(c(1), fl(0), fl(1))}, go(1)}, {{use(2, c(1))}}}); },
     "bb0: _1 = 5.0; indexset(copy _1, 0.0, 1.0); goto bb1 | bb1: _2 = copy _1; return", false},
    {"const_prop_never_a_name_or_callee", const_prop_pass,
     [] {
         // Two things stay put. A function name held in _1 is not carried into the read by _2, and
         // the text "g" held in _3 does not replace the callee, which remains copy _3.
         return fn(0, 3, {{{use(1, Op::fn_ref("h")), use(2, c(1)), use(3, s("g")), St::call(3, c(3), {})}}});
     },
     "bb0: _1 = fn h; _2 = copy _1; _3 = \"g\"; _3 = call copy _3(); return", false},
    {"const_prop_argument_gets_no_exemption", const_prop_pass,
     [] { return fn(1, 1, {{{use(2, c(1)), use(1, fl(3))}, go(1)}, {{use(0, c(1))}}}); },
     "bb0: _2 = copy _1; _1 = 3.0; goto bb1 | bb1: _0 = 3.0; return", true},

    // ---- algebraic simplification ----
    // An argument may be any number: (0.1 * 6) / 3 is not 0.1 * 2.
    {"algebraic_argument_factor_stays", algebraic_pass,
     [] { return fn(1, 2, {{{bin(2, MirBinOp::Mul, c(1), i(6)), bin(3, MirBinOp::Div, c(2), i(3))}}}); },
     "bb0: _2 = Mul(copy _1, 6i); _3 = Div(copy _2, 3i); return", false},
    // _2 is 3 or 5: both values give the same number folded.
    {"algebraic_integer_local_factor", algebraic_pass,
     [] { return alg_local(i(3), i(5), {bin(3, MirBinOp::Mul, c(2), i(6)), bin(4, MirBinOp::Div, c(3), i(3))}); },
     "bb0: switch copy _1 [1: bb1, else: bb2] | bb1: _2 = 3i; goto bb3 | bb2: _2 = 5i; goto bb3 | "
     "bb3: _3 = Mul(copy _2, 6i); _4 = Mul(copy _2, 2i); return",
     true},
    {"algebraic_integer_local_factor_on_the_left", algebraic_pass,
     [] { return alg_local(i(3), i(5), {bin(3, MirBinOp::Mul, i(6), c(2)), bin(4, MirBinOp::Div, c(3), i(-3))}); },
     "bb0: switch copy _1 [1: bb1, else: bb2] | bb1: _2 = 3i; goto bb3 | bb2: _2 = 5i; goto bb3 | "
     "bb3: _3 = Mul(6i, copy _2); _4 = Mul(copy _2, -2i); return",
     true},
    {"algebraic_local_that_may_be_a_fraction_stays", algebraic_pass,
     [] { return alg_local(i(3), fl(0.1), {bin(3, MirBinOp::Mul, c(2), i(6)), bin(4, MirBinOp::Div, c(3), i(3))}); },
     "bb0: switch copy _1 [1: bb1, else: bb2] | bb1: _2 = 3i; goto bb3 | bb2: _2 = 0.1; goto bb3 | "
     "bb3: _3 = Mul(copy _2, 6i); _4 = Div(copy _3, 3i); return",
     false},
    // (2^53 - 198) * 6 rounds: (u * 6) / 3 is not u * 2.
    {"algebraic_local_too_large_to_stay_exact", algebraic_pass,
     [] {
         // With u = 9007199254740794, u * 6 is 54043195528444764, which doubles can only hold as
         // 54043195528444768. Divided by 3 that rounds to 18014398509481590, while u * 2 is
         // 18014398509481588. One possible value that large is enough to forbid the rewrite,
         // although 3 would allow it.
         return alg_local(i(3), i((std::int64_t{1} << 53) - 198),
                          {bin(3, MirBinOp::Mul, c(2), i(6)), bin(4, MirBinOp::Div, c(3), i(3))});
     },
     "bb0: switch copy _1 [1: bb1, else: bb2] | bb1: _2 = 3i; goto bb3 | bb2: _2 = 9007199254740794i; goto bb3 | "
     "bb3: _3 = Mul(copy _2, 6i); _4 = Div(copy _3, 3i); return",
     false},
    // The division must read the u the product read.
    {"algebraic_local_written_between_stays", algebraic_pass,
     [] {
         // If _2 was 3, the product is 18 and the division gives 6. Rewritten as _2 * 2 at the
         // place of the division it would read the new 7 and give 14.
         return alg_local(i(3), i(5),
                          {bin(3, MirBinOp::Mul, c(2), i(6)), use(2, i(7)), bin(4, MirBinOp::Div, c(3), i(3))});
     },
     "bb0: switch copy _1 [1: bb1, else: bb2] | bb1: _2 = 3i; goto bb3 | bb2: _2 = 5i; goto bb3 | "
     "bb3: _3 = Mul(copy _2, 6i); _2 = 7i; _4 = Div(copy _3, 3i); return",
     false},
    // t written on one path only: on the other the division reads unit and
    // fails, which a folded product would hide.
    {"algebraic_product_on_one_path_stays", algebraic_pass,
     [] {
         // bb2 can be entered straight from bb0, so the block of the product does not dominate the
         // block of the division.
         return fn(1, 2,
                   {{{}, br(c(1), 1, 2)},
                    {{bin(2, MirBinOp::Mul, fl(5), i(6))}, go(2)},
                    {{bin(3, MirBinOp::Div, c(2), i(3))}}});
     },
     "bb0: switch copy _1 [1: bb1, else: bb2] | bb1: _2 = Mul(5.0, 6i); goto bb2 | bb2: _3 = Div(copy _2, 3i); return",
     false},
    {"algebraic_product_in_a_dominating_block", algebraic_pass,
     [] {
         // The product now stands in bb0, which each path to bb2 passes through. The rewrite may
         // therefore cross blocks: 5.0 * 6 / 3 and 5.0 * 2 are both 10.
         return fn(1, 2,
                   {{{bin(2, MirBinOp::Mul, fl(5), i(6))}, br(c(1), 1, 2)},
                    {{}, go(2)},
                    {{bin(3, MirBinOp::Div, c(2), i(3))}}});
     },
     "bb0: _2 = Mul(5.0, 6i); switch copy _1 [1: bb1, else: bb2] | bb1: goto bb2 | bb2: _3 = Mul(5.0, 2i); return",
     true},
    // One write in a loop still gives one product wherever it runs.
    {"algebraic_product_in_a_loop", algebraic_pass,
     [] {
         // The product reads only literals, so each turn of the loop computes the same 30, and the
         // division right after it gives 10 as 5.0 * 2 does. The product statement itself is left
         // in place.
         return fn(1, 2,
                   {{{}, go(1)},
                    {{bin(2, MirBinOp::Mul, fl(5), i(6)), bin(3, MirBinOp::Div, c(2), i(3))}, br(c(1), 1, 2)},
                    {{}}});
     },
     "bb0: goto bb1 | bb1: _2 = Mul(5.0, 6i); _3 = Mul(5.0, 2i); switch copy _1 [1: bb1, else: bb2] | bb2: return",
     true},
    {"algebraic_literal_factor", algebraic_pass,
     [] { return fn(0, 2, {{{bin(1, MirBinOp::Mul, i(6), i(5)), bin(2, MirBinOp::Div, c(1), i(-3))}}}); },
     "bb0: _1 = Mul(6i, 5i); _2 = Div(copy _1, -3i); return", false},
    {"algebraic_constant_rhs_tried_first", algebraic_pass,
     [] { return fn(0, 2, {{{bin(1, MirBinOp::Mul, fl(5), i(6)), bin(2, MirBinOp::Div, c(1), i(3))}}}); },
     "bb0: _1 = Mul(5.0, 6i); _2 = Mul(5.0, 2i); return", true},
    {"algebraic_not_a_multiple", algebraic_pass,
     [] { return fn(0, 2, {{{bin(1, MirBinOp::Mul, fl(5), i(6)), bin(2, MirBinOp::Div, c(1), i(4))}}}); },
     "bb0: _1 = Mul(5.0, 6i); _2 = Div(copy _1, 4i); return", false},

    // ---- strength reduction ----
    {"strength_unknown_operand_stays", strength_reduce_pass,
     [] {
         // Nothing is known of the argument, so neither masks nor shifts may stand in. For -3 the
         // remainder by 8 is -3, but -3 & 7 is 5; for 2.5 the product with 8 is 20, while a shift
         // works on integers.
         return fn(1, 3, {{{bin(2, MirBinOp::Rem, c(1), i(8)), bin(3, MirBinOp::Div, c(1), i(8)),
                              bin(4, MirBinOp::Mul, c(1), i(8))}}});
     },
     "bb0: _2 = Rem(copy _1, 8i); _3 = Div(copy _1, 8i); _4 = Mul(copy _1, 8i); return", false},
    {"strength_non_negative_literals", strength_reduce_pass,
     [] {
         // 13 % 8 is 13 & 7 = 5, 24 / 8 is 24 >> 3 = 3 and 3 * 8 is 3 << 3 = 24. 13 / 8 has to
         // stay a division, because it is 1.625 and a shift would give 1.
         return fn(0, 4, {{{bin(1, MirBinOp::Rem, i(13), i(8)), bin(2, MirBinOp::Div, i(24), i(8)),
                              bin(3, MirBinOp::Div, i(13), i(8)), bin(4, MirBinOp::Mul, i(3), i(8))}}});
     },
     "bb0: _1 = BitAnd(13i, 7i); _2 = Shr(24i, 3i); _3 = Div(13i, 8i); _4 = Shl(3i, 3i); return", true},
    {"strength_negative_stays", strength_reduce_pass,
     [] { return fn(0, 2, {{{bin(1, MirBinOp::Rem, i(-13), i(8)), bin(2, MirBinOp::Rem, i(13), i(-8))}}}); },
     "bb0: _1 = Rem(-13i, 8i); _2 = Rem(13i, -8i); return", false},
    {"strength_then_fold_gives_runtime_value", const_fold_pass,
     [] { return fn(0, 3, {{{bin(1, MirBinOp::BitAnd, i(13), i(7)), bin(2, MirBinOp::Shr, i(24), i(3)),
                               bin(3, MirBinOp::Shl, i(3), i(3))}}}); },
     "bb0: _1 = 5i; _2 = 3i; _3 = 24i; return", true},

    // ---- local common subexpressions ----
    {"cse_same_block", local_cse_pass,
     [] {
         // The third sum refers to _3, the first local that held the value, and not to _4, so a
         // run of repeats does not build a chain of copies.
         return fn(2, 3, {{{bin(3, MirBinOp::Add, c(1), c(2)), bin(4, MirBinOp::Add, c(1), c(2)),
                              bin(5, MirBinOp::Add, c(1), c(2))}}});
     },
     "bb0: _3 = Add(copy _1, copy _2); _4 = copy _3; _5 = copy _3; return", true},
    {"cse_not_commutative_nor_across_blocks", local_cse_pass,
     [] {
         // Operands are compared in their written order, so _1 + _2 and _2 + _1 count as
         // different. The list of known values belongs to one block: bb1 starts with none, even
         // though bb0 is its sole predecessor.
         return fn(2, 3, {{{bin(3, MirBinOp::Add, c(1), c(2)), bin(4, MirBinOp::Add, c(2), c(1))}, go(1)},
                          {{bin(5, MirBinOp::Add, c(1), c(2))}}});
     },
     "bb0: _3 = Add(copy _1, copy _2); _4 = Add(copy _2, copy _1); goto bb1 | bb1: _5 = Add(copy _1, copy _2); return",
     false},
    {"cse_operand_changed", local_cse_pass,
     [] {
         // The second sum reads the new _1, so it is another value under the same text. A write
         // has to drop the known expressions that read the written local.
         return fn(0, 4, {{{bin(3, MirBinOp::Add, c(1), c(2)), use(1, fl(1)), bin(4, MirBinOp::Add, c(1), c(2))}}});
     },
     "bb0: _3 = Add(copy _1, copy _2); _1 = 1.0; _4 = Add(copy _1, copy _2); return", false},
    {"cse_value_local_changed", local_cse_pass,
     [] {
         // The operands are unchanged, but _3 no longer holds the sum when it is asked for again.
         // Reusing it would put 0.0 into _4, so a write also drops the expressions whose value
         // lived in the written local.
         return fn(0, 4, {{{bin(3, MirBinOp::Add, c(1), c(2)), use(3, fl(0)), bin(4, MirBinOp::Add, c(1), c(2))}}});
     },
     "bb0: _3 = Add(copy _1, copy _2); _3 = 0.0; _4 = Add(copy _1, copy _2); return", false},
    {"cse_store_base_changes_operand", local_cse_pass,
     [] {
         // The store counts as a write of _1. The copy taken into _2 before it therefore does not
         // stand for _1 afterwards, and _4 has to read _1 again.
         return fn(0, 4, {{{St::index_get(3, c(1), fl(0)), use(2, c(1)), index_set(c(1), fl(0), fl(5)),
                              use(4, c(1))}}});
     },
     "bb0: _3 = copy _1[0.0]; _2 = copy _1; indexset(copy _1, 0.0, 5.0); _4 = copy _1; return", false},
    {"cse_name_reads_are_not_repeated_away", local_cse_pass,
     [] { return fn(0, 2, {{{use(1, Op::fn_ref("x")), use(2, Op::fn_ref("x"))}}}); },
     "bb0: _1 = fn x; _2 = fn x; return", false},

    // ---- identity folding ----
    {"identity_add_zero_never", identity_fold_pass,
     [] { return fn(0, 2, {{{use(1, fl(2)), bin(2, MirBinOp::Add, c(1), i(0))}}}); },
     "bb0: _1 = 2.0; _2 = Add(copy _1, 0i); return", false},
    {"identity_unknown_operand_stays", identity_fold_pass,
     [] {
         // The argument may be something other than a number. Replacing _1 - 0 by _1 would hide
         // the failure of a subtraction on text, and _1 == _1 is false when _1 is NaN.
         return fn(1, 5, {{{bin(2, MirBinOp::Sub, c(1), i(0)), bin(3, MirBinOp::Mul, c(1), i(1)),
                              bin(4, MirBinOp::Mul, c(1), i(2)), bin(5, MirBinOp::Sub, c(1), c(1)),
                              bin(6, MirBinOp::Eq, c(1), c(1))}}});
     },
     "bb0: _2 = Sub(copy _1, 0i); _3 = Mul(copy _1, 1i); _4 = Mul(copy _1, 2i); _5 = Sub(copy _1, copy _1); "
     "_6 = Eq(copy _1, copy _1); return",
     false},
    {"identity_proven_number", identity_fold_pass,
     [] {
         // A subtraction that succeeds leaves a number in _2, which is what the later identities
         // need: times 1 and divided by 1 become copies, and times 2 becomes _2 + _2. _2 < _2 is
         // false for any number, NaN included. The subtraction itself stays because _1 is unknown.
         return fn(1, 5, {{{bin(2, MirBinOp::Sub, c(1), fl(1)), bin(3, MirBinOp::Mul, c(2), i(1)),
                              bin(4, MirBinOp::Mul, i(2), c(2)), bin(5, MirBinOp::Div, c(2), i(1)),
                              bin(6, MirBinOp::Lt, c(2), c(2))}}});
     },
     "bb0: _2 = Sub(copy _1, 1.0); _3 = copy _2; _4 = Add(copy _2, copy _2); _5 = copy _2; _6 = false; return", true},
    // Only integer constants count as the 0, 1 or 2 of an identity.
    {"identity_float_constants_stay", identity_fold_pass,
     [] {
         // _2 is a proven number just as in the row above, so the kind of the constants is the one
         // thing that holds the rewrites back.
         return fn(1, 5, {{{bin(2, MirBinOp::Sub, c(1), fl(1)), bin(3, MirBinOp::Mul, c(2), fl(1)),
                              bin(4, MirBinOp::Mul, fl(2), c(2)), bin(5, MirBinOp::Div, c(2), fl(1)),
                              bin(6, MirBinOp::Sub, c(2), fl(0))}}});
     },
     "bb0: _2 = Sub(copy _1, 1.0); _3 = Mul(copy _2, 1.0); _4 = Mul(2.0, copy _2); _5 = Div(copy _2, 1.0); "
     "_6 = Sub(copy _2, 0.0); return",
     false},
    // 0 / 0 is NaN: equal zero literals of either kind do not divide to 1.
    {"identity_zero_over_zero_stays", identity_fold_pass,
     [] { return fn(0, 2, {{{bin(1, MirBinOp::Div, fl(0), fl(0)), bin(2, MirBinOp::Div, i(0), i(0))}}}); },
     "bb0: _1 = Div(0.0, 0.0); _2 = Div(0i, 0i); return", false},
    {"identity_number_may_be_nan_or_inf", identity_fold_pass,
     [] {
         // Being a number is not enough for these. With _2 infinite, _2 - _2 is NaN rather than 0,
         // _2 == _2 is false and _2 * 0 is NaN. Even for a finite -3 the product with 0 is -0.0.
         return fn(1, 4, {{{bin(2, MirBinOp::Sub, c(1), fl(1)), bin(3, MirBinOp::Sub, c(2), c(2)),
                              bin(4, MirBinOp::Eq, c(2), c(2)), bin(5, MirBinOp::Mul, c(2), i(0))}}});
     },
     "bb0: _2 = Sub(copy _1, 1.0); _3 = Sub(copy _2, copy _2); _4 = Eq(copy _2, copy _2); _5 = Mul(copy _2, 0i); return",
     false},
    {"identity_negative_zero_subtrahend", identity_fold_pass,
     [] { return fn(1, 2, {{{bin(2, MirBinOp::Sub, c(1), fl(1)), bin(3, MirBinOp::Sub, c(2), fl(-0.0))}}}); },
     "bb0: _2 = Sub(copy _1, 1.0); _3 = Sub(copy _2, -0.0); return", false},
    {"identity_finite_literals", identity_fold_pass,
     [] { return fn(0, 2, {{{bin(1, MirBinOp::Sub, fl(2.5), fl(2.5)), bin(2, MirBinOp::Eq, s("a"), s("a"))}}}); },
     "bb0: _1 = 0i; _2 = Eq(\"a\", \"a\"); return", true},
    {"identity_maybe_unassigned_is_no_number", identity_fold_pass,
     [] {
         return fn(1, 2, {{{}, br(c(1), 1, 2)}, {{bin(2, MirBinOp::Sub, c(1), fl(1))}, go(2)},
                          {{bin(3, MirBinOp::Mul, c(2), fl(1))}}});
     },
     "bb0: switch copy _1 [1: bb1, else: bb2] | bb1: _2 = Sub(copy _1, 1.0); goto bb2 | bb2: _3 = Mul(copy _2, 1.0); return",
     false},

    // ---- dead assignments ----
    {"dead_non_failing_removed", dead_assign_pass,
     [] {
         // A literal, an equality and a new list cannot fail, so they go once nothing reads their
         // results. The call stays although _6 is unread too, since the callee may do more than
         // return a value.
         return fn(2, 4, {{{use(3, fl(5)), bin(4, MirBinOp::Eq, c(1), c(2)), St::aggregate(5, {c(1)}),
                              call(6, "f", {c(1)})}}});
     },
     "bb0: _6 = call fn f(copy _1); return", true},
    {"dead_failing_kept", dead_assign_pass,
     [] {
         // None of these results is read, yet each statement can fail at run time: a sum of
         // unknown arguments, arithmetic on text, an index that may be out of range and a name
         // that may not exist. Removing one would turn a failing program into one that runs on.
         return fn(2, 4, {{{bin(3, MirBinOp::Add, c(1), c(2)), bin(4, MirBinOp::Sub, s("a"), fl(1)),
                              St::index_get(5, c(1), fl(9)), use(6, Op::fn_ref("nope"))}}});
     },
     "bb0: _3 = Add(copy _1, copy _2); _4 = Sub(\"a\", 1.0); _5 = copy _1[9.0]; _6 = fn nope; return", false},
    {"dead_numbers_cannot_fail", dead_assign_pass,
     [] {
         // The sum goes because _2 is known to be a number by then. The subtraction that proves it
         // must stay: its own operand is an argument and may make it fail.
         return fn(1, 2, {{{bin(2, MirBinOp::Sub, c(1), fl(1)), bin(3, MirBinOp::Add, c(2), fl(1))}}});
     },
     "bb0: _2 = Sub(copy _1, 1.0); return", true},
    {"dead_kept_reads", dead_assign_pass,
     [] {
         // Only _5 goes. _0 is the return value, _1 is read by the switch, _2 is borrowed, and _3
         // is read by its own assignment. The borrow into _4 is kept even though nothing reads _4.
         return fn(0, 5, {{{use(0, fl(1)), use(1, fl(2)), use(2, fl(3)), use(3, c(3)), borrow(4, 2), use(5, fl(7))},
                           br(c(1), 1, 1)},
                          {}});
     },
     "bb0: _0 = 1.0; _1 = 2.0; _2 = 3.0; _3 = copy _3; _4 = &_2; switch copy _1 [1: bb1, else: bb1] | bb1: return", true},

    // ---- overwritten stores ----
    {"sink_neighbours", sink_store_pass,
     [] {
         // A store goes when the next statement overwrites the same local without reading it, and
         // a single run clears the whole series of three. _2 = 1.0 stays because the statement
         // after it reads _2.
         return fn(0, 2, {{{use(1, fl(1)), use(1, fl(2)), use(1, fl(3)), use(2, fl(1)), use(2, c(2))}}});
     },
     "bb0: _1 = 3.0; _2 = 1.0; _2 = copy _2; return", true},
    {"sink_failing_or_call_kept", sink_store_pass,
     [] {
         // Both results are overwritten at once, but the subtraction can fail on an unknown
         // argument and the call can have effects, so neither may vanish along with its result.
         return fn(1, 2, {{{bin(2, MirBinOp::Sub, c(1), fl(1)), use(2, fl(2)), call(3, "f", {}), use(3, fl(2))}}});
     },
     "bb0: _2 = Sub(copy _1, 1.0); _2 = 2.0; _3 = call fn f(); _3 = 2.0; return", false},

    // ---- switches and the control-flow graph ----
    {"uniform_switch", uniform_switch_pass,
     [] {
         // What decides is that the pairs and the default agree on the target, not what is
         // switched on: bb0 has a text there and still becomes a goto. bb1 has two different
         // targets and stays, while bb2 has just a default and so counts as uniform.
         return fn(1, 0, {{{}, sw(s("t"), {{1, 1}, {0, 1}}, 1)}, {{}, sw(c(1), {{1, 2}}, 1)}, {{}, sw(c(1), {}, 1)}});
     },
     "bb0: goto bb1 | bb1: switch copy _1 [1: bb2, else: bb1] | bb2: goto bb1", true},
    {"cfg_switch_takes_the_pair_of_its_value", simplify_cfg_pass,
     [] {
         // The value 5 skips the pair of 1 and takes bb2. In the same run the blocks no longer
         // reached are dropped and bb2 is merged into bb0, which is why one block is left.
         return fn(0, 1, {{{}, sw(i(5), {{1, 1}, {5, 2}}, 3)}, {{use(1, fl(1))}}, {{use(1, fl(2))}}, {{use(1, fl(3))}}});
     },
     "bb0: _1 = 2.0; return", true},
    {"cfg_switch_value_without_pair_takes_default", simplify_cfg_pass,
     [] { return fn(0, 1, {{{}, sw(i(3), {{1, 1}}, 2)}, {{use(1, fl(1))}}, {{use(1, fl(2))}}}); },
     "bb0: _1 = 2.0; return", true},
    {"cfg_switch_first_pair_of_a_value_wins", simplify_cfg_pass,
     [] { return fn(0, 1, {{{}, sw(i(3), {{3, 1}, {3, 2}}, 2)}, {{use(1, fl(1))}}, {{use(1, fl(2))}}}); },
     "bb0: _1 = 1.0; return", true},
    {"cfg_first_duplicate_pair_wins", simplify_cfg_pass,
     [] { return fn(0, 1, {{{}, sw(b(false), {{0, 2}, {0, 1}}, 1)}, {{use(1, fl(1))}}, {{use(1, fl(2))}}}); },
     "bb0: _1 = 2.0; return", true},
    {"cfg_other_constants_are_not_decided", simplify_cfg_pass,
     [] {
         // Text and NaN as switch operands are left for run time when the targets differ. With
         // both switches kept, all five blocks remain reachable and keep their ids.
         return fn(0, 1, {{{}, br(s(""), 1, 2)}, {}, {{}, br(fl(std::nan("")), 3, 4)}, {{use(1, fl(3))}},
                          {{use(1, fl(4))}}});
     },
     "bb0: switch \"\" [1: bb1, else: bb2] | bb1: return | bb2: switch NaN [1: bb3, else: bb4] | bb3: _1 = 3.0; "
     "return | bb4: _1 = 4.0; return",
     false},
    {"cfg_float_constant_folds_only_when_uniform", simplify_cfg_pass,
     [] { return fn(0, 1, {{{}, sw(fl(1), {{1, 1}}, 1)}, {{use(1, fl(1))}}}); }, "bb0: _1 = 1.0; return", true},
    {"cfg_merge_chain_one_link_per_run", simplify_cfg_pass,
     [] { return fn(0, 3, {{{use(1, fl(1))}, go(1)}, {{use(2, fl(2))}, go(2)}, {{use(3, fl(3))}}}); },
     "bb0: _1 = 1.0; _2 = 2.0; goto bb1 | bb1: _3 = 3.0; return", true},
    {"cfg_self_loop_and_entry_kept", simplify_cfg_pass,
     [] { return fn(0, 0, {{{}, go(1)}, {{}, go(1)}}); }, "bb0: goto bb1 | bb1: goto bb1", false},
    {"cfg_two_predecessors_not_merged", simplify_cfg_pass,
     [] { return fn(1, 0, {{{}, sw(c(1), {{1, 1}, {0, 1}}, 2)}, {}, {}}); },
     "bb0: switch copy _1 [1: bb1, 0: bb1, else: bb2] | bb1: return | bb2: return", false},

    // ---- value numbering ----
    {"gvn_same_block_single_writes", gvn_pass,
     [] { return fn(2, 2, {{{bin(3, MirBinOp::Mul, c(1), c(2)), bin(4, MirBinOp::Mul, c(1), c(2))}}}); },
     "bb0: _3 = Mul(copy _1, copy _2); _4 = copy _3; return", true},
    {"gvn_arguments_written_twice_are_stable", gvn_pass,
     [] {
         // Arguments have a value from the start, and bb0 cannot run again after bb1. The two
         // writes there do not keep the second product in bb0 from reusing the first.
         return fn(2, 2, {{{bin(3, MirBinOp::Mul, c(1), c(2)), bin(4, MirBinOp::Mul, c(1), c(2))}, go(1)},
                          {{use(1, fl(1)), use(1, fl(2))}}});
     },
     "bb0: _3 = Mul(copy _1, copy _2); _4 = copy _3; goto bb1 | bb1: _1 = 1.0; _1 = 2.0; return", true},
    {"gvn_a_local_never_written_is_not_stable", gvn_pass,
     [] { return fn(0, 3, {{{bin(2, MirBinOp::Mul, c(1), i(3)), bin(3, MirBinOp::Mul, c(1), i(3))}}}); },
     "bb0: _2 = Mul(copy _1, 3i); _3 = Mul(copy _1, 3i); return", false},
    {"gvn_call_empties", gvn_pass,
     [] {
         // The call writes neither operand, but it still empties the table of known values, so the
         // product after it is computed anew.
         return fn(2, 3, {{{bin(3, MirBinOp::Mul, c(1), c(2)), call(5, "g", {}), bin(4, MirBinOp::Mul, c(1), c(2))}}});
     },
     "bb0: _3 = Mul(copy _1, copy _2); _5 = call fn g(); _4 = Mul(copy _1, copy _2); return", false},
    {"gvn_loop_blocks_enter_nothing", gvn_pass,
     [] {
         // bb1 is a loop of its own. Products in such a block are not entered in the table, so
         // even the neighbouring repeat finds nothing to reuse.
         return fn(2, 2, {{{}, go(1)},
                          {{bin(3, MirBinOp::Mul, c(1), c(2)), bin(4, MirBinOp::Mul, c(1), c(2))}, br(c(3), 1, 2)},
                          {}});
     },
     "bb0: goto bb1 | bb1: _3 = Mul(copy _1, copy _2); _4 = Mul(copy _1, copy _2); switch copy _3 [1: bb1, else: bb2] | "
     "bb2: return",
     false},

    // ---- move elision ----
    {"move_last_uses", move_elision_pass,
     [] {
         // Both operands of the sum become moves together, as no statement after it reads _2. The
         // read of the argument _1 and the plain copy from _3 into _4 stay copies, while the last
         // read, into the return value, is a move.
         return fn(1, 3, {{{use(2, c(1)), bin(3, MirBinOp::Add, c(2), c(2)), use(4, c(3)), use(0, c(4))}}});
     },
     "bb0: _2 = copy _1; _3 = Add(move _2, move _2); _4 = copy _3; _0 = move _4; return", true},

    // ---- self tail calls ----
    {"tail_call_to_entry", tail_call_pass,
     [] { return fn(2, 1, {{{call(3, "f", {c(2), c(1)}), use(0, c(3))}}}); },
     "bb0: _4 = copy _2; _5 = copy _1; _1 = copy _4; _2 = copy _5; goto bb0", true},
    {"tail_call_other_arity_or_name_stays", tail_call_pass,
     [] {
         // A jump to the entry can stand in only for a call of the function itself. Two values do
         // not fit the one parameter of f, and F is another function, since names are compared
         // with their case.
         return fn(1, 1, {{{call(2, "f", {c(1), c(1)}), use(0, c(2))}}, {{call(2, "F", {c(1)}), use(0, c(2))}}});
     },
     "bb0: _2 = call fn f(copy _1, copy _1); _0 = copy _2; return | bb1: _2 = call fn F(copy _1); _0 = copy _2; return",
     false},

    // ---- loop-invariant motion ----
    {"licm_moves_non_failing", licm_pass,
     [] {
         // _4 depends on _2 alone, which is 2.0 and is not written in the loop, so the product is
         // the same each turn and cannot fail. It moves to a new block between bb0 and the loop.
         // That block is added at the end as bb3, so the old ids stay valid. The sum reads _3,
         // which it also changes, and has to stay.
         return fn(1, 3, {{{use(2, fl(2)), use(3, fl(0))}, go(1)},
                          {{bin(4, MirBinOp::Mul, c(2), c(2)), bin(3, MirBinOp::Add, c(3), c(4))},
                           br(c(3), 1, 2)},
                          {}});
     },
     "bb0: _2 = 2.0; _3 = 0.0; goto bb3 | bb1: _3 = Add(copy _3, copy _4); switch copy _3 [1: bb1, else: bb2] | bb2: "
     "return | bb3: _4 = Mul(copy _2, copy _2); goto bb1",
     true},
    {"licm_failing_stays", licm_pass,
     [] {
         // The product is just as invariant as in the row above, but it multiplies an argument
         // that may not be a number. A statement that can fail stays where it is, so that the
         // failure happens at its own place.
         return fn(1, 2, {{{use(3, fl(0))}, go(1)},
                          {{bin(2, MirBinOp::Mul, c(1), c(1)), bin(3, MirBinOp::Add, c(3), c(2))}, br(c(3), 1, 2)},
                          {}});
     },
     "bb0: _3 = 0.0; goto bb1 | bb1: _2 = Mul(copy _1, copy _1); _3 = Add(copy _3, copy _2); switch copy _3 [1: bb1, "
     "else: bb2] | bb2: return",
     false},
};

// The row's name becomes part of the test's name, so names have to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Passes, PassTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PassCase>& info) { return info.param.name; });

// The value table of a block is bounded by the block alone: the first of a
// hundred different products is still found at the block's end.
TEST(Gvn, LongBlocksForgetNothing) {
    // The products go to _2 up to _101 and the repeated one to _102.
    constexpr std::size_t kProducts = 100;
    std::vector<St> sts;
    // Each product has another constant, so no two of the hundred match and each needs its own
    // entry in the table.
    for (std::size_t k = 0; k < kProducts; ++k)
        sts.push_back(bin(2 + k, MirBinOp::Mul, c(1), i(static_cast<std::int64_t>(k))));
    // Repeats the product for k = 0, the oldest entry, which a table limited to recent entries
    // would have lost by now.
    sts.push_back(bin(2 + kProducts, MirBinOp::Mul, c(1), i(0)));
    // One local more than there are products, for the result of the repeated one.
    MirFunction f = fn(1, kProducts + 1, {{std::move(sts)}});
    EXPECT_TRUE(gvn_pass().run(f));
    const MirStatement& last = f.blocks[0].statements.back();
    // Stops the test here if the product was not replaced, because the operand checked next means
    // the source of a copy only in a Use.
    ASSERT_EQ(last.kind, MirStatementKind::Use);
    // The source has to be _2, where the first product was put.
    EXPECT_EQ(last.operands[0], c(2));
}

// The available list of a block is bounded by the block alone: the first
// of a hundred different sums is still found at the block's end.
TEST(LocalCse, LongBlocksForgetNothing) {
    // As in the test above, the hundred results take _2 to _101 and the repeated sum goes to _102.
    constexpr std::size_t kSums = 100;
    std::vector<St> sts;
    for (std::size_t k = 0; k < kSums; ++k)
        sts.push_back(bin(2 + k, MirBinOp::Add, c(1), i(static_cast<std::int64_t>(k))));
    // The same sum as for k = 0; it is found only if the ninety-nine entries made since then have
    // not pushed the first one out.
    sts.push_back(bin(2 + kSums, MirBinOp::Add, c(1), i(0)));
    MirFunction f = fn(1, kSums + 1, {{std::move(sts)}});
    EXPECT_TRUE(local_cse_pass().run(f));
    const MirStatement& last = f.blocks[0].statements.back();
    ASSERT_EQ(last.kind, MirStatementKind::Use);
    // The statement now reads _102 = copy _2, a copy from the local of the very first sum.
    EXPECT_EQ(last.operands[0], c(2));
}

}  // namespace
