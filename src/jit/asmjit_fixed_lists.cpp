// FnAsm's lists kept for the whole call: where the items of a word
// local's list lie (the first item's address and the byte count) is found
// once where the local gets its value (a parameter at the entry, any other
// local after each statement that assigns it) and kept in two registers to
// every return, so that every item read and `len` of it, in every block
// and every round of a loop, tests only the index against the kept count.
// A value never changes while a local holds it but through that local, so
// only a local that no statement changes in place or hands over but those
// that assign it (an inline list_set or list_push of its own list, which
// keeps the span on every path, or any other, after which it is found
// anew) qualifies. A local that holds no list keeps a count of 0, so its
// reads take the helper as before.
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

// The kept lists (see above) an item read of some loop block reads.
void FnAsm::find_fixed_lists() {
    kept_lists_.assign(f_.local_count(), false);
    fixed_spans_.clear();
    if (inlined_ || f_.blocks.empty() || !in_.runtime.list_layout.known || (in_loop_.size() > 0 && in_loop_[0]))
        return;
    const LocalId n = f_.local_count();
    // The register a local's word lives in stands for the local and every
    // local sharing it.
    auto root_of = [&](LocalId l) { return alias_[l] ? alias_[l] : l; };
    std::vector<bool> spoiled(n, false), looped(n, false), assigned(n, false);
    for (BlockId b = 0; b < f_.blocks.size(); ++b) {
        const MirBlock& blk = f_.blocks[b];
        for (std::size_t k = 0; k < blk.statements.size(); ++k) {
            const MirStatement& st = blk.statements[k];
            // What the statement writes as emitted: its destination, the
            // one it is retargeted to, or nothing when its copy goes. Its
            // readings of that local go into the new value, whose span is
            // found after it.
            const std::optional<LocalId> to = assigned_local(b, k);
            const LocalId written = to && *to < n ? root_of(*to) : n;
            if (written < n) assigned[written] = true;
            if (!is_assign(st.kind) && st.local < n && !reads_leave_fixed(st, st.local)) spoiled[root_of(st.local)] = true;
            for (const MirOperand& o : st.operands)
                if (o.reads_local() && o.local < n && root_of(o.local) != written && !reads_leave_fixed(st, o.local))
                    spoiled[root_of(o.local)] = true;
            if (st.kind == MirStatementKind::IndexGet && st.operands[0].reads_local() && st.operands[0].local < n &&
                b < in_loop_.size() && in_loop_[b])
                looped[root_of(st.operands[0].local)] = true;
        }
    }
    for (LocalId l = 1; l < n; ++l) {
        if (alias_[l] || number_[l] || plain_[l] || split_of(l) || !words_[l].isValid() || spoiled[l] || !looped[l])
            continue;
        bool viewed = view_locals_.count(l) > 0;
        for (LocalId m = 1; m < n; ++m) viewed |= alias_[m] == l && view_locals_.count(m) > 0;
        if (viewed || (l > f_.param_count && !assigned[l])) continue;
        kept_lists_[l] = true;
        fixed_spans_.insert(words_[l].id());
    }
}

// At the entry block's start: the spans of the kept parameters found, the
// others' registers set (to no list) until their locals' first values.
void FnAsm::enter_kept_lists() {
    if (int_mode_ != kNoLoop) return;
    for (LocalId l = 1; l < kept_lists_.size(); ++l) {
        if (!kept_lists_[l]) continue;
        const x86::Gp& word = words_[l];
        ListSpan& span = list_spans_[word.id()];
        if (l <= f_.param_count) {
            find_span(word, word_reg(), span);
            continue;
        }
        if (!span.begin.isValid()) span.begin = cc_.newGpq(), span.bytes = cc_.newGpq();
        cc_.xor_(span.begin.r32(), span.begin.r32());
        cc_.xor_(span.bytes.r32(), span.bytes.r32());
        span.valid = true;
    }
}

// After a statement that gives a kept list's local a value: its span found
// anew, unless an inline list_set or list_push of that local's list kept it
// on every path.
void FnAsm::keep_list_span(const MirStatement& s) {
    const LocalId l = is_assign(s.kind) && s.dest < kept_lists_.size() ? s.dest : 0;
    // A parameter's copy into a local sharing its register writes nothing.
    if (!l || (alias_[l] && s.kind == MirStatementKind::Use)) return;
    const LocalId root = alias_[l] ? alias_[l] : l;
    if (!kept_lists_[root]) return;
    const x86::Gp& word = words_[root];
    if (span_kept_ == word.id()) return;
    find_span(word, word_reg(), list_spans_[word.id()]);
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
