// FnAsm's list items in compiled code: an item read, `xs = list_set(xs,
// i, v)` and `xs = list_push(xs, v)` on a list only that local holds, and
// `len(xs)` of a list (with `sqrt` and `abs` of a number, guarded alike),
// done on the list record where the runtime's layout
// (JitListLayout) places it, for numbers, booleans and unit at whole
// indices within the list. Everything else (another value, an index past
// the end or no whole number, a list another word or value shares, a
// name that no longer means the built-in) takes the helper or the call by
// name, which answer as the interpreter does.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

#include "jit/asmjit_fn.h"
#include "jit/constant_word.h"

namespace tovu::jit::asmjit_impl {

namespace {

// A constant a list item holds as it is: a number, a boolean or unit.
bool plain_constant(const MirOperand& o, const JitRuntime& rt) {
    if (!o.is_constant()) return false;
    const std::optional<JitWord> w = constant_word(o, rt);
    return w && !is_record_word(*w);
}

}  // namespace

// Jumps to `slow` unless `word` is a list word whose record holds a list
// (and, with `only_holder`, the word is the record's one holder and the
// list object has no other owner: it may change in place); sets `object`
// to the list object.
void FnAsm::list_object(const x86::Gp& word, const x86::Gp& object, const a::Label& slow, bool only_holder) {
    const JitListLayout& layout = in_.runtime.list_layout;
    x86::Gp rec = record_of_kind(word, WordTag::List, layout.list_kind, slow);
    if (only_holder) {
        cc_.cmp(x86::byte_ptr(rec, layout.constant_at), 0);
        cc_.jne(slow);
        cc_.cmp(x86::dword_ptr(rec, layout.holders_at), 1);
        cc_.jne(slow);
    }
    cc_.mov(object, x86::qword_ptr(rec, layout.object_at));
    cc_.test(object, object);
    cc_.jz(slow);
    if (only_holder) {
        cc_.cmp(x86::dword_ptr(object, layout.owners_at), 1);
        cc_.jne(slow);
    }
}

// Sets `out` to the index operand as a whole number, or jumps to `slow`
// when it is none (a fraction, NaN, no number, beyond the 64-bit range);
// -0 is 0, as the helpers read it.
void FnAsm::whole_index(const MirOperand& o, const x86::Gp& out, const a::Label& slow) {
    if (!o.reads_local()) {
        const double d = o.tag == MirConstant::Int || o.tag == MirConstant::Float ? constant_double(o) : -1.0;
        if (d >= 0 && d < 9007199254740992.0 && d == std::floor(d)) cc_.mov(out, a::Imm(static_cast<std::int64_t>(d)));
        else cc_.jmp(slow);
        return;
    }
    if (int_mode_ != kNoLoop && is_int_[root(o.local)]) {
        // An integer local of a counting loop's copy: whole, never -0.
        cc_.mov(out, ints_[root(o.local)]);
        cc_.sar(out, kIntShift);
        return;
    }
    if (number_[o.local]) {
        whole_or(out, nums_[o.local], slow);
        return;
    }
    const x86::Gp& w = words_[o.local];
    a::Label number = cc_.newLabel();
    if_number_word(w, number);
    cc_.jmp(slow);
    cc_.bind(number);
    x86::Xmm x = double_reg();
    double_of_bits(x, w);
    whole_or(out, x, slow);
}

// Sets `item` to the address of item `index` of the list object, or jumps
// to `slow` when the index is not within the list (`index` is changed).
void FnAsm::item_address(const x86::Gp& object, const x86::Gp& index, const x86::Gp& item, const a::Label& slow) {
    const JitListLayout& layout = in_.runtime.list_layout;
    x86::Gp begin = word_reg(), bytes = word_reg();
    cc_.mov(begin, x86::qword_ptr(object, layout.begin_at));
    cc_.mov(bytes, x86::qword_ptr(object, layout.end_at));
    cc_.sub(bytes, begin);
    // Compared unsigned, a negative index is past the end too; below the
    // byte count, its product with the item size cannot overflow.
    cc_.cmp(index, bytes);
    cc_.jae(slow);
    cc_.imul(index, index, a::Imm(static_cast<std::int64_t>(layout.item_size)));
    cc_.cmp(index, bytes);
    cc_.jae(slow);
    cc_.lea(item, x86::ptr(begin, index));
}

// Where the items of the list in `word` lie, into `span` (made valid); a
// byte count of 0 when the word holds no list, so that every read of it
// until it changes takes the helper, which answers for any value.
void FnAsm::find_span(const x86::Gp& word, const x86::Gp& object, ListSpan& span) {
    if (!span.begin.isValid()) span.begin = cc_.newGpq(), span.bytes = cc_.newGpq();
    a::Label no_list = cc_.newLabel();
    list_object(word, object, no_list, false);
    span_or_none(object, span, no_list);
    span.valid = true;
}

// Sets `span` to where the items of the list object lie; at `none`
// (bound here, jumped to before), to a byte count of 0.
void FnAsm::span_or_none(const x86::Gp& object, const ListSpan& span, const a::Label& none) {
    const JitListLayout& layout = in_.runtime.list_layout;
    a::Label found = cc_.newLabel();
    cc_.mov(span.begin, x86::qword_ptr(object, layout.begin_at));
    cc_.mov(span.bytes, x86::qword_ptr(object, layout.end_at));
    cc_.sub(span.bytes, span.begin);
    cc_.jmp(found);
    cc_.bind(none);
    cc_.xor_(span.bytes.r32(), span.bytes.r32());
    cc_.bind(found);
}

// item_address on the span a list read before kept.
void FnAsm::item_in_span(const ListSpan& span, const x86::Gp& index, const x86::Gp& item, const a::Label& slow) {
    const JitListLayout& layout = in_.runtime.list_layout;
    cc_.cmp(index, span.bytes);
    cc_.jae(slow);
    cc_.imul(index, index, a::Imm(static_cast<std::int64_t>(layout.item_size)));
    cc_.cmp(index, span.bytes);
    cc_.jae(slow);
    cc_.lea(item, x86::ptr(span.begin, index));
}

// The span of row `at` of the list of rows in `grid`, found unless the
// run found it already (the index a local: a constant index is found
// each time); it never jumps: a grid that is no list, an index that is no
// whole number within it or a row that is no list gives a byte count of
// 0, so that every read of it takes its helpers.
FnAsm::ListSpan FnAsm::find_row_span(const x86::Gp& grid, const MirOperand& at) {
    ListSpan once;
    const bool kept = at.reads_local();
    ListSpan& span = kept ? row_spans_[{grid.id(), root(at.local)}] : once;
    if (span.valid) return span;
    if (!span.begin.isValid()) span.begin = cc_.newGpq(), span.bytes = cc_.newGpq();
    const JitListLayout& layout = in_.runtime.list_layout;
    ListSpan& rows = list_spans_[grid.id()];
    if (!rows.valid) find_span(grid, word_reg(), rows);
    a::Label none = cc_.newLabel();
    x86::Gp index = word_reg(), item = word_reg(), object = word_reg();
    whole_index(at, index, none);
    item_in_span(rows, index, item, none);
    cc_.cmp(x86::byte_ptr(item), a::Imm(layout.list_kind));
    cc_.jne(none);
    cc_.mov(object, x86::qword_ptr(item, layout.object_at - layout.kind_at));
    cc_.test(object, object);
    cc_.jz(none);
    span_or_none(object, span, none);
    span.valid = kept;
    return span;
}

// After a statement: the spans it may change are forgotten. An item read,
// an operator, a copy, a match arm's test or part read and the built-ins
// that change no list (`len`, `sqrt`, `abs`) change only their own
// local's word; anything else (a call, which may hand a local over or
// empty it, a list statement, a parameter moved into a local) forgets
// them all.
void FnAsm::lists_after(const MirStatement& s) {
    if (list_spans_.empty() && row_spans_.empty()) return;
    bool own_only = false;
    switch (s.kind) {
        case MirStatementKind::IndexGet:
        case MirStatementKind::Binary:
        case MirStatementKind::Unary:
        case MirStatementKind::InlineAsm:
        case MirStatementKind::StorageLive: own_only = true; break;
        case MirStatementKind::Use: own_only = !moves_parameter_; break;
        case MirStatementKind::Call: {
            const MirOperand& callee = s.callee();
            if (callee.tag != MirConstant::FnRef) break;
            const std::string& name = callee.constant.text;
            if (name == kPatternTest || name == kPatternPart) {
                own_only = true;
                break;
            }
            if (code_.callees.index.count(name) || !in_.runtime.inline_builtin) break;
            const std::uint64_t* guard = nullptr;
            const InlineBuiltin form = in_.runtime.inline_builtin(name, &guard);
            own_only = form == InlineBuiltin::Len || form == InlineBuiltin::HashInt ||
                       form == InlineBuiltin::StrFind || form == InlineBuiltin::Min ||
                       form == InlineBuiltin::Max || form == InlineBuiltin::Clamp ||
                       form == InlineBuiltin::ListGet || form == InlineBuiltin::TextChar || number_form(form);
            break;
        }
        default: break;
    }
    if (!own_only) {
        // A list changed in place by its one local keeps its span, found
        // anew on the path that called the built-in by name, and what
        // list_set found of it.
        const std::optional<std::uint32_t> kept = kept_span_;
        const std::optional<std::uint32_t> owned = kept_owned_;
        kept_span_.reset();
        kept_owned_.reset();
        forget_lists();
        if (kept) list_spans_[*kept].valid = true;
        if (owned) owned_lists_[*owned].valid = true;
        return;
    }
    if (!owned_lists_.empty()) {
        // A call by name (the slow path of len, sqrt and abs) may run a
        // loaded script's code; a copy may count another holder of the
        // list it reads, and an operator given the list may answer with
        // that very list. An item read leaves its list as it was.
        if (s.kind == MirStatementKind::Call) {
            for (auto& [id, o] : owned_lists_) o.valid = false;
        } else {
            for (std::size_t i = 0; i < s.operands.size(); ++i) {
                const MirOperand& o = s.operands[i];
                if ((s.kind == MirStatementKind::IndexGet && i == 0) || !o.reads_local() || o.local >= words_.size() ||
                    number_[o.local])
                    continue;
                if (auto it = owned_lists_.find(words_[o.local].id()); it != owned_lists_.end())
                    it->second.valid = false;
            }
        }
    }
    if (is_assign(s.kind) && s.dest < words_.size() && !row_spans_.empty()) {
        // A row found for an index or grid this statement assigns is found again.
        const LocalId d = root(s.dest);
        for (auto& [key, span] : row_spans_)
            if (key.second == d || (!number_[s.dest] && key.first == words_[s.dest].id())) span.valid = false;
    }
    if (!is_assign(s.kind) || s.dest >= words_.size() || number_[s.dest]) return;
    if (auto it = list_spans_.find(words_[s.dest].id()); it != list_spans_.end()) it->second.valid = false;
    if (auto it = owned_lists_.find(words_[s.dest].id()); it != owned_lists_.end()) it->second.valid = false;
}

// Jumps to `slow` unless the item holds a number, a boolean or unit (a
// value that owns nothing, overwritten without being destroyed).
void FnAsm::unless_plain_item(const x86::Gp& item, const a::Label& slow) {
    const JitListLayout& layout = in_.runtime.list_layout;
    x86::Gp kind = word_reg(), mask = word_reg();
    cc_.movzx(kind.r32(), x86::byte_ptr(item));
    cc_.mov(mask.r32(), a::Imm((1u << layout.number_kind) | (1u << layout.bool_kind) | (1u << layout.unit_kind)));
    cc_.bt(mask.r32(), kind.r32());
    cc_.jnc(slow);
}

// Whether store_plain can take the operand: a number, a word local
// (tested as it runs) or a constant that is no record.
bool FnAsm::plain_storable(const MirOperand& o) const {
    return operand_number(o) || o.reads_local() || plain_constant(o, in_.runtime);
}

// Stores the operand into the item as the value it stands for when that
// is a number, a boolean or unit, else jumps to `slow` before storing
// anything.
void FnAsm::store_plain(const x86::Gp& item, const MirOperand& o, const a::Label& slow) {
    const JitListLayout& layout = in_.runtime.list_layout;
    const x86::Mem kind = x86::qword_ptr(item);
    const x86::Mem bits = x86::qword_ptr(item, layout.bits_at);
    if (operand_number(o)) {
        x86::Xmm x = double_of(o);
        cc_.mov(kind, a::Imm(layout.number_kind));
        cc_.movsd(bits, x);
        return;
    }
    x86::Gp w = word_of(o);
    if (const JitWord* k = known(w)) {
        if (is_number_word(*k)) {
            cc_.mov(kind, a::Imm(layout.number_kind));
            cc_.mov(bits, w);
        } else if (*k == kTrueWord || *k == kFalseWord) {
            cc_.mov(kind, a::Imm(layout.bool_kind));
            cc_.mov(bits, a::Imm(*k == kTrueWord ? 1 : 0));
        } else if (*k == kUnitWord) {
            cc_.mov(kind, a::Imm(layout.unit_kind));
        } else {
            cc_.jmp(slow);
        }
        return;
    }
    a::Label number = cc_.newLabel(), truth = cc_.newLabel(), falsity = cc_.newLabel(), stored = cc_.newLabel();
    if_number_word(w, number);
    x86::Gp c = word_reg();
    cc_.mov(c, a::Imm(kTrueWord));
    cc_.cmp(w, c);
    cc_.je(truth);
    cc_.mov(c, a::Imm(kFalseWord));
    cc_.cmp(w, c);
    cc_.je(falsity);
    cc_.mov(c, a::Imm(kUnitWord));
    cc_.cmp(w, c);
    cc_.jne(slow);
    cc_.mov(kind, a::Imm(layout.unit_kind));
    cc_.jmp(stored);
    cc_.bind(truth);
    cc_.mov(kind, a::Imm(layout.bool_kind));
    cc_.mov(bits, a::Imm(1));
    cc_.jmp(stored);
    cc_.bind(falsity);
    cc_.mov(kind, a::Imm(layout.bool_kind));
    cc_.mov(bits, a::Imm(0));
    cc_.jmp(stored);
    cc_.bind(number);
    cc_.mov(kind, a::Imm(layout.number_kind));
    cc_.mov(bits, w);
    cc_.bind(stored);
}

// The address of the list's item at `at` on the list's span (found first
// when not known); a jump to `slow` for an index that is no whole number
// within the list, or no list.
x86::Gp FnAsm::item_of_list(const x86::Gp& base, const MirOperand& at, const a::Label& slow) {
    x86::Gp object = word_reg(), index = word_reg(), item = word_reg();
    ListSpan& span = list_spans_[base.id()];
    if (!span.valid) find_span(base, object, span);
    whole_index(at, index, slow);
    item_in_span(span, index, item, slow);
    return item;
}

// `x = xs[i]` into a number local (the list proved one of numbers, so
// the read gives a number or fails): a number item's double read where
// it lies, no word made or released; anything else takes the item read's
// helper, which fails as the read fails, and its word's number.
bool FnAsm::number_item_get(const MirStatement& s) {
    const MirOperand& base_operand = s.operands[0];
    const MirOperand& at_operand = s.operands[1];
    const JitListLayout& layout = in_.runtime.list_layout;
    if (s.dest >= words_.size() || !number_[s.dest] || !layout.known || !base_operand.reads_local() ||
        number_[base_operand.local])
        return false;
    x86::Gp base = word_of(base_operand);
    a::Label slow = cc_.newLabel(), done = cc_.newLabel();
    const x86::Gp item = item_of_list(base, at_operand, slow);
    cc_.cmp(x86::byte_ptr(item), a::Imm(layout.number_kind));
    cc_.jne(slow);
    x86::Xmm x = double_reg();
    cc_.movsd(x, x86::qword_ptr(item, layout.bits_at));
    assign_double(s.dest, x);
    cc_.jmp(done);
    cc_.bind(slow);
    const bool number_index = at_operand.reads_local() && number_[at_operand.local];
    x86::Gp index = number_index ? double_to_word(double_of(at_operand)) : word_of(at_operand);
    x86::Gp result = word_reg();
    invoke(in_.runtime.index_get, kWordType, {w(base), w(index)})->setRet(0, result);
    if (number_index) release_box(index);
    assign_word(s.dest, result);
    cc_.bind(done);
    return true;
}

// `base[index]`: a number, boolean or unit at a whole index within a list
// is read here; anything else calls the helper.
void FnAsm::index_get(const MirStatement& s) {
    if (number_items_.count({block_, statement_k_})) return;  // the operator after it reads the item
    if (auto row = rows_in_place_.find({block_, statement_k_}); row != rows_in_place_.end()) {
        row_item_get(s, row->second);
        return;
    }
    if (number_item_get(s)) return;
    const MirOperand& base_operand = s.operands[0];
    const MirOperand& index_operand = s.operands[1];
    x86::Gp base = word_of(base_operand);
    if (!in_.runtime.list_layout.known || !base_operand.reads_local()) {
        x86::Gp index = word_of(index_operand);
        assign_word(s.dest, call_word(in_.runtime.index_get, {w(base), w(index)}));
        return;
    }
    // A number local's index becomes a word only on the helper's path.
    const bool number_index = index_operand.reads_local() && number_[index_operand.local];
    x86::Gp index = number_index ? x86::Gp() : word_of(index_operand);
    x86::Gp result = word_reg();
    a::Label slow = cc_.newLabel(), done = cc_.newLabel();
    const x86::Gp item = item_of_list(base, index_operand, slow);
    // An item nothing reads again through this local may be moved out of
    // the list (the runtime does so only when no other word or value holds
    // it), so the local it goes to is the only holder of what it held.
    // (A view's list is no one's to move from.) An item put back at the
    // same index before the list is read again is taken only while the
    // names of the built-ins on the way mean them.
    std::vector<const std::uint64_t*> put_back_guards;
    // (Nor is a list any view reads from while that view is live: a view
    // handed to a call copies the item's record without holding it, so the
    // item moved out here and changed or freed by its new holder would
    // change or free what the callee reads.)
    const bool take = in_.runtime.index_take && !view_locals_.count(base_operand.local) &&
                      !view_keeps(base_operand.local) &&
                      (item_never_read_again(s) || item_put_back(s, put_back_guards));
    const std::vector<MirOperand> apart = put_back_guards.empty() ? std::vector<MirOperand>{} : put_back_apart_;
    a::Label record = cc_.newLabel();
    read_plain(item, 0, result, done, record);
    cc_.bind(record);
    if (views_.count({block_, statement_k_})) {
        // Lent to a call through a value only where its function reads the
        // parameter alone; copied below elsewhere.
        a::Label copy;
        if (auto lent = lent_to_values_.find({block_, statement_k_}); lent != lent_to_values_.end()) {
            copy = cc_.newLabel();
            unless_closure_borrows(lent->second.first, lent->second.second, copy);
        }
        view_of_item(item, result, done, slow, text_views_.count({block_, statement_k_}) != 0);
        if (copy.isValid()) cc_.bind(copy);
    }
    // Any other item (a number that needs a box of its own too) is
    // copied into a record of its own.
    if (!take && in_.runtime.item_copy) {
        set_callee_depth();
        invoke(in_.runtime.item_copy, kWordType, {w(item)})->setRet(0, result);
        cc_.jmp(done);
    }
    cc_.bind(slow);
    text_item(base, index_operand, result, done);
    if (number_index) index = double_to_word(double_of(index_operand));
    if (!put_back_guards.empty()) {
        a::Label copy = cc_.newLabel(), read = cc_.newLabel();
        for (const std::uint64_t* guard : put_back_guards) guard_test(guard, copy);
        unless_items_apart(index_operand, apart, copy);
        invoke(in_.runtime.index_take, kWordType, {w(base), w(index)})->setRet(0, result);
        cc_.jmp(read);
        cc_.bind(copy);
        invoke(in_.runtime.index_get, kWordType, {w(base), w(index)})->setRet(0, result);
        cc_.bind(read);
    } else {
        auto* helper = take ? in_.runtime.index_take : in_.runtime.index_get;
        invoke(helper, kWordType, {w(base), w(index)})->setRet(0, result);
    }
    if (number_index) release_box(index);
    cc_.bind(done);
    assign_word(s.dest, result);
}

// Item reads `t = xs[i]` and field reads `t = a.x` before a `+`, `-`, `*`
// or `/` that alone reads their temporaries (`b[o] - b[q]`,
// `b[o + 3] - dx * mj`, `a.x - b.x`): the operator reads each item or
// field itself and, when every one holds a number, works on the
// doubles, so no word is made, stored, tested or released for them. The
// reads run in their own order at the operator's place, with nothing
// between them and it but arithmetic on numbers, which cannot fail, so an
// error comes where it came before. A temporary taken is
// assigned by that read alone, read by that operator alone, no number,
// parameter, view or local held as items.
// `r = f(x)` of a number built-in compiled code works out itself: sqrt,
// abs, floor and ceil, each giving the double the built-in gives (std::sqrt,
// std::fabs, std::floor, std::ceil: -0 and NaN kept, a magnitude of 2^52
// and up already whole). Floor truncates towards zero and steps down when
// that went up; ceil is -floor(-x), which keeps ceil(-0.5) at -0.
void FnAsm::number_builtin(InlineBuiltin form, const x86::Xmm& x, const x86::Xmm& r) {
    if (form == InlineBuiltin::Sqrt) {
        cc_.sqrtsd(r, x);
        return;
    }
    const auto sign = [&] { return cc_.newUInt64Const(a::ConstPoolScope::kGlobal, 0x8000000000000000ull); };
    const auto magnitude = [&] { return cc_.newUInt64Const(a::ConstPoolScope::kGlobal, 0x7FFFFFFFFFFFFFFFull); };
    if (form == InlineBuiltin::Abs) {
        cc_.movsd(r, magnitude());
        cc_.andpd(r, x);
        return;
    }
    const bool ceil = form == InlineBuiltin::Ceil;
    x86::Xmm v = double_reg(), mag = double_reg(), zero = double_reg();
    cc_.movsd(v, x);
    if (ceil) {
        cc_.movsd(mag, sign());
        cc_.xorpd(v, mag);
    }
    a::Label whole = cc_.newLabel();
    cc_.movsd(r, v);
    cc_.movsd(mag, magnitude());
    cc_.andpd(mag, v);
    cc_.ucomisd(mag, cc_.newDoubleConst(a::ConstPoolScope::kGlobal, 4503599627370496.0));
    cc_.jp(whole);
    cc_.jae(whole);
    cc_.xorpd(zero, zero);
    cc_.ucomisd(v, zero);
    cc_.je(whole);
    x86::Gp t = word_reg();
    cc_.cvttsd2si(t, v);
    cc_.xorpd(r, r);
    cc_.cvtsi2sd(r, t);
    if (form == InlineBuiltin::Trunc) {
        // Toward zero, keeping the sign: `int(-0.5)` is -0, as trunc gives.
        cc_.movsd(mag, sign());
        cc_.andpd(mag, v);
        cc_.orpd(r, mag);
        cc_.bind(whole);
        return;
    }
    cc_.ucomisd(r, v);
    cc_.jbe(whole);
    cc_.subsd(r, cc_.newDoubleConst(a::ConstPoolScope::kGlobal, 1.0));
    cc_.bind(whole);
    if (ceil) {
        cc_.movsd(mag, sign());
        cc_.xorpd(r, mag);
    }
}

bool FnAsm::number_form(InlineBuiltin form) {
    return form == InlineBuiltin::Sqrt || form == InlineBuiltin::Abs || form == InlineBuiltin::Floor ||
           form == InlineBuiltin::Ceil || form == InlineBuiltin::Trunc;
}

// `sqrt(x)`, `abs(x)`, `floor(x)`, `ceil(x)` or `int(x)` of one number operand or word local, called by
// the name of the built-in (no function of the program's): the form the
// operator after it may work out itself, else None.
InlineBuiltin FnAsm::number_call(const MirStatement& st, const std::uint64_t** guard) const {
    const JitRuntime& rt = in_.runtime;
    if (st.kind != MirStatementKind::Call || !rt.inline_builtin || !rt.live_epoch || st.arg_count() != 1)
        return InlineBuiltin::None;
    const MirOperand& callee = st.callee();
    if (callee.tag != MirConstant::FnRef || code_.callees.index.count(callee.constant.text)) return InlineBuiltin::None;
    const std::uint64_t* found = nullptr;
    const InlineBuiltin form = rt.inline_builtin(callee.constant.text, &found);
    if (!number_form(form) || !found) return InlineBuiltin::None;
    if (!operand_number(st.arg(0)) && !st.arg(0).reads_local()) return InlineBuiltin::None;
    if (guard) *guard = found;
    return form;
}

void FnAsm::find_number_items() {
    number_items_.clear();
    number_item_reads_.clear();
    row_reads_.clear();
    rows_in_place_.clear();
    shared_rows_.clear();
    early_reads_.clear();
    const JitRuntime& rt = in_.runtime;
    if (!rt.list_layout.known || !rt.index_get || !rt.binop) return;
    const LocalId n = f_.local_count();
    const LocalCounts counts = local_counts();
    for (BlockId b = 0; b < f_.blocks.size(); ++b) {
        const MirBlock& blk = f_.blocks[b];
        const BlockStatements here = block_statements(b);
        for (std::size_t k = 1; k < blk.statements.size(); ++k) {
            const MirStatement& op = blk.statements[k];
            if (op.kind != MirStatementKind::Binary || op.op > 3 || op.operands.size() != 2) continue;
            if (!here.compares(k)) continue;
            auto operand_of_op = [&](LocalId t) {
                for (const MirOperand& o : op.operands)
                    if (o.reads_local() && o.local == t) return true;
                return false;
            };
            // Sums, differences, products and quotients of numbers between
            // a read and the operator cannot fail and read no item: the read
            // may move past them unless they assign its list or index.
            // `floor(seed / 8)` of a number cannot fail either, and gives
            // a number, while its name means the built-in; its call by name
            // (the way it takes when the name may mean something else)
            // first makes the item reads moved past it, so that one that
            // fails still fails before anything that call runs, and what
            // runs after it runs in its order.
            // So are `min` and `max` of two numbers (`g[y][min(x + 1, w - 1)]`),
            // each maybe the number such a call before it gives, and `clamp`
            // of three numbers (`g[y][clamp(x + dx, 0, w - 1)]`).
            auto number_builtin_only = [&](std::size_t j, const MirStatement& st) {
                if (!here.emitted(j)) return false;
                if (min_max_of_numbers(st)) {
                    for (std::size_t i = 0; i < 2; ++i) {
                        const MirOperand& o = st.arg(i);
                        if (operand_number(o)) continue;
                        if (!o.reads_local() || o.local >= n || counts.defs[o.local] != 1) return false;
                        std::optional<std::size_t> at;
                        for (std::size_t q = j; q-- > 0;)
                            if (assigned_local(b, q) == o.local) {
                                at = q;
                                break;
                            }
                        const MirStatement* def = at ? &blk.statements[*at] : nullptr;
                        if (!def || def->dest != o.local || !here.emitted(*at) ||
                            !(min_max_of_numbers(*def) && operand_number(def->arg(0)) && operand_number(def->arg(1))))
                            return false;
                    }
                } else if (!clamp_of_numbers(st) &&
                           (number_call(st) == InlineBuiltin::None || !operand_number(st.arg(0)))) {
                    return false;
                }
                const std::optional<LocalId> d = assigned_local(b, j);
                return d && *d == st.dest && *d > f_.param_count && *d < n && counts.defs[*d] == 1 &&
                       !operand_of_op(*d);
            };
            // Remainders too (fmod, whatever the divisor); an operand may
            // be the number such a call before it in the block gives
            // (`pending` until the scan passes that call: no read between
            // the two is taken, since a call by name may give no number).
            std::set<std::size_t> pending;
            auto number_operand = [&](std::size_t j, const MirOperand& o, std::optional<std::size_t>& call) {
                if (operand_number(o)) return true;
                if (!o.reads_local() || o.local >= n || counts.defs[o.local] != 1) return false;
                for (std::size_t i = j; i-- > 0;)
                    if (assigned_local(b, i) == o.local) {
                        if (!number_builtin_only(i, blk.statements[i])) return false;
                        call = i;
                        return true;
                    }
                return false;
            };
            auto number_only = [&](std::size_t j, const MirStatement& st) {
                if (st.kind != MirStatementKind::Binary || st.op > 4 || st.operands.size() != 2) return false;
                const std::optional<LocalId> d = assigned_local(b, j);
                std::optional<std::size_t> c0, c1;
                if (!number_operand(j, st.operands[0], c0) || !number_operand(j, st.operands[1], c1) ||
                    (d && !(*d < n && number_[*d])))
                    return false;
                if (c0) pending.insert(*c0);
                if (c1) pending.insert(*c1);
                return true;
            };
            std::vector<std::size_t> taken, calls, rows;
            std::map<std::size_t, std::vector<std::size_t>> early;
            std::vector<LocalId> passed;
            auto passed_over = [&](const MirOperand& o) {
                return o.reads_local() && std::find(passed.begin(), passed.end(), o.local) != passed.end();
            };
            for (std::size_t j = k; j-- > 0;) {
                const MirStatement& st = blk.statements[j];
                if (number_only(j, st)) {
                    if (const std::optional<LocalId> d = assigned_local(b, j)) passed.push_back(*d);
                    continue;
                }
                if (number_builtin_only(j, st)) {
                    passed.push_back(st.dest);
                    calls.push_back(j);
                    pending.erase(j);
                    continue;
                }
                if (!here.emitted(j) || !pending.empty()) break;
                const LocalId t = st.dest;
                // `g[y][x]`: the row read whose temporary an item read
                // taken here alone reads, with no call by name between.
                auto row_of_taken = [&] {
                    if (st.kind != MirStatementKind::IndexGet || st.operands.size() != 2 ||
                        t <= f_.param_count || t >= n || counts.defs[t] != 1 || counts.reads[t] != 1 ||
                        number_[t] || alias_[t] || aliased_[t] || split_of(t) || operand_of_op(t))
                        return false;
                    const MirOperand& grid = st.operands[0];
                    if (!grid.reads_local() || grid.local >= n || grid.local == t || number_[grid.local] ||
                        split_of(grid.local) || passed_over(grid) || passed_over(st.operands[1]))
                        return false;
                    for (std::size_t i : taken) {
                        const MirStatement& read = blk.statements[i];
                        // (A row of a row, `c[z][y][x]`, is read as a word.)
                        if (std::find(rows.begin(), rows.end(), i) != rows.end()) continue;
                        if (read.kind == MirStatementKind::IndexGet && read.operands[0].reads_local() &&
                            read.operands[0].local == t)
                            return true;
                    }
                    return false;
                };
                if (row_of_taken()) {
                    taken.push_back(j);
                    rows.push_back(j);
                    for (std::size_t c : calls) early[c].insert(early[c].begin(), j);
                    continue;
                }
                if (t <= f_.param_count || t >= n || counts.defs[t] != 1 || counts.reads[t] != 1 || !operand_of_op(t) ||
                    number_[t] || alias_[t] || aliased_[t] || view_locals_.count(t) || views_.count({b, j}) ||
                    split_of(t))
                    break;
                if (number_call(st) != InlineBuiltin::None) {
                    const MirOperand& arg = st.arg(0);
                    if (!calls.empty() || passed_over(arg) ||
                        (arg.reads_local() && (arg.local >= n || arg.local == t || split_of(arg.local))))
                        break;
                    taken.push_back(j);
                    continue;
                }
                if (st.kind == MirStatementKind::Call && st.callee().tag == MirConstant::FnRef &&
                    !code_.callees.index.count(st.callee().constant.text) &&
                    !field_read(st, st.callee().constant.text).empty()) {
                    // `a.x - b.x`: a form's number field.
                    const MirOperand& form = st.arg(0);
                    if (!calls.empty() || passed_over(form) || form.local == t || split_of(form.local)) break;
                    taken.push_back(j);
                    continue;
                }
                if (st.kind != MirStatementKind::IndexGet || st.operands.size() != 2) break;
                const MirOperand& base = st.operands[0];
                // (A list held as items reads its items as words of their own.)
                if (!base.reads_local() || base.local >= n || base.local == t || number_[base.local] ||
                    split_of(base.local) || passed_over(base) || passed_over(st.operands[1]))
                    break;
                taken.push_back(j);
                for (std::size_t c : calls) early[c].insert(early[c].begin(), j);
            }
            if (taken.empty()) continue;
            for (auto& [c, moved] : early) early_reads_[{b, c}] = std::move(moved);
            std::reverse(taken.begin(), taken.end());
            for (std::size_t j : rows) {
                // Read by the operator, never a view of its own.
                views_.erase({b, j});
                text_views_.erase({b, j});
                view_locals_.erase(blk.statements[j].dest);
                row_reads_.insert({b, j});
            }
            for (std::size_t j : taken) {
                number_items_.insert({b, j});
                // The temporary is never written, so nothing may release
                // it: its register holds no first unit once the releases
                // that count this read as its assignment have taken that
                // store out (at a return it would hold whatever the
                // caller left there, a list of the caller's).
                plain_[blk.statements[j].dest] = true;
            }
            number_item_reads_.emplace(std::make_pair(b, k), std::move(taken));
        }
    }
    find_rows_in_place(counts);
    find_shared_rows();
}

void FnAsm::find_shared_rows() {
    std::map<std::tuple<BlockId, LocalId, LocalId>, std::vector<std::size_t>> reads;
    auto add = [&](BlockId b, std::size_t j) {
        const MirStatement& row = f_.blocks[b].statements[j];
        if (row.operands.size() == 2 && row.operands[0].reads_local() && row.operands[1].reads_local())
            reads[{b, root(row.operands[0].local), root(row.operands[1].local)}].push_back(j);
    };
    for (const auto& [b, j] : row_reads_) add(b, j);
    for (const auto& [at, j] : rows_in_place_) add(at.first, j);
    for (const auto& [key, js] : reads)
        if (js.size() > 1)
            for (std::size_t j : js) shared_rows_.insert({std::get<0>(key), j});
}

// `v = g[y][x]` elsewhere (`here = map[y][x]`, `list_push(row, img[y][x])`,
// `min(low, map[y - 1][x])`): the item read finds the row where it lies in
// its grid, with no word, view or copy made of the row, when the row's
// temporary is read by it alone and only arithmetic on numbers lies
// between the two (which cannot fail and changes neither the grid nor the
// row's index), so an error still comes where it came.
void FnAsm::find_rows_in_place(const LocalCounts& counts) {
    const LocalId n = f_.local_count();
    for (BlockId b = 0; b < f_.blocks.size(); ++b) {
        const MirBlock& blk = f_.blocks[b];
        const BlockStatements here = block_statements(b);
        for (std::size_t k = 1; k < blk.statements.size(); ++k) {
            const MirStatement& read = blk.statements[k];
            if (read.kind != MirStatementKind::IndexGet || read.operands.size() != 2 || !here.emitted(k) ||
                number_items_.count({b, k}) || lent_to_values_.count({b, k}) || !read.operands[0].reads_local())
                continue;
            const LocalId t = read.operands[0].local;
            if (t <= f_.param_count || t >= n || counts.defs[t] != 1 || counts.reads[t] != 1 || number_[t] ||
                alias_[t] || aliased_[t] || split_of(t) || read.dest == t || compared_or_counted(b, read.dest))
                continue;
            std::size_t j = k;
            bool passable = true;
            while (j-- > 0) {
                const MirStatement& st = blk.statements[j];
                if (st.kind == MirStatementKind::IndexGet && st.dest == t) break;
                const std::optional<LocalId> d = assigned_local(b, j);
                if (st.kind != MirStatementKind::Binary || st.op > 4 || st.operands.size() != 2 ||
                    !operand_number(st.operands[0]) || !operand_number(st.operands[1]) || !d || *d >= n ||
                    !number_[*d] || *d == t) {
                    passable = false;
                    break;
                }
            }
            if (!passable || j >= k || !here.emitted(j) || number_items_.count({b, j}) || rows_in_place_.count({b, j}))
                continue;
            const MirStatement& row = blk.statements[j];
            const MirOperand& grid = row.operands.size() == 2 ? row.operands[0] : read.operands[0];
            if (row.operands.size() != 2 || !grid.reads_local() || grid.local >= n || grid.local == t ||
                number_[grid.local] || split_of(grid.local))
                continue;
            // (Nothing between assigns the grid or the row's index: each
            // assigns a number temporary, and neither is one.)
            bool kept = true;
            for (std::size_t q = j + 1; q < k; ++q) {
                const std::optional<LocalId> d = assigned_local(b, q);
                for (const MirOperand& o : row.operands)
                    if (d && o.reads_local() && o.local == *d) kept = false;
            }
            if (!kept) continue;
            views_.erase({b, j});
            text_views_.erase({b, j});
            view_locals_.erase(t);
            number_items_.insert({b, j});
            plain_[t] = true;
            rows_in_place_[{b, k}] = j;
        }
    }
}

// Whether a statement of block `b` compares local `l` by `==` or `!=` or
// counts it by `len`: such reads stay find_compared_items' and
// find_compared_lengths', which read the chain where it lies themselves.
bool FnAsm::compared_or_counted(BlockId b, LocalId l) const {
    for (const MirStatement& st : f_.blocks[b].statements) {
        const bool compares = st.kind == MirStatementKind::Binary && (st.op == 5 || st.op == 6);
        if (!compares && !calls_builtin(st, InlineBuiltin::Len, 1)) continue;
        for (const MirOperand& o : st.operands)
            if (o.reads_local() && o.local == l) return true;
    }
    return false;
}

// The address of item `at` of the row the row read at `row_k` (in this
// block) reads, where both lie; no list row, or an index that is no whole
// number within its list, jumps to `slow`.
x86::Gp FnAsm::item_of_row(std::size_t row_k, const MirOperand& at, const a::Label& slow) {
    const MirStatement& row = f_.blocks[block_].statements[row_k];
    if (!shared_rows_.count({block_, row_k})) {
        const x86::Gp row_item = item_of_list(word_of(row.operands[0]), row.operands[1], slow);
        cc_.cmp(x86::byte_ptr(row_item), a::Imm(in_.runtime.list_layout.list_kind));
        cc_.jne(slow);
        return item_of_list_item(row_item, at, slow);
    }
    const ListSpan span = find_row_span(word_of(row.operands[0]), row.operands[1]);
    x86::Gp index = word_reg(), item = word_reg();
    whole_index(at, index, slow);
    item_in_span(span, index, item, slow);
    return item;
}

// The row read at `row_k` and the item read of it, in that order, by the
// item read's helper (which fails as each read fails): the item's word
// into `result`, the row let go.
void FnAsm::row_item_by_helpers(std::size_t row_k, const MirOperand& at, const x86::Gp& result) {
    const MirStatement& row = f_.blocks[block_].statements[row_k];
    x86::Gp got = word_reg();
    for (const MirOperand* index : {&row.operands[1], &at}) {
        // Each read fails in its own statement's frame.
        const FrameScope in_frame{frame_, index == &at ? frame_ : row.frame};
        const bool number_index = index->reads_local() && number_[index->local];
        x86::Gp word = number_index ? double_to_word(double_of(*index)) : word_of(*index);
        const x86::Gp& list = index == &at ? got : word_of(row.operands[0]);
        invoke(in_.runtime.index_get, kWordType, {w(list), w(word)})->setRet(0, index == &at ? result : got);
        if (number_index) release_box(word);
    }
    invoke(in_.runtime.release, a::TypeId::kVoid, {w(got)});
}

// The item read of rows_in_place_: a number, boolean or unit read where
// it lies (a number local's double), a list, text, variant or form shown
// as a view where the read gave one, anything else by the helpers.
void FnAsm::row_item_get(const MirStatement& s, std::size_t row_k) {
    const MirOperand& at = s.operands[1];
    const JitListLayout& layout = in_.runtime.list_layout;
    a::Label slow = cc_.newLabel(), done = cc_.newLabel();
    const x86::Gp item = item_of_row(row_k, at, slow);
    x86::Gp result = word_reg();
    if (s.dest < words_.size() && number_[s.dest]) {
        cc_.cmp(x86::byte_ptr(item), a::Imm(layout.number_kind));
        cc_.jne(slow);
        x86::Xmm x = double_reg();
        cc_.movsd(x, x86::qword_ptr(item, layout.bits_at));
        assign_double(s.dest, x);
        a::Label past = cc_.newLabel();
        cc_.jmp(past);
        cc_.bind(slow);
        row_item_by_helpers(row_k, at, result);
        assign_word(s.dest, result);
        cc_.bind(past);
        return;
    }
    a::Label record = cc_.newLabel();
    read_plain(item, 0, result, done, record);
    cc_.bind(record);
    if (views_.count({block_, statement_k_}))
        view_of_item(item, result, done, slow, text_views_.count({block_, statement_k_}) != 0);
    // Any other item found where it lies (a shape's list of steps in a
    // table of shapes, `table[s][1]`) is copied into a record of its own
    // from there: the helpers would first make a word of the row, copy the
    // item out of it and let the row go again.
    if (in_.runtime.item_copy) {
        set_callee_depth();
        invoke(in_.runtime.item_copy, kWordType, {w(item)})->setRet(0, result);
        cc_.jmp(done);
    }
    cc_.bind(slow);
    if (!row_item_in_one_call(row_k, at, result)) row_item_by_helpers(row_k, at, result);
    cc_.bind(done);
    assign_word(s.dest, result);
}

// The operator of find_number_items: each item read on the spans of
// their lists, each field read on its form, each `sqrt` or `abs` worked
// out while its name means the built-in; a number from every one is
// worked out here; anything else (an item or field of another kind, an
// index that is no whole number within the list, no list, no form or
// none with that field, a name rebound, an operand that is no number) runs the
// statements through their helpers and calls by name in their order and
// hands the words to the operator's helper, as they would have on their
// own.
// An item read of find_number_items on the path where some operand is no
// number: an item at a whole index within its list is read where it lies,
// as a plain word or as a view (a text, a list, a variant or a form),
// since nothing between it and the operator changes the list and the
// operator's helper only reads it; anything else takes the item read's
// helper, which fails as the read would have. `index` is the index's word
// (none when a number local).
void FnAsm::slow_item(const MirOperand& at, const x86::Gp& base, const x86::Gp& index, const x86::Gp& got) {
    a::Label helper = cc_.newLabel(), read = cc_.newLabel(), record = cc_.newLabel();
    if (in_.runtime.variant_layout.known) {
        x86::Gp whole = word_reg(), item = word_reg();
        whole_index(at, whole, helper);
        item_in_span(list_spans_[base.id()], whole, item, helper);
        read_plain(item, 0, got, read, record);
        cc_.bind(record);
        view_of_item(item, got, read, helper, /*texts=*/true);
    }
    cc_.bind(helper);
    x86::Gp word = index.isValid() ? index : double_to_word(double_of(at));
    invoke(in_.runtime.index_get, kWordType, {w(base), w(word)})->setRet(0, got);
    if (!index.isValid()) release_box(word);
    cc_.bind(read);
}

// An item read moved past a call by name (find_number_items), made
// before that call by the item read's helper and let go: it fails where
// the read would have; else the operator reads the item again, from a
// list nothing between has changed.
// A row read's row (row_reads_) is let go only after the item read of it.
void FnAsm::early_item_reads(const std::vector<std::size_t>& reads) {
    std::vector<std::pair<LocalId, x86::Gp>> rows;
    for (std::size_t j : reads) {
        const MirStatement& st = f_.blocks[block_].statements[j];
        const FrameScope in_frame{frame_, st.frame};
        const MirOperand& at = st.operands[1];
        const bool number_index = at.reads_local() && number_[at.local];
        x86::Gp word = number_index ? double_to_word(double_of(at)) : word_of(at);
        x86::Gp list = words_[st.operands[0].local];
        for (const auto& [row, got] : rows)
            if (row == st.operands[0].local) list = got;
        x86::Gp got = word_reg();
        invoke(in_.runtime.index_get, kWordType, {w(list), w(word)})->setRet(0, got);
        if (number_index) release_box(word);
        if (row_reads_.count({block_, j})) rows.emplace_back(st.dest, got);
        else invoke(in_.runtime.release, a::TypeId::kVoid, {w(got)});
    }
    for (const auto& [row, got] : rows) invoke(in_.runtime.release, a::TypeId::kVoid, {w(got)});
}

// Whether `st` calls `min` or `max` of two operands by a name compiled
// code works out while it means the built-in (min_max_in_place).
bool FnAsm::min_max_of_numbers(const MirStatement& st) const {
    const JitRuntime& rt = in_.runtime;
    if (st.kind != MirStatementKind::Call || !rt.inline_builtin || !rt.live_epoch || !rt.min_max ||
        st.arg_count() != 2 || st.callee().tag != MirConstant::FnRef ||
        code_.callees.index.count(st.callee().constant.text))
        return false;
    const std::uint64_t* guard = nullptr;
    const InlineBuiltin form = rt.inline_builtin(st.callee().constant.text, &guard);
    return guard && (form == InlineBuiltin::Min || form == InlineBuiltin::Max);
}

// Whether `st` calls `clamp` of three numbers by a name compiled code
// works out while it means the built-in (clamp_in_place): a number, and
// no failure, whichever way it takes.
bool FnAsm::clamp_of_numbers(const MirStatement& st) const {
    const JitRuntime& rt = in_.runtime;
    if (st.kind != MirStatementKind::Call || !rt.inline_builtin || !rt.live_epoch || st.arg_count() != 3 ||
        st.callee().tag != MirConstant::FnRef || code_.callees.index.count(st.callee().constant.text))
        return false;
    const std::uint64_t* guard = nullptr;
    if (rt.inline_builtin(st.callee().constant.text, &guard) != InlineBuiltin::Clamp || !guard) return false;
    for (std::size_t i = 0; i < 3; ++i)
        if (!operand_number(st.arg(i))) return false;
    return true;
}

bool FnAsm::number_items_binary(const MirStatement& s) {
    auto found = number_item_reads_.find({block_, statement_k_});
    if (found == number_item_reads_.end()) return false;
    const JitRuntime& rt = in_.runtime;
    const JitListLayout& layout = rt.list_layout;
    const auto& sts = f_.blocks[block_].statements;
    const std::vector<std::size_t>& reads = found->second;
    struct Producer {
        const MirStatement* st = nullptr;
        InlineBuiltin form = InlineBuiltin::None;  // None: an item read or a field read
        const std::uint64_t* guard = nullptr;
        x86::Gp base, index;  // an item read's list word, its index word (none when a number)
        x86::Gp arg;          // a call's word argument (none when a number)
        std::string field;    // a field read's field (its form's word in `arg`)
        bool row = false;     // a row read (row_reads_), which only the read after it reads
        std::optional<std::size_t> of_row;  // an item read's row read, in `made`
        ListSpan row_span;    // a row read's row, where its items lie (shared_rows_)
        x86::Gp row_item;     // else its item in the grid, on the fast path
    };
    std::vector<Producer> made;
    // Everything both paths read is made before the first branch: the
    // lists' spans, the word operands.
    for (std::size_t j : reads) {
        Producer p;
        p.st = &sts[j];
        p.form = number_call(sts[j], &p.guard);
        if (sts[j].kind == MirStatementKind::Call && p.form == InlineBuiltin::None) {
            p.field = field_read(sts[j], sts[j].callee().constant.text);
            p.arg = words_[sts[j].arg(0).local];
        } else if (p.form != InlineBuiltin::None) {
            if (!operand_number(sts[j].arg(0))) p.arg = words_[sts[j].arg(0).local];
        } else {
            p.row = row_reads_.count({block_, j}) != 0;
            const LocalId list = sts[j].operands[0].local;
            for (std::size_t i = 0; i < made.size(); ++i)
                if (made[i].row && made[i].st->dest == list) p.of_row = i;
            if (!p.of_row) {
                p.base = words_[list];
                ListSpan& span = list_spans_[p.base.id()];
                if (!span.valid) find_span(p.base, word_reg(), span);
                if (p.row && shared_rows_.count({block_, j})) p.row_span = find_row_span(p.base, sts[j].operands[1]);
            }
        }
        made.push_back(p);
    }
    for (Producer& p : made) {
        if (p.form != InlineBuiltin::None || !p.field.empty()) continue;
        const MirOperand& at = p.st->operands[1];
        const bool number_index = at.reads_local() && number_[at.local];
        if (!number_index) p.index = word_of(at);
    }
    auto item_of = [&](LocalId l) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < made.size(); ++i)
            if (made[i].st->dest == l) return i;
        return std::nullopt;
    };
    const MirOperand& l = s.operands[0];
    const MirOperand& r = s.operands[1];
    auto plain_word = [&](const MirOperand& o) {
        return !operand_number(o) && !(o.reads_local() && item_of(o.local));
    };
    x86::Gp wl = plain_word(l) ? word_of(l) : x86::Gp();
    x86::Gp wr = plain_word(r) ? word_of(r) : x86::Gp();
    a::Label slow = cc_.newLabel(), done = cc_.newLabel();
    std::vector<x86::Xmm> items;
    for (Producer& p : made) {
        if (p.form != InlineBuiltin::None) {
            guard_test(p.guard, slow);
            x86::Xmm x;
            if (!p.arg.isValid()) {
                x = double_of(p.st->arg(0));
            } else {
                a::Label number = cc_.newLabel();
                if_number_word(p.arg, number);
                cc_.jmp(slow);
                cc_.bind(number);
                x = double_reg();
                double_of_bits(x, p.arg);
            }
            x86::Xmm v = double_reg();
            number_builtin(p.form, x, v);
            items.push_back(v);
            continue;
        }
        if (!p.field.empty()) {
            x86::Gp at = word_reg();
            find_field(p.arg, p.field, at, slow);
            const std::int32_t value_at = 0;
            cc_.cmp(x86::byte_ptr(at, value_at), a::Imm(layout.number_kind));
            cc_.jne(slow);
            x86::Xmm x = double_reg();
            cc_.movsd(x, x86::qword_ptr(at, value_at + layout.bits_at));
            items.push_back(x);
            continue;
        }
        if (p.row && p.row_span.valid) {
            items.push_back(x86::Xmm());
            continue;
        }
        if (p.of_row) {
            // The item where it lies in its row, found in the grid.
            const Producer& row = made[*p.of_row];
            x86::Gp item;
            if (row.row_span.valid) {
                x86::Gp at = word_reg();
                item = word_reg();
                whole_index(p.st->operands[1], at, slow);
                item_in_span(row.row_span, at, item, slow);
            } else {
                item = item_of_list_item(row.row_item, p.st->operands[1], slow);
            }
            cc_.cmp(x86::byte_ptr(item), a::Imm(layout.number_kind));
            cc_.jne(slow);
            x86::Xmm x = double_reg();
            cc_.movsd(x, x86::qword_ptr(item, layout.bits_at));
            items.push_back(x);
            continue;
        }
        x86::Gp at = word_reg(), item = word_reg();
        whole_index(p.st->operands[1], at, slow);
        item_in_span(list_spans_[p.base.id()], at, item, slow);
        if (p.row) {
            cc_.cmp(x86::byte_ptr(item), a::Imm(layout.list_kind));
            cc_.jne(slow);
            p.row_item = item;
            items.push_back(x86::Xmm());
            continue;
        }
        cc_.cmp(x86::byte_ptr(item), a::Imm(layout.number_kind));
        cc_.jne(slow);
        x86::Xmm x = double_reg();
        cc_.movsd(x, x86::qword_ptr(item, layout.bits_at));
        items.push_back(x);
    }
    auto as_double = [&](const MirOperand& o, const x86::Gp& word) {
        if (o.reads_local())
            if (const std::optional<std::size_t> i = item_of(o.local)) return items[*i];
        if (operand_number(o)) return double_of(o);
        a::Label number = cc_.newLabel();
        if_number_word(word, number);
        cc_.jmp(slow);
        cc_.bind(number);
        x86::Xmm x = double_reg();
        double_of_bits(x, word);
        return x;
    };
    x86::Xmm dl = as_double(l, wl);
    x86::Xmm dr = as_double(r, wr);
    assign_double(s.dest, float_op(s.op, dl, dr, nullptr, &r));
    cc_.jmp(done);
    cc_.bind(slow);
    std::vector<x86::Gp> owned;
    for (const Producer& p : made) {
        // Each read fails in its own statement's frame (a copied helper's).
        const FrameScope in_frame{frame_, p.st->frame};
        x86::Gp got = word_reg();
        if (p.form != InlineBuiltin::None || !p.field.empty()) {
            // The call by name boxes a number argument for itself; only
            // what it adds is released here (the operator's own temporaries
            // are released after it on both paths).
            const std::size_t before = temps_.size();
            named_call_into(*p.st, p.st->callee().constant.text, got);
            for (std::size_t i = before; i < temps_.size(); ++i) {
                if (temps_[i].second) release_box(temps_[i].first);
                else release_word(temps_[i].first);
            }
            temps_.resize(before);
        } else if (p.of_row) {
            // The row's word, made by its read's helper (a view or a
            // copy that runs no code): its item by the helper too.
            const MirOperand& at = p.st->operands[1];
            x86::Gp word = p.index.isValid() ? p.index : double_to_word(double_of(at));
            invoke(in_.runtime.index_get, kWordType, {w(owned[*p.of_row]), w(word)})->setRet(0, got);
            if (!p.index.isValid()) release_box(word);
        } else {
            slow_item(p.st->operands[1], p.base, p.index, got);
        }
        owned.push_back(got);
    }
    auto as_word = [&](const MirOperand& o, const x86::Gp& word, bool* boxed) {
        *boxed = false;
        if (o.reads_local())
            if (const std::optional<std::size_t> i = item_of(o.local)) return owned[*i];
        if (word.isValid()) return word;
        *boxed = true;
        return double_to_word(double_of(o));
    };
    bool boxed_l = false, boxed_r = false;
    x86::Gp bl = as_word(l, wl, &boxed_l);
    x86::Gp br = as_word(r, wr, &boxed_r);
    x86::Gp result = word_reg();
    if (s.op == 0 && rt.text_join) {
        // `w = w + syll[k]`: a local given up may grow in place, as
        // FnAsm::binary lets it.
        const std::uint64_t given = join_given(s, l.reads_local() && !item_of(l.local) && !boxed_l,
                                               r.reads_local() && !item_of(r.local) && !boxed_r);
        invoke(rt.text_join, kWordType, {w(bl), w(br), w(imm_word(given))})->setRet(0, result);
        join_taken(s, given, result);
    } else {
        invoke(rt.binop, kWordType, {w(bl), w(br), w(imm_word(s.op))})->setRet(0, result);
    }
    if (boxed_l) release_box(bl);
    if (boxed_r) release_box(br);
    for (const x86::Gp& got : owned) release_word(got);
    assign_word(s.dest, result);
    cc_.bind(done);
    return true;
}

// The record of `word` when it is a text the runtime has marked all
// ASCII; anything else jumps to `other`.
x86::Gp FnAsm::ascii_text_record(const x86::Gp& word, const a::Label& other) {
    const JitVariantLayout& layout = in_.runtime.variant_layout;
    const JitListLayout& lists = in_.runtime.list_layout;
    compare_word_tag(word, WordTag::Text);
    cc_.jne(other);
    x86::Gp rec = record_at_kind(word, layout.text_kind, other);
    cc_.cmp(x86::byte_ptr(rec, lists.kind_at + layout.text_ascii_at), a::Imm(layout.text_ascii_yes));
    cc_.jne(other);
    return rec;
}

void FnAsm::find_text_bytes(const x86::Gp& value) {
    const JitVariantLayout& layout = in_.runtime.variant_layout;
    if (!in_.runtime.text_bytes || layout.text_ascii_at < 0) return;
    a::Label known = cc_.newLabel();
    cc_.cmp(x86::byte_ptr(value, layout.text_ascii_at), a::Imm(layout.text_ascii_unknown));
    cc_.jne(known);
    invoke(in_.runtime.text_bytes, a::TypeId::kVoid, {w(value)});
    cc_.bind(known);
}

// Where `word` is a text whose value knows every byte is ASCII: the byte
// at a whole index within it, as the run's constant text of that character
// (once the runtime has made it), to `result` and `done`; anything else
// falls through.
void FnAsm::text_item(const x86::Gp& word, const MirOperand& index, const x86::Gp& result, const a::Label& done) {
    const JitVariantLayout& layout = in_.runtime.variant_layout;
    const JitListLayout& lists = in_.runtime.list_layout;
    if (!layout.known || !layout.texts_known || layout.text_ascii_at < 0 || !in_.runtime.ascii_texts) return;
    a::Label other = cc_.newLabel();
    x86::Gp rec = ascii_text_record(word, other);
    x86::Gp at = word_reg(), chars = word_reg();
    whole_index(index, at, other);
    cc_.cmp(at, x86::qword_ptr(rec, lists.object_at + 8));
    cc_.jae(other);
    cc_.mov(chars, x86::qword_ptr(rec, lists.object_at));
    cc_.movzx(chars.r32(), x86::byte_ptr(chars, at));
    x86::Gp table = imm_word(reinterpret_cast<std::uint64_t>(in_.runtime.ascii_texts));
    cc_.mov(result, x86::qword_ptr(table, chars, 3));
    cc_.test(result, result);
    cc_.jnz(done);
    cc_.bind(other);
}

// `len(t)` of a text whose value knows every byte is ASCII: its byte
// count, into `count`, then to `done`; anything else falls through.
void FnAsm::text_length(const x86::Gp& word, const x86::Gp& count, const a::Label& done) {
    const JitVariantLayout& layout = in_.runtime.variant_layout;
    const JitListLayout& lists = in_.runtime.list_layout;
    if (!layout.known || !layout.texts_known || layout.text_ascii_at < 0) return;
    a::Label other = cc_.newLabel();
    x86::Gp rec = ascii_text_record(word, other);
    cc_.mov(count, x86::qword_ptr(rec, lists.object_at + 8));
    cc_.jmp(done);
    cc_.bind(other);
}

void FnAsm::value_length(const x86::Gp& word, const x86::Gp& count, const a::Label& slow) {
    x86::Gp object = word_reg();
    a::Label counted = cc_.newLabel();
    fixed_length(word, count, counted);
    text_length(word, count, counted);
    list_object(word, object, slow, false);
    list_item_count(object, count);
    cc_.bind(counted);
}

void FnAsm::list_item_count(const x86::Gp& object, const x86::Gp& count) {
    // The byte count divided exactly by the item size: shifted by its power
    // of two, multiplied by the inverse of its odd factor.
    const JitListLayout& layout = in_.runtime.list_layout;
    x86::Gp inverse = word_reg();
    cc_.mov(count, x86::qword_ptr(object, layout.end_at));
    cc_.sub(count, x86::qword_ptr(object, layout.begin_at));
    if (layout.item_shift) cc_.shr(count, layout.item_shift);
    cc_.mov(inverse, a::Imm(layout.item_inverse));
    cc_.imul(count, inverse);
}

// A list literal: its list made with room for exactly its items, each
// stored where the layout places it: a number, a boolean or unit written
// here, any other value copied into its place by the runtime. No array of
// words is decoded per literal.
void FnAsm::list_literal(const MirStatement& s) {
    const JitRuntime& rt = in_.runtime;
    const std::size_t n = s.operands.size();
    if (!rt.list_layout.known || !rt.list_room || !rt.item_put) {
        x86::Gp arr = store_args(s, 0);
        assign_word(s.dest, call_word(rt.list_new, {w(arr), w(imm_word(n))}));
        return;
    }
    if (const std::optional<JitWord> constant = literal_constant(s)) {
        x86::Gp list = word_reg();
        cc_.mov(list, imm_word(*constant));
        assign_word(s.dest, list);
        return;
    }
    const JitListLayout& layout = rt.list_layout;
    a::Label made = cc_.newLabel();
    x86::Gp list = word_reg();
    if (const std::optional<LocalId> dying = dying_list(s)) literal_in_place(s, *dying, list, made);
    invoke(rt.list_room, kWordType, {w(imm_word(n))})->setRet(0, list);
    if (n > 0) {
        x86::Gp begin = record_address(list);
        cc_.mov(begin, x86::qword_ptr(begin, layout.object_at));
        cc_.mov(begin, x86::qword_ptr(begin, layout.begin_at));
        for (std::size_t i = 0; i < n; ++i) {
            const MirOperand& o = s.operands[i];
            x86::Gp item = word_reg();
            cc_.lea(item, x86::ptr(begin, static_cast<std::int32_t>(i * layout.item_size)));
            if (literal_item_given(s, i)) {
                give_literal_item(item, o.local, false);
                continue;
            }
            a::Label copy = cc_.newLabel(), stored = cc_.newLabel();
            // A name's value is found once, and always copied.
            if (operand_number(o) || o.reads_local() || constant_word(o, rt)) {
                store_plain(item, o, copy);
                cc_.jmp(stored);
            }
            cc_.bind(copy);
            if (!operand_number(o)) invoke(rt.item_put, a::TypeId::kVoid, {w(item), w(word_of(o))});
            cc_.bind(stored);
        }
    }
    cc_.bind(made);
    assign_word(s.dest, list);
}

// The constant list a literal of constants stands for, made once when the
// function is compiled: `[[0, 4, 7], [0, 3, 7]]` in a loop then costs a
// word's move, not a list and its items made and dropped every round (the
// interpreter shares such a literal's value too). An item may be a text,
// number, boolean or unit constant, or a local that an earlier literal of
// this block made constant, which nothing else assigns or reads (an inner
// list of a nested literal). Code changes no constant in place: a
// list_push or list_set onto one copies it first.
std::optional<JitWord> FnAsm::literal_constant(const MirStatement& s) {
    const JitRuntime& rt = in_.runtime;
    const std::size_t n = s.operands.size();
    const LocalId count = f_.local_count();
    if (!rt.constant_list || n == 0 || s.dest >= count || number_[s.dest] || split_of(s.dest)) return std::nullopt;
    if (literal_uses_.empty()) {
        // Per local, the statements that assign it and the operands that read it.
        literal_uses_.assign(2 * static_cast<std::size_t>(count), 0);
        for (const MirBlock& blk : f_.blocks) {
            for (const MirStatement& st : blk.statements) {
                if (is_assign(st.kind) && st.dest < count) ++literal_uses_[2 * st.dest];
                else if (st.local < count) ++literal_uses_[2 * st.local + 1];
                for (const MirOperand& o : st.operands)
                    if (o.reads_local() && o.local < count) ++literal_uses_[2 * o.local + 1];
            }
            if (blk.terminator && blk.terminator->discr.reads_local() && blk.terminator->discr.local < count)
                ++literal_uses_[2 * blk.terminator->discr.local + 1];
        }
    }
    std::vector<JitWord> items(n);
    for (std::size_t i = 0; i < n; ++i) {
        const MirOperand& o = s.operands[i];
        if (o.reads_local()) {
            const LocalId l = o.local;
            const auto made = constant_lists_.find(l);
            if (made == constant_lists_.end() || made->second.first != block_ || l == 0 || l <= f_.param_count ||
                l >= count || literal_uses_[2 * l] != 1 || literal_uses_[2 * l + 1] != 1 || alias_[l] || aliased_[l] ||
                split_of(l))
                return std::nullopt;
            items[i] = made->second.second;
            continue;
        }
        if (!o.is_constant()) return std::nullopt;
        const std::optional<JitWord> word = constant_word(o, rt);
        if (!word) return std::nullopt;
        items[i] = *word;
    }
    const JitWord list = rt.constant_list(items.data(), n);
    constant_lists_[s.dest] = {block_, list};
    return list;
}

// An item of a list literal that a list_push, list_set or list_cat of
// this block just made, read here for the last time (`[p[0],
// list_push(p[1], v)]`, a pair put back): the list moves into the item
// rather than keeping a second holder in its local until that is next
// assigned, which made the next round's push onto the same pair copy the
// whole list. The local is left unit.
bool FnAsm::literal_item_given(const MirStatement& s, std::size_t i) {
    if (!release_ || inlined_ || shape_.closure || !in_.runtime.item_give || block_ >= f_.blocks.size() ||
        i >= s.operands.size() || !s.operands[i].reads_local())
        return false;
    const LocalId l = s.operands[i].local;
    if (l == 0 || l <= f_.param_count || l == s.dest || l >= f_.local_count() || number_[l] || plain_[l] ||
        in_.types.is_bool(f_.name, l) || alias_[l] || aliased_[l] || view_keeps(l) || borrowed(l) ||
        view_locals_.count(l) || split_of(l))
        return false;
    for (std::size_t j = 0; j < s.operands.size(); ++j)
        if (j != i && s.operands[j].reads_local() && s.operands[j].local == l) return false;
    const std::vector<LocalSet>& live = statement_live(block_);
    if (statement_k_ + 1 >= live.size() || live[statement_k_ + 1].contains(l)) return false;
    const auto& sts = f_.blocks[block_].statements;
    for (std::size_t k = statement_k_; k-- > 0;) {
        if (assigned_local(block_, k) != l) continue;
        const MirStatement& def = sts[k];
        return def.kind == MirStatementKind::Call && def.callee().tag == MirConstant::FnRef &&
               (changes_list(def.callee().constant.text) || joins_lists(def.callee().constant.text));
    }
    return false;
}

// Gives the value of local `l` to `item` (holding unit, or a value where
// `live`) and leaves the local unit (literal_item_given).
void FnAsm::give_literal_item(const x86::Gp& item, LocalId l, bool live) {
    std::uint64_t how = JitRuntime::kItemGiven | (live ? JitRuntime::kItemLive : 0);
    set_callee_depth();
    invoke(in_.runtime.item_give, a::TypeId::kVoid, {w(item), w(words_[l]), w(imm_word(how))});
    cc_.mov(words_[l], imm_word(kUnitWord));
}

// A local whose list a literal of as many items may take over: a word
// local of this function (no parameter, no copy sharing a register, no
// view's parent), read as a list earlier in the block, that no later
// statement reads before it is assigned, and that no operand of the
// literal reads. Whether it holds such a list is tested as it runs.
std::optional<LocalId> FnAsm::dying_list(const MirStatement& s) {
    const std::size_t n = s.operands.size();
    if (!release_ || inlined_ || n == 0 || n > kSpareListItems || block_ >= f_.blocks.size()) return std::nullopt;
    for (const MirOperand& o : s.operands)
        if (!(operand_number(o) || o.reads_local() || constant_word(o, in_.runtime))) return std::nullopt;
    const auto& sts = f_.blocks[block_].statements;
    const std::vector<LocalSet>& live = statement_live(block_);
    if (statement_k_ + 1 >= live.size()) return std::nullopt;
    for (std::size_t k = statement_k_; k-- > 0;) {
        const MirStatement& st = sts[k];
        if (st.kind != MirStatementKind::IndexGet || !st.operands[0].reads_local()) continue;
        const LocalId l = st.operands[0].local;
        if (l <= f_.param_count || l == s.dest || l >= f_.local_count() || number_[l] || split_of(l) || never_record(l) ||
            alias_[l] || aliased_[l] || view_keeps(l) || live[statement_k_ + 1].contains(l))
            continue;
        bool read = false;
        for (const MirOperand& o : s.operands) read |= o.reads_local() && root(o.local) == l;
        if (!read) return l;
    }
    return std::nullopt;
}

// The literal's items stored into the list of `local`, when that local's
// word is the one holder of a list of exactly as many items that no other
// value owns: the list becomes the literal's (in `list`, then to `made`)
// and the local holds unit. Items that hold no number, boolean or unit, or
// values that are none, are assigned by the runtime. Anything else falls
// through to a new list.
void FnAsm::literal_in_place(const MirStatement& s, LocalId local, const x86::Gp& list, const a::Label& made) {
    const JitRuntime& rt = in_.runtime;
    const JitListLayout& layout = rt.list_layout;
    const std::size_t n = s.operands.size();
    a::Label fresh = cc_.newLabel();
    const x86::Gp& word = words_[local];
    x86::Gp object = word_reg(), begin = word_reg(), bytes = word_reg();
    list_object(word, object, fresh, true);
    cc_.mov(begin, x86::qword_ptr(object, layout.begin_at));
    cc_.mov(bytes, x86::qword_ptr(object, layout.end_at));
    cc_.sub(bytes, begin);
    cc_.cmp(bytes, a::Imm(static_cast<std::int64_t>(n * layout.item_size)));
    cc_.jne(fresh);
    for (std::size_t i = 0; i < n; ++i) {
        const MirOperand& o = s.operands[i];
        x86::Gp item = word_reg();
        cc_.lea(item, x86::ptr(begin, static_cast<std::int32_t>(i * layout.item_size)));
        if (literal_item_given(s, i)) {
            give_literal_item(item, o.local, true);
            continue;
        }
        a::Label assign = cc_.newLabel(), stored = cc_.newLabel();
        unless_plain_item(item, assign);
        store_plain(item, o, assign);
        cc_.jmp(stored);
        cc_.bind(assign);
        if (operand_number(o)) {
            x86::Gp boxed = double_to_word(double_of(o));
            invoke(rt.item_put, a::TypeId::kVoid, {w(item), w(boxed)});
            release_box(boxed);
        } else {
            invoke(rt.item_put, a::TypeId::kVoid, {w(item), w(word_of(o))});
        }
        cc_.bind(stored);
    }
    cc_.mov(list, word);
    cc_.mov(word, imm_word(kUnitWord));
    cc_.jmp(made);
    cc_.bind(fresh);
}

// `x = xs[c]` with a constant whole `c`, where no path from here reads
// item `c` of the local `xs` again before `xs` is assigned: only reads of
// other constant items (`xs[0]`, `xs[1]`) may come between. Parameters
// (a closure's are borrowed), locals sharing a register with one, and
// copies of a body at a call site are left alone.
bool FnAsm::item_never_read_again(const MirStatement& s) {
    const MirOperand& base = s.operands[0];
    const MirOperand& index = s.operands[1];
    if (!release_ || inlined_ || block_ >= f_.blocks.size() || !base.reads_local() ||
        (index.tag != MirConstant::Int && index.tag != MirConstant::Float))
        return false;
    const LocalId a = base.local;
    if (a == 0 || a <= f_.param_count || a == s.dest || a >= f_.local_count() || number_[a] || alias_[a] ||
        aliased_[a])
        return false;
    if (!whole_index_constant(index)) return false;
    const double c = constant_double(index);
    // A statement's reading of `a` that may see item `c`.
    auto sees_item = [&](const MirStatement& st) {
        if (st.kind == MirStatementKind::Borrow || st.kind == MirStatementKind::BorrowMut) {
            if (st.local == a) return true;
        }
        for (std::size_t i = 0; i < st.operands.size(); ++i) {
            const MirOperand& o = st.operands[i];
            if (!o.reads_local() || o.local != a) continue;
            if (st.kind == MirStatementKind::IndexGet && i == 0) {
                // Only another whole item number surely misses item c: a
                // read at a fraction or a negative number (xs[2.5], xs[-1])
                // may land on the very item taken.
                const MirOperand& at = st.operands[1];
                if (at.tag == MirConstant::Int || at.tag == MirConstant::Float) {
                    const double other = constant_double(at);
                    if (other >= 0 && other < 9007199254740992.0 && other == std::floor(other) && other != c) continue;
                }
            }
            return true;
        }
        return false;
    };
    // Scans block b from statement k on; false when item c may be seen.
    std::vector<bool> entered(f_.blocks.size(), false);
    std::vector<BlockId> work;
    auto scan = [&](BlockId b, std::size_t k) {
        const MirBlock& blk = f_.blocks[b];
        for (; k < blk.statements.size(); ++k) {
            const MirStatement& st = blk.statements[k];
            if (sees_item(st)) return false;
            if (is_assign(st.kind) && st.dest == a) return true;
        }
        if (!blk.terminator) return true;
        if (blk.terminator->kind == MirTerminator::Switch && blk.terminator->discr.reads_local() &&
            blk.terminator->discr.local == a)
            return false;
        for (BlockId t : successors(blk))
            if (t < f_.blocks.size() && !entered[t]) {
                entered[t] = true;
                work.push_back(t);
            }
        return true;
    };
    if (!scan(block_, statement_k_ + 1)) return false;
    while (!work.empty()) {
        const BlockId b = work.back();
        work.pop_back();
        if (!scan(b, 0)) return false;
    }
    return true;
}

// `x = xs[i]` with a local `i` or a whole constant, where every path
// from here reaches `xs = list_set(xs, i, v)` (v not reading `xs`, `i`
// not assigned on the way) before anything else reads `xs`, or assigns `xs`, or ends the
// function: the item's place is written again before anyone may see it.
// The only calls on the way are the built-ins compiled code does itself
// (list_set, list_push, len, sqrt, abs), member reads, forms'
// constructors and compiled functions made of those alone (quiet_call),
// which run nothing of the program's while their names mean them; their
// guards, and the one of
// the list_set that puts the item back, go to `guards`, for the read to
// test. Locals left alone as in item_never_read_again.
bool FnAsm::item_put_back(const MirStatement& s, std::vector<const std::uint64_t*>& guards) {
    const JitRuntime& rt = in_.runtime;
    const MirOperand& base = s.operands[0];
    const MirOperand& index = s.operands[1];
    guards.clear();
    put_back_apart_.clear();
    // The index is a local or a whole constant (`t[0]` put back by
    // `list_set(t, 0, list_push(t[0], e))`); i is 0 for a constant.
    const bool constant_index = whole_index_constant(index);
    if (!release_ || inlined_ || block_ >= f_.blocks.size() || !base.reads_local() ||
        (!index.reads_local() && !constant_index) || !rt.inline_builtin || !rt.live_epoch)
        return false;
    const LocalId a = base.local, i = index.reads_local() ? index.local : 0;
    if (a == 0 || a == s.dest || (i && (i == s.dest || i == a)) || a >= f_.local_count() || number_[a]) return false;
    // The statement that assigns `l`, the one such in the function, when
    // it lies in the read's block before `upto`.
    auto only_def_before = [&](LocalId l, std::size_t upto) -> const MirStatement* {
        const MirStatement* found = nullptr;
        for (BlockId b = 0; b < f_.blocks.size(); ++b)
            for (std::size_t k = 0; k < f_.blocks[b].statements.size(); ++k)
                if (assigned_local(b, k) == l) {
                    if (found || b != block_ || k >= upto) return nullptr;
                    found = &f_.blocks[b].statements[k];
                }
        return found;
    };
    // The index worked out again the same way in the read's block
    // (`list_set(t, k % n, list_push(t[k % n], e))`): two temporaries of
    // one arithmetic on operands nothing assigns between them.
    auto same_arithmetic = [&](LocalId j, BlockId b, std::size_t k) {
        if (b != block_ || !i || number_[i] != number_[j]) return false;
        const MirStatement* di = only_def_before(i, statement_k_);
        const MirStatement* dj = only_def_before(j, k);
        if (!di || !dj || di->kind != MirStatementKind::Binary || dj->kind != MirStatementKind::Binary ||
            di->op != dj->op || di->operands.size() != 2 || dj->operands.size() != 2 ||
            !(di->operands[0] == dj->operands[0]) || !(di->operands[1] == dj->operands[1]))
            return false;
        const auto& sts = f_.blocks[block_].statements;
        const std::size_t from = static_cast<std::size_t>(di - sts.data()), to = static_cast<std::size_t>(dj - sts.data());
        for (std::size_t m = from + 1; m < to; ++m) {
            const std::optional<LocalId> d = assigned_local(block_, m);
            if (!d) continue;
            for (const MirOperand& o : di->operands)
                if (o.reads_local() && o.local == *d) return false;
        }
        return true;
    };
    // Or read again from one field of one value (`list_set(qs, t.prio,
    // list_push(qs[t.prio], n))`): a member read runs nothing of the
    // program's and gives the same for a local nothing assigns between.
    auto same_member = [&](LocalId j, BlockId b, std::size_t k) {
        if (b != block_ || !i || number_[i] != number_[j]) return false;
        const MirStatement* di = only_def_before(i, statement_k_);
        const MirStatement* dj = only_def_before(j, k);
        if (!di || !dj) return false;
        const std::string_view fi = field_read_name(*di, code_.callees), fj = field_read_name(*dj, code_.callees);
        if (fi.empty() || fi != fj) return false;
        auto value_of = [](const MirStatement& d) {
            return d.kind == MirStatementKind::FieldGet ? d.operands[0].local : d.arg(0).local;
        };
        const LocalId v = value_of(*di);
        if (v != value_of(*dj)) return false;
        const auto& sts = f_.blocks[block_].statements;
        const std::size_t at_i = static_cast<std::size_t>(di - sts.data()), at_j = static_cast<std::size_t>(dj - sts.data());
        for (std::size_t m = std::min(at_i, at_j) + 1; m < std::max(at_i, at_j); ++m)
            if (assigned_local(block_, m) == v) return false;
        return true;
    };
    auto same_index = [&](const MirOperand& o, BlockId b, std::size_t k) {
        if (i) return o.reads_local() && (o.local == i || same_arithmetic(o.local, b, k) || same_member(o.local, b, k));
        return (o.tag == MirConstant::Int || o.tag == MirConstant::Float) &&
               constant_double(o) == constant_double(index);
    };
    // A parameter the function owns (`fn carve(grid, x, y) { list_set(grid,
    // y, list_set(grid[y], x, ".")) }`, handed over by its caller) and the
    // locals sharing its register stand for one list; a parameter only read
    // is the caller's, never taken from.
    const LocalId root = alias_[a] ? alias_[a] : a;
    std::vector<LocalId> group{root};
    if (root <= f_.param_count) {
        if (shape_.closure || borrowed(root)) return false;
        for (LocalId l = f_.param_count + 1; l < f_.local_count(); ++l)
            if (alias_[l] == root) group.push_back(l);
        for (const LocalId l : group)
            if (view_keeps(l) || view_locals_.count(l)) return false;
    } else if (alias_[a] || aliased_[a]) {
        return false;
    }
    auto in_group = [&](LocalId l) { return std::find(group.begin(), group.end(), l) != group.end(); };
    if (const std::optional<LocalId> own = assigned_local(block_, statement_k_);
        own && (in_group(*own) || (i && *own == i)))
        return false;
    auto reads_a = [&](const MirStatement& st) {
        if ((st.kind == MirStatementKind::Borrow || st.kind == MirStatementKind::BorrowMut) && in_group(st.local))
            return true;
        for (const MirOperand& o : st.operands)
            if (o.reads_local() && in_group(o.local)) return true;
        return false;
    };
    // After a list_set whose value goes elsewhere (`return list_set(grid,
    // y, row)`, a form's field list `Tb(list_set(b, h, ...), n)`), the list
    // is read no more: nothing of the list holds it.
    auto dead_after = [&](BlockId b, std::size_t k) {
        const std::vector<LocalSet>& live = statement_live(b);
        if (k + 1 >= live.size()) return false;
        for (const LocalId l : group)
            if (live[k + 1].contains(l)) return false;
        return true;
    };
    // Whether statement k of block b is `t = list_set(xs, j, v)` of the
    // list, v reading no local of it, and the list goes on as `t` alone:
    // `t` is a local of it, or the next statement copies `t` back to one
    // and `t` is read no more.
    auto list_set_goes_on = [&](BlockId b, std::size_t k) {
        const MirStatement& st = f_.blocks[b].statements[k];
        const std::optional<LocalId> t = assigned_local(b, k);
        if (st.kind != MirStatementKind::Call || st.arg_count() != 3 || !t || !st.arg(0).reads_local() ||
            !in_group(st.arg(0).local) || (st.arg(2).reads_local() && in_group(st.arg(2).local)) ||
            (st.arg(1).reads_local() && in_group(st.arg(1).local)) || (i && *t == i))
            return false;
        if (in_group(*t)) return true;
        const auto& sts = f_.blocks[b].statements;
        if (k + 1 >= sts.size()) return false;
        const MirStatement& next = sts[k + 1];
        const std::optional<LocalId> back = assigned_local(b, k + 1);
        if (next.kind != MirStatementKind::Use || !back || !in_group(*back) || next.operands.size() != 1 ||
            !next.operands[0].reads_local() || next.operands[0].local != *t)
            return false;
        const std::vector<LocalSet>& live = statement_live(b);
        return k + 2 < live.size() && !live[k + 2].contains(*t);
    };
    auto keep_guard = [&](const std::uint64_t* g) {
        if (std::find(guards.begin(), guards.end(), g) == guards.end()) guards.push_back(g);
    };
    // Whether the scan went past a compiled call, another item's read or
    // another place's change, and whether a compiled call on the way is
    // handed the item (the read's local or a copy of it) for a parameter
    // it owns.
    bool widened = false, handed = false;
    std::vector<LocalId> item_names{s.dest};
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& blk : f_.blocks)
            for (const auto& st : blk.statements)
                if (st.kind == MirStatementKind::Use && st.operands.size() == 1 && st.operands[0].reads_local() &&
                    std::find(item_names.begin(), item_names.end(), st.operands[0].local) != item_names.end() &&
                    std::find(item_names.begin(), item_names.end(), st.dest) == item_names.end())
                    item_names.push_back(st.dest), grew = true;
    }
    // Whether a list_set or list_push on the way changes the item itself
    // (the row of `list_set(t, h, list_set(t[h], j, f(v)))`): left in the
    // list, it would be copied whole there.
    bool item_changed = false;
    auto changes_item = [&](const MirStatement& st) {
        return st.kind == MirStatementKind::Call && st.callee().tag == MirConstant::FnRef && st.arg_count() >= 1 &&
               st.arg(0).reads_local() &&
               std::find(item_names.begin(), item_names.end(), st.arg(0).local) != item_names.end() &&
               changes_list(st.callee().constant.text);
    };
    auto hands_item_over = [&](const MirStatement& st) {
        auto it = code_.callees.index.find(st.callee().constant.text);
        const FnShape& target = code_.callees.shapes[it->second];
        for (std::size_t k = 0; k < st.arg_count(); ++k)
            if (st.arg(k).reads_local() &&
                std::find(item_names.begin(), item_names.end(), st.arg(k).local) != item_names.end() &&
                k < target.borrowed_params.size() && !target.borrowed_params[k])
                return true;
        return false;
    };
    enum Seen { kOn, kPutBack, kRead };
    auto step = [&](BlockId b, std::size_t k) {
        const MirStatement& st = f_.blocks[b].statements[k];
        const std::optional<LocalId> dest = assigned_local(b, k);
        item_changed = item_changed || changes_item(st);
        if (st.kind == MirStatementKind::Call) {
            const MirOperand& callee = st.callee();
            if (callee.tag != MirConstant::FnRef) return kRead;
            // A compiled function that runs nothing of the program's by
            // name sees the list only when it is handed it.
            if (code_.callees.index.count(callee.constant.text)) {
                if (reads_a(st) || (dest && (in_group(*dest) || (i && *dest == i))) || !quiet_call(st, guards))
                    return kRead;
                widened = true;
                handed = handed || hands_item_over(st);
                return kOn;
            }
            // A member read of a value alone (`p.hist`) and a form's
            // constructor (`list_set(ps, k, P(p.name, list_push(p.hist,
            // x)))`, while its name means one) run nothing of the program's.
            if (!field_read_name(st, code_.callees).empty()) {
                if (reads_a(st) || (dest && (in_group(*dest) || (i && *dest == i)))) return kRead;
                return kOn;
            }
            if (rt.constructor_guard && makes_value_of(callee.constant.text)) {
                if (reads_a(st) || (dest && (in_group(*dest) || (i && *dest == i)))) return kRead;
                keep_guard(rt.constructor_guard(callee.constant.text));
                return kOn;
            }
            const std::uint64_t* guard = nullptr;
            const InlineBuiltin form = rt.inline_builtin(callee.constant.text, &guard);
            if (form == InlineBuiltin::None || !guard) return kRead;
            keep_guard(guard);
            if (form == InlineBuiltin::ListSet && dest && st.arg_count() == 3 && st.arg(0).reads_local() &&
                in_group(st.arg(0).local) && same_index(st.arg(1), b, k) &&
                !(st.arg(2).reads_local() && in_group(st.arg(2).local)) &&
                (*dest == a || (!in_group(*dest) && dead_after(b, k))))
                return kPutBack;
            // A change of another place the list goes on from (`ps =
            // list_set(ps, b, pb2)` before `ps = list_set(ps, a, pa2)`):
            // were it the item's own place, the put back writes over it.
            if (form == InlineBuiltin::ListSet && list_set_goes_on(b, k)) {
                widened = true;
                return kOn;
            }
        }
        // The list going on from such a change (`ps = copy t`).
        if (st.kind == MirStatementKind::Use && k > 0 && dest && in_group(*dest) && st.operands.size() == 1 &&
            st.operands[0].reads_local() && assigned_local(b, k - 1) == st.operands[0].local &&
            list_set_goes_on(b, k - 1))
            return kOn;
        // Another item of the list, at a place the read tests is not its own.
        if (st.kind == MirStatementKind::IndexGet && st.operands.size() == 2 && st.operands[0].reads_local() &&
            in_group(st.operands[0].local) && !(st.operands[1] == index) && index_fixed_since_read(st.operands[1]) &&
            !(st.operands[1].reads_local() && in_group(st.operands[1].local)) &&
            !(dest && (in_group(*dest) || (i && *dest == i)))) {
            put_back_apart_.push_back(st.operands[1]);
            widened = true;
            return kOn;
        }
        if (reads_a(st) || (dest && (in_group(*dest) || (i && *dest == i)))) return kRead;
        return kOn;
    };
    std::vector<bool> entered(f_.blocks.size(), false);
    std::vector<BlockId> work;
    auto scan = [&](BlockId b, std::size_t k) {
        const MirBlock& blk = f_.blocks[b];
        for (; k < blk.statements.size(); ++k) {
            const Seen seen = step(b, k);
            if (seen == kRead) return false;
            if (seen == kPutBack) return true;
        }
        // The function's end: the list goes with the frame.
        if (!blk.terminator) return true;
        if (blk.terminator->kind == MirTerminator::Switch && blk.terminator->discr.reads_local() &&
            (blk.terminator->discr.local == a))
            return false;
        for (BlockId t : successors(blk))
            if (t < f_.blocks.size() && !entered[t]) {
                entered[t] = true;
                work.push_back(t);
            }
        return true;
    };
    bool ok = scan(block_, statement_k_ + 1);
    while (ok && !work.empty()) {
        const BlockId b = work.back();
        work.pop_back();
        ok = scan(b, 0);
    }
    // Past a compiled call, another item's read or another place's change,
    // the item moves out only
    // for a callee that may build over it: an item only read, or swapped
    // with another (`t = xs[r]` put at `child`), is better shown where it
    // lies.
    if (widened && !handed && !item_changed) ok = false;
    if (!ok) guards.clear();
    if (!ok || guards.empty()) put_back_apart_.clear();
    return ok && !guards.empty();
}

// Whether a statement of the block after the one being emitted calls
// list_set by name on the list in `list`'s register.
bool FnAsm::later_list_set(const x86::Gp& list) const {
    const JitRuntime& rt = in_.runtime;
    const auto& sts = f_.blocks[block_].statements;
    for (std::size_t k = statement_k_ + 1; k < sts.size(); ++k) {
        const MirStatement& st = sts[k];
        if (st.kind != MirStatementKind::Call || st.arg_count() < 1 || !st.arg(0).reads_local()) continue;
        const MirOperand& callee = st.callee();
        if (callee.tag != MirConstant::FnRef || code_.callees.index.count(callee.constant.text)) continue;
        const LocalId l = st.arg(0).local;
        if (l >= words_.size() || number_[l] || words_[l].id() != list.id()) continue;
        const std::uint64_t* guard = nullptr;
        if (rt.inline_builtin(callee.constant.text, &guard) == InlineBuiltin::ListSet) return true;
    }
    return false;
}

// Right at the start of an inline built-in: jumps to `slow` unless the
// name's guard holds the interpreter's names epoch.
void FnAsm::guard_test(const std::uint64_t* guard, const a::Label& slow) {
    x86::Gp epoch = word_reg(), cell = word_reg();
    cc_.mov(epoch, a::Imm(reinterpret_cast<std::uint64_t>(in_.runtime.live_epoch)));
    cc_.mov(epoch, x86::qword_ptr(epoch));
    cc_.mov(epoch, x86::qword_ptr(epoch));
    cc_.mov(cell, a::Imm(reinterpret_cast<std::uint64_t>(guard)));
    cc_.cmp(epoch, x86::qword_ptr(cell));
    cc_.jne(slow);
}

// The value list_set or list_push stores (argument `at` of `s`) written
// into `item`: an item of the list that holds a value (`live`) or the room
// past its last. A number, boolean or unit over a number, boolean or unit
// is written here; any other value of a word local, or over any other
// value, is stored by the runtime (item_give), moved when the call reads
// the local for the last time, which then holds unit as it would after the
// call by name. Anything else jumps to `slow` with nothing stored.
void FnAsm::store_item(const MirStatement& s, std::size_t at, const x86::Gp& item, bool live, const a::Label& slow) {
    const JitRuntime& rt = in_.runtime;
    const MirOperand& o = s.arg(at);
    const bool word = o.reads_local() && !operand_number(o) && rt.item_give;
    if (!word) {
        if (live) unless_plain_item(item, slow);
        store_plain(item, o, slow);
        return;
    }
    // The call by name (the slow path) gives the same local up.
    const bool given = rt.call_named_taking && ((last_readings(s) >> at) & 1u);
    const x86::Gp& value = words_[o.local];
    a::Label other = cc_.newLabel(), stored = cc_.newLabel();
    if (live) unless_plain_item(item, other);
    store_plain(item, o, other);
    cc_.jmp(stored);
    cc_.bind(other);
    std::uint64_t how = live ? JitRuntime::kItemLive : 0;
    if (given) how |= JitRuntime::kItemGiven;
    set_callee_depth();
    invoke(rt.item_give, a::TypeId::kVoid, {w(item), w(value), w(imm_word(how))});
    cc_.bind(stored);
    // Written as it stands: the slow path's call by name, emitted after
    // this, is what tells the tracking of units the local holds unit.
    if (given) cc_.mov(value, imm_word(kUnitWord));
}

// Whether compiled code finds a text's bytes in its record.
bool FnAsm::variant_layout_texts() const {
    const JitVariantLayout& layout = in_.runtime.variant_layout;
    return layout.known && layout.texts_known;
}

// `hash_int(t, m)` of a text local and a whole number m from 1 up below
// 2^53, while the name means the built-in: the text's FNV-1a hash (64
// bits) modulo m, worked out on its bytes where they lie, as the built-in
// works it out; anything else (no text, m no such number, a name rebound)
// calls it by name.
bool FnAsm::hash_in_place(const MirStatement& s, const std::string& name, const std::uint64_t* guard) {
    const JitVariantLayout& layout = in_.runtime.variant_layout;
    const JitListLayout& lists = in_.runtime.list_layout;
    a::Label slow = cc_.newLabel(), done = cc_.newLabel(), loop = cc_.newLabel(), hashed = cc_.newLabel();
    guard_test(guard, slow);
    const x86::Gp& word = words_[s.arg(0).local];
    compare_word_tag(word, WordTag::Text);
    cc_.jne(slow);
    x86::Gp rec = record_at_kind(word, layout.text_kind, slow);
    x86::Gp m = word_reg();
    whole_index(s.arg(1), m, slow);
    // A whole index may be negative or past 2^53; the remainder is exact
    // as a double only below that.
    x86::Gp limit = word_reg();
    cc_.cmp(m, 1);
    cc_.jl(slow);
    cc_.mov(limit, a::Imm(std::int64_t{1} << 53));
    cc_.cmp(m, limit);
    cc_.jae(slow);
    x86::Gp p = word_reg(), n = word_reg(), h = word_reg(), b = word_reg(), prime = word_reg(), rem = word_reg();
    cc_.mov(p, x86::qword_ptr(rec, lists.object_at));
    cc_.mov(n, x86::qword_ptr(rec, lists.object_at + 8));
    cc_.mov(h, a::Imm(0xCBF29CE484222325ull));
    cc_.mov(prime, a::Imm(0x100000001B3ull));
    cc_.bind(loop);
    cc_.test(n, n);
    cc_.jz(hashed);
    cc_.movzx(b.r32(), x86::byte_ptr(p));
    cc_.xor_(h, b);
    cc_.imul(h, prime);
    cc_.add(p, 1);
    cc_.sub(n, 1);
    cc_.jmp(loop);
    cc_.bind(hashed);
    cc_.xor_(rem.r32(), rem.r32());
    cc_.div(rem, h, m);
    x86::Xmm r = double_reg();
    cc_.xorpd(r, r);
    cc_.cvtsi2sd(r, rem);
    return number_else_call(s, name, r, slow, done);
}

// The double `r` to the call's destination, and from `slow` the call by
// name, both going on at `done`.
bool FnAsm::number_else_call(const MirStatement& s, const std::string& name, const x86::Xmm& r, const a::Label& slow,
                             const a::Label& done) {
    assign_double(s.dest, r);
    cc_.jmp(done);
    cc_.bind(slow);
    if (auto early = early_reads_.find({block_, statement_k_}); early != early_reads_.end())
        early_item_reads(early->second);
    named_call(s, name);
    cc_.bind(done);
    return true;
}

// `str_find(text, needle)` of two texts: a one-character ASCII needle in
// an all-ASCII text (`str_find(letters, a[i])`) is looked for as a byte
// where the text lies, its offset the character's index; any other pair
// takes the runtime's answer straight, with the call by name as the path
// for anything else.
bool FnAsm::find_in_place(const MirStatement& s, const std::string& name, const std::uint64_t* guard) {
    a::Label slow = cc_.newLabel(), done = cc_.newLabel(), found = cc_.newLabel();
    guard_test(guard, slow);
    const x86::Gp text = word_of(s.arg(0)), needle = word_of(s.arg(1));
    x86::Xmm r = double_reg();
    byte_in_text(text, needle, r, found);
    invoke(in_.runtime.str_find, kDoubleType, {w(text), w(needle)})->setRet(0, r);
    cc_.ucomisd(r, r);
    cc_.jp(slow);
    cc_.bind(found);
    return number_else_call(s, name, r, slow, done);
}

void FnAsm::byte_in_text(const x86::Gp& text, const x86::Gp& needle, const x86::Xmm& r, const a::Label& found) {
    const JitVariantLayout& layout = in_.runtime.variant_layout;
    const JitListLayout& lists = in_.runtime.list_layout;
    if (!layout.known || !layout.texts_known || layout.text_ascii_at < 0) return;
    a::Label other = cc_.newLabel(), missing = cc_.newLabel();
    compare_word_tag(needle, WordTag::Text);
    cc_.jne(other);
    x86::Gp one = record_at_kind(needle, layout.text_kind, other);
    cc_.cmp(x86::qword_ptr(one, lists.object_at + 8), 1);
    cc_.jne(other);
    x86::Gp byte = word_reg();
    cc_.mov(byte, x86::qword_ptr(one, lists.object_at));
    cc_.movzx(byte.r32(), x86::byte_ptr(byte));
    cc_.cmp(byte.r32(), 0x80);
    cc_.jae(other);
    x86::Gp rec = ascii_text_record(text, other);
    x86::Gp chars = word_reg(), count = word_reg(), hit = word_reg();
    cc_.mov(chars, x86::qword_ptr(rec, lists.object_at));
    cc_.mov(count, x86::qword_ptr(rec, lists.object_at + 8));
    using Memchr = const void* (*)(const void*, int, std::size_t);
    // (The byte goes as a whole register: the int memchr reads is its
    // low half.)
    invoke(static_cast<Memchr>(std::memchr), kWordType, {w(chars), w(byte), w(count)})->setRet(0, hit);
    cc_.test(hit, hit);
    cc_.jz(missing);
    cc_.sub(hit, chars);
    cc_.xorpd(r, r);
    cc_.cvtsi2sd(r, hit);
    cc_.jmp(found);
    cc_.bind(missing);
    cc_.movsd(r, imm_double(-1.0));
    cc_.jmp(found);
    cc_.bind(other);
}

// `min(x, y)` or `max(x, y)` of two numbers (each proved one, or a word
// local tested here): worked out as the built-in works it out, with the
// call by name for anything else.
bool FnAsm::min_max_in_place(const MirStatement& s, const std::string& name, const std::uint64_t* guard, bool max) {
    a::Label slow = cc_.newLabel(), done = cc_.newLabel();
    guard_test(guard, slow);
    x86::Xmm xs[2];
    for (std::size_t i = 0; i < 2; ++i) xs[i] = double_or_jump(s.arg(i), slow);
    // Two numbers that compare (no NaN) take minsd or maxsd, which answer
    // with their second operand when the two are equal: given the second
    // number first, the first of two equal numbers (a zero of each sign)
    // is the answer, as runtime::number_min and number_max give it; a NaN
    // takes the built-in's own answer.
    x86::Xmm r = double_reg();
    a::Label unordered = cc_.newLabel(), have = cc_.newLabel();
    cc_.ucomisd(xs[0], xs[1]);
    cc_.jp(unordered);
    cc_.movapd(r, xs[1]);
    if (max) cc_.maxsd(r, xs[0]);
    else cc_.minsd(r, xs[0]);
    cc_.jmp(have);
    cc_.bind(unordered);
    invoke(in_.runtime.min_max, kDoubleType, {d(xs[0]), d(xs[1]), w(imm_word(max ? 1 : 0))})->setRet(0, r);
    cc_.bind(have);
    return number_else_call(s, name, r, slow, done);
}

// A call by name of list_set, list_push or len in the shape compiled
// code does itself, with the call by name as its slow path; false (and
// nothing emitted) for any other call.
bool FnAsm::inline_builtin_call(const MirStatement& s, const std::string& name) {
    if (number_items_.count({block_, statement_k_})) return true;  // the operator after it calls it
    const JitRuntime& rt = in_.runtime;
    if (name == mir::kFilledList) return filled_list_call(s, name);
    if (!rt.inline_builtin || !rt.live_epoch || !rt.list_layout.known) return false;
    if (name == mir::kSwapItems) return swap_in_place(s, name);
    const std::uint64_t* guard = nullptr;
    const InlineBuiltin form = rt.inline_builtin(name, &guard);
    if (form == InlineBuiltin::None && rt.text_builtin)
        if (const std::uint64_t code = rt.text_builtin(name, &guard); code && guard)
            return text_call_in_place(s, name, guard, code);
    if (form == InlineBuiltin::None || !guard) return false;
    const std::uint64_t n = s.arg_count();
    // A list handed over: the call's result overwrites the one local
    // that holds it.
    const bool handed_over = n >= 1 && s.arg(0).reads_local() && taken_argument(s) == 1;
    // Or a list local read here for the last time, its call's result going
    // elsewhere (`counts = list_set(counts, b, list_set(row, at, c))`): the
    // list is changed in place alike and its word then moves to the
    // destination, as the call by name hands it over.
    const bool moved = (form == InlineBuiltin::ListSet || form == InlineBuiltin::ListPush) && !handed_over &&
                       n >= 1 && s.arg(0).reads_local() && s.dest != s.arg(0).local &&
                       s.dest < words_.size() && !number_[s.dest] && rt.call_named_taking &&
                       (last_readings(s) & 1u) != 0;
    switch (form) {
        case InlineBuiltin::ListSet:
            if (n != 3 || !(handed_over || moved) || !plain_storable(s.arg(2)) ||
                !(s.arg(1).reads_local() || s.arg(1).is_constant()))
                return false;
            break;
        case InlineBuiltin::ListPush:
            if (n != 2 || !(handed_over || moved) || !plain_storable(s.arg(1))) return false;
            break;
        case InlineBuiltin::Len:
            if (n != 1 || !s.arg(0).reads_local() || number_[s.arg(0).local]) return false;
            break;
        case InlineBuiltin::Sqrt:
        case InlineBuiltin::Abs:
        case InlineBuiltin::Floor:
        case InlineBuiltin::Ceil:
        case InlineBuiltin::Trunc:
            if (n != 1 || !(operand_number(s.arg(0)) || s.arg(0).reads_local())) return false;
            break;
        case InlineBuiltin::HashInt:
            if (n != 2 || !s.arg(0).reads_local() || number_[s.arg(0).local] || !variant_layout_texts()) return false;
            return hash_in_place(s, name, guard);
        case InlineBuiltin::Min:
        case InlineBuiltin::Max:
            if (n != 2 || !rt.min_max) return false;
            for (std::size_t i = 0; i < 2; ++i)
                if (!(operand_number(s.arg(i)) || s.arg(i).reads_local())) return false;
            return min_max_in_place(s, name, guard, form == InlineBuiltin::Max);
        case InlineBuiltin::Clamp:
            if (n != 3) return false;
            for (std::size_t i = 0; i < 3; ++i)
                if (!(operand_number(s.arg(i)) || s.arg(i).reads_local())) return false;
            return clamp_in_place(s, name, guard);
        case InlineBuiltin::ListGet:
            if (n != 2) return false;
            return list_get_in_place(s, name, guard);
        case InlineBuiltin::StrFind:
            // Word operands only: a number is no text, which the call says.
            if (n != 2 || !rt.str_find || operand_number(s.arg(0)) || operand_number(s.arg(1))) return false;
            return find_in_place(s, name, guard);
        case InlineBuiltin::TextChar:
            if (n != 3) return false;
            return text_char_in_place(s, name, guard);
        case InlineBuiltin::None: return false;
    }
    if (number_form(form)) {
        a::Label slow = cc_.newLabel(), done = cc_.newLabel();
        guard_test(guard, slow);
        x86::Xmm x;
        if (operand_number(s.arg(0))) {
            x = double_of(s.arg(0));
        } else {
            a::Label number = cc_.newLabel();
            if_number_word(words_[s.arg(0).local], number);
            cc_.jmp(slow);
            cc_.bind(number);
            x = double_reg();
            double_of_bits(x, words_[s.arg(0).local]);
        }
        x86::Xmm r = double_reg();
        number_builtin(form, x, r);
        assign_double(s.dest, r);
        cc_.jmp(done);
        cc_.bind(slow);
        if (auto early = early_reads_.find({block_, statement_k_}); early != early_reads_.end())
            early_item_reads(early->second);
        named_call(s, name);
        cc_.bind(done);
        return true;
    }
    const JitListLayout& layout = rt.list_layout;
    a::Label slow = cc_.newLabel(), done = cc_.newLabel();
    x86::Gp list = words_[s.arg(0).local];
    x86::Gp object = word_reg();
    // The run's last list_set of this list found it the local's alone and
    // the name the built-in (its object, else 0).
    OwnedList* owned = nullptr;
    if (form == InlineBuiltin::ListSet && !moved) {
        owned = &owned_lists_[list.id()];
        if (!owned->object.isValid()) owned->object = cc_.newGpq();
    }
    const bool known_owned = owned && owned->valid;
    // A kept list a loop sets in place keeps what this list_set finds in
    // its register as the code runs (keep_owned_lists forgets it), unless
    // the list is stored into itself, which counts another owner of it.
    const bool owned_kept = !moved && owned_kept_list(list) && !stores_itself(s, list);
    const bool runs_owned = owned && !known_owned && owned_kept;
    // Only a later list_set of the list in this block reads what this one
    // found (the block's end forgets it): with none, nothing is kept.
    const bool keeps_owned = owned && (runs_owned || later_list_set(list));
    if (!known_owned && !runs_owned) guard_test(guard, slow);
    // The list's span (where its items lie) stays known past list_set
    // and list_push: changed in place, the list keeps its items where they
    // were (a push within the room adds one item's bytes); the call by
    // name, which may give another list, finds it anew.
    ListSpan* span = nullptr;
    if (form == InlineBuiltin::ListSet || form == InlineBuiltin::ListPush) {
        span = &list_spans_[list.id()];
        if (!span->valid) {
            if (!span->begin.isValid()) span->begin = cc_.newGpq(), span->bytes = cc_.newGpq();
            span = nullptr;
        }
    }
    switch (form) {
        case InlineBuiltin::ListSet: {
            x86::Gp at = word_reg(), item = word_reg();
            if (known_owned) {
                cc_.mov(object, owned->object);
                cc_.test(object, object);
                cc_.jz(slow);
            } else if (runs_owned) {
                a::Label found = cc_.newLabel();
                cc_.mov(object, owned->object);
                cc_.test(object, object);
                cc_.jnz(found);
                guard_test(guard, slow);
                list_object(list, object, slow, true);
                cc_.bind(found);
            } else {
                list_object(list, object, slow, true);
            }
            whole_index(s.arg(1), at, slow);
            if (span) {
                item_in_span(*span, at, item, slow);
            } else {
                ListSpan& fresh = list_spans_[list.id()];
                cc_.mov(fresh.begin, x86::qword_ptr(object, layout.begin_at));
                cc_.mov(fresh.bytes, x86::qword_ptr(object, layout.end_at));
                cc_.sub(fresh.bytes, fresh.begin);
                item_in_span(fresh, at, item, slow);
            }
            store_item(s, 2, item, /*live=*/true, slow);
            if (keeps_owned) cc_.mov(owned->object, object);
            break;
        }
        case InlineBuiltin::ListPush: {
            x86::Gp end = word_reg();
            list_object(list, object, slow, true);
            cc_.mov(end, x86::qword_ptr(object, layout.end_at));
            cc_.cmp(end, x86::qword_ptr(object, layout.room_at));
            cc_.jae(slow);
            store_item(s, 1, end, /*live=*/false, slow);
            cc_.add(end, a::Imm(static_cast<std::int64_t>(layout.item_size)));
            cc_.mov(x86::qword_ptr(object, layout.end_at), end);
            ListSpan& kept = list_spans_[list.id()];
            if (span) {
                cc_.add(kept.bytes, a::Imm(static_cast<std::int64_t>(layout.item_size)));
            } else {
                cc_.mov(kept.begin, x86::qword_ptr(object, layout.begin_at));
                cc_.mov(kept.bytes, end);
                cc_.sub(kept.bytes, kept.begin);
            }
            break;
        }
        case InlineBuiltin::Len: {
            x86::Gp count = word_reg();
            value_length(list, count, slow);
            x86::Xmm x = double_reg();
            cc_.xorpd(x, x);
            cc_.cvtsi2sd(x, count);
            assign_double(s.dest, x);
            break;
        }
        default: break;
    }
    // list_set and list_push leave the list's own word in the local, or
    // move it to the destination, the local left unit (written as it is:
    // the call by name below is emitted after this and must still read
    // the list there).
    if (moved) {
        assign_word(s.dest, list, /*taken=*/true);
        cc_.mov(list, imm_word(kUnitWord));
    }
    cc_.jmp(done);
    cc_.bind(slow);
    named_call(s, name);
    if (!moved && (form == InlineBuiltin::ListSet || form == InlineBuiltin::ListPush)) {
        find_span(list, word_reg(), list_spans_[list.id()]);
        kept_span_ = list.id();
        span_kept_ = list.id();
    }
    if (form == InlineBuiltin::ListPush && owned_kept) {
        // A push within the room leaves the list the local's alone; the
        // call by name may leave another.
        const x86::Gp& found = owned_lists_[list.id()].object;
        cc_.xor_(found.r32(), found.r32());
        owned_kept_ = list.id();
    }
    if (keeps_owned) {
        // What the call by name left (a copy made for this local, most
        // often) is tested as the fast path tests it.
        a::Label unowned = cc_.newLabel(), checked = cc_.newLabel();
        guard_test(guard, unowned);
        list_object(list, owned->object, unowned, true);
        cc_.jmp(checked);
        cc_.bind(unowned);
        cc_.xor_(owned->object.r32(), owned->object.r32());
        cc_.bind(checked);
        kept_owned_ = list.id();
        if (runs_owned) owned_kept_ = list.id();
    }
    cc_.bind(done);
    return true;
}

}  // namespace tovu::jit::asmjit_impl
