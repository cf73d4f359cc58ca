// The inliner on its own, for the JIT's road that runs no other pass: small
// helpers copied into their callers with their frames kept, callees before
// callers so that a helper's own copies go with it.
#include <string_view>
#include <unordered_map>
#include <utility>

#include "mir/optimizations/passes.h"
#include "mir/pass_manager.h"

namespace tovu::mir {

namespace {

// Positions of the functions, each after the functions it calls by name
// (on a cycle, in the order the walk meets them). Of two functions of one
// name the calls mean the last, as in the table.
std::vector<std::size_t> callees_first(const std::vector<MirFunction>& functions) {
    std::unordered_map<std::string_view, std::size_t> index;
    for (std::size_t k = 0; k < functions.size(); ++k) index.insert_or_assign(functions[k].name, k);
    auto callees = [&](std::size_t u) {
        std::vector<std::size_t> to;
        for (const auto& b : functions[u].blocks)
            for (const auto& st : b.statements)
                if (st.kind == MirStatementKind::Call && st.callee().tag == MirConstant::FnRef)
                    if (auto it = index.find(st.callee().constant.text); it != index.end()) to.push_back(it->second);
        return to;
    };
    std::vector<std::size_t> out;
    out.reserve(functions.size());
    std::vector<bool> seen(functions.size(), false);
    std::vector<std::pair<std::size_t, std::vector<std::size_t>>> stack;
    for (std::size_t root = 0; root < functions.size(); ++root) {
        if (seen[root]) continue;
        seen[root] = true;
        stack.emplace_back(root, callees(root));
        while (!stack.empty()) {
            auto& [u, to] = stack.back();
            if (to.empty()) {
                out.push_back(u);
                stack.pop_back();
                continue;
            }
            const std::size_t v = to.back();
            to.pop_back();
            if (!seen[v]) {
                seen[v] = true;
                stack.emplace_back(v, callees(v));
            }
        }
    }
    return out;
}

// Drops the locals from `from` on that nothing reads or sets (the copies'
// parameters read as the caller's locals, the slots folded away), so that
// the code generator gives them no first value and no release at each
// call; the locals after them move down.
// Calls `visit` with every local a statement or a terminator of `f` names
// (reads, sets, marks), as a reference it may change.
template <class Visit>
void for_each_local(MirFunction& f, Visit&& visit) {
    for (auto& b : f.blocks) {
        for (auto& st : b.statements) {
            for (auto& o : st.operands)
                if (o.reads_local()) visit(o.local);
            if (is_assign(st.kind)) visit(st.dest);
            switch (st.kind) {
                case MirStatementKind::Borrow:
                case MirStatementKind::BorrowMut:
                case MirStatementKind::StorageLive:
                case MirStatementKind::StorageDead:
                case MirStatementKind::Drop: visit(st.local); break;
                default: break;
            }
        }
        if (b.terminator && b.terminator->kind == MirTerminator::Switch && b.terminator->discr.reads_local())
            visit(b.terminator->discr.local);
    }
}

// Drops the locals from `from` on that nothing reads or sets (the copies'
// parameters read as the caller's locals, the slots folded away), so that
// the code generator gives them no first value and no release at each
// call; the locals after them move down.
void drop_unused_locals(MirFunction& f, LocalId from) {
    const LocalId n = f.local_count();
    if (from >= n) return;
    std::vector<bool> used(n, false);
    for_each_local(f, [&](LocalId& l) {
        if (l < n) used[l] = true;
    });
    std::vector<LocalId> to(n);
    LocalId next = from;
    for (LocalId l = 0; l < n; ++l) to[l] = l < from ? l : (used[l] ? next++ : l);
    if (next == n) return;
    for_each_local(f, [&](LocalId& l) { l = to[l]; });
    std::vector<MirLocalDecl> kept;
    kept.reserve(f.locals.size());
    for (LocalId l = f.param_count + 1; l < n; ++l)
        if (l < from || used[l]) kept.push_back(f.locals[l - f.param_count - 1]);
    f.locals = std::move(kept);
}

}  // namespace

std::size_t mir_inline_leaves(std::vector<MirFunction>& functions, const InlineRules& rules) {
    std::vector<const MirFunction*> all;
    all.reserve(functions.size());
    for (const MirFunction& f : functions) all.push_back(&f);
    const CallDepthFacts depth = call_depth_facts(all);
    // The bodies calls by name may copy: the functions that may be copied
    // at all, each as it stands once its own callees are copied into it.
    // Of two functions of one name only the last may be.
    std::unordered_map<std::string_view, std::size_t> last;
    for (std::size_t k = 0; k < functions.size(); ++k) last.insert_or_assign(functions[k].name, k);
    FunctionTable table;
    std::size_t inlined = 0;
    for (std::size_t at : callees_first(functions)) {
        MirFunction& f = functions[at];
        // A long function is translated at a cost that grows faster than
        // its length, and its calls are rarely the ones that repeat.
        if (f.statement_count() <= kMaxLeafCaller) {
            const LocalId own = f.local_count();
            if (const std::size_t made = mir_inline(f, table, kLeafInlineLimit, depth, rules)) {
                inlined += made;
                drop_unused_locals(f, own);
                mir_thread_decided_jumps(f);
                // A copy's blocks run straight on from the call's: one block
                // again, as the code generator keeps what it knows within a
                // block. (Each round merges one block into the one before.)
                for (int round = 0; round < 64 && simplify_cfg_pass().run(f); ++round) {
                }
            }
        }
        if (last.at(f.name) == at && may_copy(f, rules)) table.insert_or_assign(f.name, f);
    }
    return inlined;
}

}  // namespace tovu::mir
