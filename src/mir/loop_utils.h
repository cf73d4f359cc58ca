// Control-flow analyses the optimisation passes share: immediate dominators
// (iterative intersection over the reverse post-order), natural loops (one
// per back edge) and copying a set of blocks. Nothing is cached; every call
// works on the function as it stands.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <vector>

#include "mir/mir.h"

namespace tovu::mir {

struct LoopInfo {
    BlockId header = 0;
    std::set<BlockId> body;        // header, latch and every block reaching the latch without the header
    std::vector<BlockId> latches;  // exactly one: the source of the back edge
    std::vector<BlockId> exits;    // successors outside the body, repeats kept
};

// Goto target; Switch pair targets in order, then the default; nothing else.
std::vector<BlockId> block_successors(const MirBlock& b);

struct Dominators {
    std::vector<std::optional<BlockId>> idom;  // unset for blocks unreachable from the entry
    std::vector<std::size_t> rpo_position;     // SIZE_MAX when unreachable
    // Entry and exit numbers of a walk of the dominator tree, so that a
    // dominance question costs no walk up the tree.
    std::vector<std::size_t> tree_in, tree_out;

    bool reachable(BlockId b) const { return b < idom.size() && idom[b].has_value(); }
    // True when every path from the entry to b passes through a (a block
    // dominates itself); false when either is unreachable.
    bool dominates(BlockId a, BlockId b) const;
};

// Blocks whose targets lie outside the function are treated as having no
// such successor.
Dominators compute_dominators(const MirFunction& f);

// One record per back edge, ordered by the latch's block number, then by
// successor order.
std::vector<LoopInfo> find_loops(const MirFunction& f);

// Every block that is a header or body block of some natural loop.
std::set<BlockId> loop_blocks(const MirFunction& f);

// Appends a copy of each block of `set` (in ascending order) with jumps
// inside the set redirected to the copies; returns block -> copy.
std::map<BlockId, BlockId> copy_loop_blocks(MirFunction& f, const std::set<BlockId>& set);

}  // namespace tovu::mir
