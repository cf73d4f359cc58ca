// What the passes may assume about locals and statements.
#pragma once

#include <cstddef>
#include <set>
#include <string_view>
#include <unordered_set>
#include <unordered_map>
#include <vector>

#include "mir/liveness.h"
#include "mir/loop_utils.h"
#include "mir/mir.h"

namespace tovu::mir {

// How often each local is written: every assignment's dest, the base of a
// field or element store, and a borrowed local (a borrow may write through
// the reference, so it counts as two writes). A write in a loop block counts
// two, so a count of 1 means one write that runs at most once per call.
class WriteCounts {
public:
    WriteCounts(const MirFunction& f, const std::set<BlockId>& loop_blocks);
    unsigned of(LocalId l) const {
        auto it = counts_.find(l);
        return it == counts_.end() ? 0 : it->second;
    }

private:
    std::unordered_map<LocalId, unsigned> counts_;
};

// A point of a function: statement `index` of `block`, or its terminator
// when index equals the statement count.
struct Place {
    BlockId block = 0;
    std::size_t index = 0;
};

// The member a statement reads of a local by itself (`a.x`, `s.len`: a
// call by a dotted name with the receiver, copied, as its only argument),
// or empty; `own` names the program's functions, whose dotted names are
// calls like any other.
std::string_view member_read(const MirStatement& s, const std::unordered_set<std::string_view>& own);

// True when `def` runs before `use` on every path from the entry to `use`.
bool strictly_dominates(const Dominators& dom, Place def, Place use);

// Locals assigned on every path from the entry before each block (the
// arguments at the entry); a read of a local outside this set may see unit.
std::vector<LocalSet> definitely_assigned_in(const MirFunction& f);

// Locals that hold a number whenever they are read: declared locals, assigned
// on every path before every read, all of whose assignments produce numbers
// (numeric constants, copies of such locals, Sub/Mul/Div/Rem, Neg, Add of
// numbers). Arguments and the return slot are never numbers here.
class NumberFacts {
public:
    explicit NumberFacts(const MirFunction& f);
    bool is_number(const MirOperand& o) const;

private:
    std::vector<bool> number_;
};

bool is_numeric_constant(const MirOperand& o);
bool is_finite_number_constant(const MirOperand& o);
// Constants whose value a read yields without looking anything up (names
// and function references are looked up when read and may fail).
bool is_plain_constant(const MirOperand& o);

// Operations that cannot stop the program: reads of locals and plain
// constants, list literals, equality and truth operators, and arithmetic or
// ordering on proven numbers.
bool cannot_fail(const MirStatement& s, const NumberFacts& facts);

// Locals a statement changes: its dest, the base of a store, a borrowed local.
void statement_writes(const MirStatement& s, std::vector<LocalId>& out);

}  // namespace tovu::mir

namespace tovu::mir {

// Right-hand sides are equal when they are of one kind with equal operator
// codes, operands (in order; no operator is commutative), texts, locals and
// lane counts. Constants compare by tag and bit pattern.
bool rvalue_equal(const MirStatement& a, const MirStatement& b);

// True when an operand reads a name or function reference (a look-up that
// may give another value, or fail, each time it runs).
bool reads_name(const MirStatement& s);

// True when `s` calls the function of that name, as written, with `argc`
// arguments.
bool calls_named(const MirStatement& s, std::string_view name, std::size_t argc);

// How many times each local of `f` is read: as an operand, by a borrow or a
// drop, or as a switch's test.
std::vector<std::size_t> local_read_counts(const MirFunction& f);

}  // namespace tovu::mir
