// Counting loops on integers: which loops have a copy on integer
// registers, the copy's entry check, its statements and comparisons, and
// the stubs that hand its values back to the double code (see FnAsm's
// declaration for the rules).
#include <algorithm>
#include <bit>
#include <cmath>

#include "jit/asmjit_fn.h"
#include "jit/constant_word.h"
#include "mir/loop_utils.h"

namespace tovu::jit::asmjit_impl {

// In an integer loop's copy, the jump back to a header that only
// tests its condition makes the test itself: the loop then runs one
// jump a round, not two.
bool FnAsm::test_header_here(BlockId to) {
    if (int_mode_ == kNoLoop) return false;
    const BlockId h = threaded(to);
    if (h != int_loops_[int_mode_].header) return false;
    const FusedBranch* fb = header_test(h);
    if (!fb) return false;
    const MirBlock& blk = f_.blocks[h];
    next_statement();
    const BlockId from = block_;
    block_ = h;
    branch_on(fb->condition, target_label(mir::switch_target(*blk.terminator, true)),
              target_label(mir::switch_target(*blk.terminator, false)), next_label());
    block_ = from;
    return true;
}

// The fused branch of a block that does nothing but test it, or null.
const FusedBranch* FnAsm::header_test(BlockId h) const {
    if (!fused_) return nullptr;
    auto fb = fused_->find(h);
    const MirBlock& blk = f_.blocks[h];
    if (fb == fused_->end() || !blk.terminator || blk.terminator->kind != MirTerminator::Switch) return nullptr;
    for (std::size_t k = 0; k < blk.statements.size(); ++k) {
        const bool skipped = fb->second.skipped.count(k) || dead_[h].count(k) ||
                             blk.statements[k].kind == MirStatementKind::StorageLive;
        auto rt = retarget_[h].find(k);
        if (!skipped && !(rt != retarget_[h].end() && rt->second == kSkipped)) return nullptr;
    }
    return &fb->second;
}

// A counting loop's copy runs several rounds to one test: its header only
// tests `counter < bound` (or <=, >, >=; either side), the bound is a
// constant or an integer local the loop never assigns, and the one other
// block with anything to emit is a round of integer statements that steps
// the counter once, by a constant, towards the bound, and jumps back. While
// the counter stepped kUnrollRounds times still passes the test (and stays
// on the bound's side, so within range), that many rounds run without
// their tests, the counter's steps without their overflow tests; the
// single rounds at the header take the rest. An overflow of another sum in
// any round hands back to the double code at that very statement, as in a
// single round.
void FnAsm::find_unrolling(IntLoop& loop, const FusedBranches* fused) {
    const BlockId h = loop.header;
    const FusedBranch* fb = header_test(h);
    if (!fb || fb->condition.kind != FusedCondition::Compare || fb->condition.op < 7 || fb->condition.op > 10) return;
    const FusedCondition& c = fb->condition;
    const MirTerminator& test = *f_.blocks[h].terminator;
    const BlockId round = threaded(mir::switch_target(test, true));
    const BlockId out = threaded(mir::switch_target(test, false));
    if (round == h || round >= f_.blocks.size() || !loop.body[round] || (out < loop.body.size() && loop.body[out]))
        return;
    for (BlockId b = 0; b < f_.blocks.size(); ++b)
        if (loop.body[b] && b != h && b != round && !empty_[b]) return;
    const MirBlock& rb = f_.blocks[round];
    if (!rb.terminator || rb.terminator->kind != MirTerminator::Goto || threaded(rb.terminator->target) != h) return;
    std::vector<char> in(f_.local_count(), 0);
    for (LocalId l : loop.locals) in[l] = 1;
    auto int_local = [&](const MirOperand& o) { return o.reads_local() && o.local < in.size() && in[root(o.local)]; };
    const bool counter_left = int_local(c.left);
    const MirOperand& counted = counter_left ? c.left : c.right;
    const MirOperand& bound = counter_left ? c.right : c.left;
    if (!int_local(counted)) return;
    const LocalId counter = root(counted.local);
    const bool bound_local = int_local(bound);
    if (bound_local ? root(bound.local) == counter : !int_constant(bound, nullptr)) return;
    // Lt/Le with the counter on the left count up, as Gt/Ge with it on the
    // right.
    const bool up = counter_left == (c.op == 7 || c.op == 8);
    std::size_t statements = 0, steps = 0, at = 0;
    std::int64_t step = 0;
    bool ok = true;
    effective_statements(round, fused, [&](std::size_t k, const MirStatement& st, LocalId d) {
        if (st.kind == MirStatementKind::StorageLive) return;
        ++statements;
        if (!is_assign(st.kind) || d >= in.size() || !in[root(d)] || !int_statement_ok(st, in) ||
            (bound_local && root(d) == root(bound.local))) {
            ok = false;
            return;
        }
        if (root(d) != counter) return;
        ++steps;
        at = k;
        std::int64_t v = 0;
        const MirOperand* l = &st.operands[0];
        const MirOperand* r = st.operands.size() > 1 ? &st.operands[1] : nullptr;
        const bool l_counter = l->reads_local() && root(l->local) == counter;
        if (st.kind != MirStatementKind::Binary || !r) ok = false;
        else if (l_counter && !r->reads_local() && int_constant(*r, &v)) step = st.op == 0 ? v : -v;
        else if (st.op == 0 && r->reads_local() && root(r->local) == counter && int_constant(*l, &v)) step = v;
        else ok = false;
    });
    constexpr std::int64_t kMaxStep = std::int64_t{1} << 58;
    if (!ok || steps != 1 || statements > kMaxUnrolledStatements || step == 0 || (step > 0) != up ||
        step > kMaxStep || step < -kMaxStep)
        return;
    loop.unrolled = true;
    loop.round_block = round;
    loop.counter = counter;
    loop.counter_step = at;
    loop.ahead = step * kUnrollRounds;
    loop.up = up;
    loop.bound = bound;
}

// Jumps to `rounds` while kUnrollRounds more rounds pass the header's
// test with the counter staying on the bound's side: counter + ahead
// within the bound (an overflow of that sum means they do not).
void FnAsm::rounds_ahead_test(const IntLoop& loop, const a::Label& rounds, const a::Label& singles) {
    next_statement();
    std::int64_t bound = 0, limit = 0;
    if (!loop.bound.reads_local() && int_constant(loop.bound, &bound) &&
        !__builtin_sub_overflow(bound, loop.ahead, &limit)) {
        // A constant bound: the counter against bound - ahead.
        cc_.emit(x86::Inst::kIdCmp, ints_[loop.counter], int_immediate(limit));
    } else {
        x86::Gp t = word_reg();
        cc_.mov(t, ints_[loop.counter]);
        cc_.emit(x86::Inst::kIdAdd, t, int_immediate(loop.ahead));
        cc_.jo(singles);
        cc_.emit(x86::Inst::kIdCmp, t, int_operand(loop.bound));
    }
    if (loop.up) cc_.jle(rounds);
    else cc_.jge(rounds);
}

// The unrolled rounds, before the copy's header: the test ahead of them
// falls through to the header's single rounds.
void FnAsm::emit_unrolled_rounds(const IntLoop& loop) {
    const a::Label& singles = loop.labels[loop.header];
    a::Label rounds = cc_.newLabel(), test = cc_.newLabel();
    cc_.jmp(test);
    cc_.bind(rounds);
    forget_lists();
    const BlockId from = block_;
    block_ = loop.round_block;
    const MirBlock& blk = f_.blocks[loop.round_block];
    unchecked_step_ = loop.counter_step;
    for (int r = 0; r < kUnrollRounds && refused_.empty(); ++r)
        for (std::size_t k = 0; k < blk.statements.size(); ++k) statement_at(blk, k);
    unchecked_step_ = kNoStatement;
    block_ = from;
    cc_.bind(test);
    forget_lists();
    rounds_ahead_test(loop, rounds, singles);
}

// A whole-number constant within range, scaled.
bool FnAsm::int_constant(const MirOperand& o, std::int64_t* scaled) {
    if (o.tag != MirConstant::Int && o.tag != MirConstant::Float) return false;
    const double d = constant_double(o);
    if (!(d > -static_cast<double>(kIntLimit) && d < static_cast<double>(kIntLimit)) || d != std::floor(d)) return false;
    if (std::bit_cast<std::uint64_t>(d) == std::bit_cast<std::uint64_t>(-0.0)) return false;
    if (scaled) *scaled = static_cast<std::int64_t>(d) * (std::int64_t{1} << kIntShift);
    return true;
}

bool FnAsm::int_operand_ok(const MirOperand& o, const std::vector<char>& cand) const {
    if (o.reads_local()) return o.local < cand.size() && cand[root(o.local)];
    return int_constant(o, nullptr);
}

// The statement as the copy would run it on integers.
bool FnAsm::int_statement_ok(const MirStatement& st, const std::vector<char>& cand) const {
    if (st.kind == MirStatementKind::Use) return int_operand_ok(st.operands[0], cand);
    if (st.kind == MirStatementKind::Binary && (st.op == 0 || st.op == 1))
        return int_operand_ok(st.operands[0], cand) && int_operand_ok(st.operands[1], cand);
    return false;
}

// Whether a loop calls something that costs far more than a round of
// double arithmetic: a compiled function, a constructor, a built-in the
// code does not do itself, a closure. The integer copy of such a loop
// saves a cycle or two a round and doubles the loop's code, whose
// translation then costs more than the whole run saves.
bool FnAsm::loop_makes_calls(const std::set<BlockId>& blocks, const FusedBranches* fused) const {
    bool calls = false;
    for (BlockId b : blocks) {
        if (b >= f_.blocks.size()) continue;
        effective_statements(b, fused, [&](std::size_t, const MirStatement& st, LocalId) {
            if (calls || st.kind != MirStatementKind::Call) return;
            const MirOperand& callee = st.callee();
            if (callee.tag != MirConstant::FnRef) {
                calls = true;
                return;
            }
            // The code's own forms of a few built-ins, the runtime's match
            // helpers, a form's field read.
            const std::string& name = callee.constant.text;
            static constexpr std::string_view kDoneInCode[] = {"len", "list_set", "list_push", "sqrt", "abs", "floor", "ceil", "int"};
            const bool light = name.starts_with("__tovu_") || name.find('.') != std::string::npos ||
                               std::find(std::begin(kDoneInCode), std::end(kDoneInCode), name) != std::end(kDoneInCode);
            if (!light) calls = true;
        });
        if (calls) return true;
    }
    return false;
}

// A loop that runs while a flag holds (`while going { ... bind going =
// false ... }`, the way to stop at the first of several conditions, since
// `&&` evaluates both sides) inside another loop: it stops after a few
// rounds, and each round of the outer loop enters it once, so the entry
// check of every integer local costs more than the copy saves. Its header
// branches on a local alone.
bool FnAsm::ended_by_flag(const mir::LoopInfo& loop, const std::vector<mir::LoopInfo>& loops) const {
    const MirBlock& head = f_.blocks[loop.header];
    if (!head.terminator || head.terminator->kind != MirTerminator::Switch || !head.terminator->discr.reads_local())
        return false;
    const FusedBranch* fb = header_test(loop.header);
    if (fb && fb->condition.kind != FusedCondition::Operand) return false;
    for (const auto& outer : loops)
        if (outer.header != loop.header && outer.body.count(loop.header)) return true;
    return false;
}

void FnAsm::find_int_loops(const FusedBranches* fused, const std::vector<bool>& reachable) {
    loop_at_header_.assign(f_.blocks.size(), kNoLoop);
    is_int_.assign(f_.local_count(), 0);
    if (acyclic_) return;
    const LocalId n = f_.local_count();
    const std::vector<mir::LoopInfo> loops = mir::find_loops(f_);
    std::vector<std::size_t> per_header(f_.blocks.size(), 0);
    for (const auto& l : loops)
        if (l.header < per_header.size()) ++per_header[l.header];
    for (const auto& info : loops) {
        const BlockId h = info.header;
        if (h == 0 || h >= f_.blocks.size() || per_header[h] != 1 || !reachable[h]) continue;
        // Innermost loops only: no other loop's header inside.
        bool inner = true;
        std::size_t statements = 0;
        for (BlockId b : info.body) {
            if (b >= f_.blocks.size() || !reachable[b]) inner = false;
            else if (b != h && per_header[b]) inner = false;
            else statements += f_.blocks[b].statements.size();
        }
        if (!inner || statements > kMaxIntLoopStatements || loop_makes_calls(info.body, fused)) continue;
        std::vector<bool> body(f_.blocks.size(), false);
        for (BlockId b : info.body) body[b] = true;
        // Locals assigned in the loop, then the fixed point: each must be
        // assigned only by integer statements over integer operands.
        std::vector<char> cand(n, 0), assigned(n, 0);
        for (BlockId b : info.body)
            effective_statements(b, fused, [&](std::size_t, const MirStatement& st, LocalId d) {
                if (is_assign(st.kind) && d < n) assigned[d] = 1;
            });
        for (LocalId l = 0; l < n; ++l) cand[l] = number_[l] && !alias_[l];
        for (bool changed = true; changed;) {
            changed = false;
            for (BlockId b : info.body)
                effective_statements(b, fused, [&](std::size_t, const MirStatement& st, LocalId d) {
                    if (!is_assign(st.kind) || d >= n || !cand[d] || int_statement_ok(st, cand)) return;
                    cand[d] = 0;
                    changed = true;
                });
        }
        // Kept: locals the integer statements assign or read, and only
        // where some addition or subtraction carries a value.
        std::vector<char> keep(n, 0);
        bool arithmetic = false;
        for (BlockId b : info.body)
            effective_statements(b, fused, [&](std::size_t, const MirStatement& st, LocalId d) {
                if (!is_assign(st.kind) || d >= n || !cand[d]) return;
                keep[d] = 1;
                arithmetic |= st.kind == MirStatementKind::Binary;
                for (const auto& o : st.operands)
                    if (o.reads_local() && o.local < n) keep[root(o.local)] = 1;
            });
        if (ended_by_flag(info, loops)) continue;
        IntLoop loop;
        for (LocalId l = 0; l < n; ++l)
            if (keep[l] && cand[l]) loop.locals.push_back(l);
        if (!arithmetic || loop.locals.empty() || loop.locals.size() > kMaxIntLocals) continue;
        loop.header = h;
        loop.body = std::move(body);
        loop.labels.resize(f_.blocks.size());
        for (BlockId b = 0; b < f_.blocks.size(); ++b)
            if (loop.body[b]) loop.labels[b] = cc_.newLabel();
        loop.entry = cc_.newLabel();
        // Where the double code takes over from each integer addition.
        for (BlockId b : info.body)
            effective_statements(b, fused, [&](std::size_t k, const MirStatement& st, LocalId d) {
                if (st.kind == MirStatementKind::Binary && d < n && cand[d]) resume_.emplace(std::pair{b, k}, cc_.newLabel());
            });
        find_unrolling(loop, fused);
        loop_at_header_[h] = int_loops_.size();
        int_loops_.push_back(std::move(loop));
    }
    if (int_loops_.empty()) return;
    ints_.resize(n);
    // A local first assigned inside the loop has no value at its entry
    // check: it starts at 0 (nothing reads it before it is assigned), so
    // that the check passes and decides the same way every run.
    a::BaseNode* here = cc_.cursor();
    const bool at_entry = here == entry_cursor_;
    cc_.setCursor(entry_cursor_);
    for (const auto& loop : int_loops_)
        for (LocalId l : loop.locals) {
            if (ints_[l].isValid()) continue;
            ints_[l] = cc_.newGpq();
            if (l > f_.param_count) cc_.xorpd(nums_[l], nums_[l]);
        }
    entry_cursor_ = cc_.cursor();
    if (!at_entry) cc_.setCursor(here);
}

// The copy of loop `li`: its entry check, its blocks, and the stubs
// that leave it.
void FnAsm::emit_int_loop(std::size_t li, const FusedBranches* fused) {
    IntLoop& loop = int_loops_[li];
    block_ = loop.header;
    cc_.bind(loop.entry);
    forget_lists();
    for (LocalId l : loop.locals) {
        next_statement();
        to_int(l, labels_[loop.header]);
    }
    loop.entry_cursor = cc_.cursor();
    for (LocalId l : loop.locals) is_int_[l] = 1;
    int_mode_ = li;
    if (loop.unrolled) emit_unrolled_rounds(loop);
    std::vector<BlockId> order;
    for (BlockId b = loop.header; b < f_.blocks.size(); ++b)
        if (loop.body[b]) order.push_back(b);
    for (BlockId b = 0; b < loop.header; ++b)
        if (loop.body[b]) order.push_back(b);
    next_ = order.front();
    jump_to(loop.labels[loop.header]);
    emit_blocks(order, fused);
    next_ = f_.blocks.size();
    // Stubs: the integers go back to their doubles.
    block_ = loop.header;
    for (std::size_t k = 0; k < loop.exits.size(); ++k) {
        const auto [to, label] = loop.exits[k];
        cc_.bind(label);
        hand_back(loop);
        cc_.jmp(outer_label(to));
    }
    for (const Resume& r : loop.resumes) {
        cc_.bind(r.at);
        if (r.undo == 0) cc_.emit(x86::Inst::kIdAdd, ints_[r.dest], r.by);
        else if (r.undo == 1) cc_.emit(x86::Inst::kIdSub, ints_[r.dest], r.by);
        hand_back(loop);
        cc_.jmp(r.to);
    }
    int_mode_ = kNoLoop;
    for (LocalId l : loop.locals) is_int_[l] = 0;
}

void FnAsm::hand_back(const IntLoop& loop) {
    for (LocalId l : loop.locals) {
        next_statement();
        x86::Gp t = word_reg();
        cc_.mov(t, ints_[l]);
        cc_.sar(t, kIntShift);
        cc_.cvtsi2sd(nums_[l], t);
    }
}

// Jumps to `fail` unless the number local holds a whole number within
// range that is not -0; else sets its integer register.
void FnAsm::to_int(LocalId l, const a::Label& fail) {
    const x86::Xmm& x = nums_[l];
    const x86::Gp& r = ints_[l];
    x86::Gp t = word_reg();
    // -0 is the one pattern whose negation overflows.
    bits_of(t, x);
    cc_.neg(t);
    cc_.jo(fail);
    whole_or(r, x, fail);
    cc_.mov(t, r);
    cc_.shl(t, kIntShift);
    cc_.sar(t, kIntShift);
    cc_.cmp(t, r);
    cc_.jne(fail);
    cc_.shl(r, kIntShift);
}

// The double of an integer local in the copy.
x86::Xmm FnAsm::int_to_double(LocalId l) {
    x86::Gp t = word_reg();
    cc_.mov(t, ints_[l]);
    cc_.sar(t, kIntShift);
    x86::Xmm r = double_reg();
    cc_.xorpd(r, r);
    cc_.cvtsi2sd(r, t);
    return r;
}

// An integer operand of the copy: a local's register, a small
// constant as an immediate, a large one in a register loaded before
// the loop.
a::Operand FnAsm::int_operand(const MirOperand& o) {
    if (o.reads_local()) return ints_[root(o.local)];
    std::int64_t v = 0;
    int_constant(o, &v);
    return int_immediate(v);
}
a::Operand FnAsm::int_immediate(std::int64_t v) {
    if (v >= INT32_MIN && v <= INT32_MAX) return a::Imm(v);
    IntLoop& loop = int_loops_[int_mode_];
    for (const auto& [c, r] : loop.constants)
        if (c == v) return r;
    x86::Gp r = cc_.newGpq();
    a::BaseNode* here = cc_.cursor();
    const bool at_entry = here == loop.entry_cursor;
    cc_.setCursor(loop.entry_cursor);
    cc_.mov(r, a::Imm(v));
    loop.entry_cursor = cc_.cursor();
    if (!at_entry) cc_.setCursor(here);
    loop.constants.emplace_back(v, r);
    return r;
}

x86::Gp FnAsm::int_register(const MirOperand& o) {
    a::Operand v = int_operand(o);
    if (v.isReg()) return v.as<x86::Gp>();
    x86::Gp r = word_reg();
    cc_.mov(r, v.as<a::Imm>());
    return r;
}

// An integer statement of the copy (statement `k` of the current
// block): on overflow the destination is restored and the double code
// runs the statement itself.
void FnAsm::int_statement(const MirStatement& s, std::size_t k) {
    next_statement();
    const LocalId d = root(s.dest);
    if (s.kind == MirStatementKind::Use) {
        const MirOperand& o = s.operands[0];
        if (o.reads_local() && root(o.local) == d) return;
        cc_.emit(x86::Inst::kIdMov, ints_[d], int_operand(o));
        return;
    }
    const MirOperand& l = s.operands[0];
    const MirOperand& r = s.operands[1];
    const bool l_is_d = l.reads_local() && root(l.local) == d;
    const bool r_is_d = r.reads_local() && root(r.local) == d;
    const x86::Inst::Id inst = s.op == 0 ? x86::Inst::kIdAdd : x86::Inst::kIdSub;
    Resume resume;
    resume.at = cc_.newLabel();
    resume.dest = d;
    resume.to = resume_label(block_, k);
    if (l_is_d && !r_is_d) {
        resume.by = int_operand(r);
        cc_.emit(inst, ints_[d], resume.by);
        resume.undo = s.op == 0 ? 1 : 0;
    } else if (s.op == 0 && r_is_d && !l_is_d) {
        resume.by = int_operand(l);
        cc_.emit(inst, ints_[d], resume.by);
        resume.undo = 1;
    } else {
        x86::Gp t = word_reg();
        cc_.emit(x86::Inst::kIdMov, t, int_operand(l));
        cc_.emit(inst, t, int_operand(r));
        cc_.jo(resume.at);
        cc_.mov(ints_[d], t);
        int_loops_[int_mode_].resumes.push_back(std::move(resume));
        return;
    }
    // An unrolled round's counter step: the test ahead of the rounds
    // bounds it.
    if (k == unchecked_step_) return;
    cc_.jo(resume.at);
    int_loops_[int_mode_].resumes.push_back(std::move(resume));
}

a::Label FnAsm::resume_label(BlockId b, std::size_t k) {
    auto [it, fresh] = resume_.try_emplace({b, k});
    if (fresh) refused_ = "integer loop resumes at an emitted statement";
    return it->second;
}

// A comparison of two integer operands of the copy, as jumps (no
// NaN: the orders are the signed ones; equality is exact, which is the
// interpreter's tolerant equality on whole numbers).
bool FnAsm::int_compare_jump(const FusedCondition& c, const a::Label& yes, const a::Label& no, const a::Label& fall) {
    if (int_mode_ == kNoLoop || !int_operand_ok(c.left, is_int_) || !int_operand_ok(c.right, is_int_)) return false;
    x86::Gp l = int_register(c.left);
    cc_.emit(x86::Inst::kIdCmp, l, int_operand(c.right));
    x86::Inst::Id when = x86::Inst::kIdJe, unless = x86::Inst::kIdJne;
    switch (c.op) {
        case 5: break;
        case 6: when = x86::Inst::kIdJne; unless = x86::Inst::kIdJe; break;
        case 7: when = x86::Inst::kIdJl; unless = x86::Inst::kIdJge; break;
        case 8: when = x86::Inst::kIdJle; unless = x86::Inst::kIdJg; break;
        case 9: when = x86::Inst::kIdJg; unless = x86::Inst::kIdJle; break;
        default: when = x86::Inst::kIdJge; unless = x86::Inst::kIdJl; break;
    }
    if (fall == yes) {
        cc_.emit(unless, no);
        return true;
    }
    cc_.emit(when, yes);
    if (!(fall == no)) cc_.jmp(no);
    return true;
}

}  // namespace tovu::jit::asmjit_impl
