// Two items of one list read in turn and each put back after it changed:
// `pa = ps[a]`, `pb = ps[b]`, then `ps = list_set(ps, a, ...)` and
// `ps = list_set(ps, b, ...)` (two players of a game, two ends of a
// move). The read of `ps[b]` between the first read and its put back
// sees another item than the one moved out of the list while `b` is
// another place than `a`, which compiled code tests when it reads `ps[a]`:
// the same place, a place that is no whole number from 0 up (a fraction
// or a number below 0 may land on any item) or anything no number reads
// `ps[a]` as a copy and leaves the item where it is.
#include <cstddef>
#include <optional>
#include <vector>

#include "jit/asmjit_fn.h"

namespace tovu::jit::asmjit_impl {

bool FnAsm::index_fixed_since_read(const MirOperand& o) const {
    if (!o.reads_local()) return o.tag == MirConstant::Int || o.tag == MirConstant::Float;
    if (o.local == 0 || o.local >= f_.local_count()) return false;
    const LocalId r = alias_[o.local] ? alias_[o.local] : o.local;
    // Every local sharing its register is one value: each assignment of one
    // of them lies in the read's block before the read, so that none runs
    // between the read and any statement the read reaches before it runs
    // again.
    for (BlockId b = 0; b < f_.blocks.size(); ++b)
        for (std::size_t k = 0; k < f_.blocks[b].statements.size(); ++k) {
            const std::optional<LocalId> d = assigned_local(b, k);
            if (!d || *d >= f_.local_count() || (*d != r && alias_[*d] != r)) continue;
            if (b != block_ || k >= statement_k_) return false;
        }
    return true;
}

void FnAsm::unless_items_apart(const MirOperand& index, const std::vector<MirOperand>& others, const a::Label& same) {
    if (others.empty()) return;
    const x86::Xmm at = double_or_jump(index, same);
    for (const MirOperand& o : others) {
        const x86::Xmm other = double_or_jump(o, same), whole = double_reg();
        const x86::Gp n = word_reg();
        // A whole number from 0 up (out of range, cvttsd2si gives the
        // lowest number, which is below 0).
        cc_.cvttsd2si(n, other);
        cc_.test(n, n);
        cc_.js(same);
        cc_.xorpd(whole, whole);
        cc_.cvtsi2sd(whole, n);
        cc_.ucomisd(whole, other);
        cc_.jp(same);
        cc_.jne(same);
        cc_.ucomisd(at, other);
        cc_.jp(same);
        cc_.je(same);
    }
}

}  // namespace tovu::jit::asmjit_impl
