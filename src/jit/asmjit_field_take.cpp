// A form's field let go for the change that replaces it: in
// `Books(list_set(bk.stock, w, v), bk.sold, ...)` the field read gives a
// second holder of the list the form holds, so list_set copies the whole
// list to change one item. When the function owns the form (a parameter
// its caller hands over, or a local of its own), the form lets go of the
// field once the call's arguments are worked out and before the change,
// so the list changes in place; nothing reads that field or the whole
// form on any path after. Whether the form has one holder, the field
// still holds that very list and every field read after is there is
// asked when it runs (JitRuntime::field_let_go); anything else keeps the
// field, as before.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jit/asmjit_fn.h"

namespace tovu::jit::asmjit_impl {

std::string_view field_read_name(const MirStatement& st, const Callees& callees) {
    if (st.kind == MirStatementKind::FieldGet)
        return !st.operands.empty() && st.operands[0].reads_local() ? std::string_view(st.text) : std::string_view();
    if (st.kind != MirStatementKind::Call || st.callee().tag != MirConstant::FnRef || st.arg_count() != 1 ||
        !st.arg(0).reads_local())
        return {};
    const std::string& name = st.callee().constant.text;
    const std::size_t dot = name.find('.');
    if (name.starts_with("__tovu_") || dot == std::string::npos || dot + 1 == name.size() ||
        callees.index.count(name))
        return {};
    return std::string_view(name).substr(dot + 1);
}

std::vector<bool> fields_changed(const MirFunction& f, const Callees& callees, const JitRuntime& rt) {
    const LocalId n = f.local_count();
    std::vector<bool> changed(n, false);
    std::vector<std::uint32_t> reads(n, 0);
    for (const auto& blk : f.blocks) {
        for (const auto& st : blk.statements) {
            for (const auto& o : st.operands)
                if (o.reads_local() && o.local < n) ++reads[o.local];
            if (st.kind == MirStatementKind::Call && st.callee().tag == MirConstant::FnRef && st.arg_count() >= 1 &&
                st.arg(0).reads_local() && st.arg(0).local < n && changes_list(st.callee().constant.text, callees, rt))
                changed[st.arg(0).local] = true;
        }
        if (blk.terminator && blk.terminator->kind == MirTerminator::Switch && blk.terminator->discr.reads_local() &&
            blk.terminator->discr.local < n)
            ++reads[blk.terminator->discr.local];
    }
    for (LocalId l = 0; l < n; ++l)
        if (reads[l] != 1) changed[l] = false;
    // A field's answer bound to a name and changed later, however often it
    // is read (let_go_after_read): handed to list_set or list_push, or to
    // a compiled function that may take it over.
    for (const auto& blk : f.blocks)
        for (const auto& st : blk.statements) {
            if (st.kind != MirStatementKind::Call || st.callee().tag != MirConstant::FnRef) continue;
            const std::string& name = st.callee().constant.text;
            auto it = callees.index.find(name);
            const bool change = it == callees.index.end() && changes_list(name, callees, rt);
            for (std::size_t i = 0; i < st.arg_count(); ++i) {
                const MirOperand& a = st.arg(i);
                if (!a.reads_local() || a.local >= n) continue;
                if (change ? i == 0
                           : it != callees.index.end() && !callees.shapes[it->second].closure &&
                                 i < callees.shapes[it->second].borrowed_params.size() &&
                                 !callees.shapes[it->second].borrowed_params[i])
                    changed[a.local] = true;
            }
        }
    // Back through the copies that name it (`bind shares = m.shares`).
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& blk : f.blocks)
            for (const auto& st : blk.statements)
                if (st.kind == MirStatementKind::Use && st.dest < n && changed[st.dest] && !st.operands.empty() &&
                    st.operands[0].reads_local() && st.operands[0].local < n && !changed[st.operands[0].local] &&
                    reads[st.operands[0].local] == 1)
                    changed[st.operands[0].local] = true, grew = true;
    }
    return changed;
}

// Whether, on every path from the statement being emitted on, the form
// `form` (and each local sharing its register) is read only by reads of
// fields other than `field`, until the form's own local is assigned anew;
// the fields so read go to `keeps`.
bool FnAsm::field_let_go_keeps(LocalId form, std::string_view field, std::vector<std::string>& keeps) const {
    const LocalId n = f_.local_count();
    const LocalId root = alias_[form] ? alias_[form] : form;
    std::vector<LocalId> group{root};
    for (LocalId l = 1; l < n; ++l)
        if (l != root && alias_[l] == root) group.push_back(l);
    const bool sole = group.size() == 1 && form > f_.param_count;
    auto in_group = [&](LocalId l) { return std::find(group.begin(), group.end(), l) != group.end(); };
    // False when the statement reads the form otherwise than a field read
    // of another name; `ends` when it binds the form's local anew.
    auto statement_ok = [&](BlockId b, std::size_t k, bool& ends) {
        const MirStatement& st = f_.blocks[b].statements[k];
        if ((st.kind == MirStatementKind::Borrow || st.kind == MirStatementKind::BorrowMut) && in_group(st.local))
            return false;
        const std::string_view read = field_read_name(st, code_.callees);
        for (std::size_t i = 0; i < st.operands.size(); ++i) {
            const MirOperand& o = st.operands[i];
            if (!o.reads_local() || !in_group(o.local)) continue;
            const std::size_t at = st.kind == MirStatementKind::Call ? 1 : 0;
            if (read.empty() || i != at || read == field) return false;
            keeps.emplace_back(read);
        }
        // A local of the function's own bound anew ends the form's stretch,
        // and so does any local sharing its register: they hold one value.
        if (const std::optional<LocalId> d = assigned_local(b, k))
            ends = (sole && *d == form) || (root > f_.param_count && in_group(*d));
        return true;
    };
    auto terminator_ok = [&](const MirBlock& blk) {
        return !(blk.terminator && blk.terminator->kind == MirTerminator::Switch &&
                 blk.terminator->discr.reads_local() && in_group(blk.terminator->discr.local));
    };
    const std::size_t nb = f_.blocks.size();
    std::vector<bool> seen(nb, false);
    std::vector<BlockId> work;
    auto walk_from = [&](BlockId b, std::size_t from) {
        const MirBlock& blk = f_.blocks[b];
        for (std::size_t k = from; k < blk.statements.size(); ++k) {
            bool ends = false;
            if (!statement_ok(b, k, ends)) return false;
            if (ends) return true;
        }
        if (!terminator_ok(blk)) return false;
        for (BlockId t : successors(blk))
            if (t < nb && !seen[t]) seen[t] = true, work.push_back(t);
        return true;
    };
    // The change itself reads no part of the form but the field's list.
    const MirStatement& change = f_.blocks[block_].statements[statement_k_];
    for (std::size_t i = 1; i < change.arg_count(); ++i)
        if (change.arg(i).reads_local() && in_group(change.arg(i).local)) return false;
    if (!walk_from(block_, statement_k_ + 1)) return false;
    while (!work.empty()) {
        const BlockId b = work.back();
        work.pop_back();
        if (!walk_from(b, 0)) return false;
    }
    return true;
}

// Whether the view local `v`, made at `at`, stands on the form whose
// register `root` names, through any chain of views (an unknown chain
// counts as standing on it); its chain goes to `chain`.
bool FnAsm::view_on_form(LocalId v, std::pair<BlockId, std::size_t> at, LocalId root,
                         std::vector<LocalId>& chain) const {
    const LocalId n = f_.local_count();
    const MirOperand* from = view_source(f_.blocks[at.first].statements[at.second], true);
    bool on_form = !view_chain(from, v, kAnyBlock, chain);
    for (const LocalId c : chain) on_form = on_form || c == root || (c < n && alias_[c] == root);
    return on_form;
}

std::optional<FnAsm::LetGo> FnAsm::let_go_here(bool views_known) {
    const JitRuntime& rt = in_.runtime;
    const LocalId n = f_.local_count();
    if (!rt.field_let_go || !release_ || inlined_ || shape_.closure || block_ >= f_.blocks.size()) return std::nullopt;
    const auto& sts = f_.blocks[block_].statements;
    const MirStatement& s = sts[statement_k_];
    if (s.kind != MirStatementKind::Call || s.callee().tag != MirConstant::FnRef || s.arg_count() < 2 ||
        !s.arg(0).reads_local() || !changes_list(s.callee().constant.text))
        return std::nullopt;
    const LocalId t = s.arg(0).local;
    if (t <= f_.param_count || t >= n || number_[t] || alias_[t] || split_of(t)) return std::nullopt;
    // Only a list list_set or list_push is handed (and may change in place)
    // gains from the field let go.
    if (!(last_readings(s) & 1u) && taken_argument(s) != 1) return std::nullopt;
    // The field read that binds `t`, in this block before the change, with
    // nothing binding `t` or the form between.
    std::size_t dk = statement_k_;
    for (std::size_t j = statement_k_; j-- > 0;)
        if (assigned_local(block_, j) == t) {
            dk = j;
            break;
        }
    if (dk == statement_k_) return std::nullopt;
    for (BlockId b = 0; b < f_.blocks.size(); ++b)
        for (std::size_t k = 0; k < f_.blocks[b].statements.size(); ++k)
            if ((b != block_ || k != dk) && assigned_local(b, k) == t) return std::nullopt;
    const MirStatement& def = sts[dk];
    const std::string_view field = field_read_name(def, code_.callees);
    if (field.empty()) return std::nullopt;
    const LocalId form = def.operands[def.kind == MirStatementKind::Call ? 1 : 0].local;
    if (form == 0 || form >= n || number_[form] || plain_[form] || split_of(form)) return std::nullopt;
    // A view of a list's place (`g = gs[i]` only read by fields) holds
    // nothing: the place's form lets go of the field where a list_set
    // writes that place next.
    std::optional<SlotLetGo> through;
    if (view_locals_.count(form)) {
        through = slot_let_go_here(form, field);
        if (!through) return std::nullopt;
    }
    const LocalId root = alias_[form] ? alias_[form] : form;
    // A parameter the function only reads is its caller's: never changed.
    if (root <= f_.param_count && borrowed(root)) return std::nullopt;
    if (views_known) {
        // (A form in a list stays there until the list_set: the views
        // reading from it are those of its other fields, asked below.)
        for (LocalId l = 1; l < n && !through; ++l)
            if ((l == root || alias_[l] == root) && view_keeps(l)) return std::nullopt;
        // No local holding a view that stands on the form, through any
        // chain of views, is read by the change or after it.
        const std::vector<LocalSet>& live = statement_live(block_);
        for (const auto& [v, at] : view_locals_) {
            std::vector<LocalId> chain;
            if (!view_on_form(v, at, root, chain)) continue;
            // A view of another field of a form that lies in the list stays
            // where it lies: the form stays there until the list_set.
            if (through && view_of_form_field(v, at, form, field)) continue;
            bool read = statement_k_ + 1 >= live.size() || live[statement_k_ + 1].contains(v);
            for (std::size_t i = 0; i < s.arg_count(); ++i) read = read || (s.arg(i).reads_local() && s.arg(i).local == v);
            if (read) return std::nullopt;
        }
    }
    for (std::size_t j = dk + 1; j < statement_k_; ++j)
        if (const std::optional<LocalId> d = assigned_local(block_, j);
            d && (*d == root || (*d < n && alias_[*d] == root)))
            return std::nullopt;
    LetGo go{form, t, std::string(field), {}, std::move(through)};
    if (!field_let_go_keeps(form, field, go.keeps)) return std::nullopt;
    return go;
}

// Whether the value local `t` holds (or a name it is copied to, `bind
// shares = m.shares`) goes on to a change: handed to list_set or
// list_push, or to a compiled function that may take it over; or, `depth`
// levels down, is the form of a field read whose answer does (a group
// holding a record of totals holding the list that changes: `bind t =
// g.totals`, then `list_set(t.months, m, v)`). Such a form is taken from
// its own form at its read too, so that the list it holds has one holder.
bool FnAsm::goes_to_change(LocalId t, int depth) const {
    const LocalId n = f_.local_count();
    std::vector<LocalId> names{t};
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& blk : f_.blocks)
            for (const auto& st : blk.statements)
                if (st.kind == MirStatementKind::Use && !st.operands.empty() && st.operands[0].reads_local() &&
                    std::find(names.begin(), names.end(), st.operands[0].local) != names.end() && st.dest < n &&
                    std::find(names.begin(), names.end(), st.dest) == names.end())
                    names.push_back(st.dest), grew = true;
    }
    auto named = [&](LocalId l) { return std::find(names.begin(), names.end(), l) != names.end(); };
    for (const auto& blk : f_.blocks)
        for (const auto& st : blk.statements) {
            if (st.kind != MirStatementKind::Call || st.callee().tag != MirConstant::FnRef) continue;
            const std::string& name = st.callee().constant.text;
            auto it = code_.callees.index.find(name);
            const bool compiled = it != code_.callees.index.end();
            if (!compiled && !changes_list(name)) continue;
            for (std::size_t i = 0; i < st.arg_count(); ++i) {
                if (!st.arg(i).reads_local() || !named(st.arg(i).local)) continue;
                if (!compiled) {
                    if (i == 0) return true;
                    continue;
                }
                const FnShape& target = code_.callees.shapes[it->second];
                if (!target.closure && i < target.borrowed_params.size() && !target.borrowed_params[i]) return true;
            }
        }
    if (depth <= 0) return false;
    for (const auto& blk : f_.blocks)
        for (const auto& st : blk.statements)
            if (st.kind == MirStatementKind::Call && st.dest != 0 && st.dest < n && !named(st.dest) &&
                !field_read_name(st, code_.callees).empty() && named(st.arg(0).local) &&
                goes_to_change(st.dest, depth - 1))
                return true;
    return false;
}

// `t = m.f` of a form the function owns, where `t` goes on to a change
// (list_set, list_push, or a compiled function that may take it over:
// `bind shares = m.shares` then `shares = add_to(shares, i, q)`) and
// nothing reads `m.f` or the whole of `m` on any path after: the read
// gives the list a record of its own and the form lets go of the field,
// so the list has `t` for its one holder and changes in place
// (JitRuntime::field_take asks, when it runs, whether the form has one
// holder).
std::optional<FnAsm::LetGo> FnAsm::let_go_after_read(bool views_known) {
    const JitRuntime& rt = in_.runtime;
    const LocalId n = f_.local_count();
    if (!rt.field_let_go || !release_ || inlined_ || shape_.closure || block_ >= f_.blocks.size()) return std::nullopt;
    const MirStatement& s = f_.blocks[block_].statements[statement_k_];
    const std::string_view field = field_read_name(s, code_.callees);
    if (field.empty() || s.kind != MirStatementKind::Call) return std::nullopt;
    const LocalId t = s.dest;
    if (t <= f_.param_count || t >= n || number_[t] || alias_[t] || split_of(t)) return std::nullopt;
    // An answer that is only a form whose fields go on to changes is taken
    // where no view stands for it (field_taken_at keeps it from being one).
    if (!goes_to_change(t, 0) &&
        ((views_known && views_.count({block_, statement_k_})) || !goes_to_change(t, kNestedFieldDepth)))
        return std::nullopt;
    const LocalId form = s.arg(0).local;
    if (form == 0 || form >= n || form == t || number_[form] || plain_[form] || split_of(form) ||
        view_locals_.count(form))
        return std::nullopt;
    const LocalId root = alias_[form] ? alias_[form] : form;
    if (root <= f_.param_count && borrowed(root)) return std::nullopt;
    if (views_known) {
        // Every view standing on the form that is read after the read
        // (the form is kept for those), but for one of another field.
        const std::vector<LocalSet>& live = statement_live(block_);
        for (const auto& [v, at] : view_locals_) {
            std::vector<LocalId> chain;
            // (A view of another field read straight from the form, `p.name`
            // beside `p.hist`, stays where it lies.)
            if (v != t && view_on_form(v, at, root, chain) && !view_of_other_field(chain, at.first, at.second, root, field) &&
                (statement_k_ + 1 >= live.size() || live[statement_k_ + 1].contains(v)))
                return std::nullopt;
        }
    }
    LetGo go{form, t, std::string(field), {}, std::nullopt};
    if (!field_let_go_keeps(form, field, go.keeps)) return std::nullopt;
    return go;
}

// The read of such a field's list: its own record, which the form lets go
// of (JitRuntime::field_take) where it alone holds the form; false (and
// nothing emitted) for any other read. `value_at` is the field's value.
bool FnAsm::field_taken_at_read(const x86::Gp& value_at, const x86::Gp& result) {
    if (!in_.runtime.field_take || let_go_forms_.empty() || !let_go_forms_.count({block_, statement_k_})) return false;
    std::optional<LetGo> go = let_go_after_read(true);
    if (!go) return false;
    const FieldKeeps* kept = nullptr;
    {
        const std::lock_guard<std::mutex> shared(code_.lock);
        kept = &code_.field_keeps.emplace_back(std::move(go->keeps));
    }
    std::uint64_t len = 0;
    x86::Gp name = text_address(go->field, &len);
    invoke(in_.runtime.field_take, kWordType,
           {w(words_[go->form]), w(name), w(imm_word(len)), w(imm_word(reinterpret_cast<std::uint64_t>(kept))),
            w(value_at)})
        ->setRet(0, result);
    return true;
}

// Whether the field read at (db, dk) gives its answer a record of its own
// that the form lets go of (let_go_after_read): such an answer is no view,
// though only its fields are read (`bind t = g.totals`, whose list
// `t.months` changes next), for its own fields to be let go of in turn.
bool FnAsm::field_taken_at(BlockId db, std::size_t dk) const {
    if (!let_go_forms_.count({db, dk}) || db >= f_.blocks.size() || dk >= f_.blocks[db].statements.size())
        return false;
    return !field_read_name(f_.blocks[db].statements[dk], code_.callees).empty();
}

void FnAsm::find_let_go_forms() {
    let_go_forms_.clear();
    if (!in_.runtime.field_let_go) return;
    const BlockId was_block = block_;
    const std::size_t was_k = statement_k_;
    for (BlockId b = 0; b < f_.blocks.size(); ++b)
        for (std::size_t k = 0; k < f_.blocks[b].statements.size(); ++k) {
            block_ = b, statement_k_ = k;
            std::optional<LetGo> go = let_go_here(false);
            if (!go) go = let_go_after_read(false);
            if (go) let_go_forms_[{b, k}] = {alias_[go->form] ? alias_[go->form] : go->form, go->field};
        }
    block_ = was_block, statement_k_ = was_k;
}

bool FnAsm::view_blocks_let_go(const std::vector<LocalId>& chain, BlockId def_block, std::size_t def_k,
                               BlockId use_block, std::size_t use_k) const {
    if (let_go_forms_.empty()) return false;
    for (const StatementSpan& span : view_spans(def_block, def_k, use_block, use_k))
        for (std::size_t k = span.from; k < span.to; ++k) {
            auto it = let_go_forms_.find({span.block, k});
            if (it == let_go_forms_.end()) continue;
            const LocalId form = it->second.form;
            if (view_of_other_field(chain, def_block, def_k, form, it->second.field)) continue;
            for (const LocalId l : chain)
                if (l == form || (l < alias_.size() && alias_[l] == form)) return true;
        }
    return false;
}

bool FnAsm::view_of_other_field(const std::vector<LocalId>& chain, BlockId def_block, std::size_t def_k,
                                LocalId form, std::string_view field) const {
    // A view of a view (`m.cfg.xs`) may stand on the very field let go.
    if (chain.size() != 1 || def_block >= f_.blocks.size() || def_k >= f_.blocks[def_block].statements.size())
        return false;
    const LocalId l = chain[0];
    if (l != form && !(l < alias_.size() && alias_[l] == form)) return false;
    const std::string_view read = field_read_name(f_.blocks[def_block].statements[def_k], code_.callees);
    return !read.empty() && read != field;
}

void FnAsm::field_let_go(const MirStatement&) {
    if (let_go_forms_.empty() || !let_go_forms_.count({block_, statement_k_})) return;
    std::optional<LetGo> go = let_go_here(true);
    if (!go) return;
    emit_let_go(*go);
}

void FnAsm::emit_let_go(LetGo& go) {
    const FieldKeeps* kept = nullptr;
    {
        const std::lock_guard<std::mutex> shared(code_.lock);
        kept = &code_.field_keeps.emplace_back(std::move(go.keeps));
    }
    if (go.through) {
        emit_item_field_let_go(go, kept);
        return;
    }
    std::uint64_t len = 0;
    x86::Gp name = text_address(go.field, &len);
    invoke(in_.runtime.field_let_go, a::TypeId::kVoid,
           {w(words_[go.form]), w(name), w(imm_word(len)), w(imm_word(reinterpret_cast<std::uint64_t>(kept))),
            w(words_[go.list])});
}

}  // namespace tovu::jit::asmjit_impl
