// `xs = __tovu_swap_items(xs, i, j)` (two items of a list swapped, as an
// insertion sort's step swaps them; `xs[i + 1]` as the second item gives
// the sum's operands and operator instead of j) in compiled code: with the list its
// local's alone, at two whole indexes within it, the two items' bytes
// change places where they lie. That moves no holder count and makes no
// record; an item is its value's bytes and nothing points into them, but
// a text's characters may lie in the value itself, so a text on either
// side takes the runtime's swap, as does anything else (a list shared, an
// index out of range or no whole number, no list at all).
#include <string>

#include "jit/asmjit_fn.h"

namespace tovu::jit::asmjit_impl {

bool FnAsm::swap_in_place(const MirStatement& s, const std::string& name) {
    const JitRuntime& rt = in_.runtime;
    const JitListLayout& layout = rt.list_layout;
    const JitVariantLayout& variants = rt.variant_layout;
    const std::size_t n = s.arg_count();
    if (!layout.known || !variants.known || !variants.texts_known || layout.item_size == 0 ||
        layout.item_size % 8 != 0 || (n != 3 && n != 5) || !s.arg(0).reads_local() || number_[s.arg(0).local] ||
        taken_argument(s) != 1)
        return false;
    for (std::size_t i = 1; i < n; ++i)
        if (!(s.arg(i).reads_local() || s.arg(i).is_constant())) return false;
    // With five, the second place is `p + q` or `p - q` (the operator's number last).
    const double op = n == 5 && s.arg(4).tag == MirConstant::Float ? s.arg(4).constant.f : -1;
    if (n == 5 && op != 0 && op != 1) return false;
    for (std::size_t i = 2; n == 5 && i < 4; ++i)
        if (s.arg(i).is_constant() && s.arg(i).tag != MirConstant::Int && s.arg(i).tag != MirConstant::Float)
            return false;
    a::Label slow = cc_.newLabel(), done = cc_.newLabel();
    const x86::Gp& list = words_[s.arg(0).local];
    x86::Gp object = word_reg(), at = word_reg(), to = word_reg(), first = word_reg(), second = word_reg();
    list_object(list, object, slow, /*only_holder=*/true);
    whole_index(s.arg(1), at, slow);
    if (n == 3) {
        whole_index(s.arg(2), to, slow);
    } else {
        // Numbers only: the runtime works out any other operands as the
        // operator would, after the first read.
        x86::Xmm place = double_reg();
        cc_.movapd(place, double_or_jump(s.arg(2), slow));
        if (op == 0) cc_.addsd(place, double_or_jump(s.arg(3), slow));
        else cc_.subsd(place, double_or_jump(s.arg(3), slow));
        whole_or(to, place, slow);
    }
    // Where the items lie stays known past the swap, as past list_set:
    // swapped in place, they stay where they were; the runtime's swap,
    // which may give another list, has them found anew.
    ListSpan& span = list_spans_[list.id()];
    if (!span.valid) {
        if (!span.begin.isValid()) span.begin = cc_.newGpq(), span.bytes = cc_.newGpq();
        cc_.mov(span.begin, x86::qword_ptr(object, layout.begin_at));
        cc_.mov(span.bytes, x86::qword_ptr(object, layout.end_at));
        cc_.sub(span.bytes, span.begin);
    }
    item_in_span(span, at, first, slow);
    item_in_span(span, to, second, slow);
    cc_.cmp(x86::byte_ptr(first), a::Imm(variants.text_kind));
    cc_.je(slow);
    cc_.cmp(x86::byte_ptr(second), a::Imm(variants.text_kind));
    cc_.je(slow);
    x86::Gp x = word_reg(), y = word_reg();
    for (std::int32_t off = 0; off < static_cast<std::int32_t>(layout.item_size); off += 8) {
        cc_.mov(x, x86::qword_ptr(first, off));
        cc_.mov(y, x86::qword_ptr(second, off));
        cc_.mov(x86::qword_ptr(first, off), y);
        cc_.mov(x86::qword_ptr(second, off), x);
    }
    cc_.jmp(done);
    cc_.bind(slow);
    named_call(s, name);
    find_span(list, word_reg(), span);
    kept_span_ = list.id();
    span_kept_ = list.id();
    cc_.bind(done);
    return true;
}

}  // namespace tovu::jit::asmjit_impl
