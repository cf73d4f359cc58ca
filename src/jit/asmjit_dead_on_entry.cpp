// Locals let go where they die on a loop's way out. A word local holds
// its value until it is next assigned or the function returns, so a list
// bound inside a loop (`bind q = queues[p]` in a search) keeps a holder
// past the loop's end, and the next change of the list it came from
// copies the whole list instead of changing it in place. At the start of
// a block a loop leaves to, a local that a block jumping here may still
// hold and that no path from here reads before assigning it again is
// released and left unit: nothing reads it before its next value,
// whichever way the block was entered.
#include <algorithm>

#include "jit/asmjit_fn.h"
#include "mir/loop_utils.h"

namespace tovu::jit::asmjit_impl {

// Which locals block b's start lets go: for every block a loop leaves
// to, those live in a block jumping to it (at its start or before its
// jump) but not at its own start, kept to the word locals a release at a
// return would let go.
// A local some view reads through, a view's own (it holds nothing), a
// temporary whose reference moves on, one held as items and a parameter
// stay as they are.
void FnAsm::find_dead_on_entry() {
    dead_on_entry_found_ = true;
    const std::size_t nb = f_.blocks.size();
    const LocalId n = f_.local_count();
    dead_on_entry_.assign(nb, {});
    if (!release_ || inlined_ || nb < 2 || f_.param_count + 1 >= n) return;
    std::vector<bool> eligible(n, false);
    bool any = false;
    for (LocalId l = f_.param_count + 1; l < n; ++l) {
        eligible[l] = !number_[l] && !never_record(l) && !aliased_[l] && !passing_[l] && !split_of(l) &&
                      !view_locals_.count(l) && l < words_.size() && words_[l].isValid();
        any = any || eligible[l];
    }
    // A list a view reads through stays while the view is read: not at
    // a block some view's reach covers. Out of every view's reach (a
    // search loop's queue, whose items were read as views inside the
    // loop) it may go like any other. A block of no statements, whose
    // jump alone may read a view, keeps every list any view reads through.
    std::vector<std::vector<LocalId>> kept_at(nb);
    std::vector<LocalId> kept_anywhere;
    for (const auto& [at, parents] : view_kept_)
        for (LocalId p : parents) {
            if (at.first < nb) kept_at[at.first].push_back(p);
            kept_anywhere.push_back(p);
        }
    for (BlockId b = 0; b < nb; ++b)
        if (f_.blocks[b].statements.empty()) kept_at[b] = kept_anywhere;
    if (!any) return;
    if (!liveness_) liveness_ = mir::mir_liveness(f_);
    if (liveness_->blocks.size() != nb) return;
    std::vector<LocalSet> held(nb);
    std::vector<bool> entered(nb, false);
    for (BlockId p = 0; p < nb; ++p) {
        if (!f_.blocks[p].terminator) continue;
        for (BlockId t : successors(f_.blocks[p])) {
            if (t >= nb) continue;
            const BlockId to = threaded(t);
            if (to >= nb) continue;
            if (!entered[to]) held[to] = LocalSet(n), entered[to] = true;
            held[to].unite(liveness_->blocks[p].live_in);
            held[to].unite(liveness_->blocks[p].before_terminator);
        }
    }
    // Only a loop's way out: a local dying at every branch's end would be
    // freed at another moment of each round than its next value frees
    // it, for nothing, and the allocator then reuses its memory worse.
    std::vector<bool> way_out(nb, false);
    for (const mir::LoopInfo& loop : mir::find_loops(f_))
        for (BlockId e : loop.exits)
            if (e < nb && threaded(e) < nb) way_out[threaded(e)] = true;
    // A local no block from here on assigns again keeps its value to the
    // return, where it is let go anyway (or, at the end of the run, never
    // freed one by one): letting it go early only moves that cost ahead
    // of the rest of the call. One assigned again somewhere on would be
    // let go there; doing it here takes its holder away sooner.
    std::vector<bool> reach(nb, false);
    std::vector<BlockId> work;
    BlockId reach_from = nb;
    auto assigned_after = [&](BlockId from, LocalId l) {
        if (reach_from != from) {
            reach.assign(nb, false);
            work.assign(1, from);
            while (!work.empty()) {
                const BlockId at = work.back();
                work.pop_back();
                if (at >= nb || reach[at]) continue;
                reach[at] = true;
                if (f_.blocks[at].terminator)
                    for (BlockId t : successors(f_.blocks[at])) work.push_back(t);
            }
            reach_from = from;
        }
        for (BlockId at = 0; at < nb; ++at) {
            if (!reach[at]) continue;
            for (std::size_t k = 0; k < f_.blocks[at].statements.size(); ++k)
                if (const std::optional<LocalId> d = assigned_local(at, k); d && *d == l) return true;
        }
        return false;
    };
    for (BlockId b = 1; b < nb; ++b) {
        if (!entered[b] || empty_[b] || !way_out[b]) continue;
        const LocalSet& live = liveness_->blocks[b].live_in;
        for (LocalId l : held[b].members())
            if (l < n && eligible[l] && !live.contains(l) &&
                std::find(kept_at[b].begin(), kept_at[b].end(), l) == kept_at[b].end() && assigned_after(b, l))
                dead_on_entry_[b].push_back(l);
    }
}

void FnAsm::release_dead_on_entry(BlockId b) {
    if (!release_ || inlined_ || int_mode_ != kNoLoop || !refused_.empty()) return;
    if (!dead_on_entry_found_) find_dead_on_entry();
    if (b >= dead_on_entry_.size() || dead_on_entry_[b].empty()) return;
    note_assigned_before(0);
    for (LocalId l : dead_on_entry_[b]) {
        const x86::Gp& word = words_[l];
        // The value it had when the block was entered, like a release at
        // a return of a block that names it nowhere before.
        a::BaseNode* edge = l < edge_candidate_.size() && edge_candidate_[l] && !edge_bad_[l] ? cc_.cursor() : nullptr;
        note_release(l, 0, edge != nullptr);
        release_word(word);
        cc_.mov(word, a::Imm(kUnitWord));
        // A list kept in registers for the whole call: what is kept of
        // it now stands for unit, as at the entry (its next value finds
        // its span anew).
        if (fixed_spans_.count(word.id()))
            if (auto it = list_spans_.find(word.id()); it != list_spans_.end() && it->second.begin.isValid()) {
                cc_.xor_(it->second.begin.r32(), it->second.begin.r32());
                cc_.xor_(it->second.bytes.r32(), it->second.bytes.r32());
            }
        if (owned_kept_list(word))
            if (auto it = owned_lists_.find(word.id()); it != owned_lists_.end() && it->second.object.isValid())
                cc_.xor_(it->second.object.r32(), it->second.object.r32());
        edge_release_end(l, edge);
        unit_now_.insert(word.id());
    }
}

}  // namespace tovu::jit::asmjit_impl
