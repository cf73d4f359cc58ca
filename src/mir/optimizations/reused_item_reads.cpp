// An item read again where an earlier read of the same list at the same
// index still holds it: the guard helper a caller's `while` tests reads
// `out[j]`, and the loop's body, reached only from that test, reads
// `out[j]` again to shift it (`list_set(out, j + 1, out[j])`). Nothing in
// between changed the list, the index or the first read's local, so the
// second read is a copy of that local: the same value, with no bounds,
// tag or index test made again. What is known flows along the one way
// into a block (its only predecessor, a few blocks up); any call, any
// change through a place, and any assignment of a local a fact names
// forgets what it has to.
#include <vector>

#include "mir/optimizations/passes.h"

namespace tovu::mir {

namespace {

// How many single-predecessor blocks up a read is looked for.
constexpr int kChainDepth = 4;

struct HeldRead {
    MirOperand base;
    MirOperand index;
    LocalId holder;
};

bool plain_index(const MirOperand& o) { return o.tag == MirOperand::kCopy || o.is_constant(); }

bool read_names_local(const HeldRead& h, LocalId l) {
    return h.holder == l || (h.base.reads_local() && h.base.local == l) ||
           (h.index.reads_local() && h.index.local == l);
}

void forget_local(std::vector<HeldRead>& held, LocalId l) {
    std::erase_if(held, [&](const HeldRead& h) { return read_names_local(h, l); });
}

// What a statement leaves of `held`, and what it adds.
void step(std::vector<HeldRead>& held, const MirStatement& st) {
    switch (st.kind) {
        case MirStatementKind::Use:
        case MirStatementKind::Binary:
        case MirStatementKind::Unary:
        case MirStatementKind::FieldGet:
        case MirStatementKind::IndexGet:
        case MirStatementKind::Aggregate: break;
        case MirStatementKind::StorageLive:
        case MirStatementKind::StorageDead:
        case MirStatementKind::Drop: forget_local(held, st.local); return;
        default: held.clear(); return;
    }
    // A move empties the local it reads.
    for (const MirOperand& o : st.operands)
        if (o.tag == MirOperand::kMove) forget_local(held, o.local);
    forget_local(held, st.dest);
    if (st.kind == MirStatementKind::IndexGet && st.operands.size() == 2 &&
        st.operands[0].tag == MirOperand::kCopy && plain_index(st.operands[1]) &&
        st.operands[0].local != st.dest && !(st.operands[1].reads_local() && st.operands[1].local == st.dest))
        held.push_back({st.operands[0], st.operands[1], st.dest});
}

// The locals every read of which is an operand of arithmetic or of a
// comparison: items taken as numbers. An item read that goes on into
// another read (a row, `left[gi][2]`) or into a call is read where it lies
// by the code generator while nothing else wants the value; a copy kept
// for a second read would make it hold the row on every round.
std::vector<bool> read_as_operands(const MirFunction& f) {
    std::vector<bool> only(f.local_count() + 1, true);
    const auto other = [&](const MirOperand& o) {
        if (o.reads_local() && o.local < only.size()) only[o.local] = false;
    };
    for (const MirBlock& b : f.blocks) {
        for (const MirStatement& st : b.statements)
            if (st.kind != MirStatementKind::Binary)
                for (const MirOperand& o : st.operands) other(o);
        if (b.terminator && b.terminator->kind == MirTerminator::Switch) other(b.terminator->discr);
    }
    return only;
}

class ReusedItemReads final : public MirPass {
public:
    bool run(MirFunction& f) const override {
        const std::size_t n = f.blocks.size();
        if (n < 2) return false;
        const std::vector<bool> operands_only = read_as_operands(f);
        std::vector<std::uint32_t> preds(n, 0);
        std::vector<BlockId> only(n, 0);
        preds[0] = 1;  // the entry is reached from outside as well
        for (BlockId b = 0; b < n; ++b)
            for (BlockId s : successors(f.blocks[b]))
                if (s < n) {
                    ++preds[s];
                    only[s] = b;
                }
        bool changed = false;
        for (BlockId b = 1; b < n; ++b) {
            if (preds[b] != 1 || only[b] == b) continue;
            // The chain of blocks that alone lead here, farthest first.
            std::vector<BlockId> chain;
            for (BlockId at = only[b]; chain.size() < kChainDepth;) {
                chain.push_back(at);
                if (at == 0 || preds[at] != 1 || only[at] == at || only[at] == b) break;
                at = only[at];
            }
            std::vector<HeldRead> held;
            for (auto it = chain.rbegin(); it != chain.rend(); ++it)
                for (const MirStatement& st : f.blocks[*it].statements) step(held, st);
            if (held.empty()) continue;
            for (MirStatement& st : f.blocks[b].statements) {
                if (st.kind == MirStatementKind::IndexGet && st.operands.size() == 2)
                    for (const HeldRead& h : held)
                        if (h.base == st.operands[0] && h.index == st.operands[1] && h.holder != st.dest &&
                            h.holder < operands_only.size() && operands_only[h.holder]) {
                            MirStatement copy = MirStatement::use(st.dest, MirOperand::copy(h.holder));
                            copy.span = st.span;
                            copy.frame = st.frame;
                            st = std::move(copy);
                            changed = true;
                            break;
                        }
                step(held, st);
                if (held.empty()) break;
            }
        }
        return changed;
    }
};

}  // namespace

const MirPass& reused_item_reads_pass() {
    static const ReusedItemReads pass;
    return pass;
}

}  // namespace tovu::mir
