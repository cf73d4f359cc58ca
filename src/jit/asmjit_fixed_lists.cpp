// FnAsm's lists fixed for the whole call: a word local that only the
// entry block assigns, once (or a parameter no statement assigns, with the
// locals that share its register), and that no statement hands over,
// changes in place or lends to a change, holds the same value from there
// to every return. A value never changes while a local holds it, so where
// its items lie is found once, right after that assignment, and every
// item read and `len` of it after that tests only the index against the
// byte count kept, in every block and every round of a loop. A local
// that holds no list keeps a count of 0, so its reads take the helper as
// before.
#include "jit/asmjit_fn.h"

namespace tovu::jit::asmjit_impl {

// Whether statement `st` reads local `l` only in a way that leaves its
// value where it is: an item or field read, an operator, a copy (which
// counts another holder, or moves the word when it is the last reading,
// after which nothing reads the local), a branch, or an argument of a
// call that neither changes a list it is given nor moves a record it is
// given into a value it makes.
bool FnAsm::reads_leave_fixed(const MirStatement& st, LocalId l) const {
    using K = MirStatementKind;
    if (!is_assign(st.kind)) return st.kind == K::StorageLive || st.local != l;
    switch (st.kind) {
        case K::Use:
        case K::Binary:
        case K::Unary:
        case K::Ternary:
        case K::IndexGet:
        case K::FieldGet:
        case K::Aggregate: return true;
        case K::Call: {
            const MirOperand& callee = st.callee();
            if (callee.tag != MirConstant::FnRef) return true;
            const std::string& name = callee.constant.text;
            return name.find('.') == std::string::npos && !changes_list(name) && !makes_value_of(name);
        }
        default: return false;
    }
}

// The fixed list locals (see above) an item read of some loop block reads:
// per entry-block statement after which their spans are found, the
// locals; parameters under kNoStatement, found before the first statement.
void FnAsm::find_fixed_lists() {
    fixed_after_.clear();
    fixed_spans_.clear();
    if (inlined_ || f_.blocks.empty() || !in_.runtime.list_layout.known || (in_loop_.size() > 0 && in_loop_[0]))
        return;
    const LocalId n = f_.local_count();
    // The register a local's word lives in stands for the local and every
    // local sharing it.
    auto root_of = [&](LocalId l) { return alias_[l] ? alias_[l] : l; };
    std::vector<std::uint32_t> defs(n, 0);
    std::vector<std::size_t> def_at(n, kNoStatement);
    std::vector<bool> spoiled(n, false), looped(n, false);
    const std::unordered_set<std::size_t>* fused_out = nullptr;
    if (fused_)
        if (auto it = fused_->find(0); it != fused_->end()) fused_out = &it->second.skipped;
    for (BlockId b = 0; b < f_.blocks.size(); ++b) {
        const MirBlock& blk = f_.blocks[b];
        for (std::size_t k = 0; k < blk.statements.size(); ++k) {
            const MirStatement& st = blk.statements[k];
            const std::optional<LocalId> to = assigned_local(b, k);
            // What the statement writes as emitted: its destination, the
            // one it is retargeted to, or nothing when its copy goes.
            if (to && *to < n) {
                const LocalId d = *to;
                // A parameter's copy into a local sharing its register
                // writes nothing.
                const bool param_copy = alias_[d] && st.kind == MirStatementKind::Use &&
                                        st.operands[0].reads_local() && st.operands[0].local < n &&
                                        root_of(st.operands[0].local) == root_of(d);
                const LocalId r = root_of(d);
                if (!param_copy && ++defs[r] == 1 && b == 0 && !dead_[0].count(k) && !(fused_out && fused_out->count(k)))
                    def_at[r] = k;
                else if (!param_copy) spoiled[r] = true;
            }
            if (!is_assign(st.kind) && st.local < n && !reads_leave_fixed(st, st.local)) spoiled[root_of(st.local)] = true;
            for (const MirOperand& o : st.operands)
                if (o.reads_local() && o.local < n && !reads_leave_fixed(st, o.local)) spoiled[root_of(o.local)] = true;
            if (st.kind == MirStatementKind::IndexGet && st.operands[0].reads_local() && st.operands[0].local < n &&
                b < in_loop_.size() && in_loop_[b])
                looped[root_of(st.operands[0].local)] = true;
        }
    }
    for (LocalId l = 1; l < n; ++l) {
        if (alias_[l] || number_[l] || split_of(l) || !words_[l].isValid() || spoiled[l] || !looped[l]) continue;
        bool viewed = view_locals_.count(l) > 0;
        for (LocalId m = 1; m < n; ++m) viewed |= alias_[m] == l && view_locals_.count(m) > 0;
        if (viewed) continue;
        const bool param = l <= f_.param_count;
        if (param ? defs[l] != 0 : def_at[l] == kNoStatement) continue;
        fixed_after_[param ? kNoStatement : def_at[l]].push_back(l);
    }
}

// Finds the spans of the fixed lists assigned by entry-block statement `k`
// (kNoStatement: the parameters, before the first), kept from there on.
void FnAsm::fix_list_spans(std::size_t k) {
    if (block_ != 0 || int_mode_ != kNoLoop) return;
    auto it = fixed_after_.find(k);
    if (it == fixed_after_.end()) return;
    for (LocalId l : it->second) {
        const x86::Gp& word = words_[l];
        ListSpan& span = list_spans_[word.id()];
        find_span(word, word_reg(), span);
        fixed_spans_.insert(word.id());
    }
}

// `len` of a fixed list: its kept byte count over the item size, then to
// `counted`; a count of 0 (an empty list, or no list) falls through, to be
// counted as any other value is.
void FnAsm::fixed_length(const x86::Gp& word, const x86::Gp& count, const a::Label& counted) {
    if (!fixed_spans_.count(word.id())) return;
    const JitListLayout& layout = in_.runtime.list_layout;
    const ListSpan& span = list_spans_[word.id()];
    a::Label other = cc_.newLabel();
    cc_.mov(count, span.bytes);
    cc_.test(count, count);
    cc_.jz(other);
    if (layout.item_shift) cc_.shr(count, layout.item_shift);
    x86::Gp inverse = word_reg();
    cc_.mov(inverse, a::Imm(layout.item_inverse));
    cc_.imul(count, inverse);
    cc_.jmp(counted);
    cc_.bind(other);
}

}  // namespace tovu::jit::asmjit_impl
