// A member of a value read twice in one block, the second time only for an
// item of it: `Tb(list_set(tb.buckets, h, list_push(tb.buckets[h], e)),
// ...)` reads `tb.buckets` for the change and again for the item. The
// second read gives a holder of the list of its own, so the item cannot
// be taken out of the list while it changes, and the whole bucket is
// copied at every push. The item read reads the first answer instead,
// and the second read goes: a member read of a value alone runs no
// program code and answers the same for the same unchanged value
// (field_reads.cpp), and nothing between the two reads writes, moves or
// ends the value or the first answer.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "mir/optimizations/facts.h"
#include "mir/optimizations/passes.h"
#include "mir/pass_manager.h"

namespace tovu::mir {

namespace {

// Whether statement `s` writes, moves or ends local `l`.
bool touches(const MirStatement& s, LocalId l) {
    if (is_assign(s.kind) && s.dest == l) return true;
    switch (s.kind) {
        case MirStatementKind::StorageLive:
        case MirStatementKind::StorageDead:
        case MirStatementKind::Drop:
        case MirStatementKind::Borrow:
        case MirStatementKind::BorrowMut:
            if (s.local == l) return true;
            break;
        default: break;
    }
    for (const MirOperand& o : s.operands)
        if (o.tag == MirOperand::kMove && o.local == l) return true;
    return false;
}

std::size_t share_in(MirFunction& f, const std::unordered_set<std::string_view>& own) {
    const LocalId n = f.local_count();
    std::vector<std::uint32_t> reads(n + 1, 0), writes(n + 1, 0);
    for (const MirBlock& b : f.blocks) {
        for (const MirStatement& s : b.statements) {
            for (const MirOperand& o : s.operands)
                if (o.reads_local() && o.local <= n) ++reads[o.local];
            if (is_assign(s.kind) && s.dest <= n) ++writes[s.dest];
        }
        if (b.terminator && b.terminator->kind == MirTerminator::Switch && b.terminator->discr.reads_local() &&
            b.terminator->discr.local <= n)
            ++reads[b.terminator->discr.local];
    }
    std::size_t shared = 0;
    for (MirBlock& b : f.blocks) {
        auto& sts = b.statements;
        for (std::size_t later = 0; later < sts.size(); ++later) {
            const std::string_view m = member_read(sts[later], own);
            if (m.empty()) continue;
            const LocalId receiver = sts[later].arg(0).local, second = sts[later].dest;
            if (second == 0 || second > n || second <= f.param_count || reads[second] != 1 || writes[second] != 1 ||
                f.decl(second) == nullptr || f.decl(second)->name)
                continue;
            // The item read of the second answer, after it in the block.
            std::size_t item = later + 1;
            while (item < sts.size() && !(sts[item].kind == MirStatementKind::IndexGet && !sts[item].operands.empty() &&
                                          sts[item].operands[0].reads_local() && sts[item].operands[0].local == second))
                ++item;
            if (item == sts.size() || sts[item].operands[0].tag != MirOperand::kCopy) continue;
            // The first read of the same member of the same local, before it.
            std::size_t first = later;
            while (first-- > 0) {
                if (touches(sts[first], receiver)) {
                    first = sts.size();
                    break;
                }
                if (member_read(sts[first], own) == m && sts[first].arg(0).local == receiver) break;
            }
            if (first >= later) continue;
            const LocalId answer = sts[first].dest;
            if (answer == 0 || answer > n || answer == receiver) continue;
            bool kept = true;
            for (std::size_t k = first + 1; k < item && kept; ++k)
                kept = k == later || (!touches(sts[k], receiver) && !touches(sts[k], answer));
            if (!kept) continue;
            sts[item].operands[0].local = answer;
            sts.erase(sts.begin() + static_cast<std::ptrdiff_t>(later));
            --later;
            ++shared;
        }
    }
    return shared;
}

}  // namespace

std::size_t mir_share_item_lists(std::vector<MirFunction>& functions) {
    std::unordered_set<std::string_view> own;
    for (const MirFunction& g : functions) own.insert(g.name);
    std::size_t shared = 0;
    for (MirFunction& f : functions)
        if (f.statement_count() <= kMaxOptimizedStatements) shared += share_in(f, own);
    return shared;
}

}  // namespace tovu::mir
