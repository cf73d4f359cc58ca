// A tree of `&&` and `||` over `==` and `!=` in one block (`b[0] == p &&
// b[1] == p && b[2] == p || b[3] == p && ...`): both sides of every `&&`
// and `||` are worked out, but `==`, `!=`, `&&` and `||` can neither fail
// nor change anything, so once every operand the comparisons read has been
// worked out, testing the comparisons only until the answer is known gives
// the same truth. The statements that work out those operands (the item
// reads, which may fail) run first, in their order, a read of an item
// already read from the same unchanged list at the same index left out;
// then each comparison is a test of its own that jumps to the next one
// that can still change the answer.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

#include "mir/optimizations/facts.h"
#include "mir/optimizations/passes.h"

namespace tovu::mir {

namespace {

bool is_test(const MirStatement& s) {
    if (s.kind != MirStatementKind::Binary || s.operands.size() != 2) return false;
    const MirBinOp op = s.bin_op();
    return op == MirBinOp::Eq || op == MirBinOp::Ne || op == MirBinOp::And || op == MirBinOp::Or;
}

bool is_joint(const MirStatement& s) {
    return is_test(s) && (s.bin_op() == MirBinOp::And || s.bin_op() == MirBinOp::Or);
}

// Trees with fewer comparisons than this are left as they are: the jumps
// cost more than the few comparisons they skip.
constexpr std::size_t kFewestComparisons = 6;

struct TestTree {
    std::size_t root = 0;                // statement index of the root
    std::vector<std::size_t> nodes;      // statement indices of the tree, in order
    std::size_t comparisons = 0;
};

class ShortTests final : public MirPass {
public:
    bool run(MirFunction& f) const override {
        bool changed = false;
        // The counts are taken again only after a rewrite: a function of
        // many blocks is read once when it has no tree to take.
        std::vector<std::size_t> reads, assigns;
        count(f, reads, assigns);
        for (BlockId b = 0; b < f.blocks.size(); ++b)
            while (rewrite_one(f, b, reads, assigns)) {
                changed = true;
                count(f, reads, assigns);
            }
        return changed;
    }

private:
    // The tree rooted at statement `r` of `blk`, when each of its inner
    // values is assigned once in the function, read once, by its parent,
    // and made earlier in this block.
    static std::optional<TestTree> tree_at(const MirBlock& blk, std::size_t r, const std::vector<std::size_t>& reads,
                                           const std::vector<std::size_t>& assigns) {
        TestTree t;
        t.root = r;
        std::vector<std::size_t> todo{r};
        while (!todo.empty()) {
            const std::size_t k = todo.back();
            todo.pop_back();
            const MirStatement& s = blk.statements[k];
            t.nodes.push_back(k);
            if (!is_joint(s)) {
                ++t.comparisons;
                continue;
            }
            for (const MirOperand& o : s.operands) {
                if (!o.reads_local() || o.local >= reads.size()) return std::nullopt;
                const LocalId l = o.local;
                if (reads[l] != 1 || assigns[l] != 1) return std::nullopt;
                std::optional<std::size_t> def;
                for (std::size_t j = k; j-- > 0;)
                    if (is_assign(blk.statements[j].kind) && blk.statements[j].dest == l) {
                        def = j;
                        break;
                    }
                if (!def || !is_test(blk.statements[*def])) return std::nullopt;
                todo.push_back(*def);
            }
        }
        std::sort(t.nodes.begin(), t.nodes.end());
        return t;
    }

    static void count(const MirFunction& f, std::vector<std::size_t>& reads, std::vector<std::size_t>& assigns) {
        reads = local_read_counts(f);
        assigns.assign(f.local_count(), 0);
        std::vector<LocalId> writes;
        for (const MirBlock& blk : f.blocks)
            for (const MirStatement& s : blk.statements) {
                writes.clear();
                statement_writes(s, writes);
                for (LocalId w : writes)
                    if (w < assigns.size()) ++assigns[w];
            }
    }

    static bool rewrite_one(MirFunction& f, BlockId b, const std::vector<std::size_t>& reads,
                            const std::vector<std::size_t>& assigns) {
        const MirBlock& blk = f.blocks[b];
        // The last joint of the block whose value is read outside any tree
        // is a root; trees are taken from the block's end backward.
        for (std::size_t r = blk.statements.size(); r-- > 0;) {
            const MirStatement& root = blk.statements[r];
            if (!is_joint(root) || root.dest >= reads.size() || assigns[root.dest] != 1) continue;
            const std::optional<TestTree> t = tree_at(blk, r, reads, assigns);
            if (!t || t->comparisons < kFewestComparisons) continue;
            if (rewrite_tree(f, b, *t, reads)) return true;
        }
        return false;
    }

    // Whether statement `s` reads local `l`.
    static bool reads(const MirStatement& s, LocalId l) {
        for (const MirOperand& o : s.operands)
            if (o.reads_local() && o.local == l) return true;
        if ((s.kind == MirStatementKind::Borrow || s.kind == MirStatementKind::BorrowMut ||
             s.kind == MirStatementKind::Drop) &&
            s.local == l)
            return true;
        return false;
    }

    static bool rewrite_tree(MirFunction& f, BlockId b, const TestTree& t, const std::vector<std::size_t>& read_counts) {
        std::vector<MirStatement>& sts = f.blocks[b].statements;
        const std::size_t first = t.nodes.front();
        std::vector<bool> in_tree(t.root + 1, false);
        for (std::size_t k : t.nodes) in_tree[k] = true;
        std::vector<LocalId> tree_dests;
        for (std::size_t k : t.nodes) tree_dests.push_back(sts[k].dest);
        // The other statements between move before the tree: none may read
        // a value of the tree, nor change what a comparison before it read.
        std::vector<LocalId> writes;
        for (std::size_t j = first; j < t.root; ++j) {
            if (in_tree[j]) continue;
            for (LocalId d : tree_dests)
                if (reads(sts[j], d)) return false;
            writes.clear();
            statement_writes(sts[j], writes);
            for (LocalId w : writes) {
                if (std::find(tree_dests.begin(), tree_dests.end(), w) != tree_dests.end()) return false;
                for (std::size_t i = first; i < j; ++i)
                    if (in_tree[i] && reads(sts[i], w)) return false;
            }
        }
        // Comparisons read their operands as they were at the root: a
        // comparison after a statement of the moved ones read what it left.
        std::vector<MirStatement> before(sts.begin(), sts.begin() + static_cast<std::ptrdiff_t>(first));
        std::vector<MirStatement> tree;
        for (std::size_t j = first; j <= t.root; ++j) {
            if (in_tree[j]) tree.push_back(sts[j]);
            else before.push_back(sts[j]);
        }
        std::vector<MirStatement> after(sts.begin() + static_cast<std::ptrdiff_t>(t.root) + 1, sts.end());
        drop_repeated_reads(before, 0, tree, read_counts);
        const MirStatement root = tree.back();
        std::optional<MirTerminator> term = std::move(f.blocks[b].terminator);
        f.blocks[b].statements = std::move(before);
        // The value is a test's only reader: its jump goes where the test
        // would have.
        BlockId yes = 0, no = 0;
        if (after.empty() && term && term->kind == MirTerminator::Switch && term->discr.reads_local() &&
            term->discr.local == root.dest && read_counts[root.dest] == 1 && term->targets.size() == 1 &&
            term->targets[0].first == 1) {
            yes = term->targets[0].second;
            no = term->default_target;
        } else {
            const BlockId rest = f.add_block();
            f.blocks[rest].statements = std::move(after);
            f.blocks[rest].terminator = std::move(term);
            yes = f.add_block();
            no = f.add_block();
            for (const auto& [blk, v] : {std::pair{yes, true}, std::pair{no, false}}) {
                MirStatement s = MirStatement::use(root.dest, MirOperand::boolean(v));
                s.span = root.span;
                s.frame = root.frame;
                f.blocks[blk].statements.push_back(std::move(s));
                f.blocks[blk].terminator = MirTerminator::go_to(rest);
            }
        }
        const BlockId entry = emit(f, tree, tree.size() - 1, yes, no);
        f.blocks[b].terminator = MirTerminator::go_to(entry);
        return true;
    }

    // The test of `tree[k]`: a block that jumps to `yes` when it holds and
    // to `no` when not.
    static BlockId emit(MirFunction& f, const std::vector<MirStatement>& tree, std::size_t k, BlockId yes, BlockId no) {
        const MirStatement& s = tree[k];
        if (!is_joint(s)) {
            const BlockId blk = f.add_block();
            f.blocks[blk].statements.push_back(s);
            MirTerminator t = MirTerminator::branch(MirOperand::copy(s.dest), yes, no);
            t.span = s.span;
            f.blocks[blk].terminator = std::move(t);
            return blk;
        }
        const std::size_t left = def_of(tree, k, s.operands[0].local);
        const std::size_t right = def_of(tree, k, s.operands[1].local);
        if (s.bin_op() == MirBinOp::And) {
            const BlockId then = emit(f, tree, right, yes, no);
            return emit(f, tree, left, then, no);
        }
        const BlockId otherwise = emit(f, tree, right, yes, no);
        return emit(f, tree, left, yes, otherwise);
    }

    static std::size_t def_of(const std::vector<MirStatement>& tree, std::size_t k, LocalId l) {
        for (std::size_t j = k; j-- > 0;)
            if (tree[j].dest == l) return j;
        return k;  // not met: tree_at found every operand's statement
    }

    // An item read of the same list at the same index as an earlier one
    // among the statements from `from` on, with neither changed between,
    // whose value only the tree's comparisons read: they read the earlier
    // one's value instead.
    static void drop_repeated_reads(std::vector<MirStatement>& sts, std::size_t from, std::vector<MirStatement>& tree,
                                    const std::vector<std::size_t>& read_counts) {
        constexpr std::size_t kNone = ~std::size_t{0};
        std::vector<LocalId> writes;
        for (std::size_t j = from; j < sts.size();) {
            const MirStatement& s = sts[j];
            std::size_t same = kNone;
            if (s.kind == MirStatementKind::IndexGet && s.operands.size() == 2 && s.dest < read_counts.size() &&
                read_counts[s.dest] == 1 && !reads_name(s))
                for (std::size_t i = from; i < j && same == kNone; ++i)
                    if (sts[i].kind == MirStatementKind::IndexGet && rvalue_equal(sts[i], s) && sts[i].dest != s.dest)
                        same = i;
            if (same != kNone) {
                const LocalId kept = sts[same].dest;
                bool holds = true;
                // The first read changes neither the list nor the index;
                // nothing between changes them, nor anything up to the
                // tree the first value.
                for (std::size_t i = same; holds && i < sts.size(); ++i) {
                    if (i == j) continue;
                    writes.clear();
                    statement_writes(sts[i], writes);
                    for (LocalId w : writes)
                        if ((i > same && w == kept) || (i < j && reads(s, w))) holds = false;
                }
                bool redirected = false;
                if (holds)
                    for (MirStatement& c : tree)
                        if (!is_joint(c))
                            for (MirOperand& o : c.operands)
                                if (o.reads_local() && o.local == s.dest && !redirected) {
                                    o = MirOperand::copy(kept);
                                    redirected = true;
                                }
                if (redirected) {
                    sts.erase(sts.begin() + static_cast<std::ptrdiff_t>(j));
                    continue;
                }
            }
            ++j;
        }
    }
};

}  // namespace

const MirPass& short_tests_pass() {
    static const ShortTests pass;
    return pass;
}

}  // namespace tovu::mir
