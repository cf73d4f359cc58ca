// A form read through a view of a list's place, its field let go by the
// form where it lies: in
//     bind g = groups[i]
//     if g.key == key {
//         return list_set(groups, i, Group(g.key, g.count + 1, list_push(g.members, id)))
//     }
// `g` is a view of the list's item (it holds nothing), so the field let go
// (asmjit_field_take.cpp) had no form of its own to ask, and list_push
// copied the whole members list at each order. The list_set writes over
// that very place before the list is read again, so the form lying there
// may let go of the field instead: nothing else sees it before it is
// replaced, and the members list grows in place. (The item's read itself
// is not moved, as item_put_back moves it: on the paths that do not match
// the walk reads the list on.)
//
// What is asked here, from the change to the end of its block:
// `xs = list_set(xs, j, v)` comes, with `j` a local or a whole constant,
// `v` reading no local of the list, and the list read no more after it
// unless as that answer; nothing on the way reads the list or assigns it
// or `j`, no view standing on the list but the form's own and those of
// its other fields is read, and the only calls on the way are member
// reads, forms' constructors and built-ins compiled code does itself,
// which run nothing of the program's while their names mean them (their
// guards are tested when it runs). When it runs, the runtime lets go of
// the field only where the list has one holder and the form at the place
// has the list for its one holder and holds the very list in that field
// (JitRuntime::item_field_let_go).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "jit/asmjit_fn.h"
#include "jit/constant_word.h"

namespace tovu::jit::asmjit_impl {

std::optional<FnAsm::SlotLetGo> FnAsm::slot_let_go_here(LocalId form, std::string_view field) {
    const JitRuntime& rt = in_.runtime;
    const LocalId n = f_.local_count();
    if (!rt.item_field_let_go || !rt.inline_builtin || !rt.live_epoch || !rt.constructor_guard || !release_ || inlined_ ||
        shape_.closure || block_ >= f_.blocks.size())
        return std::nullopt;
    const auto& sts = f_.blocks[block_].statements;
    if (statement_k_ >= sts.size() || form == 0 || form >= n) return std::nullopt;
    // The list_set that writes the place again: the first one of the block
    // after the change, or, where the block has none and ends in a plain
    // jump, the first one of the block it jumps to (a match arm's record
    // put back after the match: `list_set(gs, i, match k { Sale(q) =>
    // G(g.key, list_push(g.ids, id)), ... })`).
    auto first_set = [&](BlockId b, std::size_t from) {
        const auto& bs = f_.blocks[b].statements;
        for (std::size_t k = from; k < bs.size(); ++k) {
            const MirStatement& st = bs[k];
            if (st.kind != MirStatementKind::Call || st.callee().tag != MirConstant::FnRef || st.arg_count() != 3 ||
                !st.arg(0).reads_local())
                continue;
            const std::uint64_t* guard = nullptr;
            if (code_.callees.index.count(st.callee().constant.text) ||
                rt.inline_builtin(st.callee().constant.text, &guard) != InlineBuiltin::ListSet || !guard)
                continue;
            return k;
        }
        return bs.size();
    };
    BlockId set_b = block_;
    std::size_t set_k = first_set(block_, statement_k_ + 1);
    if (set_k == sts.size()) {
        const std::optional<MirTerminator>& end = f_.blocks[block_].terminator;
        if (!end || end->kind != MirTerminator::Goto || end->target == block_ || end->target >= f_.blocks.size())
            return std::nullopt;
        set_b = end->target;
        set_k = first_set(set_b, 0);
        if (set_k == f_.blocks[set_b].statements.size()) return std::nullopt;
    }
    // The statements from the change to the list_set, in the order they run.
    std::vector<std::pair<BlockId, std::size_t>> way;
    for (std::size_t k = statement_k_; k < (set_b == block_ ? set_k : sts.size()); ++k) way.emplace_back(block_, k);
    if (set_b != block_)
        for (std::size_t k = 0; k < set_k; ++k) way.emplace_back(set_b, k);
    const MirStatement& set = f_.blocks[set_b].statements[set_k];
    const LocalId a = set.arg(0).local;
    const MirOperand& index = set.arg(1);
    // (The views that read from the list while this runs are asked one by
    // one below: the form's own view keeps the list until its last read.)
    if (a == 0 || a >= n || number_[a] || split_of(a) || view_locals_.count(a)) return std::nullopt;
    if (!index.reads_local() && !whole_index_constant(index)) return std::nullopt;
    const LocalId i = index.reads_local() ? index.local : 0;
    if (i >= n || i == a) return std::nullopt;
    // The list and the locals sharing its register; a parameter only read
    // is its caller's, never let go of.
    const LocalId root = alias_[a] ? alias_[a] : a;
    std::vector<LocalId> group{root};
    if (root <= f_.param_count) {
        if (borrowed(root)) return std::nullopt;
        for (LocalId l = f_.param_count + 1; l < n; ++l)
            if (alias_[l] == root) group.push_back(l);
        for (const LocalId l : group)
            if (view_locals_.count(l)) return std::nullopt;
    } else if (aliased_[a]) {
        return std::nullopt;
    }
    auto in_group = [&](LocalId l) { return std::find(group.begin(), group.end(), l) != group.end(); };
    const LocalId form_root = alias_[form] ? alias_[form] : form;
    if (in_group(form) || in_group(form_root) || form == i) return std::nullopt;
    // No view standing on the list is read from the statement on.
    {
        const std::vector<LocalSet>& live = statement_live(block_);
        for (const auto& [v, at] : view_locals_) {
            // (The form's own view is read by other fields alone, the field
            // let go asks that of every path on; and a view of another of
            // its fields, `g.key`, reads what the form keeps.)
            if (v == form || view_of_form_field(v, at, form, field)) continue;
            std::vector<LocalId> chain;
            bool on_list = false;
            for (const LocalId l : group) {
                chain.clear();
                on_list = on_list || view_on_form(v, at, l, chain);
            }
            if (!on_list) continue;
            if (statement_k_ >= live.size() || live[statement_k_].contains(v)) return std::nullopt;
        }
    }
    auto reads_list = [&](const MirStatement& st) {
        if ((st.kind == MirStatementKind::Borrow || st.kind == MirStatementKind::BorrowMut) && in_group(st.local))
            return true;
        for (const MirOperand& o : st.operands)
            if (o.reads_local() && in_group(o.local)) return true;
        return false;
    };
    SlotLetGo go{a, index, {}};
    auto keep_guard = [&](const std::uint64_t* g) {
        if (std::find(go.guards.begin(), go.guards.end(), g) == go.guards.end()) go.guards.push_back(g);
    };
    for (const auto& [b, k] : way) {
        const MirStatement& st = f_.blocks[b].statements[k];
        if (reads_list(st)) return std::nullopt;
        if (const std::optional<LocalId> d = assigned_local(b, k); d && (in_group(*d) || (i && *d == i)))
            return std::nullopt;
        if (st.kind == MirStatementKind::InlineAsm) return std::nullopt;
        if (st.kind != MirStatementKind::Call) continue;
        const MirOperand& callee = st.callee();
        if (callee.tag != MirConstant::FnRef || code_.callees.index.count(callee.constant.text)) return std::nullopt;
        if (!field_read_name(st, code_.callees).empty()) continue;
        if (makes_value_of(callee.constant.text)) {
            const std::uint64_t* g = rt.constructor_guard(callee.constant.text);
            if (!g) return std::nullopt;
            keep_guard(g);
            continue;
        }
        const std::uint64_t* guard = nullptr;
        const InlineBuiltin form_of = rt.inline_builtin(callee.constant.text, &guard);
        if (form_of == InlineBuiltin::None || !guard) return std::nullopt;
        keep_guard(guard);
    }
    // The list_set itself: its value reads no local of the list, and the
    // list goes on as its answer or not at all.
    const std::optional<LocalId> dest = assigned_local(set_b, set_k);
    if (!dest || (set.arg(2).reads_local() && in_group(set.arg(2).local)) || (i && *dest == i)) return std::nullopt;
    if (!in_group(*dest)) {
        const std::vector<LocalSet>& live = statement_live(set_b);
        if (set_k + 1 >= live.size()) return std::nullopt;
        for (const LocalId l : group)
            if (live[set_k + 1].contains(l)) return std::nullopt;
    }
    {
        const std::uint64_t* guard = nullptr;
        (void)rt.inline_builtin(set.callee().constant.text, &guard);
        keep_guard(guard);
    }
    return go;
}

// Whether the view `v`, made at `at`, is a read of a field of `form` other
// than `field`, straight from the form.
bool FnAsm::view_of_form_field(LocalId v, std::pair<BlockId, std::size_t> at, LocalId form,
                               std::string_view field) const {
    if (at.first >= f_.blocks.size() || at.second >= f_.blocks[at.first].statements.size()) return false;
    const MirStatement& def = f_.blocks[at.first].statements[at.second];
    if (def.dest != v) return false;
    const std::string_view read = field_read_name(def, code_.callees);
    if (read.empty() || read == field) return false;
    const MirOperand& base = def.operands[def.kind == MirStatementKind::Call ? 1 : 0];
    return base.reads_local() && base.local == form;
}

// The field let go by the form at the list's place, for a form read
// through a view of it (JitRuntime::item_field_let_go).
void FnAsm::emit_item_field_let_go(LetGo& go, const FieldKeeps* kept) {
    const SlotLetGo& at = *go.through;
    a::Label skip = cc_.newLabel();
    for (const std::uint64_t* guard : at.guards) guard_test(guard, skip);
    const bool number_index = at.index.reads_local() && number_[at.index.local];
    x86::Gp index = number_index ? double_to_word(double_of(at.index)) : word_of(at.index);
    std::uint64_t len = 0;
    x86::Gp name = text_address(go.field, &len);
    invoke(in_.runtime.item_field_let_go, a::TypeId::kVoid,
           {w(words_[at.list]), w(index), w(name), w(imm_word(len)),
            w(imm_word(reinterpret_cast<std::uint64_t>(kept))), w(words_[go.list])});
    if (number_index) release_box(index);
    cc_.bind(skip);
}

}  // namespace tovu::jit::asmjit_impl
