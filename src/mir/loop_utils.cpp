/*
 * Dominators come first: a depth-first walk orders the blocks, a fixpoint over predecessors finds
 * immediate dominators, and a numbering of the resulting tree lets dominates answer by comparing
 * intervals. find_loops builds on them, taking an edge as a back edge when its target dominates
 * its source, and gathers the body by walking predecessors. copy_loop_blocks stands apart and is
 * the one function here that changes its input, so Dominators and LoopInfo computed earlier do not
 * cover the blocks it appends.
 */
#include "mir/loop_utils.h"

#include <cstdint>
#include <stdexcept>
#include <utility>

namespace tovu::mir {

std::vector<BlockId> block_successors(const MirBlock& b) { return successors(b); }

// A subtree's numbers lie inside its root's interval: if a has 1..6 and b has 2..3, a dominates b.
// Unreachable blocks keep 0 for both numbers, as the entry's start does, so they must be ruled out
// first.
bool Dominators::dominates(BlockId a, BlockId b) const {
    if (!reachable(a) || !reachable(b)) return false;
    return tree_in[a] <= tree_in[b] && tree_out[b] <= tree_out[a];
}

namespace {

// A block that names the same successor twice is listed twice; targets outside the function are
// dropped here so that callers can index freely.
std::vector<std::vector<BlockId>> predecessors(const MirFunction& f) {
    std::vector<std::vector<BlockId>> preds(f.blocks.size());
    for (BlockId b = 0; b < f.blocks.size(); ++b)
        for (BlockId s : successors(f.blocks[b]))
            if (s < f.blocks.size()) preds[s].push_back(b);
    return preds;
}

}  // namespace

Dominators compute_dominators(const MirFunction& f) {
    const std::size_t n = f.blocks.size();
    Dominators d;
    d.idom.assign(n, std::nullopt);
    d.rpo_position.assign(n, SIZE_MAX);
    if (n == 0) return d;

    std::vector<BlockId> post;
    std::vector<bool> seen(n, false);
    // Each entry holds a block and the index of its next successor to try; an explicit stack keeps
    // deep graphs from exhausting the call stack.
    std::vector<std::pair<BlockId, std::size_t>> stack{{0, 0}};
    seen[0] = true;
    while (!stack.empty()) {
        auto& [b, next] = stack.back();
        std::vector<BlockId> succ = successors(f.blocks[b]);
        if (next < succ.size()) {
            // The index must advance before emplace_back, which may reallocate the stack and leave
            // the references b and next dangling.
            BlockId s = succ[next++];
            if (s < n && !seen[s]) {
                seen[s] = true;
                stack.emplace_back(s, 0);
            }
        } else {
            post.push_back(b);
            stack.pop_back();
        }
    }
    std::vector<BlockId> rpo(post.rbegin(), post.rend());
    for (std::size_t i = 0; i < rpo.size(); ++i) d.rpo_position[rpo[i]] = i;

    const auto preds = predecessors(f);
    // The entry is its own immediate dominator, which gives upward walks a place to stop.
    d.idom[0] = 0;
    // Finds the nearest common dominator by repeatedly lifting whichever block lies later in the
    // reverse post-order. With idoms 3 -> 1, 4 -> 2, 2 -> 1 and positions equal to block numbers,
    // intersect(3, 4) lifts 4 to 2, then 3 to 1, then 2 to 1.
    auto intersect = [&](BlockId a, BlockId b) {
        while (a != b) {
            while (d.rpo_position[a] > d.rpo_position[b]) {
                if (!d.idom[a]) throw std::logic_error("finger walks only through already-assigned idoms");
                a = *d.idom[a];
            }
            while (d.rpo_position[b] > d.rpo_position[a]) {
                if (!d.idom[b]) throw std::logic_error("finger walks only through already-assigned idoms");
                b = *d.idom[b];
            }
        }
        return a;
    };
    bool changed = true;
    while (changed) {
        changed = false;
        // Starts at 1 because the entry's dominator is fixed.
        for (std::size_t i = 1; i < rpo.size(); ++i) {
            BlockId b = rpo[i];
            std::optional<BlockId> cand;
            for (BlockId p : preds[b]) {
                // A predecessor without an idom is either unreachable or not yet visited in this
                // sweep; a later sweep takes in the latter.
                if (!d.idom[p]) continue;
                cand = cand ? intersect(p, *cand) : p;
            }
            if (cand && d.idom[b] != cand) {
                d.idom[b] = cand;
                changed = true;
            }
        }
    }
    // Number the dominator tree (children in block order), iteratively.
    std::vector<std::vector<BlockId>> children(n);
    for (BlockId b = 1; b < n; ++b)
        if (d.idom[b] && *d.idom[b] != b) children[*d.idom[b]].push_back(b);
    d.tree_in.assign(n, 0);
    d.tree_out.assign(n, 0);
    // One clock numbers both entries and exits, so a block's interval strictly contains those of
    // its tree children.
    std::size_t clock = 0;
    std::vector<std::pair<BlockId, std::size_t>> walk{{0, 0}};
    d.tree_in[0] = clock++;
    while (!walk.empty()) {
        auto& [b, next] = walk.back();
        if (next < children[b].size()) {
            BlockId c = children[b][next++];
            d.tree_in[c] = clock++;
            walk.emplace_back(c, 0);
        } else {
            d.tree_out[b] = clock++;
            walk.pop_back();
        }
    }
    return d;
}

std::vector<LoopInfo> find_loops(const MirFunction& f) {
    std::vector<LoopInfo> out;
    const std::size_t n = f.blocks.size();
    if (n == 0) return out;
    const Dominators d = compute_dominators(f);
    const auto preds = predecessors(f);
    for (BlockId i = 0; i < n; ++i) {
        for (BlockId h : successors(f.blocks[i])) {
            if (h >= n) continue;
            // A block jumping to itself is a loop without asking the tree; otherwise the walk up
            // from i must meet h before it ends at the entry.
            bool back = h == i;
            if (!back && d.idom[i]) {
                BlockId cur = i;
                while (d.idom[cur] && *d.idom[cur] != cur) {
                    cur = *d.idom[cur];
                    if (cur == h) {
                        back = true;
                        break;
                    }
                }
            }
            if (!back) continue;
            LoopInfo loop;
            loop.header = h;
            loop.body = {h, i};
            loop.latches = {i};
            std::vector<BlockId> work;
            // A self loop queues nothing, so its body stays the single block. For other loops the
            // header is never expanded, which keeps blocks before the loop out of the body.
            if (i != h) work.push_back(i);
            while (!work.empty()) {
                BlockId x = work.back();
                work.pop_back();
                for (BlockId p : preds[x])
                    if (p != h && loop.body.insert(p).second) work.push_back(p);
            }
            // Exits are collected only now because membership is not settled until the body is
            // complete.
            for (BlockId b : loop.body)
                for (BlockId s : successors(f.blocks[b]))
                    if (!loop.body.count(s)) loop.exits.push_back(s);
            out.push_back(std::move(loop));
        }
    }
    return out;
}

std::set<BlockId> loop_blocks(const MirFunction& f) {
    std::set<BlockId> out;
    for (const auto& l : find_loops(f)) {
        out.insert(l.header);
        out.insert(l.body.begin(), l.body.end());
    }
    return out;
}

std::map<BlockId, BlockId> copy_loop_blocks(MirFunction& f, const std::set<BlockId>& set) {
    std::map<BlockId, BlockId> map;
    // All new numbers are handed out before any copying, so a jump to a block later in the set can
    // already be redirected. With five blocks and the set {1, 3}, the copies become 5 and 6.
    for (BlockId b : set) {
        map[b] = f.blocks.size();
        f.blocks.emplace_back();
    }
    // Targets outside the set stay as they are: in that example a copied jump to 1 goes to 5,
    // while one to 4 still goes to 4.
    auto redirect = [&](BlockId t) {
        auto it = map.find(t);
        return it == map.end() ? t : it->second;
    };
    // The originals are left untouched, including jumps into the set from elsewhere; the caller
    // must redirect an edge itself if a copy is to be entered from outside the set.
    for (BlockId b : set) {
        MirBlock copy;
        copy.statements = f.blocks[b].statements;
        copy.terminator = f.blocks[b].terminator;
        if (copy.terminator) {
            MirTerminator& t = *copy.terminator;
            if (t.kind == MirTerminator::Goto) t.target = redirect(t.target);
            if (t.kind == MirTerminator::Switch) {
                for (auto& p : t.targets) p.second = redirect(p.second);
                t.default_target = redirect(t.default_target);
            }
        }
        f.blocks[map[b]] = std::move(copy);
    }
    return map;
}

}  // namespace tovu::mir
