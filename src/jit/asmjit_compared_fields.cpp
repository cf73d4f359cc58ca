// A field of a listed record compared by `==` or `!=` (`rows[i].key ==
// key`, the walk that finds a group by its name): the operator of
// find_compared_items walks from the list to the record where it lies,
// finds the field there as a field read does, and compares the field's
// value in place, so neither the record nor its field is copied into the
// frame, stored or released at each turn of the walk. A record of another
// kind, a form without the field or a list off the way makes the reads as
// they were made, the field through its call by name.
#include <string>

#include "jit/asmjit_fn.h"

namespace tovu::jit::asmjit_impl {

// Whether statement `k` of block `b` reads a field of a local by name into
// `t` (a call `value.key` of one local) in the shape find_field reads in
// place; not when another statement (a view's, a number item's, a
// change's) already makes it otherwise.
bool FnAsm::compared_field_read(BlockId b, std::size_t k, LocalId t) const {
    const MirStatement& st = f_.blocks[b].statements[k];
    if (st.kind != MirStatementKind::Call || st.dest != t || st.callee().tag != MirConstant::FnRef ||
        st.arg_count() != 1 || !st.arg(0).reads_local())
        return false;
    const std::string& name = st.callee().constant.text;
    if (code_.callees.index.count(name) || field_read(st, name).empty()) return false;
    if (number_items_.count({b, k}) || rows_in_place_.count({b, k}) || lent_to_values_.count({b, k}))
        return false;
    return true;
}

// The address of the value of field `field` of the record item at `item`
// (its kind byte's address) into `at`; any other item, or a form without
// that field, jumps to `slow`.
void FnAsm::find_item_field(const x86::Gp& item, const std::string& field, const x86::Gp& at,
                            const a::Label& slow) {
    const JitVariantLayout& layout = in_.runtime.variant_layout;
    const JitListLayout& lists = in_.runtime.list_layout;
    cc_.cmp(x86::byte_ptr(item), a::Imm(layout.struct_kind));
    cc_.jne(slow);
    x86::Gp form = word_reg();
    cc_.mov(form, x86::qword_ptr(item, lists.object_at - lists.kind_at));
    find_field_in_form(form, field, at, slow);
}

// The field read of statement `field_k` of the record word `form`, made
// by name as the read itself would make it (failing as it would); its
// word, which the caller releases.
x86::Gp FnAsm::compared_field_called(std::size_t field_k, const x86::Gp& form) {
    const MirStatement& st = f_.blocks[block_].statements[field_k];
    // It fails in its own statement's frame (a copied helper's).
    const FrameScope in_frame{frame_, st.frame};
    x86::Gp arr = store_packed({form});
    std::uint64_t len = 0;
    x86::Gp p = text_address(st.callee().constant.text, &len);
    set_callee_depth();
    x86::Gp r = word_reg();
    invoke(in_.runtime.call_named, kWordType, {w(p), w(imm_word(len)), w(arr), w(imm_word(1))})->setRet(0, r);
    return r;
}

}  // namespace tovu::jit::asmjit_impl
