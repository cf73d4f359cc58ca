// `xs = __tovu_swap_items(xs, i, j)` (two items of a list swapped, as an
// insertion sort's step swaps them) in compiled code: with the list its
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
    if (!layout.known || !variants.known || !variants.texts_known || layout.item_size == 0 ||
        layout.item_size % 8 != 0 || s.arg_count() != 3 || !s.arg(0).reads_local() || number_[s.arg(0).local] ||
        taken_argument(s) != 1)
        return false;
    for (std::size_t i = 1; i < 3; ++i)
        if (!(s.arg(i).reads_local() || s.arg(i).is_constant())) return false;
    a::Label slow = cc_.newLabel(), done = cc_.newLabel();
    const x86::Gp& list = words_[s.arg(0).local];
    x86::Gp object = word_reg(), at = word_reg(), to = word_reg(), first = word_reg(), second = word_reg();
    list_object(list, object, slow, /*only_holder=*/true);
    whole_index(s.arg(1), at, slow);
    whole_index(s.arg(2), to, slow);
    item_address(object, at, first, slow);
    item_address(object, to, second, slow);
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
    cc_.bind(done);
    return true;
}

}  // namespace tovu::jit::asmjit_impl
