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
// A kept list that loops only read, set and push keeps, besides, what its
// last list_set found of it in a register as the code runs (its object
// while the list is the local's alone and the name the built-in, else 0).
#include "jit/asmjit_fn.h"

#include <algorithm>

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
    owned_kept_lists_.clear();
    if (inlined_ || f_.blocks.empty() || !in_.runtime.list_layout.known || (in_loop_.size() > 0 && in_loop_[0]))
        return;
    const LocalId n = f_.local_count();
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
            const LocalId written = to && *to < n ? root(*to) : n;
            if (written < n) assigned[written] = true;
            if (!is_assign(st.kind) && st.local < n && !reads_leave_fixed(st, st.local)) spoiled[root(st.local)] = true;
            for (const MirOperand& o : st.operands)
                if (o.reads_local() && o.local < n && root(o.local) != written && !reads_leave_fixed(st, o.local))
                    spoiled[root(o.local)] = true;
            if (st.kind == MirStatementKind::IndexGet && st.operands[0].reads_local() && st.operands[0].local < n &&
                b < in_loop_.size() && in_loop_[b])
                looped[root(st.operands[0].local)] = true;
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
    // Of those, the lists a loop sets items of in place (`xs = list_set(xs,
    // i, v)`) where every loop block does nothing else that could count a
    // holder of the list or run a program's code (no call but the list's
    // own list_set and list_push): what the last such list_set found of the
    // list (its object, the local's alone, the name the built-in) is kept
    // in a register as the code runs (keep_owned_lists forgets it).
    const JitRuntime& rt = in_.runtime;
    auto own_change = [&](BlockId b, std::size_t k, LocalId r, InlineBuiltin* form) {
        const MirStatement& st = f_.blocks[b].statements[k];
        const std::optional<LocalId> to = assigned_local(b, k);
        if (st.kind != MirStatementKind::Call || st.callee().tag != MirConstant::FnRef || st.arg_count() < 2 ||
            !st.arg(0).reads_local() || st.arg(0).local >= n || root(st.arg(0).local) != r || !to ||
            *to >= n || root(*to) != r || code_.callees.index.count(st.callee().constant.text) ||
            !rt.inline_builtin)
            return false;
        // A swap of two of its items (which forgets what was found, as
        // keep_owned_lists does after it).
        if (st.callee().constant.text == mir::kSwapItems) return true;
        const std::uint64_t* guard = nullptr;
        *form = rt.inline_builtin(st.callee().constant.text, &guard);
        return (*form == InlineBuiltin::ListSet && st.arg_count() == 3) ||
               (*form == InlineBuiltin::ListPush && st.arg_count() == 2);
    };
    for (LocalId r = 1; r < n; ++r) {
        if (!kept_lists_[r]) continue;
        bool sets = false, quiet = true;
        for (BlockId b = 0; b < f_.blocks.size() && quiet; ++b) {
            if (b >= in_loop_.size() || !in_loop_[b]) continue;
            for (std::size_t k = 0; k < f_.blocks[b].statements.size() && quiet; ++k) {
                InlineBuiltin form = InlineBuiltin::None;
                if (own_change(b, k, r, &form)) {
                    sets |= form == InlineBuiltin::ListSet;
                    continue;
                }
                // A copy that goes (its value written where it is made)
                // emits nothing.
                const MirStatement& st = f_.blocks[b].statements[k];
                const std::optional<LocalId> to = assigned_local(b, k);
                if (is_assign(st.kind) && !to) continue;
                quiet = !(to && *to < n && root(*to) == r) && leaves_owned(st, r);
            }
        }
        if (sets && quiet) owned_kept_lists_.push_back(r);
    }
}

// Whether statement `s` leaves what a list_set found of kept list `l`'s
// list as it was: an item read, or an operator, copy or field read that
// neither reads nor assigns the local. Anything else (a call, which may run
// a program's code or count a holder; a copy of the list) forgets it.
bool FnAsm::leaves_owned(const MirStatement& s, LocalId l) const {
    using K = MirStatementKind;
    if (s.kind == K::StorageLive) return true;
    if (!is_assign(s.kind) || root(s.dest) == l) return false;
    if (s.kind == K::IndexGet) return true;
    if (s.kind != K::Use && s.kind != K::Binary && s.kind != K::Unary && s.kind != K::FieldGet) return false;
    for (const MirOperand& o : s.operands)
        if (o.reads_local() && root(o.local) == l) return false;
    return true;
}

// Whether `list` is one of those.
bool FnAsm::owned_kept_list(const x86::Gp& list) const {
    return std::any_of(owned_kept_lists_.begin(), owned_kept_lists_.end(),
                       [&](LocalId l) { return words_[l].id() == list.id(); });
}

// Whether list_set or list_push `s` stores the list into itself, which
// counts another owner of it.
bool FnAsm::stores_itself(const MirStatement& s, const x86::Gp& list) const {
    const MirOperand& v = s.arg(s.arg_count() - 1);
    return v.reads_local() && v.local < words_.size() && !number_[v.local] && words_[v.local].id() == list.id();
}

// After a statement: what was found of each kept list set in place is
// forgotten (its register 0) unless the statement leaves it.
void FnAsm::keep_owned_lists(const MirStatement& s) {
    for (LocalId l : owned_kept_lists_) {
        const x86::Gp& word = words_[l];
        if (owned_kept_ == word.id() || leaves_owned(s, l)) continue;
        const x86::Gp& object = owned_lists_[word.id()].object;
        cc_.xor_(object.r32(), object.r32());
    }
}

// At the entry block's start: the spans of the kept parameters found, the
// others' registers set (to no list) until their locals' first values.
void FnAsm::enter_kept_lists() {
    if (int_mode_ != kNoLoop) return;
    for (LocalId l : owned_kept_lists_) {
        OwnedList& owned = owned_lists_[words_[l].id()];
        if (!owned.object.isValid()) owned.object = cc_.newGpq();
        cc_.xor_(owned.object.r32(), owned.object.r32());
    }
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
    const LocalId r = root(l);
    if (!kept_lists_[r]) return;
    const x86::Gp& word = words_[r];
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
