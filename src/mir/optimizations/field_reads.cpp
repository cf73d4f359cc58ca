// A field read again of a value that has not changed since (`a.x` and
// `b.x` twice in a sort's `if a.x != b.x { return a.x < b.x }`) becomes a
// copy of the first read's answer. A member read of the value
// alone (`a.x`, `s.len`) is a call by a dotted name with the receiver as
// its only argument: it answers the receiver's field, or a method of the
// value itself, and runs no program code, so its answer depends on the
// receiver's value alone, and a read that failed would have failed the
// first time, which then already ended the run. Only answers that
// comparisons read are taken (operator_reading).
// The first read must run before the second on every path, with nothing
// writing, moving or ending the receiver or the first answer's local in
// between: earlier in the same block with no such statement between them,
// or in a block that dominates the second's, the receiver then a
// parameter nothing assigns or a local assigned once before the first
// read, outside every loop, and the first answer's local assigned there
// alone.
#include <cstdint>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "mir/loop_utils.h"
#include "mir/optimizations/facts.h"
#include "mir/optimizations/passes.h"
#include "mir/pass_manager.h"

namespace tovu::mir {

namespace {

// For the first look at a function, before the program's names are known.
const std::unordered_set<std::string_view> kNoFunctions;

// The comparisons (Eq up to Ge). Sums, differences, products and
// quotients are left out: the JIT reads a field that one of them alone
// reads, in the same block, straight into the operator, which a second
// reader of the answer takes away.
bool operator_reading(MirBinOp op) {
    const auto code = static_cast<std::uint8_t>(op);
    return code >= static_cast<std::uint8_t>(MirBinOp::Eq) && code <= static_cast<std::uint8_t>(MirBinOp::Ge);
}

struct Read {
    Place at;
    LocalId receiver;
    std::string_view member;
    LocalId answer;
};

// How comparisons read `l`: -1 when something else reads it too, 1 when
// one of them orders it, 0 when they only test equality (or none reads it).
[[gnu::cold]] int comparisons_of(const MirFunction& f, LocalId l) {
    int ordered = 0;
    for (const MirBlock& b : f.blocks) {
        if (b.terminator && b.terminator->kind == MirTerminator::Switch && b.terminator->discr.reads_local() &&
            b.terminator->discr.local == l)
            return -1;
        for (const MirStatement& s : b.statements)
            for (const MirOperand& o : s.operands) {
                if (!o.reads_local() || o.local != l) continue;
                if (s.kind != MirStatementKind::Binary || !operator_reading(s.bin_op())) return -1;
                if (s.bin_op() != MirBinOp::Eq && s.bin_op() != MirBinOp::Ne) ordered = 1;
            }
    }
    return ordered;
}

// Whether two reads of one member of one local have answers that
// comparisons alone read, one of them ordering: looked for before anything
// is worked out or made, since most functions have no such pair.
[[gnu::cold]] bool has_compared_pair(const MirFunction& f) {
    for (const MirBlock& b : f.blocks)
        for (const MirStatement& s : b.statements) {
            const std::string_view m = member_read(s, kNoFunctions);
            if (m.empty()) continue;
            for (const MirBlock& ob : f.blocks)
                for (const MirStatement& t : ob.statements) {
                    if (&t == &s || t.dest == s.dest || member_read(t, kNoFunctions) != m || t.arg(0).local != s.arg(0).local) continue;
                    const int first = comparisons_of(f, s.dest), second = comparisons_of(f, t.dest);
                    if (first >= 0 && second >= 0 && first + second > 0) return true;
                }
        }
    return false;
}

[[gnu::cold]] std::size_t reuse_in(MirFunction& f, const std::unordered_set<std::string_view>& own) {
    const LocalId n = f.local_count();
    // Per local: writes, with those inside loops counted twice; whether it
    // is ever moved from or ended; where its one write is.
    const WriteCounts writes(f, loop_blocks(f));
    std::vector<bool> spoiled(n + 1, false);
    std::vector<Place> written_at(n + 1);
    // Per local, whether every reading is a comparison of its value, and
    // whether one of those orders it.
    std::vector<bool> compared(n + 1, true), ordered(n + 1, false);
    std::vector<Read> reads;
    for (BlockId b = 0; b < f.blocks.size(); ++b) {
        const auto& sts = f.blocks[b].statements;
        if (const auto& t = f.blocks[b].terminator; t && t->kind == MirTerminator::Switch && t->discr.reads_local() &&
                                                    t->discr.local <= n)
            compared[t->discr.local] = false;
        for (std::size_t k = 0; k < sts.size(); ++k) {
            const MirStatement& s = sts[k];
            for (const MirOperand& o : s.operands) {
                if (!o.reads_local() || o.local > n) continue;
                if (o.tag == MirOperand::kMove) spoiled[o.local] = true;
                if (s.kind == MirStatementKind::Binary && operator_reading(s.bin_op())) {
                    if (s.bin_op() != MirBinOp::Eq && s.bin_op() != MirBinOp::Ne) ordered[o.local] = true;
                } else {
                    compared[o.local] = false;
                }
            }
            switch (s.kind) {
                case MirStatementKind::StorageLive:
                case MirStatementKind::StorageDead:
                case MirStatementKind::Drop:
                    if (s.local <= n) spoiled[s.local] = true;
                    break;
                default: break;
            }
            if (is_assign(s.kind) && s.dest <= n) written_at[s.dest] = Place{b, k};
            if (const std::string_view m = member_read(s, own); !m.empty())
                reads.push_back({Place{b, k}, s.arg(0).local, m, s.dest});
        }
    }
    const WriteCounts plain_writes(f, {});
    auto receiver_stays = [&](LocalId l) {
        if (l > n || spoiled[l]) return false;
        if (l <= f.param_count) return writes.of(l) == 0;
        return writes.of(l) == 1;
    };
    // In one block, the reads in between are looked at instead: nothing
    // there writes, moves or ends either local.
    auto block_keeps = [&](const Read& first, const Read& later) {
        const auto& sts = f.blocks[first.at.block].statements;
        std::vector<LocalId> w;
        for (std::size_t k = first.at.index + 1; k < later.at.index; ++k) {
            const MirStatement& s = sts[k];
            w.clear();
            statement_writes(s, w);
            for (LocalId l : w)
                if (l == first.receiver || l == first.answer) return false;
            for (const MirOperand& o : s.operands)
                if (o.tag == MirOperand::kMove && (o.local == first.receiver || o.local == first.answer)) return false;
            if ((s.kind == MirStatementKind::StorageLive || s.kind == MirStatementKind::StorageDead ||
                 s.kind == MirStatementKind::Drop) &&
                (s.local == first.receiver || s.local == first.answer))
                return false;
        }
        return true;
    };
    const Dominators dom = compute_dominators(f);
    std::size_t reused = 0;
    // A read made a copy of another is no read any more: its member's name
    // went with the statement.
    std::vector<bool> gone(reads.size(), false);
    for (std::size_t j = 0; j < reads.size(); ++j) {
        const Read& later = reads[j];
        for (std::size_t i = 0; i < reads.size(); ++i) {
            const Read& first = reads[i];
            if (i == j || gone[i] || first.receiver != later.receiver || first.member != later.member ||
                first.answer == later.answer || first.answer == first.receiver || first.answer > n || first.receiver > n ||
                !strictly_dominates(dom, first.at, later.at))
                continue;
            // Only answers that comparisons read, one of them an order (a
            // number's, or a text's): a list, text or form read once is
            // read where it lies (compared for equality, or lent to a
            // callee), where a second reading needs a copy of its own.
            if (!compared[first.answer] || !compared[later.answer] ||
                !(ordered[first.answer] || ordered[later.answer]))
                continue;
            const bool kept = first.at.block == later.at.block
                                  ? block_keeps(first, later)
                                  // The first answer is written there alone, the
                                  // receiver (no parameter) once before the first read.
                                  : !spoiled[first.answer] && receiver_stays(first.receiver) &&
                                        plain_writes.of(first.answer) == 1 &&
                                        (first.receiver <= f.param_count ||
                                         strictly_dominates(dom, written_at[first.receiver], first.at));
            if (!kept) continue;
            MirStatement& s = f.blocks[later.at.block].statements[later.at.index];
            MirStatement u = MirStatement::use(s.dest, MirOperand::copy(first.answer));
            u.span = s.span;
            s = std::move(u);
            gone[j] = true;
            ++reused;
            break;
        }
    }
    return reused;
}

}  // namespace

[[gnu::cold]] std::size_t mir_reuse_field_reads(std::vector<MirFunction>& functions) {
    // A program function of a dotted name is called as it is.
    std::unordered_set<std::string_view> own;
    std::size_t reused = 0;
    for (MirFunction& f : functions) {
        if (f.statement_count() > kMaxOptimizedStatements || !has_compared_pair(f)) continue;
        if (own.empty())
            for (const MirFunction& g : functions) own.insert(g.name);
        reused += reuse_in(f, own);
    }
    return reused;
}

}  // namespace tovu::mir
