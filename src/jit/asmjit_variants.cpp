// FnAsm's match arms on variants and forms' fields in compiled code: the
// arm's test of a variant (its name and payload size), the read of a
// payload value and a form's field (`b.x`) that is a number, a boolean or
// unit, done on the record where the runtime's layout (JitVariantLayout)
// places it. Anything else (another value, a value that is a record, a
// name too long to compare here, a form without the field) calls the
// helpers, which answer as the interpreter does.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "jit/asmjit_fn.h"
#include "jit/constant_word.h"

namespace tovu::jit::asmjit_impl {

namespace {

// Eight bytes of `text` from `from` on (fewer at its end), as a word
// loaded from memory holds them, and the mask of those bytes.
std::pair<std::uint64_t, std::uint64_t> text_chunk(const std::string& text, std::size_t from) {
    const std::size_t n = std::min<std::size_t>(8, text.size() - from);
    std::uint64_t bytes = 0;
    std::memcpy(&bytes, text.data() + from, n);
    return {bytes, n == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1};
}

}  // namespace

// Jumps to `no` unless the variant at `variant` is named `text` (at most
// short_name bytes).
void FnAsm::unless_variant_named(const x86::Gp& variant, const std::string& text, const a::Label& no) {
    const JitVariantLayout& layout = in_.runtime.variant_layout;
    cc_.cmp(x86::qword_ptr(variant, layout.name_at + 8), a::Imm(static_cast<std::int64_t>(text.size())));
    cc_.jne(no);
    if (text.empty()) return;
    x86::Gp chars = word_reg(), got = word_reg(), want = word_reg();
    cc_.mov(chars, x86::qword_ptr(variant, layout.name_at));
    for (std::size_t from = 0; from < text.size(); from += 8) {
        const auto [bytes, mask] = text_chunk(text, from);
        const auto at = static_cast<std::int32_t>(from);
        // A chunk of one, two or four bytes is compared in memory with
        // those bytes alone, eight with a register; other lengths are
        // read as a word and masked.
        const std::size_t n = std::min<std::size_t>(8, text.size() - from);
        if (n == 1 || n == 2 || n == 4) {
            if (n == 1) cc_.cmp(x86::byte_ptr(chars, at), a::Imm(static_cast<std::int8_t>(bytes)));
            else if (n == 2) cc_.cmp(x86::word_ptr(chars, at), a::Imm(static_cast<std::int16_t>(bytes)));
            else
                cc_.cmp(x86::dword_ptr(chars, at),
                        a::Imm(static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes))));
            cc_.jne(no);
            continue;
        }
        if (n == 8) {
            cc_.mov(want, a::Imm(bytes));
            cc_.cmp(x86::qword_ptr(chars, at), want);
            cc_.jne(no);
            continue;
        }
        cc_.mov(got, x86::qword_ptr(chars, at));
        if (mask != ~std::uint64_t{0}) {
            cc_.mov(want, a::Imm(mask));
            cc_.and_(got, want);
        }
        cc_.mov(want, a::Imm(bytes));
        cc_.cmp(got, want);
        cc_.jne(no);
    }
}

// Sets `result` to the word of the plain value (a number with a word of
// its own, a boolean or unit) at `at` bytes into `base` and jumps to
// `done`, or jumps to `slow` for any other value.
void FnAsm::read_plain(const x86::Gp& base, std::int32_t at, const x86::Gp& result, const a::Label& done,
                       const a::Label& slow) {
    const JitListLayout& lists = in_.runtime.list_layout;
    a::Label not_number = cc_.newLabel(), not_bool = cc_.newLabel();
    x86::Gp kind = word_reg();
    cc_.movzx(kind.r32(), x86::byte_ptr(base, at));
    cc_.cmp(kind.r32(), a::Imm(lists.number_kind));
    cc_.jne(not_number);
    cc_.mov(result, x86::qword_ptr(base, at + lists.bits_at));
    if_number_word(result, done);
    cc_.jmp(slow);
    cc_.bind(not_number);
    cc_.cmp(kind.r32(), a::Imm(lists.bool_kind));
    cc_.jne(not_bool);
    cc_.movzx(result.r32(), x86::byte_ptr(base, at + lists.bits_at));
    cc_.shl(result, 48);
    x86::Gp f = word_reg();
    cc_.mov(f, a::Imm(kFalseWord));
    cc_.add(result, f);
    cc_.jmp(done);
    cc_.bind(not_bool);
    cc_.cmp(kind.r32(), a::Imm(lists.unit_kind));
    cc_.jne(slow);
    cc_.mov(result, a::Imm(kUnitWord));
    cc_.jmp(done);
}

// The field `b.x` reads: its name after the dot when the call is a field
// read inline_field and the operators of find_number_items may do in
// place (a local read, a name short enough to compare here), else empty.
std::string FnAsm::field_read(const MirStatement& s, const std::string& name) const {
    const JitVariantLayout& layout = in_.runtime.variant_layout;
    if (!layout.forms_known || !layout.known || !in_.runtime.list_layout.known || s.arg_count() != 1 ||
        name.starts_with("__tovu_"))
        return {};
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos || dot + 1 == name.size()) return {};
    const MirOperand& value = s.arg(0);
    if (!value.reads_local() || value.local >= number_.size() || number_[value.local] ||
        name.size() - dot - 1 > layout.short_name)
        return {};
    return name.substr(dot + 1);
}

// Sets `at` to the address of the value of the field `field` of the form
// `word` holds, or jumps to `slow` for any other value or a form without
// that field. The read remembers, in one word, the names of the last form
// it found the field in and the value's offset in that record: a record
// with the same names (every record of the form) is read there after one
// compare; any other searches its names in turn and is remembered instead.
// One word, so that a thread reading it while another writes it sees one
// names' pair or the other's, never a mix.
void FnAsm::find_field(const x86::Gp& word, const std::string& field, const x86::Gp& at, const a::Label& slow) {
    const JitVariantLayout& layout = in_.runtime.variant_layout;
    const JitListLayout& lists = in_.runtime.list_layout;
    x86::Gp rec = record_of_kind(word, WordTag::Boxed, layout.struct_kind, slow);
    x86::Gp form = word_reg();
    cc_.mov(form, x86::qword_ptr(rec, lists.object_at));
    find_field_in_form(form, field, at, slow);
}

// find_field's search from the form object `form` (not null) on.
void FnAsm::find_field_in_form(const x86::Gp& form, const std::string& field, const x86::Gp& at,
                               const a::Label& slow) {
    const JitVariantLayout& layout = in_.runtime.variant_layout;
    a::Label next = cc_.newLabel(), scan = cc_.newLabel(), found = cc_.newLabel(), missed = cc_.newLabel();
    x86::Gp names = word_reg();
    cc_.test(form, form);
    cc_.jz(slow);
    std::uint64_t* slot = nullptr;
    {
        const std::lock_guard<std::mutex> shared(code_.lock);
        slot = &code_.field_slots.emplace_back(0);
    }
    x86::Gp cell = word_reg(), seen = word_reg(), low = word_reg();
    cc_.mov(names, x86::qword_ptr(form, layout.form_names_at));
    cc_.mov(cell, a::Imm(reinterpret_cast<std::uint64_t>(slot)));
    cc_.mov(seen, x86::qword_ptr(cell));
    cc_.xor_(seen, names);
    cc_.mov(low, seen);
    cc_.shl(low, 16);
    cc_.jnz(missed);
    cc_.shr(seen, 48);
    cc_.lea(at, x86::ptr(form, seen));
    cc_.jmp(found);
    cc_.bind(missed);
    x86::Gp first = word_reg(), end = word_reg(), offset = word_reg();
    cc_.mov(first, x86::qword_ptr(names, layout.names_list_at));
    cc_.mov(end, x86::qword_ptr(names, layout.names_list_at + 8));
    cc_.mov(at, first);
    // A field's name lies where a variant's does in a variant.
    const std::int32_t name_at = layout.name_at;
    cc_.bind(scan);
    cc_.cmp(at, end);
    cc_.jae(slow);
    {
        x86::Gp base = word_reg();
        cc_.lea(base, x86::ptr(at, -name_at));
        unless_variant_named(base, field, next);
    }
    // The value's offset in the record: the name's index in its list,
    // times a value's size, past the record's header.
    cc_.mov(offset, at);
    cc_.sub(offset, first);
    cc_.shr(offset, std::countr_zero(static_cast<std::uint32_t>(layout.name_size)));
    cc_.imul(offset, offset, a::Imm(layout.value_size));
    cc_.add(offset, a::Imm(layout.form_values_at));
    cc_.lea(at, x86::ptr(form, offset));
    // An offset past 16 bits is not remembered (a form of some 1600 fields).
    cc_.cmp(offset, a::Imm(0xFFFF));
    cc_.ja(found);
    cc_.shl(offset, 48);
    cc_.xor_(offset, names);
    cc_.mov(x86::qword_ptr(cell), offset);
    cc_.jmp(found);
    cc_.bind(next);
    cc_.add(at, a::Imm(layout.name_size));
    cc_.jmp(scan);
    cc_.bind(found);
}

// `b.x` of a local: the field of that name of a form, read in place when
// it is a plain value (any other value: a view, or a copy of it); false
// (and nothing emitted) for any other call.
bool FnAsm::inline_field(const MirStatement& s, const std::string& name) {
    const std::string field = field_read(s, name);
    if (field.empty()) return false;
    const x86::Gp& word = words_[s.arg(0).local];
    x86::Gp result = word_reg(), at = word_reg();
    a::Label slow = cc_.newLabel(), done = cc_.newLabel();
    find_field(word, field, at, slow);
    a::Label record = cc_.newLabel(), copy = cc_.newLabel();
    read_plain(at, 0, result, done, record);
    cc_.bind(record);
    // A list, variant, form or text read where it lies when a view stands
    // for it; any other value copied into a record of its own as the
    // call by name would copy it, without finding the field again.
    const x86::Gp& value_at = at;
    if (field_taken_at_read(value_at, result)) {
        cc_.jmp(done);
    } else if (views_.count({block_, statement_k_})) {
        if (auto lent = lent_to_values_.find({block_, statement_k_}); lent != lent_to_values_.end())
            unless_closure_borrows(lent->second.first, lent->second.second, copy);
        view_of_item(value_at, result, done, copy, text_views_.count({block_, statement_k_}) != 0);
    }
    cc_.bind(copy);
    if (in_.runtime.item_copy) {
        set_callee_depth();
        invoke(in_.runtime.item_copy, kWordType, {w(value_at)})->setRet(0, result);
        cc_.jmp(done);
    }
    cc_.bind(slow);
    if (field == "tag" && in_.runtime.variant_tag) {
        // Not a form with a field `tag`: a variant's name comes from the
        // runtime's kept texts, anything else takes the call by name.
        a::Label other = cc_.newLabel();
        set_callee_depth();
        invoke(in_.runtime.variant_tag, kWordType, {w(word)})->setRet(0, result);
        cc_.test(result, result);
        cc_.jz(other);
        cc_.jmp(done);
        cc_.bind(other);
    }
    named_call_into(s, name, result);
    cc_.bind(done);
    release_temps();
    assign_word(s.dest, result);
    return true;
}

// Per local, the text constant that is its only assignment, if any.
void FnAsm::find_text_constants() {
    const LocalId n = f_.local_count();
    text_constants_.assign(n + 1, nullptr);  // one more: worked out
    std::vector<std::uint32_t> defs(n, 0);
    for (const auto& blk : f_.blocks)
        for (const auto& st : blk.statements) {
            if (!is_assign(st.kind) || st.dest >= n) continue;
            ++defs[st.dest];
            if (st.kind == MirStatementKind::Use && !st.operands.empty() && st.operands[0].tag == MirConstant::Str)
                text_constants_[st.dest] = &st.operands[0].constant.text;
        }
    for (LocalId l = 0; l < n; ++l)
        if (defs[l] != 1 || l <= f_.param_count) text_constants_[l] = nullptr;
}

// `a == b` or `a != b` (`equal_op` false) of two words that both hold
// texts: their byte counts, then their bytes, compared where they lie
// (eight at a time, the last few as one word), as the helper compares them; the
// answer's word goes to `result` and the code on to `join`. Any other pair
// goes to `other`.
void FnAsm::texts_compared(const x86::Gp& wa, const x86::Gp& wb, bool equal_op, const x86::Gp& result,
                           const a::Label& join, const a::Label& other) {
    const JitVariantLayout& layout = in_.runtime.variant_layout;
    const JitListLayout& lists = in_.runtime.list_layout;
    if (!layout.texts_known || !layout.known || !lists.known) return;
    compare_word_tag(wa, WordTag::Text);
    cc_.jne(other);
    compare_word_tag(wb, WordTag::Text);
    cc_.jne(other);
    x86::Gp ra = record_at_kind(wa, layout.text_kind, other);
    x86::Gp rb = record_at_kind(wb, layout.text_kind, other);
    text_records_compared(ra, rb, equal_op, result, join);
}

// The byte counts, then the bytes, of two texts whose values lie at
// kind_at of `ra` and `rb` (records, or items less kind_at), as
// texts_compared compares them.
void FnAsm::text_records_compared(const x86::Gp& ra, const x86::Gp& rb, bool equal_op, const x86::Gp& result,
                                  const a::Label& join) {
    const JitListLayout& lists = in_.runtime.list_layout;
    x86::Gp n = word_reg(), pa = word_reg(), pb = word_reg(), bytes = word_reg();
    a::Label same = cc_.newLabel(), differ = cc_.newLabel(), words = cc_.newLabel(), tail = cc_.newLabel();
    cc_.mov(n, x86::qword_ptr(ra, lists.object_at + 8));
    cc_.cmp(n, x86::qword_ptr(rb, lists.object_at + 8));
    cc_.jne(differ);
    cc_.mov(pa, x86::qword_ptr(ra, lists.object_at));
    cc_.mov(pb, x86::qword_ptr(rb, lists.object_at));
    cc_.bind(words);
    cc_.cmp(n, 8);
    cc_.jb(tail);
    cc_.mov(bytes, x86::qword_ptr(pa));
    cc_.cmp(bytes, x86::qword_ptr(pb));
    cc_.jne(differ);
    cc_.add(pa, 8);
    cc_.add(pb, 8);
    cc_.sub(n, 8);
    cc_.jmp(words);
    // The last one to seven bytes as one word each, their bytes past the
    // end shifted out: the eight bytes read lie within the text's storage
    // (a short text's buffer in its value holds sixteen, a long one's
    // block from the heap is a whole number of words past its end), and
    // both start on a word.
    cc_.bind(tail);
    cc_.test(n, n);
    cc_.jz(same);
    x86::Gp shift = word_reg();
    cc_.mov(bytes, x86::qword_ptr(pa));
    cc_.xor_(bytes, x86::qword_ptr(pb));
    cc_.mov(shift.r32(), 8);
    cc_.sub(shift.r32(), n.r32());
    cc_.shl(shift.r32(), 3);
    cc_.shl(bytes, shift.r8());
    cc_.test(bytes, bytes);
    cc_.jnz(differ);
    cc_.bind(same);
    cc_.mov(result, imm_word(equal_op ? kTrueWord : kFalseWord));
    cc_.jmp(join);
    cc_.bind(differ);
    cc_.mov(result, imm_word(equal_op ? kFalseWord : kTrueWord));
    cc_.jmp(join);
}

// `t == "a"` and `t != "a"` of a word local and a text constant of up to
// short_name bytes: a text record compared in place, any number, boolean
// or unit unequal (values of two kinds never are equal); other records
// take the helper. False (and nothing emitted) for other operands.
bool FnAsm::text_equality(const MirStatement& s) {
    const JitVariantLayout& layout = in_.runtime.variant_layout;
    const JitListLayout& lists = in_.runtime.list_layout;
    const MirOperand& l = s.operands[0];
    const MirOperand& r = s.operands[1];
    if (!layout.texts_known || !layout.known || !lists.known || (s.op != 5 && s.op != 6)) return false;
    // A text constant, or a local the function assigns only that constant
    // (the lowering keeps a text operand in a temporary).
    auto constant_text = [&](const MirOperand& o) -> const std::string* {
        if (o.tag == MirConstant::Str) return &o.constant.text;
        if (!o.reads_local()) return nullptr;
        if (text_constants_.empty()) find_text_constants();
        return o.local < text_constants_.size() ? text_constants_[o.local] : nullptr;
    };
    const std::string* text = nullptr;
    const MirOperand* local = nullptr;
    if (const std::string* t = constant_text(l); t && r.reads_local()) text = t, local = &r;
    else if (const std::string* u = constant_text(r); u && l.reads_local()) text = u, local = &l;
    if (!text || number_[local->local] || text->size() > layout.short_name) return false;
    const x86::Gp& word = words_[local->local];
    x86::Gp equal = word_reg();
    a::Label slow = cc_.newLabel(), done = cc_.newLabel(), no = cc_.newLabel(), not_text = cc_.newLabel();
    compare_word_tag(word, WordTag::Text);
    cc_.jne(not_text);
    x86::Gp rec = record_at_kind(word, layout.text_kind, slow);
    // The text's characters lie in its record where a variant's name lies
    // in the variant.
    x86::Gp base = word_reg();
    cc_.lea(base, x86::ptr(rec, lists.object_at - layout.name_at));
    unless_variant_named(base, *text, no);
    cc_.mov(equal.r32(), 1);
    cc_.jmp(done);
    cc_.bind(not_text);
    unless_record_tag(word, no);
    cc_.bind(slow);
    {
        x86::Gp wl = word_of(l), wr = word_of(r);
        x86::Gp answer = call_word(in_.runtime.binop, {w(wl), w(wr), w(imm_word(5))});
        x86::Gp yes = imm_word(kTrueWord);
        cc_.xor_(equal.r32(), equal.r32());
        cc_.cmp(answer, yes);
        cc_.sete(equal.r8());
        cc_.jmp(done);
    }
    cc_.bind(no);
    cc_.xor_(equal.r32(), equal.r32());
    cc_.bind(done);
    if (s.op == 6) cc_.xor_(equal.r32(), 1);
    assign_word(s.dest, bool_to_word(equal));
    return true;
}

// `k.contains(c)` of a text constant `k` (a method, whatever the names
// mean) on a text of at most one byte, answered here as the runtime answers
// a text's search in another: the empty text is in every text, a byte is
// in `k` when one of `k`'s bytes is it. Anything else asks the runtime.
bool FnAsm::inline_text_contains(const MirStatement& s, const std::string& name) {
    const JitVariantLayout& layout = in_.runtime.variant_layout;
    const JitListLayout& lists = in_.runtime.list_layout;
    const std::size_t dot = name.find('.');
    if (!layout.texts_known || !layout.known || !lists.known || s.arg_count() != 2 || dot == std::string::npos ||
        name.compare(dot + 1, std::string::npos, "contains") != 0)
        return false;
    const MirOperand& receiver = s.arg(0);
    const MirOperand& needle = s.arg(1);
    const std::string* text = nullptr;
    if (receiver.tag == MirConstant::Str) {
        text = &receiver.constant.text;
    } else if (receiver.reads_local()) {
        if (text_constants_.empty()) find_text_constants();
        if (receiver.local < text_constants_.size()) text = text_constants_[receiver.local];
    }
    if (!text || !needle.reads_local() || number_[needle.local]) return false;
    std::array<std::uint64_t, 4> bytes{};
    for (unsigned char c : *text) bytes[c >> 6] |= std::uint64_t{1} << (c & 63);
    const x86::Gp& word = words_[needle.local];
    x86::Gp found = word_reg(), answer = word_reg();
    a::Label slow = cc_.newLabel(), done = cc_.newLabel(), empty = cc_.newLabel(), fast = cc_.newLabel();
    compare_word_tag(word, WordTag::Text);
    cc_.jne(slow);
    x86::Gp rec = record_at_kind(word, layout.text_kind, slow);
    x86::Gp count = word_reg(), chars = word_reg();
    cc_.mov(count, x86::qword_ptr(rec, lists.object_at + 8));
    cc_.cmp(count, a::Imm(1));
    cc_.ja(slow);
    cc_.jb(empty);
    cc_.mov(chars, x86::qword_ptr(rec, lists.object_at));
    cc_.movzx(chars.r32(), x86::byte_ptr(chars));
    // The byte's bit in the 256 bits of `k`'s bytes.
    x86::Mem set = cc_.newConst(a::ConstPoolScope::kLocal, bytes.data(), sizeof(bytes));
    x86::Gp table = word_reg();
    cc_.lea(table, set);
    cc_.xor_(found.r32(), found.r32());
    cc_.bt(x86::dword_ptr(table), chars.r32());
    cc_.setc(found.r8());
    cc_.jmp(fast);
    cc_.bind(empty);
    cc_.mov(found.r32(), 1);
    cc_.bind(fast);
    cc_.mov(answer, bool_to_word(found));
    cc_.jmp(done);
    cc_.bind(slow);
    named_call_into(s, name, answer);
    release_temps();
    cc_.bind(done);
    assign_word(s.dest, answer);
    return true;
}

// A match arm's `__tovu_pat_test` or `__tovu_pat_part` of a variant
// pattern (`"v"`, a constant name and a constant position) on a local;
// false (and nothing emitted) for any other call.
bool FnAsm::inline_pattern(const MirStatement& s, const std::string& name) {
    const bool test = name == kPatternTest;
    if (!test && name != kPatternPart) return false;
    const JitVariantLayout& layout = in_.runtime.variant_layout;
    const JitListLayout& lists = in_.runtime.list_layout;
    auto* helper = test ? in_.runtime.pattern_test : in_.runtime.pattern_part;
    if (!layout.known || !lists.known || !helper || s.arg_count() != 4) return false;
    const MirOperand& value = s.arg(0);
    const MirOperand& kind = s.arg(1);
    const MirOperand& variant_name = s.arg(2);
    const MirOperand& position = s.arg(3);
    if (!value.reads_local() || number_[value.local] || kind.tag != MirConstant::Str || kind.constant.text != "v" ||
        variant_name.tag != MirConstant::Str || variant_name.constant.text.size() > layout.short_name ||
        (position.tag != MirConstant::Int && position.tag != MirConstant::Float))
        return false;
    const double at = constant_double(position);
    if (!(at >= 0 && at < 65536 && at == std::floor(at))) return false;
    const std::int64_t offset = static_cast<std::int64_t>(at) * lists.item_size;
    const x86::Gp& word = words_[value.local];
    x86::Gp result = word_reg();
    a::Label slow = cc_.newLabel(), done = cc_.newLabel();
    x86::Gp rec = record_of_kind(word, WordTag::Boxed, layout.variant_kind, slow);
    x86::Gp variant = word_reg();
    cc_.mov(variant, x86::qword_ptr(rec, lists.object_at));
    cc_.test(variant, variant);
    cc_.jz(slow);
    x86::Gp bytes = word_reg();
    cc_.mov(bytes, x86::qword_ptr(variant, layout.payload_at + 8));
    cc_.sub(bytes, x86::qword_ptr(variant, layout.payload_at));
    if (test) {
        a::Label no = cc_.newLabel();
        cc_.cmp(bytes, a::Imm(offset));
        cc_.jne(no);
        unless_variant_named(variant, variant_name.constant.text, no);
        cc_.mov(result, a::Imm(kTrueWord));
        cc_.jmp(done);
        cc_.bind(no);
        cc_.mov(result, a::Imm(kFalseWord));
        cc_.jmp(done);
    } else {
        // A payload value that is a number with a word of its own, a
        // boolean or unit.
        cc_.cmp(bytes, a::Imm(offset));
        cc_.jbe(slow);
        x86::Gp item = word_reg();
        cc_.mov(item, x86::qword_ptr(variant, layout.payload_at));
        a::Label record = cc_.newLabel();
        read_plain(item, static_cast<std::int32_t>(offset), result, done, record);
        cc_.bind(record);
        x86::Gp at = word_reg();
        cc_.lea(at, x86::ptr(item, static_cast<std::int32_t>(offset)));
        // A list, variant or form in the payload, read where it lies (a
        // text too, when its one reader only reads its characters);
        // anything else is copied into a record of its own.
        a::Label copy = cc_.newLabel();
        if (views_.count({block_, statement_k_}))
            view_of_item(at, result, done, copy, text_views_.count({block_, statement_k_}) != 0);
        cc_.bind(copy);
        if (in_.runtime.item_copy) {
            set_callee_depth();
            invoke(in_.runtime.item_copy, kWordType, {w(at)})->setRet(0, result);
            cc_.jmp(done);
        }
    }
    cc_.bind(slow);
    x86::Gp arr = store_args(s, 1);
    set_callee_depth();
    invoke(helper, kWordType, {w(arr), w(imm_word(4))})->setRet(0, result);
    cc_.bind(done);
    release_temps();
    assign_word(s.dest, result);
    return true;
}

}  // namespace tovu::jit::asmjit_impl
