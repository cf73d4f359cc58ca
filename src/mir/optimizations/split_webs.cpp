// A name bound afresh in separate stretches of a function (`bind c =
// Conn(...)` while a timetable is built, `bind c = conns[i]` while it is
// scanned; `bind i = 0` before each loop of the entry code) lowers to one
// local with an assignment per stretch. The code generator then sees a
// local of several assignments where each stretch has one: it copies a
// list item it could read in place, or keeps a number boxed because
// another stretch binds a list there. Each web of assignments gets a
// local of its own: the assignments whose values reach one reading, and
// an assignment worked out from the local's own value (`xs = list_set(xs,
// i, v)`, `s = s + 1`, through the temporaries between) together with the
// value it was worked out from, so a change of a list stays a change of
// the one local. The web the function's start reaches (a reading before
// any binding) keeps the local. Parameters, and names a parameter or
// capture also has, stay one local.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "mir/liveness.h"
#include "mir/optimizations/passes.h"

namespace tovu::mir {

namespace {

struct Webs {
    std::vector<std::size_t> parent;
    std::size_t find(std::size_t x) {
        while (parent[x] != x) x = parent[x] = parent[parent[x]];
        return x;
    }
    void unite(std::size_t a, std::size_t b) { parent[find(a)] = find(b); }
};

bool reads_operand(const MirStatement& s, LocalId l) {
    for (const MirOperand& o : s.operands)
        if (o.reads_local() && o.local == l) return true;
    return false;
}

bool names_local(const MirStatement& s) {
    switch (s.kind) {
        case MirStatementKind::Borrow:
        case MirStatementKind::BorrowMut:
        case MirStatementKind::StorageLive:
        case MirStatementKind::StorageDead:
        case MirStatementKind::Drop: return true;
        default: return false;
    }
}

// A local the lowering made for a value on its way (no name): what the
// local's own value flows through into its next assignment.
bool temporary(const MirFunction& f, LocalId l) {
    return l > f.param_count && l < f.local_count() && !f.locals[l - f.param_count - 1].name;
}

// Splits the webs of local `l`, whose assignments lie at `sites`; true
// when it made a local.
bool split_local(MirFunction& f, LocalId l, const std::vector<std::pair<BlockId, std::size_t>>& sites,
                 const std::vector<std::vector<BlockId>>& preds) {
    const std::size_t nb = f.blocks.size();
    const std::size_t nd = sites.size() + 1;  // 0: the function's start
    std::vector<std::vector<std::size_t>> at(nb);  // the sites' numbers, per block in order
    for (std::size_t d = 0; d < sites.size(); ++d) at[sites[d].first].push_back(d + 1);
    // Sets of the assignments' numbers reaching each block's start and end.
    std::vector<LocalSet> in(nb, LocalSet(nd)), out(nb, LocalSet(nd));
    in[0].insert(0);
    for (bool changed = true; changed;) {
        changed = false;
        for (BlockId b = 0; b < nb; ++b) {
            for (BlockId p : preds[b]) changed |= in[b].unite(out[p]);
            if (at[b].empty()) {
                changed |= out[b].unite(in[b]);
            } else {
                LocalSet last(nd);
                last.insert(at[b].back());
                changed |= out[b].unite(last);
            }
        }
    }
    Webs webs;
    webs.parent.resize(nd);
    std::iota(webs.parent.begin(), webs.parent.end(), 0);
    // Per temporary, the assignments of `l` whose value it was worked out
    // from; two sweeps carry them around a loop.
    std::unordered_map<LocalId, std::vector<std::size_t>> from;
    auto join_all = [&](const LocalSet& cur, std::size_t with, bool have_with) {
        std::size_t first = nd;
        for (const LocalId d : cur.members()) {
            if (first == nd) first = d;
            else webs.unite(d, first);
        }
        if (have_with && first != nd) webs.unite(with, first);
        return first;
    };
    for (int sweep = 0; sweep < 2; ++sweep) {
        for (BlockId b = 0; b < nb; ++b) {
            LocalSet cur = in[b];
            std::size_t next = 0;
            for (const MirStatement& s : f.blocks[b].statements) {
                const bool defines = is_assign(s.kind) && s.dest == l;
                const std::size_t d = defines ? at[b][next++] : 0;
                std::vector<std::size_t> sources;
                if (reads_operand(s, l)) {
                    const std::size_t first = join_all(cur, d, defines);
                    if (first != nd) sources.push_back(first);
                }
                for (const MirOperand& o : s.operands) {
                    if (!o.reads_local() || o.local == l) continue;
                    auto it = from.find(o.local);
                    if (it == from.end()) continue;
                    for (std::size_t src : it->second) {
                        if (defines) webs.unite(d, src);
                        sources.push_back(src);
                    }
                }
                if (defines) {
                    cur = LocalSet(nd);
                    cur.insert(d);
                } else if (is_assign(s.kind) && !sources.empty() && temporary(f, s.dest)) {
                    auto& kept = from[s.dest];
                    if (kept.size() < 8) kept.push_back(sources.front());
                }
            }
            const auto& t = f.blocks[b].terminator;
            if (t && t->kind == MirTerminator::Switch && t->discr.reads_local() && t->discr.local == l)
                join_all(cur, 0, false);
        }
    }
    // The start's web keeps the local (the first binding's when nothing
    // reads the local before a binding); every other gets one of its own.
    std::vector<LocalId> local_of(nd, 0);
    bool start_read = false;
    for (std::size_t d = 1; d < nd && !start_read; ++d) start_read = webs.find(d) == webs.find(0);
    const std::size_t kept = webs.find(start_read || nd < 2 ? 0 : 1);
    local_of[kept] = l;
    bool made = false;
    const MirLocalDecl decl = f.locals[l - f.param_count - 1];
    for (std::size_t d = 1; d < nd; ++d) {
        const std::size_t r = webs.find(d);
        if (local_of[r]) continue;
        local_of[r] = f.local_count();
        f.locals.push_back(decl);
        made = true;
    }
    if (!made) return false;
    for (BlockId b = 0; b < nb; ++b) {
        LocalId cur = 0;
        for (const LocalId d : in[b].members()) cur = local_of[webs.find(d)];
        std::size_t next = 0;
        for (MirStatement& s : f.blocks[b].statements) {
            if (cur)
                for (MirOperand& o : s.operands)
                    if (o.reads_local() && o.local == l) o.local = cur;
            if (is_assign(s.kind) && s.dest == l) s.dest = cur = local_of[webs.find(at[b][next++])];
        }
        auto& t = f.blocks[b].terminator;
        if (cur && t && t->kind == MirTerminator::Switch && t->discr.reads_local() && t->discr.local == l)
            t->discr.local = cur;
    }
    return true;
}

}  // namespace

bool mir_split_webs(MirFunction& f) {
    const LocalId n = f.local_count();
    const std::size_t nb = f.blocks.size();
    if (nb == 0) return false;
    std::vector<std::vector<std::pair<BlockId, std::size_t>>> sites(n);
    std::vector<bool> left(n, false);
    left[0] = true;
    for (BlockId b = 0; b < nb; ++b) {
        const auto& sts = f.blocks[b].statements;
        for (std::size_t k = 0; k < sts.size(); ++k) {
            const MirStatement& s = sts[k];
            if (names_local(s) && s.local < n) left[s.local] = true;
            if (is_assign(s.kind) && s.dest < n) sites[s.dest].push_back({b, k});
        }
    }
    std::vector<std::vector<BlockId>> preds(nb);
    for (BlockId b = 0; b < nb; ++b)
        for (BlockId t : successors(f.blocks[b]))
            if (t < nb) preds[t].push_back(b);
    // A parameter may be left out by its caller, and a reading of it, or
    // of a binding of its name, then finds the name outside (a closure's
    // capture, a global): those stay as they are.
    auto parameter_name = [&](const std::string& name) {
        return std::find(f.params.begin(), f.params.end(), name) != f.params.end() ||
               std::find(f.captures.begin(), f.captures.end(), name) != f.captures.end();
    };
    bool changed = false;
    for (LocalId l = f.param_count + 1; l < n; ++l) {
        const auto& name = f.locals[l - f.param_count - 1].name;
        if (left[l] || sites[l].size() < 2 || !name || parameter_name(*name)) continue;
        changed |= split_local(f, l, sites[l], preds);
    }
    return changed;
}

}  // namespace tovu::mir
