// FnAsm's statements: arithmetic (the remainder's integer path), the
// statement kinds and the terminators.
#include <algorithm>
#include <bit>
#include <cmath>

#include "jit/asmjit_fn.h"
#include "jit/constant_word.h"

namespace tovu::jit::asmjit_impl {

namespace {
double remainder_of(double a, double b) { return std::fmod(a, b); }
}  // namespace

// `%`: fmod, with the integer remainder where both operands are whole
// numbers within the 64-bit range: fmod of two such doubles is exact,
// so it is that remainder, and truncating division gives it the
// dividend's sign as fmod does. Only a zero result loses the sign,
// so the dividend's sign bit is or-ed into every result. A divisor of
// 0 or -1 (whose quotient of -2^63 overflows) takes fmod. A constant
// divisor needs no checks; a power of two no division.
x86::Xmm FnAsm::remainder(const x86::Xmm& l, const x86::Xmm& r, const MirOperand* lo, const MirOperand* ro) {
    x86::Xmm out = double_reg();
    a::Label slow = cc_.newLabel(), done = cc_.newLabel();
    x86::Gp ia = word_reg();
    if (lo && lo->reads_local() && int_mode_ != kNoLoop && is_int_[root(lo->local)]) {
        // An integer local of a counting loop's copy: whole, never -0.
        cc_.mov(ia, ints_[root(lo->local)]);
        cc_.sar(ia, kIntShift);
    } else {
        whole_or(ia, l, slow);
    }
    std::int64_t c = 0;
    const bool constant = ro && remainder_constant(*ro, &c);
    const std::uint64_t mag = c < 0 ? 0 - static_cast<std::uint64_t>(c) : static_cast<std::uint64_t>(c);
    x86::Gp rem = word_reg();
    if (constant && std::has_single_bit(mag) && mag <= (std::uint64_t{1} << 31)) {
        // Truncating remainder by 2^k: negative dividends are biased by
        // 2^k - 1 before the mask and the bias taken off after.
        x86::Gp bias = word_reg();
        cc_.mov(bias, ia);
        cc_.sar(bias, 63);
        cc_.shr(bias, 64 - std::countr_zero(mag));
        cc_.lea(rem, x86::ptr(ia, bias));
        cc_.and_(rem, a::Imm(static_cast<std::int64_t>(mag - 1)));
        cc_.sub(rem, bias);
    } else {
        x86::Gp ib = word_reg();
        if (constant) {
            cc_.mov(ib, a::Imm(c));
        } else {
            whole_or(ib, r, slow);
            x86::Gp t = word_reg();
            cc_.lea(t, x86::ptr(ib, 1));
            cc_.cmp(t, 1);
            cc_.jbe(slow);
        }
        cc_.cqo(rem, ia);
        cc_.idiv(rem, ia, ib);
    }
    cc_.xorpd(out, out);
    cc_.cvtsi2sd(out, rem);
    x86::Xmm sign = double_reg();
    cc_.movapd(sign, imm_double(-0.0));
    cc_.andpd(sign, l);
    cc_.orpd(out, sign);
    cc_.jmp(done);
    cc_.bind(slow);
    invoke(&remainder_of, kDoubleType, {d(l), d(r)})->setRet(0, out);
    cc_.bind(done);
    return out;
}

// Jumps to `fail` unless `x` is a whole number within the 64-bit range
// (-0 passes as 0); else sets `out` to it.
void FnAsm::whole_or(const x86::Gp& out, const x86::Xmm& x, const a::Label& fail) {
    cc_.cvttsd2si(out, x);
    x86::Xmm back = double_reg();
    cc_.xorpd(back, back);
    cc_.cvtsi2sd(back, out);
    cc_.ucomisd(x, back);
    cc_.jne(fail);
    cc_.jp(fail);
}

// A constant divisor the integer remainder takes without checks.
bool FnAsm::remainder_constant(const MirOperand& o, std::int64_t* out) {
    if (o.tag != MirConstant::Int && o.tag != MirConstant::Float) return false;
    const double v = constant_double(o);
    constexpr double kBound = 4611686018427387904.0;  // 2^62
    if (!(std::fabs(v) >= 2 && std::fabs(v) <= kBound) || v != std::floor(v)) return false;
    *out = static_cast<std::int64_t>(v);
    return true;
}

x86::Xmm FnAsm::float_op(std::uint8_t op, const x86::Xmm& l, const x86::Xmm& r, const MirOperand* lo,
                         const MirOperand* ro) {
    if (op == 4) return remainder(l, r, lo, ro);
    x86::Xmm out = double_reg();
    cc_.movapd(out, l);
    switch (op) {
        case 0: cc_.addsd(out, r); break;
        case 1: cc_.subsd(out, r); break;
        case 2: cc_.mulsd(out, r); break;
        default: cc_.divsd(out, r); break;
    }
    return out;
}

// `a - b`, `a * b`, `a / b` or `a % b` with a word operand, into a number
// local (these give a number or fail, whatever the operands): two
// numbers are worked out here, anything else (a text read as a number, a
// failure) by the helper, whose number is then unboxed.
void FnAsm::number_from_words(const MirStatement& s) {
    const std::uint8_t op = s.op;
    const MirOperand& l = s.operands[0];
    const MirOperand& r = s.operands[1];
    a::Label dyn = cc_.newLabel(), join = cc_.newLabel();
    // Word operands are read before any branch, so that both paths see
    // them.
    const bool ln = operand_number(l), rn = operand_number(r);
    x86::Gp wa = ln ? x86::Gp() : word_of(l);
    x86::Gp wb = rn ? x86::Gp() : word_of(r);
    auto as_double = [&](const MirOperand& o, bool number, const x86::Gp& word) {
        if (number) return double_of(o);
        a::Label is_number = cc_.newLabel();
        if_number_word(word, is_number);
        cc_.jmp(dyn);
        cc_.bind(is_number);
        x86::Xmm x = double_reg();
        double_of_bits(x, word);
        return x;
    };
    x86::Xmm da = as_double(l, ln, wa);
    x86::Xmm db = as_double(r, rn, wb);
    assign_double(s.dest, float_op(op, da, db, nullptr, &r));
    cc_.jmp(join);
    cc_.bind(dyn);
    // A number operand boxed for the helper, released after it.
    x86::Gp ba = ln ? double_to_word(double_of(l)) : wa;
    x86::Gp bb = rn ? double_to_word(double_of(r)) : wb;
    x86::Gp result = word_reg();
    invoke(in_.runtime.binop, kWordType, {w(ba), w(bb), w(imm_word(op))})->setRet(0, result);
    if (ln) release_word(ba);
    if (rn) release_word(bb);
    assign_word(s.dest, result);
    cc_.bind(join);
}

// `t.left == ()`: a form's record (a view of one too) against a truth
// value or unit is unequal, as the helper finds (values of two kinds never
// are equal). Bound here: `a_other` (the left word is no truth value or
// unit) and `b_other` (the left one is, the right one is not); any other
// two words jump to `helper`. `tb` is a register of the caller's. Only a
// comparison with a constant unit or truth value (`t.left == ()`) looks:
// others (two texts) take the helper as they did.
void FnAsm::form_against_plain(const x86::Gp& wa, const x86::Gp& wb, const x86::Gp& tb, std::uint8_t op,
                               const x86::Gp& result, const PlainLabels& at, bool with_constant) {
    const JitVariantLayout& layout = in_.runtime.variant_layout;
    const bool forms = with_constant && layout.forms_known && in_.runtime.list_layout.known;
    const JitWord unequal = op == 5 ? kFalseWord : kTrueWord;
    cc_.bind(at.b_other);
    if (forms) {
        record_of_kind(wb, WordTag::Boxed, layout.struct_kind, at.helper);
        cc_.mov(result, a::Imm(unequal));
        cc_.jmp(at.join);
    } else {
        cc_.jmp(at.helper);
    }
    cc_.bind(at.a_other);
    if (!forms) return;
    cc_.mov(tb, wb);
    cc_.shr(tb, 48);
    cc_.sub(tb, a::Imm(0x7F00));
    cc_.cmp(tb, a::Imm(2));
    cc_.ja(at.helper);
    record_of_kind(wa, WordTag::Boxed, layout.struct_kind, at.helper);
    cc_.mov(result, a::Imm(unequal));
    cc_.jmp(at.join);
}

void FnAsm::binary(const MirStatement& s) {
    const std::uint8_t op = s.op;
    const MirOperand& l = s.operands[0];
    const MirOperand& r = s.operands[1];
    if (op == 11 || op == 12) {
        if (operand_bool(l) && operand_bool(r)) {
            // Two truth values: false's word is below true's, so && keeps
            // the lower word and || the higher, with no bits made of them.
            static_assert(kFalseWord < kTrueWord);
            x86::Gp a = word_of(l), b = word_of(r), out = word_reg();
            cc_.mov(out, a);
            cc_.cmp(out, b);
            if (op == 11) cc_.cmova(out, b);
            else cc_.cmovb(out, b);
            assign_word(s.dest, out);
            return;
        }
        x86::Gp ta = truth(l);
        x86::Gp tb = truth(r);
        x86::Gp both = word_reg();
        cc_.mov(both, ta);
        if (op == 11) cc_.and_(both, tb);
        else cc_.or_(both, tb);
        assign_word(s.dest, bool_to_word(both));
        return;
    }
    if (op < 4 && number_items_binary(s)) return;
    if (op >= 5 && op <= 10 && compared_items_binary(s)) return;
    if (op >= 5 && op <= 10 && compared_length_binary(s)) return;
    if (operand_number(l) && operand_number(r) && op < 4) {
        // Straight into a number local unless the right operand reads
        // it (the left one is copied in first).
        const bool into_dest = number_[s.dest] && !(r.reads_local() && r.local == s.dest);
        x86::Xmm da = double_of(l);
        a::Operand db = arith_operand(r);
        x86::Xmm out = into_dest ? nums_[s.dest] : double_reg();
        if (out.id() != da.id()) cc_.movapd(out, da);
        switch (op) {
            case 0: cc_.emit(x86::Inst::kIdAddsd, out, db); break;
            case 1: cc_.emit(x86::Inst::kIdSubsd, out, db); break;
            case 2: cc_.emit(x86::Inst::kIdMulsd, out, db); break;
            default: cc_.emit(x86::Inst::kIdDivsd, out, db); break;
        }
        if (!into_dest) assign_double(s.dest, out);
        return;
    }
    if (operand_number(l) && operand_number(r)) {
        x86::Xmm da = double_of(l);
        x86::Xmm db = double_of(r);
        if (op < 5) {
            assign_double(s.dest, float_op(op, da, db, &l, &r));
        } else if (answer_jumps()) {
            compare_jump(op, da, db, answer_->yes, answer_->no, a::Label());
            answer_->taken = true;
        } else {
            assign_word(s.dest, bool_to_word(compare_value(op, da, db)));
        }
        return;
    }
    if (text_equality(s)) return;
    if (op >= 5 && op <= 10 && operand_number(l) != operand_number(r)) {
        number_against_word(s);
        return;
    }
    if (number_[s.dest] && op >= 1 && op <= 4) {
        number_from_words(s);
        return;
    }
    x86::Gp wa = word_of(l);
    x86::Gp wb = word_of(r);
    x86::Gp result = word_reg();
    const bool jumps = op >= 5 && op <= 10 && answer_jumps();
    words_binary(s, wa, wb, result, jumps);
    answer_word(jumps, s.dest, result);
}

// A comparison of a number with a word (`i < n`, `x == 1`): a number word
// is compared as a double where it is, anything else by the helper, to
// which alone the number goes as a word of its own.
void FnAsm::number_against_word(const MirStatement& s) {
    const MirOperand& l = s.operands[0];
    const MirOperand& r = s.operands[1];
    const bool left_number = operand_number(l);
    x86::Xmm dn = double_of(left_number ? l : r);
    x86::Gp word = word_of(left_number ? r : l);
    x86::Gp result = word_reg();
    const bool jumps = answer_jumps();
    a::Label join = cc_.newLabel();
    compare_number_with_word(jumps, s.op, dn, word, left_number, result, join);
    cc_.bind(join);
    answer_word(jumps, s.dest, result);
}

void FnAsm::compare_number_with_word(bool jumps, std::uint8_t op, const x86::Xmm& dn, const x86::Gp& word,
                                     bool number_left, const x86::Gp& result, const a::Label& join) {
    a::Label other = cc_.newLabel(), number = cc_.newLabel();
    if_number_word(word, number);
    cc_.jmp(other);
    cc_.bind(number);
    {
        x86::Xmm dw = double_reg();
        double_of_bits(dw, word);
        answer_compare(jumps, op, number_left ? dn : dw, number_left ? dw : dn, result, join);
    }
    cc_.bind(other);
    x86::Gp boxed = double_to_word(dn);
    invoke(in_.runtime.binop, kWordType,
           {w(number_left ? boxed : word), w(number_left ? word : boxed), w(imm_word(op))})
        ->setRet(0, result);
    release_box(boxed);
}

// The operator of `s` on the words `wa` and `wb` of its operands: numbers
// worked out here, truth values, units, forms and texts compared here,
// anything else by the helper; the answer's word goes to `result`.
void FnAsm::words_binary(const MirStatement& s, const x86::Gp& wa, const x86::Gp& wb, const x86::Gp& result,
                         bool jumps) {
    const std::uint8_t op = s.op;
    const MirOperand& l = s.operands[0];
    const MirOperand& r = s.operands[1];
    a::Label dyn = cc_.newLabel(), first_number = cc_.newLabel(), numbers = cc_.newLabel(),
             join = cc_.newLabel();
    if_number_word(wa, first_number);
    cc_.jmp(dyn);
    cc_.bind(first_number);
    if_number_word(wb, numbers);
    cc_.jmp(dyn);
    cc_.bind(numbers);
    {
        x86::Xmm da = double_reg(), db = double_reg();
        double_of_bits(da, wa);
        double_of_bits(db, wb);
        if (op < 5) {
            cc_.mov(result, double_to_word(float_op(op, da, db, nullptr, &r)));
            cc_.jmp(join);
        } else {
            answer_compare(jumps, op, da, db, result, join);
        }
    }
    cc_.bind(dyn);
    if (op == 5 || op == 6) {
        // Two truth values or units (`!xs[i]` compares an item with
        // false) are equal when their kinds are, as the helper finds:
        // a word's top 16 bits, 0x7F00 + its kind, are 0x7F00-0x7F02.
        a::Label helper = cc_.newLabel(), a_other = cc_.newLabel(), b_other = cc_.newLabel();
        x86::Gp ta = word_reg(), tb = word_reg();
        cc_.mov(ta, wa);
        cc_.shr(ta, 48);
        cc_.sub(ta, a::Imm(0x7F00));
        cc_.cmp(ta, a::Imm(2));
        cc_.ja(a_other);
        cc_.mov(tb, wb);
        cc_.shr(tb, 48);
        cc_.sub(tb, a::Imm(0x7F00));
        cc_.cmp(tb, a::Imm(2));
        cc_.ja(b_other);
        x86::Gp equal = word_reg();
        cc_.xor_(equal.r32(), equal.r32());
        cc_.cmp(ta, tb);
        if (op == 5) cc_.sete(equal.r8());
        else cc_.setne(equal.r8());
        cc_.mov(result, bool_to_word(equal));
        cc_.jmp(join);
        auto plain_constant = [](const MirOperand& o) {
            return o.tag == MirConstant::Unit || o.tag == MirConstant::Bool;
        };
        form_against_plain(wa, wb, tb, op, result, {a_other, b_other, helper, join},
                           plain_constant(l) || plain_constant(r));
        cc_.bind(helper);
        a::Label other = cc_.newLabel();
        texts_compared(wa, wb, op == 5, result, join, other);
        cc_.bind(other);
    }
    if (op == 0 && in_.runtime.text_join) {
        // (text_join takes anything else to the operator.)
        const std::uint64_t given = join_given(s, true, true);
        invoke(in_.runtime.text_join, kWordType, {w(wa), w(wb), w(imm_word(given))})->setRet(0, result);
        join_taken(s, given, result);
        cc_.bind(join);
        return;
    }
    invoke(in_.runtime.binop, kWordType, {w(wa), w(wb), w(imm_word(op))})->setRet(0, result);
    cc_.bind(join);
}

// Whether `a + b` gives up its local on `side` (0: `a`, 1: `b`), one this
// function owns and the statement reads once: the result overwrites it
// (`s = s + w`), or no later statement reads it before it is assigned
// again (`t = s + w` with `s` assigned after, `"M" + t` of a `t` made for
// it). Its text may then take the other's characters in place.
// Parameters, locals sharing a register, views and borrowed words stay.
bool FnAsm::join_gives(const MirStatement& s, std::size_t side) {
    const MirOperand& l = s.operands[side];
    const MirOperand& r = s.operands[1 - side];
    if (!release_ || inlined_ || block_ >= f_.blocks.size() || !l.reads_local()) return false;
    const LocalId a = l.local;
    if (a == 0 || a <= f_.param_count || a >= f_.local_count() || s.dest >= f_.local_count() || number_[a] ||
        number_[s.dest] || never_record(a) || alias_[a] || aliased_[a] || borrowed(a) || view_keeps(a) ||
        view_locals_.count(a) || split_of(a) || (r.reads_local() && r.local == a))
        return false;
    if (s.dest == a) return true;
    const std::vector<LocalSet>& live = statement_live(block_);
    return statement_k_ + 1 < live.size() && !live[statement_k_ + 1].contains(a);
}

std::uint64_t FnAsm::join_given(const MirStatement& s, bool left_may, bool right_may) {
    std::uint64_t given = 0;
    if (left_may && join_gives(s, 0)) given |= JitRuntime::kJoinGivesLeft;
    if (right_may && join_gives(s, 1)) given |= JitRuntime::kJoinGivesRight;
    return given;
}

// A local given up whose text became the result holds unit now, so
// nothing releases it (the caller's assignment overwrites it when it is
// the destination).
void FnAsm::join_taken(const MirStatement& s, std::uint64_t given, const x86::Gp& result) {
    for (std::size_t side = 0; side < 2; ++side) {
        if (!(given & (side == 0 ? JitRuntime::kJoinGivesLeft : JitRuntime::kJoinGivesRight))) continue;
        a::Label kept = cc_.newLabel();
        const x86::Gp& word = words_[s.operands[side].local];
        cc_.cmp(word, result);
        cc_.jne(kept);
        cc_.mov(word, a::Imm(kUnitWord));
        cc_.bind(kept);
    }
}

void FnAsm::statement(const MirStatement& s) {
    next_statement();
    if (!split_.empty() && split_statement(s)) {
        release_temps();
        lists_after(s);
        return;
    }
    switch (s.kind) {
        case MirStatementKind::Use: {
            const MirOperand& o = s.operands[0];
            if (alias_[s.dest]) break;
            if (number_[s.dest]) {
                cc_.movapd(nums_[s.dest], double_of(o));
            } else if (o.reads_local() && number_[o.local]) {
                assign_double(s.dest, double_of(o));
            } else if (moves_parameter_) {
                // The parameter's reference moves; its return-time release
                // then finds unit.
                x86::Gp owned = word_reg();
                cc_.mov(owned, words_[o.local]);
                set_unit(words_[o.local], /*entry_move=*/true);
                assign_word(s.dest, owned);
            } else {
                x86::Gp owned = retain_word(word_of(o));
                release_temps();
                assign_word(s.dest, owned);
            }
            break;
        }
        case MirStatementKind::Binary:
            if (s.op > 12) {
                refused_ = "operator " + std::to_string(s.op) + " in " + f_.name;
                return;
            }
            binary(s);
            break;
        case MirStatementKind::Unary: {
            const MirOperand& o = s.operands[0];
            if (s.op == 1) {
                x86::Gp t = truth(o);
                cc_.xor_(t, 1);
                assign_word(s.dest, bool_to_word(t));
            } else if (s.op != 0) {
                // No such operator: the operand passes unchanged.
                if (operand_number(o)) assign_double(s.dest, double_of(o));
                else assign_word(s.dest, retain_word(word_of(o)));
            } else if (operand_number(o)) {
                // 0 - x, as the interpreter negates (so -(0) is +0).
                x86::Xmm out = double_reg();
                cc_.xorpd(out, out);
                cc_.subsd(out, double_of(o));
                assign_double(s.dest, out);
            } else {
                x86::Gp word = word_of(o);
                x86::Gp r = call_word(in_.runtime.binop,
                                      {w(imm_word(std::bit_cast<std::uint64_t>(0.0))), w(word), w(imm_word(1))});
                assign_word(s.dest, r);
            }
            break;
        }
        case MirStatementKind::Call: call(s); break;
        case MirStatementKind::Aggregate: list_literal(s); break;
        case MirStatementKind::IndexGet: index_get(s); break;
        case MirStatementKind::InlineAsm:
            // The interpreter gives unit for inline assembly.
            assign_word(s.dest, imm_word(kUnitWord));
            break;
        case MirStatementKind::StorageLive: break;
        default:
            // Kinds without a compiled form: those that assign give the
            // number 0, the others leave no code.
            if (!is_assign(s.kind) || alias_[s.dest]) break;
            if (number_[s.dest]) {
                x86::Xmm zero = double_reg();
                cc_.xorpd(zero, zero);
                assign_double(s.dest, zero);
            } else {
                assign_word(s.dest, imm_word(0));
            }
            break;
    }
    release_temps();
    lists_after(s);
}

void FnAsm::terminator(const MirTerminator& t) {
    next_statement();
    forget_lists();
    switch (t.kind) {
        case MirTerminator::Goto:
            if (!test_header_here(t.target)) jump_to(target_label(t.target));
            break;
        case MirTerminator::Switch: {
            const BlockId yes = mir::switch_target(t, true), no = mir::switch_target(t, false);
            if (operand_bool(t.discr)) {
                // A boolean (a comparison, a match arm's test) holds true
                // or false and nothing else: its word is compared once,
                // without a truth value made of it first.
                x86::Gp word = word_of(t.discr), true_word = imm_word(kTrueWord);
                release_temps();
                cc_.cmp(word, true_word);
                cc_.je(target_label(yes));
                jump_to(target_label(no));
                break;
            }
            x86::Gp c = truth(t.discr);
            release_temps();
            cc_.test(c, c);
            cc_.jnz(target_label(yes));
            jump_to(target_label(no));
            break;
        }
        case MirTerminator::Return: {
            // A return releases the parameters and the locals some path
            // to it may have assigned (every other local still holds its
            // first unit). Returns that release the same words share one
            // epilogue: the first of them emits it and the others jump
            // there. Past kMaxEpilogues of them, one more is emitted only
            // while the words all of them release stay within what
            // kMaxEpilogues epilogues releasing every local would (a match
            // of many arms, each returning with its own few locals, keeps
            // them all); the rest share one that releases every local,
            // and every local it may read unassigned then needs its first
            // unit stored at the entry of every call. An integer loop's
            // copy holds its numbers elsewhere, so its returns keep their
            // own.
            // Words known to hold unit here (moved on in this block) are
            // not released, so they are part of the epilogue's key.
            std::vector<bool> assigned = release_ ? assigned_before(block_, f_.blocks[block_].statements.size())
                                                  : std::vector<bool>(f_.local_count(), true);
            if (int_mode_ == kNoLoop) {
                const std::size_t n = assigned.size();
                auto key = [&] {
                    std::vector<bool> k = assigned;
                    const std::vector<bool> units = units_at_return();
                    k.insert(k.end(), units.begin(), units.end());
                    return k;
                };
                std::vector<bool> wanted = key();
                auto same = std::find_if(epilogues_.begin(), epilogues_.end(),
                                         [&](const auto& e) { return e.first == wanted; });
                if (same == epilogues_.end() && epilogues_.size() >= kMaxEpilogues &&
                    !epilogue_within_budget(assigned)) {
                    assigned.assign(n, true);
                    unit_now_.clear();
                    wanted = key();
                    same = std::find_if(epilogues_.begin(), epilogues_.end(),
                                        [&](const auto& e) { return e.first == wanted; });
                }
                if (same != epilogues_.end()) {
                    // The shared epilogue releases the same locals on this
                    // path, which may leave some of them unassigned where
                    // the first path did not: those keep their first unit.
                    if (release_) {
                        for (LocalId l = 1; l < f_.local_count(); ++l)
                            if ((l <= f_.param_count || assigned[l]) && !alias_[l] && owns_at_end(l))
                                note_release(l, kBlockEnd);
                    }
                    cc_.jmp(same->second);
                    break;
                }
                epilogue_words_ += released_words(assigned);
                epilogues_.emplace_back(wanted, cc_.newLabel());
                cc_.bind(epilogues_.back().second);
            }
            x86::Xmm dresult;
            x86::Gp wresult;
            if (split_of(0)) {
                split_return();
                wresult = imm_word(kUnitWord);
            } else if (!number_[0]) wresult = words_[0];
            else if (shape_.number_result) dresult = nums_[0];
            else wresult = double_to_word(nums_[0]);
            if (release_) {
                // A function owns its parameters (its callers hand over
                // copies) but those it only reads; a closure's function
                // borrows its arguments and captured words but for the
                // parameters it takes.
                for (LocalId l = 1; l < f_.local_count(); ++l) {
                    if (number_[l] || never_record(l) || borrowed(l) || passing_[l] || split_of(l) || !owns_at_end(l))
                        continue;
                    if (l > f_.param_count && !assigned[l]) continue;
                    a::BaseNode* edge = edge_release_begin(l, kBlockEnd);
                    note_release(l, kBlockEnd, edge != nullptr);
                    release_word(words_[l]);
                    edge_release_end(l, edge);
                }
                release_split_words(assigned);
            }
            if (tracked_) {
                clear_loop_frames();
                x86::Gp base = imm_word(reinterpret_cast<std::uint64_t>(&call_frames()));
                cc_.mov(frame_name(base), a::Imm(0));
            }
            if (inlined_) {
                cc_.movapd(inlined_->result, dresult);
                cc_.jmp(inlined_->done);
            } else if (shape_.number_result) {
                cc_.ret(dresult);
            } else {
                cc_.ret(wresult);
            }
            break;
        }
        case MirTerminator::Unreachable: cc_.ud2(); break;
    }
}

}  // namespace tovu::jit::asmjit_impl
