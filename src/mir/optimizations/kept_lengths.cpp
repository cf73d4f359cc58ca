// Lengths worked out once of a value that stays the same while the
// function runs. A helper that finds its picture's size itself
// (`fn get(img, x, y) { bind h = len(img) bind w = len(img[0]) ... }`),
// copied into a blur's inner loop, counts the rows and reads the first
// row again for every neighbour; the picture is the blur's parameter,
// which nothing in the blur assigns, so both answers are the same each
// time.
// - `len(xs)` of such a local, in a loop, reads a local that the entry
//   block sets to `len(xs)` right where `xs` gets its value (at the very
//   start for a parameter). `len` never fails (anything but a text or a
//   list has length 0), so working it out earlier changes nothing but
//   when.
// - `len(xs[k])` of a constant index, in a loop, where the item is read
//   for the length alone, runs the item read and the count the first time
//   only, keeping the count in a local that starts at -1 (no length is):
//   an item read that fails does so at the same place with the same
//   frame, the first time, which ends the run; once it has answered it
//   answers the same.
// A count compared right after it (`while i < len(xs)`) is left alone:
// the code generator counts in the comparison itself.
// A local stays the same when it is a parameter nothing assigns, or a
// local assigned once, in the entry block, and neither is ever moved
// from, borrowed, ended or stored into. `len` must mean the built-in:
// the caller tells (no program function of that name, no script_load).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "mir/loop_utils.h"
#include "mir/optimizations/passes.h"
#include "mir/pass_manager.h"

namespace tovu::mir {

namespace {

// The local of `len(copy l)`, or 0 for any other statement.
LocalId length_of(const MirStatement& s) {
    if (s.kind != MirStatementKind::Call || s.operands.size() != 2 || s.callee().tag != MirConstant::FnRef ||
        s.callee().constant.text != "len" || s.arg(0).tag != MirOperand::kCopy)
        return 0;
    return s.arg(0).local;
}

bool constant_index(const MirOperand& o) { return o.tag == MirConstant::Int || o.tag == MirConstant::Float; }

// The index as a key: a whole number's value (Int and Float of the same
// value read the same item).
double index_key(const MirOperand& o) { return o.tag == MirConstant::Int ? static_cast<double>(o.constant.i) : o.constant.f; }

// Whether the count of the len call at `k` is compared right after it
// (`i < len(xs)`, a loop's test): the code generator counts the items in
// the comparison itself, and a loop whose test reads a local assigned
// there is no counting loop for it.
bool compared_next(const std::vector<MirStatement>& sts, std::size_t k) {
    if (k + 1 >= sts.size()) return false;
    const MirStatement& op = sts[k + 1];
    if (op.kind != MirStatementKind::Binary) return false;
    const auto code = static_cast<std::uint8_t>(op.bin_op());
    if (code < static_cast<std::uint8_t>(MirBinOp::Eq) || code > static_cast<std::uint8_t>(MirBinOp::Ge)) return false;
    for (const MirOperand& o : op.operands)
        if (o.reads_local() && o.local == sts[k].dest) return true;
    return false;
}

struct LengthSite {
    BlockId block;
    std::size_t index;  // the len call (a) or the item read before it (b)
    LocalId list;
    bool of_item;
    double key;
};

[[gnu::cold]] std::size_t keep_lengths_in(MirFunction& f) {
    const LocalId n = f.local_count();
    if (f.blocks.empty()) return 0;
    // The entry block must run once: nothing jumps back to it.
    for (const MirBlock& b : f.blocks)
        for (BlockId t : successors(b))
            if (t == 0) return 0;
    const std::set<BlockId> in_loop = loop_blocks(f);
    if (in_loop.empty()) return 0;
    std::vector<std::uint32_t> defs(n, 0), reads(n, 0);
    std::vector<bool> spoiled(n, false);
    std::vector<std::size_t> def_at(n, 0);       // the index of a local's write in the entry block
    std::vector<bool> def_in_entry(n, false);
    std::vector<std::size_t> first_entry_read(n, SIZE_MAX);
    for (BlockId b = 0; b < f.blocks.size(); ++b) {
        const MirBlock& blk = f.blocks[b];
        if (blk.terminator && blk.terminator->kind == MirTerminator::Switch && blk.terminator->discr.reads_local() &&
            blk.terminator->discr.local < n) {
            ++reads[blk.terminator->discr.local];
            if (blk.terminator->discr.tag == MirOperand::kMove) spoiled[blk.terminator->discr.local] = true;
        }
        for (std::size_t k = 0; k < blk.statements.size(); ++k) {
            const MirStatement& s = blk.statements[k];
            for (std::size_t i = 0; i < s.operands.size(); ++i) {
                const MirOperand& o = s.operands[i];
                if (!o.reads_local() || o.local >= n) continue;
                ++reads[o.local];
                if (o.tag == MirOperand::kMove) spoiled[o.local] = true;
                if (i == 0 && (s.kind == MirStatementKind::FieldSet || s.kind == MirStatementKind::IndexSet ||
                               s.kind == MirStatementKind::VecStore))
                    spoiled[o.local] = true;
                if (b == 0) first_entry_read[o.local] = std::min(first_entry_read[o.local], k);
            }
            switch (s.kind) {
                case MirStatementKind::Borrow:
                case MirStatementKind::BorrowMut:
                case MirStatementKind::StorageLive:
                case MirStatementKind::StorageDead:
                case MirStatementKind::Drop:
                    if (s.local < n) spoiled[s.local] = true;
                    break;
                default: break;
            }
            if (is_assign(s.kind) && s.dest < n) {
                ++defs[s.dest];
                if (b == 0) def_in_entry[s.dest] = true, def_at[s.dest] = k;
            }
        }
    }
    auto stays = [&](LocalId l) {
        if (l == 0 || l >= n || spoiled[l]) return false;
        if (l <= f.param_count) return defs[l] == 0;
        return defs[l] == 1 && def_in_entry[l] && first_entry_read[l] > def_at[l];
    };
    std::vector<LengthSite> sites;
    for (BlockId b : in_loop) {
        if (b >= f.blocks.size()) continue;
        const auto& sts = f.blocks[b].statements;
        for (std::size_t k = 0; k < sts.size(); ++k) {
            const MirStatement& s = sts[k];
            if (const LocalId l = length_of(s); l != 0 && stays(l) && !compared_next(sts, k)) {
                sites.push_back({b, k, l, false, 0});
                continue;
            }
            if (s.kind != MirStatementKind::IndexGet || s.operands.size() != 2 || s.operands[0].tag != MirOperand::kCopy ||
                !constant_index(s.operands[1]) || !stays(s.operands[0].local) || k + 1 >= sts.size())
                continue;
            const LocalId t = s.dest;
            if (t <= f.param_count || t >= n || defs[t] != 1 || reads[t] != 1 || length_of(sts[k + 1]) != t ||
                sts[k + 1].dest == t || compared_next(sts, k + 1))
                continue;
            sites.push_back({b, k, s.operands[0].local, true, index_key(s.operands[1])});
        }
    }
    if (sites.empty()) return 0;
    // One kept count per local, and per local and index.
    std::map<LocalId, LocalId> counts;
    std::map<std::pair<LocalId, double>, LocalId> item_counts;
    auto new_local = [&](bool mut) {
        MirLocalDecl d;
        d.mutable_ = mut;
        return f.add_local(std::move(d));
    };
    for (const LengthSite& s : sites) {
        if (!s.of_item && !counts.count(s.list)) counts[s.list] = new_local(false);
        if (s.of_item && !item_counts.count({s.list, s.key})) item_counts[{s.list, s.key}] = new_local(true);
    }
    // From the last site of each block to the first, so that a split
    // leaves the places of the earlier ones as they were.
    std::sort(sites.begin(), sites.end(), [](const LengthSite& a, const LengthSite& b) {
        return a.block != b.block ? a.block < b.block : a.index > b.index;
    });
    for (const LengthSite& site : sites) {
        if (!site.of_item) {
            MirStatement& s = f.blocks[site.block].statements[site.index];
            MirStatement u = MirStatement::use(s.dest, MirOperand::copy(counts[site.list]));
            u.span = s.span;
            u.frame = s.frame;
            s = std::move(u);
            continue;
        }
        const LocalId kept = item_counts[{site.list, site.key}];
        const LocalId unknown = new_local(false);
        const BlockId count_block = f.add_block(), rest_block = f.add_block();
        MirBlock& blk = f.blocks[site.block];
        MirStatement read = std::move(blk.statements[site.index]);
        MirStatement count = std::move(blk.statements[site.index + 1]);
        const LocalId answer = count.dest;
        std::vector<MirStatement> rest(std::make_move_iterator(blk.statements.begin() + site.index + 2),
                                       std::make_move_iterator(blk.statements.end()));
        blk.statements.resize(site.index);
        MirStatement test = MirStatement::binary(unknown, MirBinOp::Lt, MirOperand::copy(kept), MirOperand::number(0));
        test.span = read.span;
        test.frame = read.frame;
        blk.statements.push_back(std::move(test));
        std::optional<MirTerminator> term = std::move(blk.terminator);
        blk.terminator = MirTerminator::branch(MirOperand::copy(unknown), count_block, rest_block);
        MirStatement answered = MirStatement::use(answer, MirOperand::copy(kept));
        answered.span = count.span;
        answered.frame = count.frame;
        count.dest = kept;
        MirBlock& counting = f.blocks[count_block];
        counting.statements.push_back(std::move(read));
        counting.statements.push_back(std::move(count));
        counting.terminator = MirTerminator::go_to(rest_block);
        MirBlock& after = f.blocks[rest_block];
        after.statements.push_back(std::move(answered));
        for (MirStatement& r : rest) after.statements.push_back(std::move(r));
        after.terminator = std::move(term);
    }
    // The entry block: each count right after its local's write (from the
    // last write up), then the item counts' starting value.
    std::vector<std::pair<std::size_t, MirStatement>> inserts;
    for (const auto& [list, kept] : counts) {
        MirStatement s = MirStatement::call(kept, MirOperand::fn_ref("len"), {MirOperand::copy(list)});
        inserts.push_back({list <= f.param_count ? 0 : def_at[list] + 1, std::move(s)});
    }
    std::stable_sort(inserts.begin(), inserts.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    auto& entry = f.blocks[0].statements;
    for (auto& [at, s] : inserts) entry.insert(entry.begin() + static_cast<std::ptrdiff_t>(at), std::move(s));
    for (const auto& [key, kept] : item_counts)
        entry.insert(entry.begin(), MirStatement::use(kept, MirOperand::number(-1)));
    return sites.size();
}

}  // namespace

[[gnu::cold]] std::size_t mir_keep_lengths(std::vector<MirFunction>& functions) {
    std::size_t kept = 0;
    for (MirFunction& f : functions)
        if (f.statement_count() <= kMaxOptimizedStatements) kept += keep_lengths_in(f);
    return kept;
}

}  // namespace tovu::mir
