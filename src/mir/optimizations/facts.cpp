/*
 * Answers what a pass must know before it moves, replaces or deletes a statement: which locals are
 * written and how often, whether one place runs before another, which locals hold numbers, and
 * whether an operation can stop the program. NumberFacts combines statement_writes with the
 * assignment analysis of definitely_assigned_in, and cannot_fail then relies on the finished
 * result. WriteCounts and NumberFacts are filled from the function as it stands when they are
 * built, so a pass that rewrites it must rely only on what its changes keep true. Where something
 * cannot be shown, the answers lean to the side that leaves the code alone.
 */
#include "mir/optimizations/facts.h"

#include <cmath>
#include <string>

#include "mir/liveness.h"

namespace tovu::mir {

// A store changes the value held by its first operand, so that local counts as written although it
// is no destination. A borrow counts as a write of the borrowed local, since the value may change
// through the reference. The output is appended to, not cleared, and may hold a local twice.
void statement_writes(const MirStatement& s, std::vector<LocalId>& out) {
    if (is_assign(s.kind)) out.push_back(s.dest);
    switch (s.kind) {
        case MirStatementKind::FieldSet:
        case MirStatementKind::IndexSet:
        case MirStatementKind::VecStore:
            if (!s.operands.empty() && s.operands[0].reads_local()) out.push_back(s.operands[0].local);
            break;
        case MirStatementKind::Borrow:
        case MirStatementKind::BorrowMut: out.push_back(s.local); break;
        default: break;
    }
}

// Callers test for a count of exactly 1, meaning one write that runs at most once. A write in a
// loop block weighs 2, so it can never pass that test.
WriteCounts::WriteCounts(const MirFunction& f, const std::set<BlockId>& loop_blocks) {
    std::vector<LocalId> w;
    for (BlockId b = 0; b < f.blocks.size(); ++b) {
        const unsigned weight = loop_blocks.count(b) ? 2 : 1;
        for (const auto& s : f.blocks[b].statements) {
            w.clear();
            statement_writes(s, w);
            for (LocalId l : w) counts_[l] += weight;
            // This extra one keeps a borrowed local from ever counting as written once: 1 + 1 = 2
            // outside a loop, 2 + 1 = 3 inside.
            if (s.kind == MirStatementKind::Borrow || s.kind == MirStatementKind::BorrowMut) counts_[s.local] += 1;
        }
    }
}

// Within a block the order of indexes decides, and equal indexes give false because a statement
// reads its operands before it writes its destination. A terminator is passed with the index one
// past the last statement, so each statement of its block precedes it. Unreachable places give
// false, which stops any rewrite there.
bool strictly_dominates(const Dominators& dom, Place def, Place use) {
    if (!dom.reachable(def.block) || !dom.reachable(use.block)) return false;
    if (def.block == use.block) return def.index < use.index;
    return dom.dominates(def.block, use.block);
}

bool is_numeric_constant(const MirOperand& o) { return o.tag == MirConstant::Int || o.tag == MirConstant::Float; }

// Infinities and NaN are rejected; an Int needs no test.
bool is_finite_number_constant(const MirOperand& o) {
    if (o.tag == MirConstant::Int) return true;
    return o.tag == MirConstant::Float && std::isfinite(o.constant.f);
}

// Names and function references fall to the default, since what they yield depends on the lookup
// at the time of the read.
bool is_plain_constant(const MirOperand& o) {
    switch (o.tag) {
        case MirConstant::Int:
        case MirConstant::Float:
        case MirConstant::Str:
        case MirConstant::Bool:
        case MirConstant::Unit: return true;
        default: return false;
    }
}

// For each block, the locals assigned on every path to its start. Sets begin full and shrink by
// intersection until stable: if one branch assigns local 3 and the other does not, the join's set
// lacks 3.
std::vector<LocalSet> definitely_assigned_in(const MirFunction& f) {
    const std::size_t n = f.local_count();
    const std::size_t nb = f.blocks.size();
    std::vector<std::vector<BlockId>> preds(nb);
    for (BlockId b = 0; b < nb; ++b)
        for (BlockId t : successors(f.blocks[b]))
            if (t < nb) preds[t].push_back(b);
    LocalSet all(n);
    for (LocalId l = 0; l < n; ++l) all.insert(l);
    LocalSet entry(n);
    for (LocalId l = 1; l <= f.param_count && l < n; ++l) entry.insert(l);
    std::vector<LocalSet> in(nb, all), out(nb, all);
    bool changed = true;
    while (changed) {
        changed = false;
        for (BlockId b = 0; b < nb; ++b) {
            // The entry block starts with the parameters alone, even when a loop jumps back to it.
            // Another block without predecessors keeps the full set.
            LocalSet cur = b == 0 ? entry : all;
            for (BlockId p : preds[b]) cur.intersect(out[p]);
            in[b] = cur;
            for (const auto& s : f.blocks[b].statements)
                if (is_assign(s.kind)) cur.insert(s.dest);
            if (!(cur == out[b])) {
                out[b] = std::move(cur);
                changed = true;
            }
        }
    }
    return in;
}

namespace {

// Tells whether the assigned value is a number, given what is believed of the locals so far. Sub,
// Mul, Div, Rem and Neg yield a number whenever they complete, whatever their operands. Add proves
// it only when both operands are numbers.
bool produces_number(const MirStatement& s, const std::vector<bool>& number) {
    auto num = [&](const MirOperand& o) {
        if (is_numeric_constant(o)) return true;
        return o.reads_local() && o.local < number.size() && number[o.local];
    };
    switch (s.kind) {
        case MirStatementKind::Use: return num(s.operands[0]);
        case MirStatementKind::Unary: return s.un_op() == MirUnOp::Neg;
        case MirStatementKind::Binary:
            switch (s.bin_op()) {
                case MirBinOp::Sub:
                case MirBinOp::Mul:
                case MirBinOp::Div:
                case MirBinOp::Rem: return true;
                case MirBinOp::Add: return num(s.operands[0]) && num(s.operands[1]);
                default: return false;
            }
        default: return false;
    }
}

}  // namespace

NumberFacts::NumberFacts(const MirFunction& f) {
    const std::size_t n = f.local_count();
    number_.assign(n, false);
    std::vector<bool> assigned(n, false);
    for (const auto& b : f.blocks)
        for (const auto& s : b.statements)
            if (is_assign(s.kind) && s.dest < n) assigned[s.dest] = true;
    // Parameters and local 0 are never assumed to be numbers, nor are locals without an
    // assignment.
    for (LocalId l = f.param_count + 1; l < n; ++l) number_[l] = assigned[l];
    // Optimistic start, then drop every local with a non-numeric assignment
    // until nothing changes.
    bool changed = true;
    // The optimistic start is what lets loops through: with i = 0 and i = i + 1, the Add is
    // numeric only if i already counts as a number.
    while (changed) {
        changed = false;
        for (const auto& b : f.blocks)
            for (const auto& s : b.statements) {
                if (!is_assign(s.kind) || s.dest >= n || !number_[s.dest]) continue;
                if (!produces_number(s, number_)) {
                    number_[s.dest] = false;
                    changed = true;
                }
            }
    }
    // A local written by a store or borrowed is not a plain number.
    std::vector<LocalId> w;
    for (const auto& b : f.blocks)
        for (const auto& s : b.statements) {
            if (is_assign(s.kind)) continue;
            w.clear();
            statement_writes(s, w);
            for (LocalId l : w)
                if (l < n) number_[l] = false;
        }
    // The loop above skips assignment kinds, so borrowed locals are dropped here whichever kind a
    // borrow is.
    for (const auto& b : f.blocks)
        for (const auto& s : b.statements)
            if (s.kind == MirStatementKind::Borrow || s.kind == MirStatementKind::BorrowMut)
                if (s.local < n) number_[s.local] = false;
    // Every read must come after an assignment on every path.
    const std::vector<LocalSet> in = definitely_assigned_in(f);
    for (BlockId b = 0; b < f.blocks.size(); ++b) {
        LocalSet cur = in[b];
        auto check = [&](const MirOperand& o) {
            if (o.reads_local() && o.local < n && !cur.contains(o.local)) number_[o.local] = false;
        };
        for (const auto& s : f.blocks[b].statements) {
            // Operands are checked before the destination is added, so x = x + 1 with x not yet
            // assigned drops x.
            for (const auto& o : s.operands) check(o);
            if (is_assign(s.kind)) cur.insert(s.dest);
        }
        if (f.blocks[b].terminator && f.blocks[b].terminator->kind == MirTerminator::Switch)
            check(f.blocks[b].terminator->discr);
    }
    // Dropping a local can make another local's copy of it non-numeric.
    changed = true;
    // Locals only ever go from number to not a number, so this ends.
    while (changed) {
        changed = false;
        for (const auto& b : f.blocks)
            for (const auto& s : b.statements) {
                if (!is_assign(s.kind) || s.dest >= n || !number_[s.dest]) continue;
                if (!produces_number(s, number_)) {
                    number_[s.dest] = false;
                    changed = true;
                }
            }
    }
}

bool NumberFacts::is_number(const MirOperand& o) const {
    if (is_numeric_constant(o)) return true;
    return o.reads_local() && o.local < number_.size() && number_[o.local];
}

// True only when running the statement cannot stop the program, which is what allows deleting it
// unread. Operands that need a lookup by name disqualify it, as the lookup itself may fail.
// Equality, And, Or and Not accept any plain operand, while arithmetic, ordering and Neg need
// proven numbers. Kinds not listed, such as calls and item reads, count as able to fail.
bool cannot_fail(const MirStatement& s, const NumberFacts& facts) {
    auto plain = [](const MirOperand& o) { return o.reads_local() || is_plain_constant(o); };
    switch (s.kind) {
        case MirStatementKind::Use: return plain(s.operands[0]);
        case MirStatementKind::Aggregate:
            for (const auto& o : s.operands)
                if (!plain(o)) return false;
            return true;
        case MirStatementKind::Unary:
            if (!plain(s.operands[0])) return false;
            return s.un_op() == MirUnOp::Not || facts.is_number(s.operands[0]);
        case MirStatementKind::Binary: {
            const MirOperand& a = s.operands[0];
            const MirOperand& b = s.operands[1];
            if (!plain(a) || !plain(b)) return false;
            switch (s.bin_op()) {
                case MirBinOp::Eq:
                case MirBinOp::Ne:
                case MirBinOp::And:
                case MirBinOp::Or: return true;
                case MirBinOp::Add:
                case MirBinOp::Sub:
                case MirBinOp::Mul:
                case MirBinOp::Div:
                case MirBinOp::Rem:
                case MirBinOp::Lt:
                case MirBinOp::Le:
                case MirBinOp::Gt:
                case MirBinOp::Ge: return facts.is_number(a) && facts.is_number(b);
                default: return false;
            }
        }
        default: return false;
    }
}

}  // namespace tovu::mir

namespace tovu::mir {

// Compares what two assignments compute, ignoring their destinations. Equality is of form only:
// the same operands may hold other values at another place, so a caller must know that no write
// lies between.
bool rvalue_equal(const MirStatement& a, const MirStatement& b) {
    if (a.kind != b.kind || !is_assign(a.kind)) return false;
    switch (a.kind) {
        case MirStatementKind::Binary:
        case MirStatementKind::Unary:
        case MirStatementKind::Aggregate:
            if (a.op != b.op) return false;
            break;
        case MirStatementKind::FieldGet:
        case MirStatementKind::InlineAsm:
            if (a.text != b.text) return false;
            break;
        case MirStatementKind::Borrow:
        // A borrow is identified by the borrowed local alone, so operands are not compared.
        case MirStatementKind::BorrowMut: return a.local == b.local;
        case MirStatementKind::Splat:
        case MirStatementKind::VecLoad:
            if (a.lanes != b.lanes) return false;
            break;
        default: break;
    }
    return a.operands == b.operands;
}

bool reads_name(const MirStatement& s) {
    for (const auto& o : s.operands)
        if (o.tag == MirConstant::Name || o.tag == MirConstant::FnRef) return true;
    return false;
}

bool calls_named(const MirStatement& s, std::string_view name, std::size_t argc) {
    return s.kind == MirStatementKind::Call && s.callee().tag == MirConstant::FnRef &&
           s.callee().constant.text == name && s.arg_count() == argc;
}

// For a one-argument call such as a.b applied to a copied local, returns b; the split is at the
// first dot, so a.b.c gives b.c. The result is empty for names in own, names without a dot or
// ending at it, and the reserved prefix. The view points into the statement's own text and must
// not outlive it.
std::string_view member_read(const MirStatement& s, const std::unordered_set<std::string_view>& own) {
    if (s.kind != MirStatementKind::Call || s.callee().tag != MirConstant::FnRef || s.arg_count() != 1 ||
        s.arg(0).tag != MirOperand::kCopy)
        return {};
    const std::string& name = s.callee().constant.text;
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos || dot + 1 == name.size() || name.starts_with("__tovu_") || own.count(name))
        return {};
    return std::string_view(name).substr(dot + 1);
}

// Counts reads, not reading statements: x + x adds 2 for x. Borrows and drops count as reads too,
// so a local with count 0 is not borrowed or dropped either.
std::vector<std::size_t> local_read_counts(const MirFunction& f) {
    std::vector<std::size_t> reads(f.local_count(), 0);
    auto read = [&](LocalId l) {
        if (l < reads.size()) ++reads[l];
    };
    for (const MirBlock& b : f.blocks) {
        for (const MirStatement& s : b.statements) {
            for (const MirOperand& o : s.operands)
                if (o.reads_local()) read(o.local);
            switch (s.kind) {
                case MirStatementKind::Borrow:
                case MirStatementKind::BorrowMut:
                case MirStatementKind::Drop: read(s.local); break;
                default: break;
            }
        }
        if (b.terminator && b.terminator->kind == MirTerminator::Switch && b.terminator->discr.reads_local())
            read(b.terminator->discr.local);
    }
    return reads;
}

}  // namespace tovu::mir
