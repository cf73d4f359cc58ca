/*
 * Flattens a condition made of comparisons joined by `and` and `or` into a table of tests with
 * jumps, and evaluates that table without running any program code. Planning first checks the
 * shape of the expression, then lays out the tests while collecting needs: the facts about slots,
 * lists and indexes that must hold for every read to succeed. Evaluation goes through the needs in
 * the order they were added, filling in list rows, sizes and worked-out indexes, and only then
 * follows the jumps. The answer is 1 or 0, or -1 when a need fails, in which case nothing has been
 * changed and the condition is still undecided.
 */
#include "runtime/logic_chain.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "platform/number_cast.h"
#include "runtime/ops.h"
#include "runtime/value.h"

namespace tovu::runtime::compact {

namespace {

// More tests than this and a chain is left to the ops (the jumps between
// tests are kept in 16 bits, and a longer chain is no common test).
constexpr std::size_t kMostChainTests = 64;

// Serves one plan call: the counters and out_ build up as it goes, and the finished chain is moved
// out at the end. `fits` must accept the whole expression before `lay` runs, since the later steps
// take node kinds for granted and cast without checking again.
class ChainPlanner {
public:
    ChainPlanner(std::int32_t named, const std::function<std::int32_t(const lang::Expr&)>& constant)
        : named_(named), constant_(constant) {}

    std::optional<Chain> plan(const lang::Expr& e) {
        if (!fits(e)) return std::nullopt;
        // A lone comparison is not worth a chain, and the upper bound keeps test numbers well
        // inside 16 bits.
        if (leaves_ < 2 || leaves_ > kMostChainTests) return std::nullopt;
        out_.start = lay(e, kChainTrue, kChainFalse);
        // Going over a limit during layout only sets the flag and hands back a placeholder
        // operand; the half-built chain is dropped here.
        if (too_many_) return std::nullopt;
        // Order tests need numbers on both sides. These needs are added last because checking them
        // reads operands through the rows, indexes and values that the earlier needs fill in. The
        // range test relies on Lt to Ge standing together in the enum.
        for (std::size_t i = 0; i < out_.tests.size(); ++i)
            if (out_.tests[i].op >= lang::BinaryOp::Lt && out_.tests[i].op <= lang::BinaryOp::Ge) {
                ChainNeed nd;
                nd.kind = ChainNeed::kNumbers;
                nd.n = static_cast<std::uint32_t>(i);
                out_.needs.push_back(nd);
            }
        return std::move(out_);
    }

private:
    bool named_slot(const lang::Expr& e) const {
        if (e.kind() != lang::Expr::Ident) return false;
        const std::int32_t s = e.known<lang::IdentExpr>().slot;
        // Slots from named_ upwards and negative slots, which mark top-level names, are both
        // turned down.
        return s >= 0 && s < named_;
    }
    static bool whole_constant(const lang::Expr& e) {
        if (e.kind() != lang::Expr::Number) return false;
        const double d = e.known<lang::NumberExpr>().value;
        // Whole numbers from 0 to 65535 pass; 1.5, -1 and NaN do not. This makes the later cast to
        // an unsigned index exact, and index + 1 cannot overflow.
        return d >= 0 && d < 65536 && d == std::floor(d);
    }
    // `+`, `-` or `*` of named slots, constants and such (a few levels
    // deep): worked out without running anything.
    bool calc_index(const lang::Expr& e, int depth) const {
        if (e.kind() == lang::Expr::Number || named_slot(e)) return true;
        // Operators may stand at depths 0 to 3, four levels in all. calc_number's fixed stack
        // depends on this limit.
        if (e.kind() != lang::Expr::BinOp || depth > 3) return false;
        const auto& b = e.known<lang::BinOpExpr>();
        if (b.op != lang::BinaryOp::Add && b.op != lang::BinaryOp::Sub && b.op != lang::BinaryOp::Mul) return false;
        return calc_index(*b.left, depth + 1) && calc_index(*b.right, depth + 1);
    }
    // A named slot, a constant, `xs[k]`, `xs[j]`, `xs[r * 3 + 1]` or
    // `xs[ks[k]]`: read without running anything.
    bool plain_operand(const lang::Expr& e) const {
        switch (e.kind()) {
            case lang::Expr::Number:
            case lang::Expr::Bool:
            case lang::Expr::Str:
            case lang::Expr::Unit: return true;
            // Names that are not named slots pass too; `operand` treats them as globals.
            case lang::Expr::Ident: return true;
            case lang::Expr::BinOp: return calc_index(e, 0);
            case lang::Expr::Index: {
                const auto& ix = e.known<lang::IndexExpr>();
                if (!named_slot(*ix.target)) return false;
                if (whole_constant(*ix.index) || named_slot(*ix.index)) return true;
                if (ix.index->kind() == lang::Expr::BinOp) return calc_index(*ix.index, 0);
                if (ix.index->kind() != lang::Expr::Index) return false;
                const auto& key = ix.index->known<lang::IndexExpr>();
                // Just one level of nesting, with a constant inside: `xs[ks[2]]` passes,
                // `xs[ks[j]]` does not.
                return named_slot(*key.target) && whole_constant(*key.index);
            }
            default: return false;
        }
    }
    bool fits(const lang::Expr& e) {
        if (e.kind() != lang::Expr::BinOp) return false;
        const auto& b = e.known<lang::BinOpExpr>();
        if (b.op == lang::BinaryOp::And || b.op == lang::BinaryOp::Or) return fits(*b.left) && fits(*b.right);
        // Relies on the enum keeping the six comparisons together from Eq to Ge.
        if (b.op < lang::BinaryOp::Eq || b.op > lang::BinaryOp::Ge) return false;
        ++leaves_;
        return plain_operand(*b.left) && plain_operand(*b.right);
    }

    // The list's row.
    std::uint8_t need_list(std::int32_t slot, std::uint32_t n) {
        // Each list slot has one row and one need, whose n is the fewest items the list must have.
        // `xs[0] < xs[3]` asks first for 1 and then raises the same need to 4, so one size check
        // covers both reads.
        for (ChainNeed& nd : out_.needs)
            if (nd.kind == ChainNeed::kList && nd.slot == slot) {
                nd.n = std::max(nd.n, n);
                return nd.row;
            }
        if (lists_ == kMostChainLists) {
            // The row returned here is just a placeholder, since the flag makes plan discard the
            // chain.
            too_many_ = true;
            return kChainListRow;
        }
        ChainNeed nd;
        nd.kind = ChainNeed::kList;
        nd.row = static_cast<std::uint8_t>(kChainListRow + lists_++);
        nd.slot = slot;
        nd.n = n;
        out_.needs.push_back(nd);
        return nd.row;
    }
    void need_present(std::int32_t slot) {
        // A list need already proves that the slot holds a value, so it serves as a presence need
        // as well.
        for (const ChainNeed& nd : out_.needs)
            if ((nd.kind == ChainNeed::kPresent || nd.kind == ChainNeed::kList) && nd.slot == slot) return;
        ChainNeed nd;
        nd.slot = slot;
        out_.needs.push_back(nd);
    }
    // A need that works out an index: the operand reads its list's row at
    // it. The same need twice is worked out once.
    ChainOperand need_index(ChainNeed nd) {
        ChainOperand o{nd.list_row, true, 0};
        // The list row is part of the match: `xs[j]` and `ys[j]` get separate needs even with the
        // same `j`, because the index must be checked against each list's own size. Worked-out
        // sums are not compared and get a new index each time.
        for (const ChainNeed& seen : out_.needs)
            if (seen.kind == nd.kind && seen.kind != ChainNeed::kCalc && seen.row == nd.row &&
                seen.list_row == nd.list_row && seen.slot == nd.slot && seen.n == nd.n) {
                o.at = seen.index;
                return o;
            }
        if (indexes_ == kMostChainIndexes) {
            too_many_ = true;
            return o;
        }
        nd.index = indexes_++;
        o.at = nd.index;
        out_.needs.push_back(nd);
        return o;
    }

    ChainOperand operand(const lang::Expr& e) {
        if (e.kind() == lang::Expr::Ident && !named_slot(e)) {
            const std::string_view name = e.known<lang::IdentExpr>().name;
            const auto known = std::find(out_.global_names.begin(), out_.global_names.end(), name);
            // A global has a whole row to itself and is read at position 0 of it. A repeated name
            // gets the row it was given first.
            if (known != out_.global_names.end())
                return {static_cast<std::uint8_t>(kChainGlobalRow + (known - out_.global_names.begin())), false, 0};
            if (out_.global_names.size() == kMostChainGlobals) {
                too_many_ = true;
                return {};
            }
            out_.global_names.push_back(name);
            // Added together with the name, so both vectors stay the same length and position g in
            // either means row kChainGlobalRow + g.
            out_.globals.push_back(-1);
            return {static_cast<std::uint8_t>(kChainGlobalRow + out_.global_names.size() - 1), false, 0};
        }
        if (e.kind() == lang::Expr::Ident) {
            const std::int32_t slot = e.known<lang::IdentExpr>().slot;
            need_present(slot);
            return {kChainFrameRow, false, static_cast<std::uint32_t>(slot)};
        }
        if (e.kind() == lang::Expr::BinOp) {
            ChainNeed nd;
            nd.kind = ChainNeed::kValue;
            // Its steps read only frame slots and constants, so this need does not depend on any
            // need before it.
            nd.n = calc(e);
            if (values_ == kMostChainValues) {
                too_many_ = true;
                return {};
            }
            nd.index = values_++;
            out_.needs.push_back(nd);
            return {kChainValueRow, false, nd.index};
        }
        // The callback gives constants as bitwise complements, so -1 stands for constant 0 and -3
        // for constant 2; undoing that gives the position in the constants row.
        if (e.kind() != lang::Expr::Index) return {kChainConstRow, false, static_cast<std::uint32_t>(~constant_(e))};
        const auto& ix = e.known<lang::IndexExpr>();
        const std::int32_t list = ix.target->known<lang::IdentExpr>().slot;
        if (ix.index->kind() == lang::Expr::Number) {
            // `xs[2]` is read directly at position 2 and asks for 3 items, so the size check alone
            // keeps the read in range.
            const auto k = static_cast<std::uint32_t>(ix.index->known<lang::NumberExpr>().value);
            return {need_list(list, k + 1), false, k};
        }
        ChainNeed nd;
        // The list's need goes in before the index's need, which compares against the size the
        // list's need records. Asking for 0 items is enough, as the index has its own range check.
        nd.list_row = need_list(list, 0);
        if (ix.index->kind() == lang::Expr::BinOp) {
            nd.kind = ChainNeed::kCalc;
            nd.n = calc(*ix.index);
        } else if (ix.index->kind() == lang::Expr::Ident) {
            nd.kind = ChainNeed::kIndex;
            nd.slot = ix.index->known<lang::IdentExpr>().slot;
        } else {
            const auto& key = ix.index->known<lang::IndexExpr>();
            nd.kind = ChainNeed::kKey;
            nd.n = static_cast<std::uint32_t>(key.index->known<lang::NumberExpr>().value);
            nd.slot = key.target->known<lang::IdentExpr>().slot;
            // For `xs[ks[2]]` this makes sure `ks` has 3 items before the key need reads its item
            // 2.
            nd.row = need_list(nd.slot, nd.n + 1);
        }
        return need_index(nd);
    }

    // The ChainCalc of `e`.
    std::uint32_t calc(const lang::Expr& e) {
        ChainCalc c;
        // All calculations share one vector of steps; each is remembered as a start and a length.
        c.first = static_cast<std::uint32_t>(out_.steps.size());
        steps(e);
        c.steps = static_cast<std::uint32_t>(out_.steps.size()) - c.first;
        out_.calcs.push_back(c);
        return static_cast<std::uint32_t>(out_.calcs.size() - 1);
    }

    // Writes the steps in postfix order, operands before their operator. `r * 3 + 1` becomes r, 3,
    // `*`, 1, `+`; with r = 2 the stack goes from 2, 3 to 6, then 6, 1 to 7.
    void steps(const lang::Expr& e) {
        ChainStep s;
        if (e.kind() == lang::Expr::Number) {
            s.number = e.known<lang::NumberExpr>().value;
        } else if (e.kind() == lang::Expr::Ident) {
            s.kind = ChainStep::kSlot;
            s.slot = e.known<lang::IdentExpr>().slot;
        } else {
            const auto& b = e.known<lang::BinOpExpr>();
            steps(*b.left);
            steps(*b.right);
            s.kind = ChainStep::kOp;
            s.op = b.op;
        }
        out_.steps.push_back(s);
    }

    // Lays out the tests of `e`, going on to `t` when it holds and to `f`
    // when not; gives its first test. The right side is laid out first:
    // the left one goes on to it.
    std::int16_t lay(const lang::Expr& e, std::int16_t t, std::int16_t f) {
        // For `a < 1 or b < 2 and c < 3`, the test on `c` becomes number 0, the one on `b` number
        // 1 (true goes to 0) and the one on `a` number 2 (false goes to 1), so the chain starts at
        // 2. A jump to another test always leads to a lower number, which is why the walk must
        // end.
        const auto& b = e.known<lang::BinOpExpr>();
        if (b.op == lang::BinaryOp::And) {
            const std::int16_t right = lay(*b.right, t, f);
            // A false left side goes straight to `f` and skips the right side; the Or case below
            // does the same with `t`.
            return lay(*b.left, right, f);
        }
        if (b.op == lang::BinaryOp::Or) {
            const std::int16_t right = lay(*b.right, t, f);
            return lay(*b.left, t, right);
        }
        ChainTest test;
        test.op = b.op;
        test.left = operand(*b.left);
        test.right = operand(*b.right);
        test.if_true = t;
        test.if_false = f;
        out_.tests.push_back(test);
        return static_cast<std::int16_t>(out_.tests.size() - 1);
    }

    std::int32_t named_;
    // A reference, so the callback must outlive the planner; plan_logic_chain uses both within one
    // expression.
    const std::function<std::int32_t(const lang::Expr&)>& constant_;
    std::size_t leaves_ = 0;
    std::uint8_t lists_ = 0;
    std::uint8_t indexes_ = 0;
    std::uint8_t values_ = 0;
    bool too_many_ = false;
    Chain out_;
};

// An operand holds either its position in the row or, when worked_out is set, the number of the
// index entry that holds the position. For `xs[j]` with j = 5, `at` picks the entry and the entry
// holds 5.
[[gnu::always_inline]] inline const Value& operand_value(const ChainOperand& o, const Value* const* rows,
                                                         const std::uint64_t* indexes) {
    return rows[o.row][o.worked_out ? indexes[o.at] : o.at];
}

// The number of an index worked out, as the machine's arithmetic has it;
// false when a name holds no number.
bool calc_number(const Chain& chain, const ChainCalc& calc, const Value* base, double& out) {
    // Four levels of operators, the most calc_index lets through, need at most five entries at
    // once.
    double stack[8];
    std::size_t n = 0;
    for (std::uint32_t i = 0; i < calc.steps; ++i) {
        const ChainStep& s = chain.steps[calc.first + i];
        switch (s.kind) {
            case ChainStep::kNumber: stack[n++] = s.number; break;
            case ChainStep::kSlot: {
                const Value& v = base[s.slot];
                if (!v.is_number()) return false;
                stack[n++] = v.as_number();
                break;
            }
            case ChainStep::kOp: {
                // The right operand was pushed last and comes off first, which matters for
                // subtraction. The result overwrites the left one, so a single entry is left at
                // the end.
                const double y = stack[--n];
                double& x = stack[n - 1];
                x = s.op == lang::BinaryOp::Add ? x + y : s.op == lang::BinaryOp::Sub ? x - y : x * y;
                break;
            }
        }
    }
    out = stack[0];
    return true;
}

}  // namespace

std::optional<Chain> plan_logic_chain(const lang::Expr& e, std::int32_t named,
                                      const std::function<std::int32_t(const lang::Expr&)>& constant) {
    return ChainPlanner(named, constant).plan(e);
}

// `globals` must hold one valid pointer per global, in the order of the chain's names: no need
// checks them for presence. Every need is checked, even for tests the walk would skip, so `j < 5
// and xs[j] > v` with j = 7 and five items gives -1, not 0.
int logic_chain_value(const Chain& chain, const Value* base, const Value* consts, const Value* const* globals) {
    const Value* rows[kChainRows];
    rows[kChainFrameRow] = base;
    rows[kChainConstRow] = consts;
    for (std::size_t g = 0; g < chain.globals.size(); ++g) rows[kChainGlobalRow + g] = globals[g];
    // Written only for list rows, by the list need that always comes before the index needs
    // reading it.
    std::size_t sizes[kChainRows];
    std::uint64_t indexes[kMostChainIndexes];
    // Numbers only, which own nothing: made in place, never dropped.
    alignas(Value) unsigned char value_bytes[sizeof(Value) * kMostChainValues];
    Value* const values = reinterpret_cast<Value*>(value_bytes);
    rows[kChainValueRow] = values;
    // Every leaf's reads cannot fail: then no test runs anything, and the
    // ones the value does not depend on may go untested. An index is read
    // the way an item read takes it (a number, truncated, below 0 the
    // first item).
    for (const ChainNeed& nd : chain.needs) {
        const Value& v = base[nd.slot];
        switch (nd.kind) {
            case ChainNeed::kPresent:
                if (v.is_absent()) return -1;
                break;
            case ChainNeed::kList: {
                if (!v.is_list()) return -1;
                const auto& items = v.as_list().items();
                if (items.size() < nd.n) return -1;
                // This bare pointer into the list's storage stays good to the end, because nothing
                // run here can change a list.
                rows[nd.row] = items.data();
                sizes[nd.row] = items.size();
                break;
            }
            case ChainNeed::kKey: {
                const Value& key = rows[nd.row][nd.n];
                if (!key.is_number()) return -1;
                // A key of 5.9 reads item 5 and a key of -2 reads item 0. On an empty list each
                // index fails the check below, since even 0 is not less than its size.
                indexes[nd.index] = platform::saturate_u64(key.as_number());
                if (indexes[nd.index] >= sizes[nd.list_row]) return -1;
                break;
            }
            case ChainNeed::kIndex:
                if (!v.is_number()) return -1;
                indexes[nd.index] = platform::saturate_u64(v.as_number());
                if (indexes[nd.index] >= sizes[nd.list_row]) return -1;
                break;
            case ChainNeed::kCalc: {
                double d = 0;
                if (!calc_number(chain, chain.calcs[nd.n], base, d)) return -1;
                indexes[nd.index] = platform::saturate_u64(d);
                if (indexes[nd.index] >= sizes[nd.list_row]) return -1;
                break;
            }
            case ChainNeed::kValue: {
                double d = 0;
                if (!calc_number(chain, chain.calcs[nd.n], base, d)) return -1;
                new (&values[nd.index]) Value(Value::number(d));
                break;
            }
            case ChainNeed::kNumbers: {
                const ChainTest& t = chain.tests[nd.n];
                if (!operand_value(t.left, rows, indexes).is_number() ||
                    !operand_value(t.right, rows, indexes).is_number())
                    return -1;
                break;
            }
        }
    }
    const ChainTest* tests = chain.tests.data();
    std::int16_t at = chain.start;
    // Test numbers are 0 or more and both outcomes are negative, so one comparison ends the walk.
    while (at >= 0) {
        const ChainTest& t = tests[at];
        const Value& l = operand_value(t.left, rows, indexes);
        const Value& r = operand_value(t.right, rows, indexes);
        bool holds;
        if (l.is_number() && r.is_number()) [[likely]] {
            const double x = l.as_number(), y = r.as_number();
            switch (t.op) {
                case lang::BinaryOp::Eq: holds = std::fabs(x - y) < kNumberEqTolerance; break;
                // Written as the negation of equality, so the two always disagree, also when the
                // difference is NaN. The order comparisons below are exact and use no tolerance.
                case lang::BinaryOp::Ne: holds = !(std::fabs(x - y) < kNumberEqTolerance); break;
                case lang::BinaryOp::Lt: holds = x < y; break;
                case lang::BinaryOp::Gt: holds = x > y; break;
                case lang::BinaryOp::Le: holds = x <= y; break;
                default: holds = x >= y; break;
            }
        } else if (t.op == lang::BinaryOp::Eq || t.op == lang::BinaryOp::Ne) {
            // Mixed and non-number operands come here. Comparing with the operator flips the
            // answer for Ne: equal values give true for Eq and false for Ne.
            holds = values_equal(l, r) == (t.op == lang::BinaryOp::Eq);
        } else {
            // Not reached: an order's operands were found to be numbers.
            return -1;
        }
        at = holds ? t.if_true : t.if_false;
    }
    return at == kChainTrue ? 1 : 0;
}

}  // namespace tovu::runtime::compact
