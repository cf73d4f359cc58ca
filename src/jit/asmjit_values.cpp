// FnAsm's values: registers and constants, calls of helpers, tests of
// value words, conversions between words and doubles, operands, truth,
// comparisons of doubles and fused branches, and assignment into locals.
#include <algorithm>
#include <bit>

#include "jit/asmjit_fn.h"
#include "jit/constant_word.h"

namespace tovu::jit::asmjit_impl {

// A register holding a word known while compiling: tests of it are
// decided here.
x86::Gp FnAsm::imm_word(std::uint64_t v) {
    x86::Gp r = word_reg();
    cc_.mov(r, a::Imm(v));
    known_[r.id()] = v;
    return r;
}

x86::Xmm FnAsm::imm_double(double d) {
    if (hoists_[block_]) {
        if (auto h = hoisted_double(d)) return *h;
    }
    x86::Xmm r = double_reg();
    if (std::bit_cast<std::uint64_t>(d) == 0) {
        cc_.xorpd(r, r);
    } else {
        cc_.movsd(r, cc_.newDoubleConst(a::ConstPoolScope::kGlobal, d));
    }
    return r;
}

// A number constant read inside a loop that calls out nowhere is loaded
// once, at the entry, into a register of its own (the allocator spills it
// where registers run short). A few per function: each such register lives through the
// whole function, and the allocator's work grows with them.
std::optional<x86::Xmm> FnAsm::hoisted_double(double d) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(d);
    for (const auto& [b, r] : hoisted_)
        if (b == bits) return r;
    if (hoisted_.size() >= kMaxHoisted) return std::nullopt;
    x86::Xmm r = cc_.newXmmSd();
    a::BaseNode* here = cc_.cursor();
    const bool at_entry = here == entry_cursor_;
    cc_.setCursor(entry_cursor_);
    if (bits == 0) cc_.xorpd(r, r);
    else cc_.movsd(r, cc_.newDoubleConst(a::ConstPoolScope::kGlobal, d));
    entry_cursor_ = cc_.cursor();
    if (!at_entry) cc_.setCursor(here);
    hoisted_.emplace_back(bits, r);
    return r;
}

// The right operand of an arithmetic instruction: a constant is read
// from memory (or its hoisted register), without a load of its own.
a::Operand FnAsm::arith_operand(const MirOperand& o) {
    if (o.is_constant() && !hoists_[block_]) {
        const double d = constant_double(o);
        if (std::bit_cast<std::uint64_t>(d) != 0) return cc_.newDoubleConst(a::ConstPoolScope::kGlobal, d);
    }
    return double_of(o);
}

x86::Gp FnAsm::text_address(const std::string& s, std::uint64_t* len) {
    const char* kept = nullptr;
    {
        const std::lock_guard<std::mutex> shared(code_.lock);
        code_.texts.push_back(s);
        kept = code_.texts.back().c_str();
    }
    if (len) *len = s.size();
    return imm_word(reinterpret_cast<std::uint64_t>(kept));
}

// Arguments go to calls as fresh copies: asmjit's allocator keeps a
// register passed to a call out of the caller-saved registers (all XMM
// registers) over its whole life, which put loop variables on the stack
// whenever a slow path passed them on.
a::BaseReg FnAsm::call_copy(const a::BaseReg& r) {
    if (r.isVec()) {
        x86::Xmm c = double_reg();
        cc_.movapd(c, r.as<x86::Xmm>());
        return c;
    }
    x86::Gp c = word_reg();
    cc_.mov(c, r.as<x86::Gp>());
    return c;
}

// Jumps to `no` unless the word's tag is a record's, with one branch:
// the runtime's release and retain see to the rest.
void FnAsm::unless_record_tag(const x86::Gp& word, const a::Label& no) {
    const x86::Gp& t = scratch_;
    cc_.mov(t, word);
    cc_.shr(t, 48);
    cc_.sub(t, 0x7F03);
    cc_.cmp(t, 0x7FFF - 0x7F03);
    cc_.ja(no);
}

// Leaves the word's 16-bit tag compared with `tag`'s: the caller's jump
// follows.
void FnAsm::compare_word_tag(const x86::Gp& word, WordTag tag) {
    const x86::Gp& t = scratch_;
    cc_.mov(t, word);
    cc_.shr(t, 48);
    cc_.cmp(t, 0x7F00 | static_cast<int>(tag));
}

// The address a record word points to, in a fresh register.
x86::Gp FnAsm::record_address(const x86::Gp& word) {
    x86::Gp rec = word_reg();
    cc_.mov(rec, word);
    cc_.shl(rec, 16);
    cc_.shr(rec, 16);
    return rec;
}

// The record a word of `tag` points to, jumping to `slow` unless the word
// has that tag and its record is there and of `kind`.
x86::Gp FnAsm::record_of_kind(const x86::Gp& word, WordTag tag, std::uint8_t kind, const a::Label& slow) {
    compare_word_tag(word, tag);
    cc_.jne(slow);
    return record_at_kind(word, kind, slow);
}

// The same for a word whose tag has been tested already.
x86::Gp FnAsm::record_at_kind(const x86::Gp& word, std::uint8_t kind, const a::Label& slow) {
    x86::Gp rec = record_address(word);
    cc_.test(rec, rec);
    cc_.jz(slow);
    cc_.cmp(x86::byte_ptr(rec, in_.runtime.list_layout.kind_at), kind);
    cc_.jne(slow);
    return rec;
}

// Jumps to `number` when the word is a number word.
void FnAsm::if_number_word(const x86::Gp& word, const a::Label& number) {
    const x86::Gp& t = scratch_;
    cc_.mov(t, word);
    cc_.shr(t, 56);
    cc_.cmp(t, 0x7F);
    cc_.jne(number);
}

// Where the runtime's record layout is known, a record's holders are
// counted here (a constant's or a stuck count left alone, as the runtime
// leaves them); the runtime is called for a closure's record and to free
// a record's last holder. Jumps to `runtime` for those, to `skip` when
// nothing is to be done; `last` false counts one more holder.
void FnAsm::count_holders(const x86::Gp& word, bool release, const a::Label& runtime, const a::Label& skip) {
    const JitListLayout& layout = in_.runtime.list_layout;
    compare_word_tag(word, WordTag::Closure);
    cc_.je(runtime);
    x86::Gp rec = record_address(word);
    cc_.test(rec, rec);
    cc_.jz(skip);
    cc_.cmp(x86::byte_ptr(rec, layout.constant_at), 0);
    cc_.jne(skip);
    const x86::Mem holders = x86::dword_ptr(rec, layout.holders_at);
    cc_.cmp(holders, a::Imm(-1));
    cc_.je(skip);
    if (release) {
        cc_.cmp(holders, a::Imm(1));
        cc_.jbe(runtime);
        cc_.sub(holders, a::Imm(1));
    } else {
        cc_.add(holders, a::Imm(1));
    }
    cc_.jmp(skip);
}

void FnAsm::release_word(const x86::Gp& word) {
    if (!release_ || known_unit(word)) return;
    if (const JitWord* k = known(word); k && !is_record_word(*k)) return;
    a::Label skip = cc_.newLabel();
    unless_record_tag(word, skip);
    if (in_.runtime.list_layout.known) {
        a::Label runtime = cc_.newLabel();
        count_holders(word, true, runtime, skip);
        cc_.bind(runtime);
    }
    invoke(in_.runtime.release, a::TypeId::kVoid, {w(word)});
    cc_.bind(skip);
}

// A word double_to_word made: a number's own word, or a box of its own
// (a number no word holds, as infinity or NaN), rare enough to go to the
// runtime without the holders counted here.
void FnAsm::release_box(const x86::Gp& word) {
    if (!release_) return;
    a::Label skip = cc_.newLabel();
    unless_record_tag(word, skip);
    invoke(in_.runtime.release, a::TypeId::kVoid, {w(word)});
    cc_.bind(skip);
}

// With the switch off no copy is counted either: a word never freed needs
// no second holder.
x86::Gp FnAsm::retain_word(const x86::Gp& word) {
    if (!release_) return word;
    if (const JitWord* k = known(word); k && !is_record_word(*k)) return word;
    x86::Gp r = word_reg();
    cc_.mov(r, word);
    a::Label skip = cc_.newLabel();
    unless_record_tag(word, skip);
    if (in_.runtime.list_layout.known) {
        a::Label runtime = cc_.newLabel();
        count_holders(word, false, runtime, skip);
        cc_.bind(runtime);
    }
    invoke(in_.runtime.retain, kWordType, {w(word)})->setRet(0, r);
    cc_.bind(skip);
    return r;
}

// Bit patterns move between the register files with movq, never through
// a stack slot (a store and a load of the same slot on the way of every
// number boxed or unboxed). asmjit's allocator mis-encodes a movq whose
// operand it has spilled, so the movq's source is always a register just
// written by a plain move, which the allocator places in a register.
void FnAsm::bits_of(const x86::Gp& out, const x86::Xmm& value) {
    const x86::Xmm held = double_reg();
    cc_.movapd(held, value);
    cc_.movq(out, held);
}

void FnAsm::double_of_bits(const x86::Xmm& out, const x86::Gp& word) {
    const x86::Gp held = word_reg();
    const x86::Xmm bits = double_reg();
    cc_.mov(held, word);
    cc_.movq(bits, held);
    cc_.movapd(out, bits);
}

x86::Gp FnAsm::double_to_word(const x86::Xmm& value) {
    x86::Gp r = word_reg();
    bits_of(r, value);
    a::Label done = cc_.newLabel();
    if_number_word(r, done);
    invoke(in_.runtime.box_number, kWordType, {d(value)})->setRet(0, r);
    cc_.bind(done);
    return r;
}

x86::Xmm FnAsm::word_to_double(const x86::Gp& word) {
    x86::Xmm r = double_reg();
    double_of_bits(r, word);
    a::Label done = cc_.newLabel();
    if_number_word(word, done);
    invoke(in_.runtime.unbox_number, kDoubleType, {w(word)})->setRet(0, r);
    cc_.bind(done);
    return r;
}

// The word of a 0/1 register.
x86::Gp FnAsm::bool_to_word(const x86::Gp& bit) {
    x86::Gp r = word_reg();
    cc_.mov(r, bit);
    cc_.shl(r, 48);
    x86::Gp f = imm_word(kFalseWord);
    cc_.add(r, f);
    return r;
}

// A number operand's double, or a word local's when it is a number word;
// any other word jumps to `other`.
x86::Xmm FnAsm::double_or_jump(const MirOperand& o, const a::Label& other) {
    if (operand_number(o)) return double_of(o);
    a::Label number = cc_.newLabel();
    if_number_word(words_[o.local], number);
    cc_.jmp(other);
    cc_.bind(number);
    x86::Xmm x = double_reg();
    double_of_bits(x, words_[o.local]);
    return x;
}

// Only for operands proved numbers. A number local's own register:
// read, never written.
x86::Xmm FnAsm::double_of(const MirOperand& o) {
    if (o.reads_local()) {
        if (int_mode_ != kNoLoop && is_int_[root(o.local)]) return int_to_double(root(o.local));
        if (number_[o.local]) return nums_[o.local];
        return word_to_double(words_[o.local]);
    }
    return imm_double(constant_double(o));
}

// The operand's double where a guarded fusion found its word a number
// (its bits are the double), else double_of's.
x86::Xmm FnAsm::guarded_double(const MirOperand& o) {
    if (!o.reads_local() || number_[o.local] ||
        std::find(guard_numbers_.begin(), guard_numbers_.end(), o.local) == guard_numbers_.end())
        return double_of(o);
    x86::Xmm x = double_reg();
    double_of_bits(x, words_[o.local]);
    return x;
}

// A borrowed word for the operand (a word local's own register: read,
// never written); words made here are released after the statement.
x86::Gp FnAsm::word_of(const MirOperand& o) {
    if (o.reads_local()) {
        if (!number_[o.local]) return words_[o.local];
        x86::Gp r = double_to_word(double_of(o));
        temps_.push_back({r, true});
        return r;
    }
    if (auto word = constant_word(o, in_.runtime)) return imm_word(*word);
    std::uint64_t len = 0;
    x86::Gp p = text_address(o.constant.text, &len);
    const Callees& callees = code_.callees;
    if (o.tag == MirConstant::FnRef && in_.runtime.resolve_function)
        if (auto it = callees.index.find(mir::function_value_symbol(o.constant.text));
            it != callees.index.end() && callees.shapes[it->second].closure) {
            const auto slot = reinterpret_cast<std::uint64_t>(&callees.slots[it->second]);
            const std::uint64_t params = callees.shapes[it->second].number_params.size();
            const std::uint64_t borrows =
                closure_bits(callees.shapes[it->second], in_.release_in(callees.functions[it->second]->name));
            x86::Gp r = call_word(in_.runtime.resolve_function, {w(p), w(imm_word(len)), w(imm_word(slot)),
                                                                 w(imm_word(params)), w(imm_word(borrows))});
            temps_.push_back({r, false});
            return r;
        }
    x86::Gp r = call_word(in_.runtime.resolve, {w(p), w(imm_word(len))});
    temps_.push_back({r, false});
    return r;
}

// 0/1 in a register: the operand's truth, with the interpreter's
// truthiness (numbers are true unless 0; NaN is true).
x86::Gp FnAsm::truth(const MirOperand& o) {
    x86::Gp r = word_reg();
    if (operand_bool(o)) {
        x86::Gp t = imm_word(kTrueWord);
        cc_.cmp(word_of(o), t);
        cc_.sete(r.r8());
        cc_.movzx(r.r32(), r.r8());
        return r;
    }
    if (operand_number(o)) {
        x86::Xmm v = double_of(o);
        x86::Xmm zero = double_reg();
        cc_.xorpd(zero, zero);
        x86::Gp p = word_reg();
        cc_.ucomisd(v, zero);
        cc_.setne(r.r8());
        cc_.setp(p.r8());
        cc_.or_(r.r8(), p.r8());
        cc_.movzx(r.r32(), r.r8());
        return r;
    }
    x86::Gp word = word_of(o);
    a::Label is_true = cc_.newLabel(), done = cc_.newLabel(), other = cc_.newLabel();
    x86::Gp t = imm_word(kTrueWord);
    cc_.cmp(word, t);
    cc_.je(is_true);
    cc_.xor_(r.r32(), r.r32());
    x86::Gp f = imm_word(kFalseWord);
    cc_.cmp(word, f);
    cc_.je(done);
    x86::Gp h = call_word(in_.runtime.truthy, {w(word)});
    cc_.test(h, h);
    cc_.setne(r.r8());
    cc_.movzx(r.r32(), r.r8());
    cc_.jmp(done);
    cc_.bind(is_true);
    cc_.mov(r.r32(), 1);
    cc_.bind(done);
    (void)other;
    return r;
}

FnAsm::Holds FnAsm::compare_flags(std::uint8_t op, const x86::Xmm& l, const x86::Xmm& r) {
    switch (op) {
        case 5:
        case 6: {
            // Equality within 1e-12, as the interpreter compares numbers.
            x86::Xmm diff = double_reg();
            cc_.movapd(diff, l);
            cc_.subsd(diff, r);
            x86::Xmm mask = double_reg();
            cc_.movsd(mask, cc_.newUInt64Const(a::ConstPoolScope::kGlobal, 0x7FFFFFFFFFFFFFFFull));
            cc_.andpd(diff, mask);
            x86::Xmm eps = imm_double(1e-12);
            cc_.ucomisd(eps, diff);
            return op == 5 ? Holds::Above : Holds::BelowOrEqual;
        }
        case 7: cc_.ucomisd(r, l); return Holds::Above;
        case 8: cc_.ucomisd(r, l); return Holds::AboveOrEqual;
        case 9: cc_.ucomisd(l, r); return Holds::Above;
        default: cc_.ucomisd(l, r); return Holds::AboveOrEqual;
    }
}

x86::Gp FnAsm::compare_value(std::uint8_t op, const x86::Xmm& l, const x86::Xmm& r) {
    x86::Gp out = word_reg();
    switch (compare_flags(op, l, r)) {
        case Holds::Above: cc_.seta(out.r8()); break;
        case Holds::AboveOrEqual: cc_.setae(out.r8()); break;
        case Holds::BelowOrEqual: cc_.setbe(out.r8()); break;
    }
    cc_.movzx(out.r32(), out.r8());
    return out;
}

// `fall` is the label bound right after: no jump to it is emitted.
void FnAsm::compare_jump(std::uint8_t op, const x86::Xmm& l, const x86::Xmm& r, const a::Label& yes, const a::Label& no,
                         const a::Label& fall) {
    const Holds holds = compare_flags(op, l, r);
    if (fall == yes) {
        // Jump to `no` on the exact complement (unordered included).
        switch (holds) {
            case Holds::Above: cc_.jbe(no); break;
            case Holds::AboveOrEqual: cc_.jb(no); break;
            case Holds::BelowOrEqual: cc_.ja(no); break;
        }
        return;
    }
    switch (holds) {
        case Holds::Above: cc_.ja(yes); break;
        case Holds::AboveOrEqual: cc_.jae(yes); break;
        case Holds::BelowOrEqual: cc_.jbe(yes); break;
    }
    if (fall != no) cc_.jmp(no);
}

// A comparison's answer on two doubles: jumps to the branch's targets
// when `jumps`, else its truth value into `result` and on to `done`.
void FnAsm::answer_compare(bool jumps, std::uint8_t op, const x86::Xmm& l, const x86::Xmm& r, const x86::Gp& result,
                           const a::Label& done) {
    if (jumps) {
        compare_jump(op, l, r, answer_->yes, answer_->no, a::Label());
        return;
    }
    cc_.mov(result, bool_to_word(compare_value(op, l, r)));
    cc_.jmp(done);
}

// A comparison's answer as a word (a truth value, as the operator gives
// it): the branch's test of it when `jumps`, else stored into `dest`.
void FnAsm::answer_word(bool jumps, LocalId dest, const x86::Gp& result) {
    if (!jumps) {
        assign_word(dest, result);
        return;
    }
    if (!temps_.empty()) refused_ = "a branch's comparison left temporaries in " + f_.name;
    x86::Gp true_word = imm_word(kTrueWord);
    cc_.cmp(result, true_word);
    cc_.je(answer_->yes);
    cc_.jmp(answer_->no);
    answer_->taken = true;
}

// A fused condition as jumps; And/Or skip their right part when the
// left decides (neither part can fail).
void FnAsm::branch_on(const FusedCondition& c, const a::Label& yes, const a::Label& no, const a::Label& fall) {
    // The condition works out the block's last statements, of one frame.
    const FrameScope frame{frame_, last_frame(block_)};
    switch (c.kind) {
        case FusedCondition::Compare: {
            if (int_compare_jump(c, yes, no, fall)) return;
            x86::Xmm l = guarded_double(c.left), r = guarded_double(c.right);
            release_temps();
            compare_jump(c.op, l, r, yes, no, fall);
            return;
        }
        case FusedCondition::Operand: {
            x86::Gp t = truth(c.left);
            release_temps();
            cc_.test(t, t);
            if (fall == yes) {
                cc_.jz(no);
                return;
            }
            cc_.jnz(yes);
            if (fall != no) cc_.jmp(no);
            return;
        }
        case FusedCondition::And:
        case FusedCondition::Or: break;
    }
    if (!c.a || !c.b) {
        refused_ = "fused condition without its parts in " + f_.name;
        cc_.jmp(no);
        return;
    }
    a::Label rhs = cc_.newLabel();
    if (c.kind == FusedCondition::And) branch_on(*c.a, rhs, no, rhs);
    else branch_on(*c.a, yes, rhs, rhs);
    cc_.bind(rhs);
    branch_on(*c.b, yes, no, fall);
}

// Stores an owned word (or, for number locals, its double) into the
// local. `taken`: the word is the result of a call handed the old value of
// `dest` (taken_argument, never a number local); the helper may have
// changed that value in place and returned its own word, which stays, so
// the old word is released only when it is another.
void FnAsm::assign_word(LocalId dest, const x86::Gp& owned, bool taken) {
    if (number_[dest]) {
        x86::Xmm v = word_to_double(owned);
        cc_.movapd(nums_[dest], v);
        release_word(owned);
        return;
    }
    // A first assignment overwrites the local's first unit.
    const bool first_at_entry = block_ == 0 && int_mode_ == kNoLoop && dest < entry_first_def_.size() &&
                                entry_first_def_[dest] == statement_k_;
    const bool was_unit = unit_before(words_[dest]) || known_unit(words_[dest]);
    unit_now_.erase(words_[dest].id());
    if (!release_ || never_record(dest) || single_[dest] || passing_[dest] || first_at_entry || was_unit ||
        !maybe_assigned(dest)) {
        cc_.mov(words_[dest], owned);
        return;
    }
    // Taken out after the body when `dest` is unit at every block's edge.
    a::BaseNode* edge = edge_release_begin(dest, statement_k_);
    note_release(dest, statement_k_, edge != nullptr);
    x86::Gp old = word_reg();
    cc_.mov(old, words_[dest]);
    cc_.mov(words_[dest], owned);
    if (edge) edge = cc_.cursor();  // the moves stay
    if (!taken) {
        release_word(old);
        edge_release_end(dest, edge);
        return;
    }
    a::Label kept = cc_.newLabel();
    cc_.cmp(old, owned);
    cc_.je(kept);
    release_word(old);
    cc_.bind(kept);
    edge_release_end(dest, edge);
}

void FnAsm::assign_double(LocalId dest, const x86::Xmm& v) {
    if (number_[dest]) {
        cc_.movapd(nums_[dest], v);
        return;
    }
    assign_word(dest, double_to_word(v));
}

// An argument of a compiled function's call, as a word the callee owns
// (it releases its parameters at return): a word local's word is copied,
// a word made for the call goes to the callee instead of being released.
x86::Gp FnAsm::owned_argument(const MirOperand& o) {
    if (o.reads_local() && !number_[o.local]) return retain_word(words_[o.local]);
    const std::size_t before = temps_.size();
    x86::Gp word = word_of(o);
    temps_.resize(before);
    return word;
}

void FnAsm::release_temps() {
    for (const auto& [t, boxed] : temps_) {
        if (boxed) release_box(t);
        else release_word(t);
    }
    temps_.clear();
}

}  // namespace tovu::jit::asmjit_impl
