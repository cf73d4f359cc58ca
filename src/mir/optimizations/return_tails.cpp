// A block that only copies into the result and returns, reached by a plain
// jump (the join of a match's or an if's arms at a function's end): the
// jump takes a copy of it instead, so that each path returns on its own.
// Compiled code then releases at each return only the locals that path
// may have assigned, not every arm's.
#include "mir/optimizations/passes.h"

namespace tovu::mir {

namespace {

// A join worth copying is a copy or two and the return.
constexpr std::size_t kMaxTailStatements = 2;

bool is_return_tail(const MirBlock& b) {
    if (!b.terminator || b.terminator->kind != MirTerminator::Return || b.statements.size() > kMaxTailStatements)
        return false;
    for (const MirStatement& s : b.statements)
        if (s.kind != MirStatementKind::Use) return false;
    return true;
}

}  // namespace

std::size_t mir_copy_return_tails(MirFunction& f) {
    std::size_t copied = 0;
    for (BlockId b = 0; b < f.blocks.size(); ++b) {
        const std::optional<MirTerminator>& t = f.blocks[b].terminator;
        if (!t || t->kind != MirTerminator::Goto) continue;
        const BlockId to = t->target;
        if (to == b || to >= f.blocks.size() || !is_return_tail(f.blocks[to])) continue;
        const MirBlock tail = f.blocks[to];
        std::vector<MirStatement>& st = f.blocks[b].statements;
        st.insert(st.end(), tail.statements.begin(), tail.statements.end());
        f.blocks[b].terminator = tail.terminator;
        ++copied;
    }
    return copied;
}

}  // namespace tovu::mir
