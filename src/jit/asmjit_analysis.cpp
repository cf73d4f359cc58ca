// What FnAsm works out about a function before emitting it: dead stores
// and empty blocks, temporaries assigned straight into their copies,
// locals that are parameters or never hold a record, loop blocks, and
// locals assigned once.
#include "jit/asmjit_fn.h"
#include "jit/constant_word.h"
#include "mir/loop_utils.h"

namespace tovu::jit::asmjit_impl {

// A constant stored into a local nothing reads (`_3 = unit` of an `if`
// without `else`) is not emitted: no record, nothing to release. Blocks
// left with nothing but a jump are jumped past.
void FnAsm::find_dead_stores() {
    const LocalId n = f_.local_count();
    std::vector<bool> read(n, false), named(n, false);
    for (const auto& blk : f_.blocks) {
        for (const auto& st : blk.statements) {
            for (const auto& o : st.operands)
                if (o.reads_local() && o.local < n) read[o.local] = true;
            if ((st.kind == MirStatementKind::Borrow || st.kind == MirStatementKind::BorrowMut ||
                 st.kind == MirStatementKind::Drop) &&
                st.local < n)
                named[st.local] = true;
        }
        if (blk.terminator && blk.terminator->kind == MirTerminator::Switch && blk.terminator->discr.reads_local() &&
            blk.terminator->discr.local < n)
            read[blk.terminator->discr.local] = true;
    }
    dead_.assign(f_.blocks.size(), {});
    empty_.assign(f_.blocks.size(), false);
    for (std::size_t b = 0; b < f_.blocks.size(); ++b) {
        const MirBlock& blk = f_.blocks[b];
        bool empty = blk.terminator && blk.terminator->kind == MirTerminator::Goto;
        for (std::size_t k = 0; k < blk.statements.size(); ++k) {
            const MirStatement& st = blk.statements[k];
            if (auto it = retarget_[b].find(k); it != retarget_[b].end() && it->second == kSkipped) continue;
            if (st.kind == MirStatementKind::StorageLive) continue;
            const bool unread = st.dest > f_.param_count && st.dest < n && !read[st.dest] && !retarget_[b].count(k);
            // A match arm's part read that nothing reads (a `_` in the
            // pattern): it cannot fail and changes nothing.
            const bool unread_part = unread && !named[st.dest] && st.kind == MirStatementKind::Call &&
                                     st.callee().tag == MirConstant::FnRef &&
                                     st.callee().constant.text == kPatternPart &&
                                     !code_.callees.index.count(st.callee().constant.text);
            const bool dead = unread_part || (unread && st.kind == MirStatementKind::Use && plain_[st.dest] &&
                                              !number_[st.dest] && known_plain(st.operands[0]));
            if (dead) dead_[b].insert(k);
            else empty = false;
        }
        empty_[b] = empty;
    }
}

// A temporary assigned once and read once, by a copy into another local
// right after its assignment (the lowering's `_t = ...; x = copy _t`),
// is not made: the statement assigns the other local itself, and the
// copy (a retain, and a release of the temporary at return) goes.
void FnAsm::find_retargets(const FusedBranches* fused) {
    const LocalId n = f_.local_count();
    std::vector<std::uint32_t> reads(n, 0), defs(n, 0);
    for (const auto& blk : f_.blocks) {
        for (const auto& st : blk.statements) {
            for (const auto& o : st.operands)
                if (o.reads_local() && o.local < n) ++reads[o.local];
            if (is_assign(st.kind) && st.dest < n) ++defs[st.dest];
        }
        if (blk.terminator && blk.terminator->kind == MirTerminator::Switch && blk.terminator->discr.reads_local() &&
            blk.terminator->discr.local < n)
            ++reads[blk.terminator->discr.local];
    }
    branch_only_.assign(n, false);
    for (const auto& blk : f_.blocks)
        if (blk.terminator && blk.terminator->kind == MirTerminator::Switch && blk.terminator->discr.reads_local()) {
            const LocalId d = blk.terminator->discr.local;
            if (d < n) branch_only_[d] = reads[d] == 1 && defs[d] == 1 && !alias_[d];
        }
    retarget_.assign(f_.blocks.size(), {});
    for (std::size_t b = 0; b < f_.blocks.size(); ++b) {
        const auto& sts = f_.blocks[b].statements;
        const std::unordered_set<std::size_t>* skipped = nullptr;
        if (fused)
            if (auto it = fused->find(b); it != fused->end()) skipped = &it->second.skipped;
        for (std::size_t k = 0; k + 1 < sts.size(); ++k) {
            const MirStatement& def = sts[k];
            const MirStatement& copy = sts[k + 1];
            if (!is_assign(def.kind) || copy.kind != MirStatementKind::Use || !copy.operands[0].reads_local()) continue;
            const LocalId t = def.dest, d = copy.dest;
            if (copy.operands[0].local != t || t == d || t <= f_.param_count || t >= n || d >= n) continue;
            if (defs[t] != 1 || reads[t] != 1 || alias_[t] || alias_[d]) continue;
            if (skipped && (skipped->count(k) || skipped->count(k + 1))) continue;
            // In a chain (`_t = ...; _u = copy _t; x = copy _u`) only the
            // first copy goes: the second one reads the local the first
            // one assigns.
            if (retarget_[b].count(k)) continue;
            retarget_[b].emplace(k, d);
            retarget_[b].emplace(k + 1, kSkipped);
            plain_[t] = true;  // never assigned now, so never released
        }
    }
}

// The statement of block b whose comparison the block's branch alone
// reads, so that it may jump instead of making a truth value: the last
// one the block emits, a comparison assigning (after retargeting) the
// local the branch tests, which nothing else reads or assigns. The size
// of the block's statements when there is none.
std::size_t FnAsm::answer_statement(BlockId b) const {
    const MirBlock& blk = f_.blocks[b];
    const std::size_t none = blk.statements.size();
    if (!blk.terminator || blk.terminator->kind != MirTerminator::Switch || !blk.terminator->discr.reads_local())
        return none;
    const LocalId d = blk.terminator->discr.local;
    if (d >= branch_only_.size() || !branch_only_[d] || number_[d] || !operand_bool(blk.terminator->discr)) return none;
    for (std::size_t k = blk.statements.size(); k-- > 0;) {
        if (dead_[b].count(k)) continue;
        const auto it = retarget_[b].find(k);
        if (it != retarget_[b].end() && it->second == kSkipped) continue;
        const MirStatement& s = blk.statements[k];
        const LocalId dest = it != retarget_[b].end() ? it->second : s.dest;
        const bool compares = s.kind == MirStatementKind::Binary && s.op >= 5 && s.op <= 10;
        return compares && dest == d ? k : none;
    }
    return none;
}

// Word locals no emitted statement assigns (a comparison the branch
// took over, a temporary whose statement assigns another local): never
// given a first value nor released.
void FnAsm::find_unassigned(const FusedBranches* fused) {
    const LocalId n = f_.local_count();
    std::vector<bool> assigned(n, false);
    for (std::size_t b = 0; b < f_.blocks.size(); ++b) {
        const MirBlock& blk = f_.blocks[b];
        const std::unordered_set<std::size_t>* skipped = nullptr;
        if (fused && blk.terminator && blk.terminator->kind == MirTerminator::Switch)
            if (auto it = fused->find(b); it != fused->end()) skipped = &it->second.skipped;
        for (std::size_t k = 0; k < blk.statements.size(); ++k) {
            if (skipped && skipped->count(k)) continue;
            if (const std::optional<LocalId> d = assigned_local(b, k); d && *d < n) assigned[*d] = true;
        }
    }
    for (LocalId l = f_.param_count + 1; l < n; ++l)
        if (!assigned[l] && !number_[l] && !alias_[l]) plain_[l] = true;
}

// Locals whose one assignment copies a parameter (the lowering binds
// every parameter to a local of its name this way): a parameter never
// changes, so the local is the parameter's own register, borrowed like
// it, with no copy made and none released.
void FnAsm::find_parameter_copies() {
    const LocalId n = f_.local_count();
    alias_.assign(n, 0);
    std::vector<std::uint32_t> defs(n, 0);
    std::vector<LocalId> from(n, 0);
    for (const auto& blk : f_.blocks)
        for (const auto& st : blk.statements) {
            if (!is_assign(st.kind) || st.dest >= n) continue;
            ++defs[st.dest];
            if (st.kind == MirStatementKind::Use && !st.operands.empty() && st.operands[0].reads_local())
                from[st.dest] = st.operands[0].local;
        }
    aliased_.assign(n, false);
    // A copy of such a copy (a match's subject taken from a parameter's
    // local) is the parameter too; a sweep per link of the longest chain.
    for (bool changed = true; changed;) {
        changed = false;
        for (LocalId l = f_.param_count + 1; l < n; ++l) {
            const LocalId p = from[l] < n && from[l] > f_.param_count ? alias_[from[l]] : from[l];
            if (alias_[l] || defs[l] != 1 || p < 1 || p > f_.param_count || number_[l] != number_[p]) continue;
            alias_[l] = p, aliased_[p] = true, changed = true;
        }
    }
}

// A parameter word whose one reading is its copy into a local in the
// entry block (`bind xs = ...` later on makes the parameter's name a
// local of its own): the copy takes the parameter's reference instead of
// counting one more holder, so the local is a list's only holder when the
// caller handed over its own. A closure's function borrows its
// parameters; a copy of the body at a call site has none of its own.
void FnAsm::find_moved_parameters() {
    moved_at_.clear();
    param_assigned_.assign(f_.param_count + 1, false);
    for (BlockId b = 0; b < f_.blocks.size(); ++b)
        for (std::size_t k = 0; k < f_.blocks[b].statements.size(); ++k)
            if (const std::optional<LocalId> d = assigned_local(b, k); d && *d < f_.local_count()) {
                if (*d >= 1 && *d <= f_.param_count) param_assigned_[*d] = true;
                if (alias_[*d] && alias_[*d] <= f_.param_count) param_assigned_[alias_[*d]] = true;
            }
    if (shape_.closure || !release_ || f_.blocks.empty() || (in_loop_.size() > 0 && in_loop_[0])) return;
    const LocalId n = f_.local_count();
    std::vector<std::uint32_t> reads(n, 0);
    for (const auto& blk : f_.blocks) {
        for (const auto& st : blk.statements)
            for (const auto& o : st.operands)
                if (o.reads_local() && o.local < n) ++reads[o.local];
        if (blk.terminator && blk.terminator->kind == MirTerminator::Switch && blk.terminator->discr.reads_local() &&
            blk.terminator->discr.local < n)
            ++reads[blk.terminator->discr.local];
    }
    const auto& sts = f_.blocks[0].statements;
    for (std::size_t k = 0; k < sts.size(); ++k) {
        const MirStatement& st = sts[k];
        if (st.kind != MirStatementKind::Use || st.operands.empty() || !st.operands[0].reads_local()) continue;
        const LocalId p = st.operands[0].local, d = st.dest;
        if (p < 1 || p > f_.param_count || p >= n || d >= n || d == p || reads[p] != 1 || number_[p] || number_[d] ||
            borrowed(p) ||
            alias_[d] || alias_[p] || dead_[0].count(k) || retarget_[0].count(k))
            continue;
        moved_at_.insert(k);
    }
}

// A temporary word assigned by one statement and read by one other, a
// copy later in the same block (`_9 = copy _21` after `_21 = call
// Point(...)`): the copy takes its reference instead of counting one more
// holder and leaves it unit. Between the two nothing returns, so at every
// return and at its assignment it holds unit: no release is emitted for it
// and no holder is counted. A failure between the two leaves through the
// runtime, which frees every record at the end of the run.
void FnAsm::find_passing_temps() {
    const LocalId n = f_.local_count();
    constexpr std::size_t kNoDef = ~std::size_t{0};
    entry_first_def_.assign(n, kNoDef);
    if (!f_.blocks.empty() && !in_loop_[0] && !inlined_)
        for (std::size_t k = f_.blocks[0].statements.size(); k-- > 0;)
            if (const std::optional<LocalId> d = assigned_local(0, k);
                d && *d < n && (*d == 0 || *d > f_.param_count) && !alias_[*d] && !dead_[0].count(k))
                entry_first_def_[*d] = k;
    passing_.assign(n, false);
    passing_reads_.assign(f_.blocks.size(), {});
    if (!release_ || inlined_ || shape_.closure) return;
    constexpr std::size_t kNone = ~std::size_t{0};
    struct Seen {
        std::uint32_t defs = 0, reads = 0;
        BlockId def_block = 0, read_block = 0;
        std::size_t def_k = kNone, read_k = kNone;
        bool other = false;  // read in some other way (a terminator, a borrow)
    };
    std::vector<Seen> seen(n);
    // A statement not emitted: a dead store, a copy a retargeted
    // statement takes over, one a fused branch's condition takes over.
    auto skipped = [&](BlockId b, std::size_t k) {
        if (dead_[b].count(k)) return true;
        if (auto it = retarget_[b].find(k); it != retarget_[b].end() && it->second == kSkipped) return true;
        const MirBlock& blk = f_.blocks[b];
        if (fused_ && blk.terminator && blk.terminator->kind == MirTerminator::Switch)
            if (auto it = fused_->find(b); it != fused_->end() && it->second.skipped.count(k)) return true;
        return false;
    };
    for (BlockId b = 0; b < f_.blocks.size(); ++b) {
        const MirBlock& blk = f_.blocks[b];
        for (std::size_t k = 0; k < blk.statements.size(); ++k) {
            const MirStatement& st = blk.statements[k];
            const bool gone = skipped(b, k);
            for (const auto& o : st.operands) {
                if (!o.reads_local() || o.local >= n) continue;
                Seen& r = seen[o.local];
                ++r.reads;
                r.read_block = b, r.read_k = k;
                if (gone || st.kind != MirStatementKind::Use) r.other = true;
            }
            if (st.local < n && !is_assign(st.kind)) seen[st.local].other = true;
            if (st.kind == MirStatementKind::Borrow || st.kind == MirStatementKind::BorrowMut) {
                if (st.local < n) seen[st.local].other = true;
            }
            if (gone) continue;
            if (const std::optional<LocalId> dest = assigned_local(b, k); dest && *dest < n) {
                Seen& d = seen[*dest];
                ++d.defs;
                d.def_block = b, d.def_k = k;
            }
        }
        if (blk.terminator && blk.terminator->kind == MirTerminator::Switch &&
            blk.terminator->discr.reads_local() && blk.terminator->discr.local < n)
            seen[blk.terminator->discr.local].other = true;
    }
    for (LocalId t = f_.param_count + 1; t < n; ++t) {
        const Seen& r = seen[t];
        if (r.other || r.defs != 1 || r.reads != 1 || r.def_block != r.read_block || r.def_k >= r.read_k ||
            number_[t] || never_record(t) || alias_[t] || aliased_[t] || borrowed(t) || view_keeps(t) ||
            view_locals_.count(t))
            continue;
        const std::optional<LocalId> dest = assigned_local(r.read_block, r.read_k);
        if (!dest) continue;
        const LocalId d = *dest;
        if (d >= n || d == t || number_[d] || alias_[d]) continue;
        passing_[t] = true;
        passing_reads_[r.read_block].insert(r.read_k);
    }
}

// Word locals whose every assignment is a constant that is no record
// (unit, a boolean, a number with a word of its own): never released.
void FnAsm::find_plain_locals() {
    plain_.assign(f_.local_count(), true);
    for (LocalId l = 0; l <= f_.param_count && l < plain_.size(); ++l) plain_[l] = false;
    for (const auto& blk : f_.blocks)
        for (const auto& st : blk.statements) {
            if (!is_assign(st.kind) || st.dest >= plain_.size()) continue;
            const bool constant = st.kind == MirStatementKind::Use && !st.operands.empty() &&
                                  known_plain(st.operands[0]);
            if (!constant) plain_[st.dest] = false;
        }
}

bool FnAsm::known_plain(const MirOperand& o) {
    switch (o.tag) {
        case MirConstant::Int:
        case MirConstant::Float: return number_fits_word(constant_double(o));
        case MirConstant::Bool:
        case MirConstant::Unit: return true;
        default: return false;
    }
}

// The blocks of natural loops. Only a function with a jump to a block
// numbered no later than its source can have one (every cycle has such
// a jump), so the others skip the dominator walk.
void FnAsm::find_loop_blocks(const std::vector<bool>& reachable) {
    in_loop_.assign(f_.blocks.size() + 1, false);
    hoists_.assign(f_.blocks.size() + 1, false);
    bool backward = false;
    for (std::size_t b = 0; b < f_.blocks.size() && !backward; ++b) {
        if (!reachable[b]) continue;
        for (BlockId t : successors(f_.blocks[b])) backward |= t <= b;
    }
    acyclic_ = !backward;
    if (!backward) return;
    for (BlockId b : mir::loop_blocks(f_))
        if (b < f_.blocks.size()) in_loop_[b] = true;
    // Every vector register is the caller's in the host convention, so a
    // constant kept in one lives on the stack across each call: stored
    // before, loaded after. Only loops that make no call keep them there;
    // the others read them from the constant pool as straight-line code
    // does.
    for (const mir::LoopInfo& loop : mir::find_loops(f_)) {
        bool calls = false;
        for (BlockId b : loop.body)
            if (b < f_.blocks.size())
                for (const MirStatement& s : f_.blocks[b].statements) calls |= calls_out(s);
        if (calls) continue;
        for (BlockId b : loop.body)
            if (b < f_.blocks.size()) hoists_[b] = true;
    }
}

// Whether the statement always calls out of this code: a call of a
// function or through a value, or by name of anything but a built-in
// done in place (whose call is only its slow path).
bool FnAsm::calls_out(const MirStatement& s) const {
    if (s.kind != MirStatementKind::Call) return false;
    const MirOperand& callee = s.callee();
    if (callee.tag != MirConstant::FnRef) return true;
    const std::string& name = callee.constant.text;
    if (code_.callees.index.count(name) || name == kMakeClosure) return true;
    const JitRuntime& rt = in_.runtime;
    if (!rt.inline_builtin) return true;
    const std::uint64_t* guard = nullptr;
    return rt.inline_builtin(name, &guard) == InlineBuiltin::None;
}

// In a function without cycles every statement runs at most once a
// call, so a local assigned by one statement still holds its first
// value, unit, when that statement overwrites it: nothing to release.
void FnAsm::find_single_assignments() {
    const LocalId n = f_.local_count();
    single_.assign(n, false);
    if (!acyclic_) return;
    std::vector<std::uint32_t> defs(n, 0);
    for (std::size_t b = 0; b < f_.blocks.size(); ++b)
        for (std::size_t k = 0; k < f_.blocks[b].statements.size(); ++k)
            if (const std::optional<LocalId> d = assigned_local(b, k); d && *d < n) ++defs[*d];
    for (LocalId l = 0; l < n; ++l)
        single_[l] = defs[l] == 1 && (l == 0 || l > f_.param_count) && !alias_[l];
}

// A call of the function to itself whose result is the function's own
// (nothing but copies of it on the way to a return, through jumps) runs
// as a jump back to the function's start (FnAsm::tail_loop). A program's
// function cannot be rebound: a loaded script may not define a name the
// program has, and a local of the same name makes a call through that
// local, not this one.
void FnAsm::find_tail_calls() {
    tail_calls_.clear();
    if (inlined_ || shape_.closure || f_.name == "__main__") return;
    const std::size_t nb = f_.blocks.size();
    for (BlockId b = 0; b < nb; ++b) {
        const auto& sts = f_.blocks[b].statements;
        for (std::size_t k = 0; k < sts.size(); ++k) {
            const MirStatement& call = sts[k];
            if (call.kind != MirStatementKind::Call || call.callee().tag != MirConstant::FnRef ||
                call.callee().constant.text != f_.name || call.arg_count() != f_.param_count)
                continue;
            LocalId carrier = call.dest;
            BlockId at = b;
            std::size_t from = k + 1;
            bool tail = false;
            std::vector<bool> seen(nb, false);
            seen[b] = true;
            for (;;) {
                bool plain = true;
                const auto& run = f_.blocks[at].statements;
                for (std::size_t j = from; j < run.size() && plain; ++j) {
                    const MirStatement& st = run[j];
                    if (st.kind == MirStatementKind::StorageLive) continue;
                    if (st.kind != MirStatementKind::Use || st.operands.size() != 1 || !st.operands[0].reads_local() ||
                        st.operands[0].local != carrier) {
                        plain = false;
                        break;
                    }
                    carrier = st.dest;
                }
                const auto& t = f_.blocks[at].terminator;
                if (!plain || !t) break;
                if (t->kind == MirTerminator::Return) {
                    tail = carrier == 0;
                    break;
                }
                if (t->kind != MirTerminator::Goto || t->target >= nb || seen[t->target]) break;
                at = t->target;
                seen[at] = true;
                from = 0;
            }
            if (tail) tail_calls_.insert({b, k});
        }
    }
}

FnAsm::LocalCounts FnAsm::local_counts() const {
    const LocalId n = f_.local_count();
    LocalCounts c{std::vector<std::uint32_t>(n, 0), std::vector<std::uint32_t>(n, 0)};
    for (BlockId b = 0; b < f_.blocks.size(); ++b) {
        const MirBlock& blk = f_.blocks[b];
        for (std::size_t k = 0; k < blk.statements.size(); ++k) {
            const MirStatement& st = blk.statements[k];
            for (const MirOperand& o : st.operands)
                if (o.reads_local() && o.local < n) ++c.reads[o.local];
            if (st.local < n && !is_assign(st.kind)) c.reads[st.local] += 2;
            if (is_assign(st.kind) && st.dest < n) ++c.defs[st.dest];
            if (const std::optional<LocalId> d = assigned_local(b, k); d && *d < n && *d != st.dest) ++c.defs[*d];
        }
        if (blk.terminator && blk.terminator->discr.reads_local() && blk.terminator->discr.local < n)
            c.reads[blk.terminator->discr.local] += 2;
    }
    return c;
}

FnAsm::BlockStatements FnAsm::block_statements(BlockId b) const {
    const MirBlock& blk = f_.blocks[b];
    const std::unordered_set<std::size_t>* fused_out = nullptr;
    if (fused_ && blk.terminator && blk.terminator->kind == MirTerminator::Switch)
        if (auto it = fused_->find(b); it != fused_->end()) fused_out = &it->second.skipped;
    return BlockStatements{*this, b, fused_out};
}

}  // namespace tovu::jit::asmjit_impl
