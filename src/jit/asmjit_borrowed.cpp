// Which parameters of the compiled functions are only read: a caller
// passes its own word for one without counting a holder, keeps it through
// the call and the callee never releases it. A parameter is only read when
// nothing the function does with it (or with a local whose one assignment
// copies it) can keep the word past the call: match tests and part reads,
// item reads, operators, calls by name (which copy their arguments),
// list literals (which copy their items), a branch on it, or a compiled
// callee's parameter that is itself only read. A parameter the function
// assigns (a call of itself in return position does), returns, stores,
// captures or hands to a closure is not. Below: the views a caller makes
// of parts and items it reads only to pass them to such a parameter.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "jit/asmjit_fn.h"

namespace tovu::jit::asmjit_impl {

namespace {

// The parameter each local stands for (0: none): the parameter itself
// when nothing assigns it, and a local whose only assignment copies one.
std::vector<LocalId> standing_for(const MirFunction& f) {
    const LocalId n = f.local_count();
    std::vector<std::uint32_t> defs(n, 0);
    for (const auto& blk : f.blocks)
        for (const auto& st : blk.statements)
            if (is_assign(st.kind) && st.dest < n) ++defs[st.dest];
    std::vector<LocalId> of(n, 0);
    for (LocalId p = 1; p <= f.param_count && p < n; ++p)
        if (defs[p] == 0) of[p] = p;
    // Copies of copies: a sweep per link of the longest chain.
    for (bool changed = true; changed;) {
        changed = false;
        for (const auto& blk : f.blocks)
            for (const auto& st : blk.statements) {
                if (st.kind != MirStatementKind::Use || st.dest <= f.param_count || st.dest >= n ||
                    defs[st.dest] != 1 || of[st.dest] ||
                    st.operands.empty() || !st.operands[0].reads_local() || st.operands[0].local >= n)
                    continue;
                if (const LocalId p = of[st.operands[0].local]) of[st.dest] = p, changed = true;
            }
    }
    return of;
}

// False when the operand `i` of `st`, which reads a local standing for a
// parameter, may keep the word past the call (`of`: what each local
// stands for).
bool reading_only(const MirStatement& st, std::size_t i, const std::vector<LocalId>& of, const Callees& callees,
                  const JitRuntime& runtime) {
    switch (st.kind) {
        case MirStatementKind::Use: return st.dest < of.size() && of[st.dest] != 0;
        case MirStatementKind::Binary:
        case MirStatementKind::IndexGet:
        case MirStatementKind::Aggregate: return true;
        case MirStatementKind::Unary: return st.op == 0 || st.op == 1;
        case MirStatementKind::Call: {
            const MirOperand& callee = st.callee();
            if (callee.tag != MirConstant::FnRef) return i == 0;  // a closure may keep its arguments
            const std::string& name = callee.constant.text;
            if (name == kMakeClosure) return false;
            if (name == kPatternTest || name == kPatternPart) return true;
            auto it = callees.index.find(name);
            // A call by name copies its arguments, but for the list
            // list_set and list_push change in place when it is handed
            // over: a function that returns `list_set(xs, i, v)` of its
            // parameter takes the caller's list, which a caller that gives
            // it up (`xs = bump(xs, i)`) then has changed in place rather
            // than copied at every call.
            if (it == callees.index.end()) return i != 1 || !changes_list(name, callees, runtime);
            const FnShape& target = callees.shapes[it->second];
            return !target.closure && i >= 1 && i - 1 < target.borrowed_params.size() && target.borrowed_params[i - 1];
        }
        default: return false;
    }
}

// Clears the flags of the parameters of `f` some reading may keep; true
// when one was cleared.
bool clear_kept(const MirFunction& f, FnShape& shape, const Callees& callees, const JitRuntime& runtime) {
    const std::vector<LocalId> of = standing_for(f);
    std::vector<bool> kept(shape.borrowed_params.size(), false);
    auto keep = [&](LocalId p) {
        if (p >= 1 && p - 1 < kept.size()) kept[p - 1] = true;
    };
    for (LocalId p = 1; p <= f.param_count && p < of.size(); ++p)
        if (!of[p]) keep(p);
    // A form whose field list_set or list_push changes (`list_set(bk.stock,
    // w, v)`) is better the function's own: a caller that hands it over
    // lets the form give the field up, and the list changes in place
    // (asmjit_field_take.cpp).
    const std::vector<bool> changed = fields_changed(f, callees, runtime);
    for (const auto& blk : f.blocks) {
        for (const auto& st : blk.statements) {
            if (is_assign(st.kind) && st.dest < changed.size() && changed[st.dest] &&
                !field_read_name(st, callees).empty()) {
                const MirOperand& form = st.operands[st.kind == MirStatementKind::Call ? 1 : 0];
                if (form.local < of.size()) keep(of[form.local]);
            }
            if ((st.kind == MirStatementKind::Borrow || st.kind == MirStatementKind::BorrowMut ||
                 st.kind == MirStatementKind::Drop) &&
                st.local < of.size())
                keep(of[st.local]);
            for (std::size_t i = 0; i < st.operands.size(); ++i) {
                const MirOperand& o = st.operands[i];
                if (!o.reads_local() || o.local >= of.size() || !of[o.local]) continue;
                if (!reading_only(st, i, of, callees, runtime)) keep(of[o.local]);
            }
        }
    }
    // A form built anew from a parameter's fields (`Stats(st.arrived + 1,
    // st.boarded, st.delivered, ...)`) is better the function's own too: a
    // caller that hands the old form over lets the new one take its record
    // (asmjit_form_over.cpp).
    if (runtime.form_over) {
        const LocalId n = f.local_count();
        std::vector<LocalId> field_of(n, 0);
        for (const auto& blk : f.blocks)
            for (const auto& st : blk.statements)
                if (is_assign(st.kind) && st.dest < n && !field_read_name(st, callees).empty()) {
                    const MirOperand& form = st.operands[st.kind == MirStatementKind::Call ? 1 : 0];
                    if (form.local < of.size()) field_of[st.dest] = of[form.local];
                }
        for (const auto& blk : f.blocks)
            for (const auto& st : blk.statements) {
                if (st.kind != MirStatementKind::Call || st.callee().tag != MirConstant::FnRef ||
                    !constructor_name(st.callee().constant.text, callees))
                    continue;
                // Two fields or more handed on as they are: a form of that
                // kind most likely, which a caller holding it in a list
                // would rather lend.
                std::vector<std::uint32_t> handed(of.size(), 0);
                for (std::size_t i = 0; i < st.arg_count(); ++i)
                    if (st.arg(i).reads_local() && st.arg(i).local < n && field_of[st.arg(i).local] &&
                        ++handed[field_of[st.arg(i).local]] == 2)
                        keep(field_of[st.arg(i).local]);
            }
    }
    bool cleared = false;
    for (std::size_t i = 0; i < kept.size(); ++i)
        if (kept[i] && shape.borrowed_params[i]) shape.borrowed_params[i] = false, cleared = true;
    return cleared;
}

}  // namespace

// Starts from every word parameter of a function (not a closure's) and
// clears those some reading may keep, until none changes: a parameter
// handed on to another's is only read when that one is.
void find_borrowed_parameters(Callees& callees, const JitRuntime& runtime) {
    for (std::size_t i = 0; i < callees.shapes.size(); ++i) {
        FnShape& shape = callees.shapes[i];
        shape.borrowed_params.assign(shape.number_params.size(), false);
        // A closure's function never releases its parameters (its caller
        // does); the flags say which it also never keeps (JitClosure::borrows).
        if (callees.functions[i]->name == "__main__") continue;
        for (std::size_t p = 0; p < shape.number_params.size(); ++p) shape.borrowed_params[p] = !shape.number_params[p];
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t i = 0; i < callees.shapes.size(); ++i)
            changed |= clear_kept(*callees.functions[i], callees.shapes[i], callees, runtime);
    }
}



// A match arm's part read (`__tovu_pat_part` of a local), an item read or
// a field read (`t.left`) of a local whose result is read once, as an argument a compiled callee
// only reads, gives a view when it is a list, a text, a variant or a form: the
// value copied as it lies into a constant record in this frame, which
// nothing counts, frees or changes, instead of a record of its own. The value it copies stays where it is
// for as long as the local it was read from keeps it, so that local must
// not change before the call: a parameter nothing assigns, a local
// assigned once in a function without loops, or no assignment between
// the read and the call in one block; and it is not handed to a callee
// on the way from the read to the call.
void FnAsm::find_views() {
    const LocalId n = f_.local_count();
    views_.clear();
    text_views_.clear();
    view_kept_.clear();
    view_locals_.clear();
    lent_to_values_.clear();
    const JitVariantLayout& layout = in_.runtime.variant_layout;
    if (!release_ || inlined_ || !in_.runtime.list_layout.known || !layout.known) return;
    find_let_go_forms();
    std::vector<std::uint32_t> defs(n, 0), reads(n, 0);
    std::vector<std::pair<BlockId, std::size_t>> def_at(n, {0, 0});
    for (BlockId b = 0; b < f_.blocks.size(); ++b) {
        const MirBlock& blk = f_.blocks[b];
        for (std::size_t k = 0; k < blk.statements.size(); ++k) {
            const MirStatement& st = blk.statements[k];
            for (const auto& o : st.operands)
                if (o.reads_local() && o.local < n) ++reads[o.local];
            if (const std::optional<LocalId> d = assigned_local(b, k); d && *d < n) ++defs[*d], def_at[*d] = {b, k};
        }
        if (blk.terminator && blk.terminator->kind == MirTerminator::Switch && blk.terminator->discr.reads_local() &&
            blk.terminator->discr.local < n)
            ++reads[blk.terminator->discr.local];
    }
    const Callees& callees = code_.callees;
    for (BlockId b = 0; b < f_.blocks.size(); ++b) {
        const auto& sts = f_.blocks[b].statements;
        for (std::size_t k = 0; k < sts.size(); ++k) {
            const MirStatement& call = sts[k];
            if (call.kind != MirStatementKind::Call || call.callee().tag != MirConstant::FnRef) continue;
            auto it = callees.index.find(call.callee().constant.text);
            if (it == callees.index.end() || callees.shapes[it->second].closure) continue;
            const FnShape& target = callees.shapes[it->second];
            for (std::size_t i = 0; i < call.arg_count() && i < target.borrowed_params.size(); ++i)
                if (target.borrowed_params[i] && call.arg(i).reads_local())
                    lend_to_call(call.arg(i).local, 0, b, k, defs, reads, def_at);
        }
    }
    // The same for a call through a value, the read and the call in one
    // block with nothing assigning the value's local between: whether the
    // callee only reads the parameter is asked when the item is read.
    for (BlockId b = 0; b < f_.blocks.size(); ++b) {
        const auto& sts = f_.blocks[b].statements;
        for (std::size_t k = 0; k < sts.size(); ++k) {
            const MirStatement& call = sts[k];
            if (call.kind != MirStatementKind::Call || !call.callee().reads_local()) continue;
            const LocalId fn = call.callee().local;
            if (fn == 0 || fn >= n || number_[fn] || split_of(fn)) continue;
            for (std::size_t i = 0; i < call.arg_count() && i < 64; ++i)
                if (call.arg(i).reads_local())
                    if (const auto at = lend_to_call(call.arg(i).local, fn, b, k, defs, reads, def_at))
                        lent_to_values_[*at] = {fn, i};
        }
    }
    // A field or item handed to a form's or variant's constructor
    // (`Machine(st, m.stock, m.cash)`): the constructor copies what it
    // keeps from where the view shows it, with no record made for it first.
    for (BlockId b = 0; b < f_.blocks.size(); ++b) {
        const auto& sts = f_.blocks[b].statements;
        for (std::size_t k = 0; k < sts.size(); ++k) {
            const MirStatement& call = sts[k];
            if (call.kind != MirStatementKind::Call || call.callee().tag != MirConstant::FnRef ||
                !makes_value_of(call.callee().constant.text))
                continue;
            for (std::size_t i = 0; i < call.arg_count(); ++i)
                if (call.arg(i).reads_local()) lend_to_call(call.arg(i).local, 0, b, k, defs, reads, def_at);
        }
    }
    find_compared_views(defs, reads, def_at);
    find_view_locals(defs, reads, def_at);
    find_stored_views(defs, reads, def_at);
}

// The read that binds `t`, an argument the call at (b, k) only reads,
// made a view when `t` is read there alone and the read takes an item,
// field or part of a local that stays as it is until the call. With
// `callee` (the local a call through a value is made through), the read
// lies in the call's block and nothing between assigns that local. The
// read's place, or none.
std::optional<std::pair<BlockId, std::size_t>> FnAsm::lend_to_call(
    LocalId t, LocalId callee, BlockId b, std::size_t k, const std::vector<std::uint32_t>& defs,
    const std::vector<std::uint32_t>& reads, const std::vector<std::pair<BlockId, std::size_t>>& def_at) {
    const LocalId n = f_.local_count();
    if (t <= f_.param_count || t >= n || (callee && t == callee) || number_[t] || alias_[t] || defs[t] != 1 ||
        reads[t] != 1 || view_locals_.count(t))
        return std::nullopt;
    const auto [db, dk] = def_at[t];
    if (callee) {
        if (db != b || dk >= k) return std::nullopt;
        for (std::size_t j = dk + 1; j < k; ++j)
            if (const std::optional<LocalId> d = assigned_local(b, j); d && (*d == callee || alias_[*d] == callee))
                return std::nullopt;
    }
    const MirOperand* from = view_source(f_.blocks[db].statements[dk], true);
    if (!from || !from->reads_local() || from->local == 0 || from->local >= n || (callee && from->local == callee) ||
        number_[from->local] || split_of(from->local))
        return std::nullopt;
    const LocalId parent = from->local;
    if (!parent_stays(parent, db, dk, b, k, defs)) return std::nullopt;
    std::vector<LocalId> chain;
    if (!view_chain(from, t, kAnyBlock, chain)) chain = {parent};
    // An item the read could move out of a row read for it alone (`steps
    // = table[s][1]`) is no one's to move when the row is found where it
    // lies in its grid (find_rows_in_place), and a view of it there asks
    // only that the grid stay as it is until the call, as a parent does.
    LocalId grid = 0;
    if (item_taken_at(db, dk)) {
        grid = grid_of_row(parent, db, dk, defs, reads, def_at);
        if (!grid || !parent_stays(grid, db, dk, b, k, defs)) return std::nullopt;
        chain.push_back(grid);
    }
    if (view_blocks_let_go(chain, db, dk, b, k) || view_blocks_change(chain, db, dk, b, k) ||
        view_blocks_take(chain, db, dk, b, k))
        return std::nullopt;
    views_.insert({db, dk});
    // A text too: the callee only reads it, where it lies.
    text_views_.insert({db, dk});
    view_locals_[t] = {db, dk};
    keep_view_parent(parent, db, dk, b, k);
    if (alias_[parent]) keep_view_parent(alias_[parent], db, dk, b, k);
    if (grid) {
        keep_view_parent(grid, db, dk, b, k);
        if (alias_[grid]) keep_view_parent(alias_[grid], db, dk, b, k);
    }
    return std::make_pair(db, dk);
}

// The grid local `row` was read from, when `row` is a temporary bound once,
// in block `b` before the item read at `k`, to an item of a word local,
// and read by that item read alone; else 0.
LocalId FnAsm::grid_of_row(LocalId row, BlockId b, std::size_t k, const std::vector<std::uint32_t>& defs,
                           const std::vector<std::uint32_t>& reads,
                           const std::vector<std::pair<BlockId, std::size_t>>& def_at) const {
    const LocalId n = f_.local_count();
    if (row <= f_.param_count || row >= n || defs[row] != 1 || reads[row] != 1 || alias_[row] || aliased_[row])
        return 0;
    const auto [rb, rk] = def_at[row];
    if (rb != b || rk >= k) return 0;
    const MirStatement& read = f_.blocks[rb].statements[rk];
    if (read.kind != MirStatementKind::IndexGet || read.operands.size() != 2 || !read.operands[0].reads_local())
        return 0;
    const LocalId grid = read.operands[0].local;
    if (grid == 0 || grid >= n || grid == row || number_[grid] || split_of(grid)) return 0;
    return grid;
}

void FnAsm::unless_closure_borrows(LocalId fn, std::size_t i, const a::Label& no) {
    const x86::Gp& word = words_[fn];
    compare_word_tag(word, WordTag::Closure);
    cc_.jne(no);
    x86::Gp rec = record_address(word);
    x86::Gp bit = word_reg();
    cc_.mov(bit, a::Imm(std::uint64_t{1} << i));
    cc_.test(x86::qword_ptr(rec, static_cast<std::int32_t>(offsetof(JitClosure, borrows))), bit);
    cc_.jz(no);
}

// The chain of locals a value read by `from` (of the read that binds
// `self`) lies in: the list or form read from, and on through the views it
// was itself read from, into `chain`; with `only_block`, each of those
// views read in that block. False when a link is no local that may stand
// so (a number, a split local, `self` or one already on the chain).
bool FnAsm::view_chain(const MirOperand* from, LocalId self, BlockId only_block, std::vector<LocalId>& chain) const {
    const LocalId n = f_.local_count();
    chain.clear();
    for (const MirOperand* up = from;;) {
        if (!up || !up->reads_local() || up->local == 0 || up->local >= n || up->local == self ||
            number_[up->local] || split_of(up->local) ||
            std::find(chain.begin(), chain.end(), up->local) != chain.end())
            return false;
        chain.push_back(up->local);
        auto v = view_locals_.find(up->local);
        if (v == view_locals_.end()) return true;
        const auto [vb, vk] = v->second;
        if (only_block != kAnyBlock && vb != only_block) return false;
        up = view_source(f_.blocks[vb].statements[vk], false);
    }
}

// A local bound once to an item of a list or a field of a form (`w =
// words[i]`, `ins = code[pc]`, `op = ins.op`), whose every reading only
// reads it (operators, item and field reads, list literals, calls by name,
// which copy what they keep, but for the list list_set or list_push
// changes; a branch, a compiled callee's parameter only read), read more
// than once or once by an item or field read: the local holds a view of
// the value when it is a list, a text, a variant or a form, instead of a
// copy of its own. The local it is read from, and on
// up each local a view it stands on was itself read from, keeps its value
// from the read to each of those readings, is never handed to a callee on
// the way and no item is moved out of it there (index_take), so the value
// the view copies stays where it lies. Any other value is copied as
// before.
void FnAsm::find_view_locals(const std::vector<std::uint32_t>& defs, const std::vector<std::uint32_t>& reads,
                             const std::vector<std::pair<BlockId, std::size_t>>& def_at) {
    if (!in_.runtime.variant_layout.texts_known) return;
    const LocalId n = f_.local_count();
    const Callees& callees = code_.callees;
    // No local stands for a parameter here: a copy into another local is
    // no reading only.
    static const std::vector<LocalId> none;
    // Calls `seen(block, statement, pure)` for every reading of `t` (a
    // branch on it at the block's statement count; `pure`: an item or
    // field read of it); false when one may keep it or tells it is a
    // number (- * / % or negation).
    auto each_reading = [&](LocalId t, auto&& seen) {
        for (BlockId b = 0; b < f_.blocks.size(); ++b) {
            const MirBlock& blk = f_.blocks[b];
            for (std::size_t k = 0; k < blk.statements.size(); ++k) {
                const MirStatement& st = blk.statements[k];
                if ((st.kind == MirStatementKind::Borrow || st.kind == MirStatementKind::BorrowMut ||
                     st.kind == MirStatementKind::Drop) &&
                    st.local == t)
                    return false;
                for (std::size_t i = 0; i < st.operands.size(); ++i) {
                    const MirOperand& o = st.operands[i];
                    if (!o.reads_local() || o.local != t) continue;
                    const bool arithmetic = (st.kind == MirStatementKind::Binary && st.op >= 1 && st.op <= 4) ||
                                            (st.kind == MirStatementKind::Unary && st.op == 0);
                    // (The list list_set or list_push changes is no
                    // reading only: it is better the local's own, which
                    // the call may change in place, `counts =
                    // list_set(counts, b, list_set(row, at, n))`.)
                    if (!reading_only(st, i, none, callees, in_.runtime) || arithmetic) return false;
                    // A literal made into words of its own keeps the word
                    // itself, past the frame when it is the result.
                    if (st.kind == MirStatementKind::Aggregate) {
                        const std::optional<LocalId> d = assigned_local(b, k);
                        if ((d && split_of(*d)) || split_of(st.dest)) return false;
                    }
                    seen(b, k, view_source(st, false) == &o);
                }
            }
            if (blk.terminator && blk.terminator->kind == MirTerminator::Switch && blk.terminator->discr.reads_local() &&
                blk.terminator->discr.local == t)
                seen(b, blk.statements.size(), false);
        }
        return true;
    };
    for (BlockId db = 0; db < f_.blocks.size(); ++db) {
        const auto& sts = f_.blocks[db].statements;
        for (std::size_t dk = 0; dk < sts.size(); ++dk) {
            const MirStatement& def = sts[dk];
            if (views_.count({db, dk})) continue;
            const MirOperand* from = view_source(def, false);
            const std::optional<LocalId> d = assigned_local(db, dk);
            if (!from || !d || *d <= f_.param_count || *d >= n) continue;
            const LocalId t = *d;
            if (number_[t] || alias_[t] || aliased_[t] || defs[t] != 1 || view_locals_.count(t) || split_of(t))
                continue;
            std::vector<LocalId> chain;
            if (!view_chain(from, t, kAnyBlock, chain)) continue;
            std::vector<bool> fixed(chain.size());
            for (std::size_t c = 0; c < chain.size(); ++c) fixed[c] = parent_fixed(chain[c], defs, reads, def_at);
            std::size_t count = 0;
            bool pure = true, stays = true;
            const bool only_read = each_reading(t, [&](BlockId b, std::size_t k, bool read_of_it) {
                ++count;
                pure = pure && read_of_it;
                for (std::size_t c = 0; c < chain.size(); ++c)
                    stays = stays && (fixed[c] || parent_stays(chain[c], db, dk, b, k, defs));
                stays = stays && !view_blocks_let_go(chain, db, dk, b, k) && !view_blocks_change(chain, db, dk, b, k) &&
                        !view_blocks_take(chain, db, dk, b, k);
            });
            if (!only_read || count == 0 || (count < 2 && !pure) || !stays || item_taken_at(db, dk) ||
                field_taken_at(db, dk))
                continue;
            views_.insert({db, dk});
            text_views_.insert({db, dk});
            view_locals_[t] = {db, dk};
            // The read itself, which a loop's marks may take in, still
            // moves an item that is none of those out when nothing reads
            // it again: the view the local held before is overwritten there.
            std::optional<std::vector<LocalId>> at_read;
            if (auto it = view_kept_.find({db, dk}); it != view_kept_.end()) at_read = it->second;
            each_reading(t, [&](BlockId b, std::size_t k, bool) {
                for (const LocalId parent : chain) {
                    keep_view_parent(parent, db, dk, b, k);
                    if (alias_[parent]) keep_view_parent(alias_[parent], db, dk, b, k);
                }
            });
            if (at_read) view_kept_[{db, dk}] = *at_read;
            else view_kept_.erase({db, dk});
        }
    }
}

// An item or field read once, as the value list_push or list_set stores
// (`out = list_push(out, xs[i])`) or as an item of a list literal
// (`[p[1], p[0]]`): the store copies it into its new place from where the
// view shows it, with no record made for it first and none moved in. The
// list changed is none the view stands on but for an item of that very
// list (`heap = list_set(heap, i, heap[c])`, a sift's step): every road of
// the store copies the value before it changes the list (the code's
// item_give and the runtime's in-place set and push copy it first, the
// call by name copies its arguments), so the list is still handed over
// there, and the view keeps it only up to the store. A view standing on a
// view of the list changed is none. A literal made into
// words of its own (a split local) keeps its words, and an item the read
// would move out of its list (item_never_read_again, item_put_back) is
// better moved than copied.
void FnAsm::find_stored_views(const std::vector<std::uint32_t>& defs, const std::vector<std::uint32_t>& reads,
                              const std::vector<std::pair<BlockId, std::size_t>>& def_at) {
    const JitRuntime& rt = in_.runtime;
    if (!rt.inline_builtin) return;
    for (BlockId b = 0; b < f_.blocks.size(); ++b) {
        const auto& sts = f_.blocks[b].statements;
        for (std::size_t k = 0; k < sts.size(); ++k) {
            const MirStatement& use = sts[k];
            if (use.kind == MirStatementKind::Aggregate) {
                if (split_of(use.dest)) continue;
                for (const MirOperand& o : use.operands)
                    if (o.reads_local()) lend_to_store(o.local, 0, b, k, defs, reads, def_at);
                continue;
            }
            if (use.kind != MirStatementKind::Call || use.callee().tag != MirConstant::FnRef ||
                !changes_list(use.callee().constant.text))
                continue;
            const std::uint64_t* guard = nullptr;
            const std::size_t at = rt.inline_builtin(use.callee().constant.text, &guard) == InlineBuiltin::ListPush ? 1 : 2;
            if (use.arg_count() != at + 1 || !use.arg(0).reads_local() || !use.arg(at).reads_local()) continue;
            lend_to_store(use.arg(at).local, use.arg(0).local, b, k, defs, reads, def_at);
        }
    }
}

// The read that binds `t`, read once by the store at (b, k), made a view
// when every local it stands on keeps its value until the store and none
// is `changed` (0: none), the list the store changes.
void FnAsm::lend_to_store(LocalId t, LocalId changed, BlockId b, std::size_t k,
                          const std::vector<std::uint32_t>& defs, const std::vector<std::uint32_t>& reads,
                          const std::vector<std::pair<BlockId, std::size_t>>& def_at) {
    const LocalId n = f_.local_count();
    if (t <= f_.param_count || t >= n || number_[t] || alias_[t] || aliased_[t] || defs[t] != 1 || reads[t] != 1 ||
        view_locals_.count(t) || split_of(t))
        return;
    const auto [db, dk] = def_at[t];
    if (views_.count({db, dk})) return;
    const MirStatement& def = f_.blocks[db].statements[dk];
    std::vector<LocalId> chain;
    if (!view_chain(view_source(def, false), t, kAnyBlock, chain)) return;
    const bool own_item = changed && def.kind == MirStatementKind::IndexGet && chain.size() == 1 &&
                          root(chain[0]) == root(changed);
    for (const LocalId c : chain) {
        if (changed && root(c) == root(changed) && !own_item) return;
        if (!parent_fixed(c, defs, reads, def_at) && !parent_stays(c, db, dk, b, k, defs)) return;
    }
    if (view_blocks_let_go(chain, db, dk, b, k)) return;
    if (item_taken_at(db, dk)) return;
    views_.insert({db, dk});
    text_views_.insert({db, dk});
    view_locals_[t] = {db, dk};
    for (const LocalId parent : chain) {
        keep_view_parent(parent, db, dk, b, k);
        if (alias_[parent]) keep_view_parent(alias_[parent], db, dk, b, k);
    }
    if (!own_item) return;
    // The store itself may take the list over: the marks just made there
    // (each span ends with the store, marked once) go.
    std::vector<LocalId>& at_store = view_kept_[{b, k}];
    for (const LocalId l : {chain[0], alias_[chain[0]]}) {
        if (l == 0) continue;
        auto it = std::find(at_store.rbegin(), at_store.rend(), l);
        if (it != at_store.rend()) at_store.erase(std::next(it).base());
    }
    if (at_store.empty()) view_kept_.erase({b, k});
}

// Whether the item read at (db, dk) is better moved out of its list than
// shown where it lies: nothing reads the item's place again, or it is put
// back there after it changed (item_never_read_again, item_put_back).
bool FnAsm::item_taken_at(BlockId db, std::size_t dk) {
    const MirStatement& def = f_.blocks[db].statements[dk];
    if (def.kind != MirStatementKind::IndexGet) return false;
    const BlockId was_block = block_;
    const std::size_t was_k = statement_k_;
    block_ = db, statement_k_ = dk;
    std::vector<const std::uint64_t*> guards;
    const bool taken = item_never_read_again(def) || item_put_back(def, guards);
    block_ = was_block, statement_k_ = was_k;
    return taken;
}

// Whether `parent` keeps one value from its assignment on: a parameter
// nothing assigns (or a local sharing its register), or a local assigned
// once outside every cycle and read more than once (a temporary read once
// may be handed over by its one reading).
bool FnAsm::parent_fixed(LocalId parent, const std::vector<std::uint32_t>& defs,
                         const std::vector<std::uint32_t>& reads,
                         const std::vector<std::pair<BlockId, std::size_t>>& def_at) const {
    const LocalId p = alias_[parent] ? alias_[parent] : parent;
    if (p >= 1 && p <= f_.param_count) return defs[p] == 0;
    if (defs[parent] != 1 || reads[parent] < 2) return false;
    const BlockId from = def_at[parent].first;
    const std::size_t nb = f_.blocks.size();
    std::vector<bool> seen(nb, false);
    std::vector<BlockId> work{from};
    while (!work.empty()) {
        const BlockId b = work.back();
        work.pop_back();
        for (BlockId t : successors(f_.blocks[b])) {
            if (t == from) return false;
            if (t < nb && !seen[t]) seen[t] = true, work.push_back(t);
        }
    }
    return true;
}

// Whether `s` calls by name (no compiled function of that name) the
// built-in compiled code does as `form`, with `args` arguments: `len`
// counts a list's items or a text's characters where they lie, `str_find`
// looks for the needle where both texts lie, and whatever the name means
// when it runs, a call by name copies what it keeps of its arguments, so
// each may be a view.
bool FnAsm::calls_builtin(const MirStatement& s, InlineBuiltin form, std::size_t args) const {
    if (s.kind != MirStatementKind::Call || s.callee().tag != MirConstant::FnRef || s.arg_count() != args) return false;
    const JitRuntime& rt = in_.runtime;
    const std::string& name = s.callee().constant.text;
    const std::uint64_t* guard = nullptr;
    return rt.inline_builtin && !code_.callees.index.count(name) && rt.inline_builtin(name, &guard) == form;
}

// An item or field read, or a match arm's part read, whose result is read
// once, by `==` or `!=` (any value, a text too: equality only reads the
// characters where they lie), by `len` (which counts a list's items or a
// text's characters where they lie: `len(queues[i])`), by `str_find`
// (which looks for the needle where both texts lie: `Set(chars, no) =>
// str_find(chars, c)`) or as the list of an item read after it in the
// same block (a list, variant or form, or a text read by character:
// `p.name[i]`), gives a view as above
// (`bucket[j][0] == w`, `keys[i] == key`, `t.left == ()`, `Lit(x) => c == x`).
// The read and its reader lie in one block; the local the item is read
// from, and each local a view it is itself read from stands on, keeps its
// value from the read to the reader, is read by nothing between them but
// other part reads of a match (which move nothing) and is handed to no
// callee there.
void FnAsm::find_compared_views(const std::vector<std::uint32_t>& defs, const std::vector<std::uint32_t>& reads,
                                const std::vector<std::pair<BlockId, std::size_t>>& def_at) {
    const LocalId n = f_.local_count();
    for (BlockId b = 0; b < f_.blocks.size(); ++b) {
        const auto& sts = f_.blocks[b].statements;
        for (std::size_t k = 0; k < sts.size(); ++k) {
            const MirStatement& use = sts[k];
            const bool compares = use.kind == MirStatementKind::Binary && (use.op == 5 || use.op == 6);
            const bool counted = calls_builtin(use, InlineBuiltin::Len, 1);
            const bool found_in = calls_builtin(use, InlineBuiltin::StrFind, 2);
            if (!compares && !counted && !found_in && use.kind != MirStatementKind::IndexGet) continue;
            const std::size_t first = counted || found_in ? 1 : 0;
            const std::size_t read_operands = compares || found_in ? 2 : 1;
            for (std::size_t i = first; i < first + read_operands && i < use.operands.size(); ++i) {
                const MirOperand& o = use.operands[i];
                if (!o.reads_local()) continue;
                const LocalId t = o.local;
                if (t <= f_.param_count || t >= n || number_[t] || alias_[t] || aliased_[t] || defs[t] != 1 ||
                    reads[t] != 1 || view_locals_.count(t))
                    continue;
                const auto [db, dk] = def_at[t];
                if (db != b || dk >= k) continue;
                const MirStatement& def = sts[dk];
                std::vector<LocalId> chain;
                bool ok = view_chain(view_source(def, true), t, b, chain);
                for (std::size_t c = 0; ok && c < chain.size(); ++c)
                    ok = parent_stays(chain[c], db, dk, b, k, defs) &&
                         (!view_locals_.count(chain[c]) || view_locals_.at(chain[c]).second < dk);
                // Nothing between reads those locals: an item read there
                // may move the very value the view copies out of its list.
                // An item read of a temporary the same reader reads alone
                // (the other side of `chars[a] == chars[b]`) moves
                // nothing: the view keeps its list from being taken from
                // until the reader (view_kept_, index_get).
                for (std::size_t j = dk + 1; ok && j < k; ++j) {
                    const MirStatement& between = sts[j];
                    if (between.kind == MirStatementKind::Call && between.callee().tag == MirConstant::FnRef &&
                        between.callee().constant.text == kPatternPart)
                        continue;
                    if (compares && between.kind == MirStatementKind::IndexGet && use.operands[1 - i].reads_local() &&
                        between.dest == use.operands[1 - i].local &&
                        between.dest < n && defs[between.dest] == 1 && reads[between.dest] == 1 &&
                        std::find(chain.begin(), chain.end(), between.dest) == chain.end())
                        continue;
                    for (const LocalId l : chain) {
                        if ((between.kind == MirStatementKind::Borrow || between.kind == MirStatementKind::BorrowMut) &&
                            between.local == l)
                            ok = false;
                        for (const MirOperand& r : between.operands)
                            if (r.reads_local() && r.local == l) ok = false;
                    }
                }
                if (!ok || view_blocks_let_go(chain, db, dk, b, k) || item_taken_at(db, dk)) continue;
                views_.insert({db, dk});
                // A text read by character too (`p.name[i]`): a character
                // read gives a text of its own, nothing of the view.
                if (compares || counted || found_in || use.kind == MirStatementKind::IndexGet)
                    text_views_.insert({db, dk});
                view_locals_[t] = {db, dk};
                for (const LocalId parent : chain) {
                    keep_view_parent(parent, db, dk, b, k);
                    if (alias_[parent]) keep_view_parent(alias_[parent], db, dk, b, k);
                }
            }
        }
    }
}

// The operand of `def` whose local a view of its result reads from: the
// list of an item read, the form of a field read (`t.left`, which
// inline_field reads in place), and with `parts` the value of a match
// arm's part read; null for any other statement.
const MirOperand* FnAsm::view_source(const MirStatement& def, bool parts) const {
    if (def.kind == MirStatementKind::IndexGet) return def.operands.empty() ? nullptr : &def.operands[0];
    if (def.kind != MirStatementKind::Call || def.callee().tag != MirConstant::FnRef) return nullptr;
    const std::string& name = def.callee().constant.text;
    if (name == kPatternPart) return parts && def.arg_count() == 4 ? &def.arg(0) : nullptr;
    if (def.arg_count() != 1 || name.starts_with("__tovu_") || name.find('.') == std::string::npos ||
        code_.callees.index.count(name))
        return nullptr;
    return &def.arg(0);
}

// The statements that may run between the read at (def_block, def_k)
// and the reading at (use_block, use_k) while the local read holds what
// that read gave: along every path from the one to the other that does
// not pass the read again (which makes the value anew). Per block, the
// statements [from, to).
std::vector<FnAsm::StatementSpan> FnAsm::view_spans(BlockId def_block, std::size_t def_k, BlockId use_block,
                                                    std::size_t use_k) const {
    if (def_block == use_block && def_k < use_k) return {{def_block, def_k + 1, use_k + 1}};
    const std::size_t nb = f_.blocks.size();
    std::vector<std::vector<BlockId>> preds(nb);
    for (BlockId b = 0; b < nb; ++b)
        for (BlockId t : successors(f_.blocks[b]))
            if (t < nb) preds[t].push_back(b);
    // Blocks reached from the read's block by one jump or more, and those
    // from which the reading's block is reached so, never through the
    // read's block.
    auto reach = [&](BlockId from, bool forward) {
        std::vector<bool> seen(nb, false);
        std::vector<BlockId> work{from};
        while (!work.empty()) {
            const BlockId b = work.back();
            work.pop_back();
            for (BlockId t : forward ? successors(f_.blocks[b]) : preds[b])
                if (t < nb && t != def_block && !seen[t]) seen[t] = true, work.push_back(t);
        }
        return seen;
    };
    const std::vector<bool> after_read = reach(def_block, true), before_use = reach(use_block, false);
    std::vector<StatementSpan> spans{{def_block, def_k + 1, f_.blocks[def_block].statements.size()}};
    for (BlockId b = 0; b < nb; ++b)
        if (after_read[b] && before_use[b]) spans.push_back({b, 0, f_.blocks[b].statements.size()});
    spans.push_back({use_block, 0, use_k + 1});
    return spans;
}

// Whether `parent` holds the same value from the read at (def_block,
// def_k) to the reading at (use_block, use_k) (`defs`: how many
// statements assign each local): nothing on the way assigns it or lets
// it go (the reading may assign it after it has read its operands: the
// parent is not handed to it, keep_view_parent).
bool FnAsm::parent_stays(LocalId parent, BlockId def_block, std::size_t def_k, BlockId use_block,
                         std::size_t use_k, const std::vector<std::uint32_t>& defs) const {
    const LocalId p = alias_[parent] ? alias_[parent] : parent;
    if (p >= 1 && p <= f_.param_count) return defs[p] == 0;
    if (acyclic_ && defs[parent] == 1) return true;
    for (const StatementSpan& span : view_spans(def_block, def_k, use_block, use_k)) {
        const auto& sts = f_.blocks[span.block].statements;
        for (std::size_t k = span.from; k < span.to && k < sts.size(); ++k) {
            const MirStatement& st = sts[k];
            if (span.block == use_block && k == use_k) continue;
            if (assigned_local(span.block, k) == parent) return false;
            if ((st.kind == MirStatementKind::Borrow || st.kind == MirStatementKind::BorrowMut ||
                 st.kind == MirStatementKind::Drop) &&
                st.local == parent)
                return false;
        }
    }
    return true;
}

// Marks the statements that may run after the read at (def_block,
// def_k) and up to the reading at (use_block, use_k) (view_spans): there
// `parent` is never handed to a callee.
void FnAsm::keep_view_parent(LocalId parent, BlockId def_block, std::size_t def_k, BlockId use_block,
                             std::size_t use_k) {
    for (const StatementSpan& span : view_spans(def_block, def_k, use_block, use_k))
        for (std::size_t k = span.from; k < span.to && k < f_.blocks[span.block].statements.size(); ++k)
            view_kept_[{span.block, k}].push_back(parent);
}

bool FnAsm::view_blocks_change(const std::vector<LocalId>& chain, BlockId def_block, std::size_t def_k,
                               BlockId use_block, std::size_t use_k) const {
    for (const StatementSpan& span : view_spans(def_block, def_k, use_block, use_k)) {
        const auto& sts = f_.blocks[span.block].statements;
        for (std::size_t k = span.from; k < span.to && k < sts.size(); ++k) {
            const MirStatement& st = sts[k];
            if (st.kind != MirStatementKind::Call || st.callee().tag != MirConstant::FnRef || st.operands.size() < 2 ||
                !st.operands[1].reads_local())
                continue;
            const std::string& name = st.callee().constant.text;
            if (!changes_list(name)) continue;
            // A local sharing its register with a parameter stands for
            // the same list.
            auto root = [&](LocalId l) { return l < alias_.size() && alias_[l] ? alias_[l] : l; };
            const LocalId changed = root(st.operands[1].local);
            for (const LocalId l : chain)
                if (root(l) == changed) return true;
        }
    }
    return false;
}

bool FnAsm::view_blocks_take(const std::vector<LocalId>& chain, BlockId def_block, std::size_t def_k,
                             BlockId use_block, std::size_t use_k) {
    for (const StatementSpan& span : view_spans(def_block, def_k, use_block, use_k)) {
        const auto& sts = f_.blocks[span.block].statements;
        for (std::size_t k = span.from; k < span.to && k < sts.size(); ++k) {
            const MirStatement& st = sts[k];
            if (st.kind != MirStatementKind::IndexGet || st.operands.empty() || !st.operands[0].reads_local() ||
                (span.block == def_block && k == def_k))
                continue;
            const LocalId from = st.operands[0].local;
            // A view's list is no one's to take from anyway.
            if (view_locals_.count(from)) continue;
            bool on_chain = false;
            for (const LocalId l : chain) on_chain = on_chain || root(l) == root(from);
            if (on_chain && item_taken_at(span.block, k)) return true;
        }
    }
    return false;
}

// Whether the statement being emitted may run while a view reads from
// `l`.
bool FnAsm::view_keeps(LocalId l) const {
    auto it = view_kept_.find({block_, statement_k_});
    if (it == view_kept_.end()) return false;
    for (LocalId p : it->second)
        if (p == l) return true;
    return false;
}

// The bytes of a view's record: the value where a record's kind byte
// lies, its constant flag and its holders.
std::uint32_t FnAsm::view_record_bytes() const {
    const JitListLayout& lists = in_.runtime.list_layout;
    const std::uint32_t size = std::max({static_cast<std::uint32_t>(lists.kind_at) + lists.item_size,
                                         static_cast<std::uint32_t>(lists.constant_at) + 1,
                                         static_cast<std::uint32_t>(lists.holders_at) + 4});
    return (size + 7) & ~7u;
}

// The value at `item` when it is a list, a variant or a form's record (or,
// with `texts`, a text): copied as it lies into a constant record of this
// frame, whose word goes to `result`, then to `done`; anything else jumps
// to `slow`. A text so copied still points at the characters of the one
// it copies, which is what a comparison reads.
void FnAsm::view_of_item(const x86::Gp& item, const x86::Gp& result, const a::Label& done, const a::Label& slow,
                         bool texts) {
    const JitListLayout& lists = in_.runtime.list_layout;
    const JitVariantLayout& layout = in_.runtime.variant_layout;
    a::Label make = cc_.newLabel(), boxed = cc_.newLabel();
    x86::Gp kind = word_reg(), tag = word_reg();
    cc_.movzx(kind.r32(), x86::byte_ptr(item));
    cc_.mov(tag, a::Imm(tagged_word(WordTag::List, 0)));
    cc_.cmp(kind.r32(), a::Imm(lists.list_kind));
    cc_.je(make);
    a::Label text = cc_.newLabel();
    if (texts && layout.texts_known) {
        cc_.mov(tag, a::Imm(tagged_word(WordTag::Text, 0)));
        cc_.cmp(kind.r32(), a::Imm(layout.text_kind));
        cc_.je(text);
    }
    cc_.cmp(kind.r32(), a::Imm(layout.variant_kind));
    if (layout.forms_known) {
        cc_.je(boxed);
        cc_.cmp(kind.r32(), a::Imm(layout.struct_kind));
    }
    cc_.jne(slow);
    cc_.bind(boxed);
    cc_.mov(tag, a::Imm(tagged_word(WordTag::Boxed, 0)));
    if (texts && layout.texts_known) {
        cc_.jmp(make);
        // A text's bytes are found out where it lies, before the view
        // copies what it knows: the view's readers then read it by byte,
        // and so do the next views of the same text.
        cc_.bind(text);
        find_text_bytes(item);
    }
    cc_.bind(make);
    x86::Mem slot = cc_.newStack(view_record_bytes(), 8);
    if (int_mode_ == kNoLoop) view_slots_[{block_, statement_k_}] = slot;
    x86::Gp rec = word_reg(), bits = word_reg();
    cc_.lea(rec, slot);
    // The record's value lies where its kind byte does.
    for (std::uint32_t at = 0; at < lists.item_size; at += 8) {
        cc_.mov(bits, x86::qword_ptr(item, static_cast<std::int32_t>(at)));
        cc_.mov(x86::qword_ptr(rec, lists.kind_at + static_cast<std::int32_t>(at)), bits);
    }
    cc_.mov(x86::byte_ptr(rec, lists.constant_at), 1);
    cc_.mov(x86::dword_ptr(rec, lists.holders_at), 1);
    cc_.mov(result, tag);
    cc_.or_(result, rec);
    cc_.jmp(done);
}

}  // namespace tovu::jit::asmjit_impl
