// FnAsm's frame: the translation of one function (its locals' registers,
// parameters, first values and entry) and the emission of its blocks in
// order, each falling through to the next where it can.
#include <algorithm>

#include "jit/asmjit_fn.h"
#include "jit/word.h"

namespace tovu::jit::asmjit_impl {

// The blocks that run: only these are translated.
std::vector<bool> reachable_blocks(const MirFunction& f) {
    std::vector<bool> reachable(f.blocks.size(), false);
    std::vector<BlockId> work{0};
    if (!f.blocks.empty()) reachable[0] = true;
    while (!work.empty()) {
        BlockId b = work.back();
        work.pop_back();
        for (BlockId s : successors(f.blocks[b]))
            if (s < reachable.size() && !reachable[s]) {
                reachable[s] = true;
                work.push_back(s);
            }
    }
    return reachable;
}

// Empty when translated, else why not.
std::string FnAsm::translate() {
    cc_.addFunc(shape_.node);
    std::string why = translate_body();
    cc_.endFunc();
    return why;
}

std::string FnAsm::translate_inline(const Inlined& at) {
    inlined_ = &at;
    return translate_body();
}

// Whether a call of this function to itself may run a copy of its body:
// a function of numbers (not a closure, not itself such a copy) without
// loops, whose copy can make no frame a call would not.
bool FnAsm::may_inline_self() const {
    if ((inlined_ && inlined_->level >= kInlineLevels) || shape_.closure || !shape_.number_result || !tracked_)
        return false;
    for (bool number : shape_.number_params)
        if (!number) return false;
    for (bool loop : in_loop_)
        if (loop) return false;
    std::size_t statements = 0;
    for (const auto& blk : f_.blocks) statements += blk.statements.size();
    return statements <= kMaxInlinedStatements;
}

// In a copy of the body at a call site, block `b`'s test when it is the
// base case the call site tested on the same arguments.
const EarlyReturn* FnAsm::copied_base_case(BlockId b) const {
    if (!inlined_ || b != 0) return nullptr;
    const std::lock_guard<std::mutex> shared(code_.lock);
    auto it = code_.early.find(&f_);
    return it != code_.early.end() && it->second ? &*it->second : nullptr;
}

std::string FnAsm::translate_body() {
    const LocalId n = f_.local_count();
    std::size_t max_args = 1;
    for (const auto& blk : f_.blocks)
        for (const auto& s : blk.statements)
            if (s.kind == MirStatementKind::Call || s.kind == MirStatementKind::Aggregate)
                max_args = std::max(max_args, s.operands.size());
    args_ = cc_.newStack(static_cast<std::uint32_t>(8 * max_args), 8);
    scratch_ = cc_.newGpq();
    number_.resize(n);
    words_.resize(n);
    nums_.resize(n);
    for (LocalId l = 0; l < n; ++l) number_[l] = in_.types.is_number(f_.name, l);
    find_parameter_copies();
    for (LocalId l = 0; l < n; ++l) {
        if (alias_[l]) continue;
        if (number_[l]) nums_[l] = cc_.newXmmSd();
        else words_[l] = cc_.newGpq();
    }
    for (LocalId l = 0; l < n; ++l) {
        if (!alias_[l]) continue;
        nums_[l] = nums_[alias_[l]];
        words_[l] = words_[alias_[l]];
    }
    find_split_locals();
    // The branches on comparisons, worked out as the function is translated.
    const FusedBranches own = jit_branch_fuse(f_, in_.types);
    const FusedBranches* fused = &own;
    const FusedBranches guarded = jit_guarded_branch_fuse(f_, in_.types, own);
    guarded_ = &guarded;
    find_plain_locals();
    find_retargets(fused);
    find_unassigned(fused);
    // Every local is assigned before it is read (the checks decline
    // other programs), so only the result, which may stay unit, and the
    // words released at return or when overwritten need a first value:
    // with the switch off, none but the result.
    const LocalId own_params = shape_.number_params.size();
    x86::Gp packed, captures;
    if (shape_.packed && !inlined_) {
        packed = cc_.newGpq();
        shape_.node->setArg(0, packed);
    }
    if (shape_.closure) {
        captures = cc_.newGpq();
        shape_.node->setArg(shape_.packed ? 1 : own_params, captures);
    }
    for (LocalId l = 1; l <= f_.param_count && l < n; ++l) {
        if (l > own_params) {
            // A captured word, borrowed from the closure's record for
            // the call, as arguments are.
            if (number_[l]) refused_ = "captured number in " + f_.name;
            else cc_.mov(words_[l], x86::qword_ptr(captures, static_cast<std::int32_t>(8 * (l - own_params - 1))));
        } else if (inlined_) {
            // A copy's parameters are the call's arguments (all numbers).
            if (!number_[l]) refused_ = "copied body with a word parameter in " + f_.name;
            else cc_.movapd(nums_[l], (*inlined_->args)[l - 1].as<x86::Xmm>());
        } else if (shape_.packed) {
            // From the caller's array into the parameter's own register.
            const x86::Mem at = x86::qword_ptr(packed, static_cast<std::int32_t>(8 * (l - 1)));
            if (number_[l]) cc_.movsd(nums_[l], at);
            else cc_.mov(words_[l], at);
        } else if (shape_.split && l == shape_.split_param) {
            // A second form's list parameter: its items, after the others.
            for (std::size_t i = 0; i < shape_.split_items; ++i)
                shape_.node->setArg(own_params - 1 + i, split_words_[l][i]);
        } else {
            const std::size_t at = shape_.split && shape_.split_param && l > shape_.split_param ? l - 2 : l - 1;
            if (number_[l]) shape_.node->setArg(at, nums_[l]);
            else shape_.node->setArg(at, words_[l]);
        }
    }
    if (shape_.split && shape_.split_result && !inlined_ && refused_.empty())
        shape_.node->setArg(own_params - (shape_.split_param ? 1 : 0) + shape_.split_items, split_out_);
    init_locals();
    tracked_ = f_.name != "__main__";
    find_tail_calls();
    // A round run as a jump starts its locals afresh, which knows nothing
    // of locals held as items; a second form's call of itself in the own
    // form is no round of its own.
    if (shape_.split || !split_.empty()) tail_calls_.clear();
    // Only blocks reachable from the entry are emitted: the others never
    // run.
    const std::vector<bool> reachable = reachable_blocks(f_);
    find_loop_blocks(reachable);
    find_single_assignments();
    block_ = f_.blocks.size();
    push_frame();
    next_statement();
    entry_cursor_ = cc_.cursor();

    labels_.resize(f_.blocks.size());
    for (auto& l : labels_) l = cc_.newLabel();
    find_dead_stores();
    find_moved_parameters();
    find_views();
    fused_ = fused;
    find_passing_temps();
    find_number_items();
    find_compared_items();
    find_compared_lengths();
    find_int_loops(fused, reachable);
    std::vector<BlockId> order;
    for (BlockId i = 0; i < f_.blocks.size(); ++i)
        if (reachable[i]) order.push_back(i);
    find_assigned_at_entry(reachable);
    find_edge_unit_locals();
    find_fixed_lists();
    emit_blocks(order, fused);
    for (std::size_t li = 0; li < int_loops_.size() && refused_.empty(); ++li) emit_int_loop(li, fused);
    drop_edge_releases();
    drop_unread_first_units();
    return refused_;
}

// The first values of the locals but the parameters (see above), at the
// entry and at each round of a call of itself run as a jump.
void FnAsm::init_locals(const std::vector<bool>* only) {
    const LocalId n = f_.local_count();
    if (!only) first_stores_.assign(n, {});
    for (LocalId l = 0; l < n; ++l) {
        if ((l >= 1 && l <= f_.param_count) || alias_[l] || (only && !(*only)[l])) continue;
        if (split_of(l)) {
            for (const x86::Gp& word : split_words_[l]) {
                cc_.mov(word, a::Imm(kUnitWord));
                if (!only) first_stores_[l].push_back(cc_.cursor());
            }
            continue;
        }
        if (number_[l]) {
            if (l == 0) cc_.xorpd(nums_[l], nums_[l]);
        } else if (l == 0 || (release_ && !plain_[l])) {
            cc_.mov(words_[l], a::Imm(kUnitWord));
            if (!only && l != 0) first_stores_[l].push_back(cc_.cursor());
        }
    }
}

// After the body: the first units no release may read go. Every local is
// assigned before any statement reads it (the checks decline other
// programs), so only releases read a local that may not be assigned yet
// (at a return, an overwriting assignment, a round run as a jump); a
// local every path assigns before each of its releases needs no first
// unit. A copy of the body at a call site keeps them all.
void FnAsm::drop_unread_first_units() {
    if (inlined_ || !refused_.empty()) return;
    for (LocalId l = 1; l < first_stores_.size() && l < first_read_.size(); ++l) {
        if (first_read_[l]) continue;
        for (a::BaseNode* node : first_stores_[l]) cc_.removeNode(node);
        first_stores_[l].clear();
    }
}

// A word local (or one held as items: each of its items' words) that
// every block naming it leaves unit (its reference moved on: into a copy,
// a list literal's items, a callee) holds unit, or
// its first value, at the start of every block: by induction over the
// blocks run, as a block that does not name it leaves its word as it
// found it. A release that reads such a local's value from its block's
// start (the block names it nowhere before) then releases nothing: at a
// return of a block that names it nowhere, or at its block's first
// assignment overwriting it. Those releases are emitted as usual, their
// code kept aside, and taken out after the body once every block has
// been seen to leave the local unit (check_edge_units, at each block's
// end, by the words known unit there: see set_unit). Only the blocks
// emitted once count: a local some integer loop's copy names, a
// parameter, the result, a local sharing a register, a
// view and a body with calls of itself run as jumps are left out, as is
// a copy of the body at a call site. The knowledge is never used while
// emitting, so what a word known unit means within a block (and where
// that is forgotten) stays as set_unit says.
void FnAsm::find_edge_unit_locals() {
    const LocalId n = f_.local_count();
    edge_candidate_.assign(n, false);
    edge_bad_.assign(n, false);
    edge_releases_.assign(n, {});
    edge_first_read_.assign(n, false);
    if (inlined_ || !release_ || tail_head_.isValid() || !tail_calls_.empty()) return;
    for (LocalId l = f_.param_count + 1; l < n; ++l)
        edge_candidate_[l] = !number_[l] && !alias_[l] && !aliased_[l] && !never_record(l) && !passing_[l] &&
                             !view_locals_.count(l) && (split_of(l) ? l < split_words_.size() : words_[l].isValid());
    for (const IntLoop& loop : int_loops_)
        for (BlockId b = 0; b < f_.blocks.size() && b < loop.body.size(); ++b)
            if (loop.body[b])
                for (LocalId l = 0; l < n; ++l)
                    if (edge_candidate_[l] && block_names(b, l, f_.blocks[b].statements.size()))
                        edge_candidate_[l] = false;
}

// Whether a statement of block b before statement `before` assigns `l`
// or changes it in place (any statement but an assignment naming it).
bool FnAsm::block_names(BlockId b, LocalId l, std::size_t before) const {
    const auto& sts = f_.blocks[b].statements;
    for (std::size_t k = 0; k < before && k < sts.size(); ++k) {
        const MirStatement& st = sts[k];
        if (const std::optional<LocalId> d = assigned_local(b, k); d && *d == l) return true;
        if (is_assign(st.kind)) {
            if (st.dest == l) return true;
            continue;
        }
        if (st.local == l) return true;
        for (const MirOperand& o : st.operands)
            if (o.reads_local() && o.local == l) return true;
    }
    return false;
}

// Before a release of `l` emitted ahead of statement k of the block being
// emitted (kBlockEnd: at its return): where its code starts, when it reads
// the value `l` had at the block's start; null when it does not.
a::BaseNode* FnAsm::edge_release_begin(LocalId l, std::size_t k) const {
    if (l >= edge_candidate_.size() || !edge_candidate_[l] || edge_bad_[l] || int_mode_ != kNoLoop || inlined_ ||
        block_ >= f_.blocks.size())
        return nullptr;
    if (k != kBlockEnd) {
        // An overwriting assignment: only the statement that assigns it.
        const std::optional<LocalId> d = k < f_.blocks[block_].statements.size() ? assigned_local(block_, k)
                                                                                  : std::nullopt;
        if (!d || *d != l) return nullptr;
    }
    if (block_names(block_, l, k == kBlockEnd ? f_.blocks[block_].statements.size() : k)) return nullptr;
    return cc_.cursor();
}

void FnAsm::edge_release_end(LocalId l, a::BaseNode* before) {
    if (!before) return;
    a::BaseNode* end = cc_.cursor();
    if (end == before) return;
    for (a::BaseNode* node = before->next(); node; node = node->next()) {
        edge_releases_[l].push_back(node);
        if (node == end) break;
    }
}

// At the end of the block being emitted: a local it names and does not
// leave unit is not unit at every edge.
void FnAsm::check_edge_units() {
    if (int_mode_ != kNoLoop || block_ >= f_.blocks.size()) return;
    const std::size_t end = f_.blocks[block_].statements.size();
    // A local held as items: each of its items' words.
    auto unit = [&](LocalId l) {
        if (!split_of(l)) return unit_now_.count(words_[l].id()) > 0;
        for (const x86::Gp& word : split_words_[l])
            if (!unit_now_.count(word.id())) return false;
        return true;
    };
    for (LocalId l = 0; l < edge_candidate_.size(); ++l)
        if (edge_candidate_[l] && !edge_bad_[l] && !unit(l) && block_names(block_, l, end)) edge_bad_[l] = true;
}

// After the body: the releases of the locals unit at every edge go (the
// labels bound among them stay, for jumps of code that no longer runs).
void FnAsm::drop_edge_releases() {
    if (inlined_ || !refused_.empty()) return;
    for (LocalId l = 0; l < edge_releases_.size(); ++l) {
        if (!edge_candidate_[l] || edge_bad_[l]) {
            if (l < first_read_.size() && edge_first_read_[l]) first_read_[l] = true;
            continue;
        }
        for (a::BaseNode* node : edge_releases_[l])
            if (!node->isLabel()) cc_.removeNode(node);
        edge_releases_[l].clear();
    }
}

// Emits the blocks in `order`, each falling through to the next where
// it can.
void FnAsm::emit_blocks(const std::vector<BlockId>& order, const FusedBranches* fused) {
    for (std::size_t j = 0; j < order.size() && refused_.empty(); ++j) {
        const BlockId i = order[j];
        next_ = j + 1 < order.size() ? order[j + 1] : f_.blocks.size();
        block_ = i;
        tested_frame_ = 0;
        cc_.bind(block_label(i));
        forget_lists();
        unit_now_.clear();
        if (i == 0) enter_kept_lists();
        else release_dead_on_entry(i);
        const MirBlock& blk = f_.blocks[i];
        if (!blk.terminator) {
            cc_.ud2();
            continue;
        }
        const FusedBranch* fb = nullptr;
        if (fused)
            if (auto it = fused->find(i); it != fused->end()) fb = &it->second;
        if (!fb && guarded_ && int_mode_ == kNoLoop && blk.terminator->kind == MirTerminator::Switch)
            if (auto it = guarded_->find(i); it != guarded_->end()) {
                // The test works out the block's last statements, of one
                // frame (branch fusion keeps to one).
                const FrameScope frame{frame_, last_frame(i)};
                if (emit_guarded_branch(blk, it->second)) continue;
            }
        if (!fb || blk.terminator->kind != MirTerminator::Switch) {
            emit_branch_block(blk, 0, nullptr);
        } else {
            for (std::size_t k = 0; k < blk.statements.size(); ++k)
                if (!fb->skipped.count(k)) statement_at(blk, k);
            check_edge_units();
            const MirTerminator& t = *blk.terminator;
            next_statement();
            if (const EarlyReturn* e = copied_base_case(i)) {
                // The call site took the base case when it held, and a
                // copy entered at the depth limit never gets here.
                jump_to(target_label(mir::switch_target(t, !e->when)));
                continue;
            }
            branch_on(fb->condition, target_label(mir::switch_target(t, true)),
                      target_label(mir::switch_target(t, false)), next_label());
        }
    }
}

// The statements of the block being emitted from `from` on (those of
// `only` alone, when given), and its terminator.
void FnAsm::emit_branch_block(const MirBlock& blk, std::size_t from, const std::unordered_set<std::size_t>* only) {
    const std::size_t answer = answer_statement(block_);
    for (std::size_t k = from; k < blk.statements.size(); ++k) {
        if (only && !only->count(k)) continue;
        if (k == answer) {
            const MirTerminator& t = *blk.terminator;
            answer_ = AnswerBranch{target_label(mir::switch_target(t, true)), target_label(mir::switch_target(t, false))};
        }
        statement_at(blk, k);
        if (k == answer && !answer_->taken) answer_.reset();
    }
    check_edge_units();
    if (answer_) {
        // The comparison jumped to the targets itself.
        answer_.reset();
        next_statement();
        forget_lists();
    } else {
        terminator(*blk.terminator);
    }
}

// A block whose branch is a guarded fusion: its statements before the
// ones the condition takes over, then a test of each word the condition
// compares; when all are numbers, the fused jumps (no part can fail on
// them, so the skipped parts change nothing), else the block's last
// statements and its own branch. False, emitting nothing, where a word
// is not made where it is assigned.
bool FnAsm::emit_guarded_branch(const MirBlock& blk, const FusedBranch& fb) {
    std::size_t first = blk.statements.size();
    for (std::size_t k : fb.skipped) {
        first = std::min(first, k);
        // A comparison that reads a list's item or length itself.
        const std::pair<BlockId, std::size_t> at{block_, k};
        if (compared_item_reads_.count(at) || compared_lengths_.count(at) || number_item_reads_.count(at)) return false;
    }
    for (LocalId l : fb.guarded)
        if (split_of(l) || !word_made(l)) return false;
    // The statements before the condition's, and the reads of top-level
    // names among those.
    for (std::size_t k = 0; k < blk.statements.size(); ++k)
        if (!fb.skipped.count(k)) statement_at(blk, k);
    check_edge_units();
    next_statement();
    a::Label other = cc_.newLabel();
    for (LocalId l : fb.guarded) {
        if (number_[l]) continue;
        cc_.mov(scratch_, words_[l]);
        cc_.shr(scratch_, 56);
        cc_.cmp(scratch_, 0x7F);
        cc_.je(other);
    }
    const MirTerminator& t = *blk.terminator;
    guard_numbers_ = fb.guarded;
    branch_on(fb.condition, target_label(mir::switch_target(t, true)), target_label(mir::switch_target(t, false)),
              a::Label());
    guard_numbers_.clear();
    cc_.bind(other);
    next_statement();
    emit_branch_block(blk, first, &fb.skipped);
    return true;
}

// Whether the word of local `l` is made where it is assigned: not a view,
// nor an item read or a call some later statement does itself.
bool FnAsm::word_made(LocalId l) const {
    if (view_locals_.count(l)) return false;
    auto assigns = [&](BlockId b, std::size_t k) {
        return b < f_.blocks.size() && k < f_.blocks[b].statements.size() && f_.blocks[b].statements[k].dest == l;
    };
    for (const auto& [b, k] : number_items_)
        if (assigns(b, k)) return false;
    for (const auto* reads : {&compared_item_reads_, &compared_item_twins_, &number_item_reads_})
        for (const auto& [at, ks] : *reads)
            for (std::size_t k : ks)
                if (assigns(at.first, k)) return false;
    return true;
}

// The label a block has in the code being emitted: in an integer loop's
// copy, its own label there.
a::Label FnAsm::block_label(BlockId b) const {
    if (int_mode_ != kNoLoop) return int_loops_[int_mode_].labels[b];
    return labels_[b];
}

// Where a jump from the current block to `to` goes: past blocks that
// do nothing; into an integer loop through its entry check; out of an
// integer loop's copy through the stub that hands its numbers back.
a::Label FnAsm::target_label(BlockId to) {
    to = threaded(to);
    if (int_mode_ != kNoLoop) {
        IntLoop& loop = int_loops_[int_mode_];
        if (loop.body[to]) return loop.labels[to];
        for (const auto& [b, l] : loop.exits)
            if (b == to) return l;
        loop.exits.emplace_back(to, cc_.newLabel());
        return loop.exits.back().second;
    }
    return outer_label(to);
}

a::Label FnAsm::outer_label(BlockId to) const {
    if (const std::size_t li = loop_at_header_[to]; li != kNoLoop && !int_loops_[li].body[block_])
        return int_loops_[li].entry;
    return labels_[to];
}

// A block with nothing to emit and a jump: its target (bounded, so a
// cycle of such blocks still ends).
BlockId FnAsm::threaded(BlockId b) const {
    for (std::size_t steps = 0; steps < f_.blocks.size() && empty_[b]; ++steps) {
        const BlockId t = f_.blocks[b].terminator->target;
        if (t >= f_.blocks.size() || t == b) break;
        b = t;
    }
    return b;
}

void FnAsm::statement_at(const MirBlock& blk, std::size_t k) {
    if (dead_[block_].count(k)) return;
    const auto& where = retarget_[block_];
    auto it = where.find(k);
    if (it != where.end() && it->second == kSkipped) return;
    const FrameScope frame{frame_, blk.statements[k].frame};
    enter_copied_frame(frame_);
    note_assigned_before(k);
    MirStatement copy;
    const MirStatement* s = &blk.statements[k];
    moves_parameter_ = (block_ == 0 && moved_at_.count(k) && !inlined_ && int_mode_ == kNoLoop) ||
                       (block_ < passing_reads_.size() && passing_reads_[block_].count(k));
    statement_k_ = k;
    if (it != where.end()) {
        copy = blk.statements[k];
        copy.dest = it->second;
        s = &copy;
    }
    if (!moves_parameter_ && s->kind == MirStatementKind::Use) moves_parameter_ = copy_is_last_reading(*s);
    unit_before_.clear();
    if (int_mode_ == kNoLoop) {
        // An integer loop's copy leaves here when a sum outgrows 2^53.
        if (auto l = resume_.find({block_, k}); l != resume_.end()) {
            cc_.bind(l->second);
            forget_lists();
            unit_now_.clear();
        }
        forget_units(*s);
        statement_keeping_lists(*s);
    } else if (is_assign(s->kind) && s->dest < number_.size() && is_int_[root(s->dest)]) {
        owned_kept_.reset();
        int_statement(*s, k);
        keep_owned_lists(*s);
    } else {
        statement_keeping_lists(*s);
    }
}

// A statement, with what the kept lists' registers hold brought up to date
// after it (asmjit_fixed_lists.cpp).
void FnAsm::statement_keeping_lists(const MirStatement& s) {
    span_kept_.reset();
    owned_kept_.reset();
    statement(s);
    keep_list_span(s);
    keep_owned_lists(s);
}

// Locals' words set to unit are known to hold it only within the
// straight-line code of one block (never in an integer loop's copy or in a
// copy of the body at a call site): every block start, and every label
// code from elsewhere enters by, forgets them, and so does each statement
// for the locals it names, but for the items of a local held as items,
// which only their own statements change (each item it moves it sets to
// unit). A parameter moved out by the entry block (which runs once a call,
// before every other block) and assigned by no statement holds unit from
// there to every return: that is known for the whole function.
// Such a parameter's register is not even written: every later reading
// of it is a release, and each release asks known_unit first. Only the
// entry block's moves of parameters into locals (`entry_move`) count.
void FnAsm::set_unit(const x86::Gp& word, bool entry_move) {
    if (int_mode_ != kNoLoop || inlined_) {
        cc_.mov(word, imm_word(kUnitWord));
        return;
    }
    unit_now_.insert(word.id());
    if (entry_move && block_ == 0 && !in_loop_[0])
        for (LocalId p = 1; p <= f_.param_count && p < f_.local_count() && p < param_assigned_.size(); ++p) {
            if (param_assigned_[p]) continue;
            bool mine = words_[p].isValid() && words_[p].id() == word.id();
            if (p < split_words_.size())
                for (const x86::Gp& w : split_words_[p]) mine |= w.id() == word.id();
            if (mine) unit_always_.insert(word.id());
        }
    if (!unit_always_.count(word.id())) cc_.mov(word, imm_word(kUnitWord));
}

// Whether `word`, of the destination of the statement being emitted, held
// unit before it; asked once, at the statement's first write of the word.
bool FnAsm::unit_before(const x86::Gp& word) {
    if (inlined_ || int_mode_ != kNoLoop || !word.isValid()) return false;
    return unit_before_.erase(word.id()) > 0;
}

bool FnAsm::known_unit(const x86::Gp& word) const {
    if (inlined_ || !word.isValid()) return false;
    return unit_always_.count(word.id()) || (int_mode_ == kNoLoop && unit_now_.count(word.id()));
}

void FnAsm::forget_units(const MirStatement& s) {
    unit_before_.clear();
    if (unit_now_.empty()) return;
    // An assignment's destination's words (its own, or its items') known
    // unit before its statement: the old values it overwrites are unit,
    // whatever the statement reads of them first (it may only move them
    // on), so its first write of each releases nothing (assign_word,
    // split_assign).
    if (is_assign(s.kind) && s.dest < f_.local_count()) {
        if (words_[s.dest].isValid() && unit_now_.count(words_[s.dest].id())) unit_before_.insert(words_[s.dest].id());
        if (s.dest < split_words_.size())
            for (const x86::Gp& word : split_words_[s.dest])
                if (unit_now_.count(word.id())) unit_before_.insert(word.id());
    }
    auto forget = [&](LocalId l, bool items) {
        if (l >= f_.local_count()) return;
        if (words_[l].isValid()) unit_now_.erase(words_[l].id());
        if (items && l < split_words_.size())
            for (const x86::Gp& word : split_words_[l]) unit_now_.erase(word.id());
    };
    if (is_assign(s.kind)) forget(s.dest, true);
    forget(s.local, !is_assign(s.kind));
    for (const MirOperand& o : s.operands)
        if (o.reads_local()) forget(o.local, false);
}

// The words an epilogue releasing the parameters and the `assigned`
// locals releases (as terminator() picks them; a local held as items
// counts each of its items).
std::size_t FnAsm::released_words(const std::vector<bool>& assigned) const {
    std::size_t words = 0;
    for (LocalId l = 1; l < f_.local_count() && l < assigned.size(); ++l) {
        if ((l > f_.param_count && !assigned[l]) || !owns_at_end(l)) continue;
        if (split_of(l)) words += l < split_words_.size() ? split_words_[l].size() : 0;
        else if (!number_[l] && !never_record(l) && !borrowed(l) && !passing_[l]) ++words;
    }
    return words;
}

// Whether one more epilogue, releasing `assigned`, keeps all of them
// within kMaxEpilogues epilogues' worth of releases of every local.
bool FnAsm::epilogue_within_budget(const std::vector<bool>& assigned) const {
    if (epilogues_.size() >= kMaxEpiloguesInBudget) return false;
    const std::size_t every = released_words(std::vector<bool>(f_.local_count(), true));
    return epilogue_words_ + released_words(assigned) <= kMaxEpilogues * every;
}

// Which of the locals' words (each local's own, then its items') are
// known to hold unit: part of what an epilogue is shared by.
std::vector<bool> FnAsm::units_at_return() const {
    std::vector<bool> out;
    for (LocalId l = 0; l < f_.local_count(); ++l) {
        out.push_back(known_unit(words_[l]));
        if (l < split_words_.size())
            for (const x86::Gp& word : split_words_[l]) out.push_back(known_unit(word));
    }
    return out;
}

void FnAsm::jump_to(const a::Label& l) {
    if (!(l == next_label())) cc_.jmp(l);
}

// Per block, the locals some path from the entry may have assigned before
// it (a local none has still holds its first unit, so its first
// assignment has nothing to release).
void FnAsm::find_assigned_at_entry(const std::vector<bool>& reachable) {
    const std::size_t nb = f_.blocks.size();
    const LocalId n = f_.local_count();
    entry_assigned_.assign(nb, std::vector<bool>(n, false));
    std::vector<std::vector<bool>> out(nb, std::vector<bool>(n, false));
    for (bool changed = true; changed;) {
        changed = false;
        for (BlockId b = 0; b < nb; ++b) {
            if (!reachable[b]) continue;
            std::vector<bool> cur = entry_assigned_[b];
            for (std::size_t k = 0; k < f_.blocks[b].statements.size(); ++k)
                if (const std::optional<LocalId> d = assigned_local(b, k); d && *d < n) cur[*d] = true;
            if (cur == out[b]) continue;
            out[b] = cur;
            for (BlockId t : successors(f_.blocks[b])) {
                if (t >= nb) continue;
                std::vector<bool>& in = entry_assigned_[t];
                for (LocalId l = 0; l < n; ++l)
                    if (cur[l] && !in[l]) in[l] = true, changed = true;
            }
            changed = true;
        }
    }
    assigned_block_ = nb;
    // The same for every path, by the statements emitted.
    auto emits = [&](BlockId b, std::size_t k) {
        if (dead_[b].count(k)) return false;
        const MirBlock& blk = f_.blocks[b];
        if (fused_ && blk.terminator && blk.terminator->kind == MirTerminator::Switch)
            if (auto it = fused_->find(b); it != fused_->end() && it->second.skipped.count(k)) return false;
        return true;
    };
    entry_surely_.assign(nb, std::vector<bool>(n, true));
    if (nb) entry_surely_[0].assign(n, false);
    std::vector<std::vector<BlockId>> preds(nb);
    for (BlockId b = 0; b < nb; ++b)
        if (reachable[b])
            for (BlockId t : successors(f_.blocks[b]))
                if (t < nb) preds[t].push_back(b);
    std::vector<std::vector<bool>> surely_out(nb, std::vector<bool>(n, true));
    for (bool changed = true; changed;) {
        changed = false;
        for (BlockId b = 0; b < nb; ++b) {
            if (!reachable[b]) continue;
            std::vector<bool> in(n, b != 0);
            if (b != 0)
                for (BlockId p : preds[b])
                    for (LocalId l = 0; l < n; ++l) in[l] = in[l] && surely_out[p][l];
            std::vector<bool> out = in;
            for (std::size_t k = 0; k < f_.blocks[b].statements.size(); ++k)
                if (const std::optional<LocalId> d = assigned_local(b, k); d && *d < n && emits(b, k)) out[*d] = true;
            if (in != entry_surely_[b] || out != surely_out[b]) {
                entry_surely_[b] = std::move(in);
                surely_out[b] = std::move(out);
                changed = true;
            }
        }
    }
    first_read_.assign(n, false);
}

// Whether every path assigns `l` before statement k of the block being
// emitted (k past the last: before its terminator).
bool FnAsm::surely_assigned(LocalId l, std::size_t k) const {
    if (inlined_ || block_ >= entry_surely_.size() || l >= entry_surely_[block_].size()) return false;
    if (entry_surely_[block_][l]) return true;
    const auto& sts = f_.blocks[block_].statements;
    for (std::size_t j = 0; j < k && j < sts.size(); ++j) {
        if (dead_[block_].count(j)) continue;
        if (fused_ && f_.blocks[block_].terminator && f_.blocks[block_].terminator->kind == MirTerminator::Switch)
            if (auto it = fused_->find(block_); it != fused_->end() && it->second.skipped.count(j)) continue;
        if (const std::optional<LocalId> d = assigned_local(block_, j); d && *d == l) return true;
    }
    return false;
}

// A release of `l` is emitted before statement k: unless every path
// assigned it, it may read the first unit.
// One that may go with the releases of a local unit at every edge
// (`edge`) counts only if they stay (drop_edge_releases).
void FnAsm::note_release(LocalId l, std::size_t k, bool edge) {
    std::vector<bool>& read = edge ? edge_first_read_ : first_read_;
    if (l < read.size() && !read[l] && !surely_assigned(l, k)) read[l] = true;
}

// Brings the locals assigned before statement k of the block being
// emitted up to date (statements are emitted in order; skipped ones count).
void FnAsm::note_assigned_before(std::size_t k) {
    if (block_ >= f_.blocks.size() || entry_assigned_.empty()) return;
    if (assigned_block_ != block_ || assigned_k_ > k) {
        assigned_now_ = entry_assigned_[block_];
        assigned_block_ = block_;
        assigned_k_ = 0;
    }
    for (; assigned_k_ < k; ++assigned_k_)
        if (const std::optional<LocalId> d = assigned_local(block_, assigned_k_); d && *d < assigned_now_.size())
            assigned_now_[*d] = true;
}

// Whether `l` may hold a value of an earlier assignment at the statement
// being emitted (true when that is not known).
bool FnAsm::maybe_assigned(LocalId l) const {
    if (inlined_ || block_ >= f_.blocks.size() || assigned_block_ != block_ || l >= assigned_now_.size()) return true;
    return assigned_now_[l];
}

}  // namespace tovu::jit::asmjit_impl
