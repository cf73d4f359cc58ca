// A form built anew from the fields of one the function gives up:
// `Machine(list_set(m.regs, d, v), m.pc + 1, m.out)` where `m` is read no
// more after the call. Made by name, the new form takes a record of its
// own and the old one is dropped with every field it held, at every step
// of a loop that keeps one such form. When the function owns the old form
// (a local of its own, or a parameter its caller hands over), no view that
// stands on it is read after the call and the call reads no word of it but
// through the fields read before, the constructor is given its word
// (JitRuntime::form_over), which puts the new fields in the old record when
// it is a record of that very form nothing else holds, and releases it
// otherwise.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "jit/asmjit_fn.h"

namespace tovu::jit::asmjit_impl {

std::optional<LocalId> FnAsm::form_given_over(const MirStatement& s) {
    if (!in_.runtime.form_over || !release_ || inlined_ || shape_.closure || block_ >= f_.blocks.size())
        return std::nullopt;
    const auto& sts = f_.blocks[block_].statements;
    const std::vector<LocalSet>& live = statement_live(block_);
    if (statement_k_ + 1 >= live.size()) return std::nullopt;
    const LocalSet& after = live[statement_k_ + 1];
    // The forms whose fields this block read before the call, the last
    // read first.
    for (std::size_t j = statement_k_; j-- > 0;) {
        if (field_read_name(sts[j], code_.callees).empty()) continue;
        const LocalId l = sts[j].operands[sts[j].kind == MirStatementKind::Call ? 1 : 0].local;
        if (form_may_go(s, l, after)) return l;
    }
    return std::nullopt;
}

bool FnAsm::form_may_go(const MirStatement& s, LocalId l, const LocalSet& after) const {
    const LocalId n = f_.local_count();
    if (l == 0 || l >= n || l == s.dest || number_[l] || plain_[l] || split_of(l) || view_locals_.count(l) ||
        in_.types.is_bool(f_.name, l))
        return false;
    const LocalId root = alias_[l] ? alias_[l] : l;
    // A parameter the function only reads is its caller's.
    if (root <= f_.param_count && borrowed(root)) return false;
    auto in_group = [&](LocalId m) { return m != 0 && m < n && (m == root || alias_[m] == root); };
    if (in_group(s.dest)) return false;
    for (LocalId m = 1; m < n; ++m)
        if (in_group(m) && after.contains(m)) return false;
    for (const MirOperand& o : s.operands)
        if (o.reads_local() && in_group(o.local)) return false;
    for (const auto& [b, k] : views_) {
        const std::optional<LocalId> v = assigned_local(b, k);
        if (!v) continue;
        // The local is itself a view (a record nothing counts).
        if (in_group(*v)) return false;
        if (!after.contains(*v)) continue;
        std::vector<LocalId> chain;
        if (!view_chain(view_source(f_.blocks[b].statements[k], true), *v, kAnyBlock, chain)) return false;
        for (const LocalId c : chain)
            if (in_group(c)) return false;
    }
    return true;
}

}  // namespace tovu::jit::asmjit_impl
