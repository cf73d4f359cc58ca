// A function's second form: a list literal passed to a compiled function
// arrives as its items, each a parameter word of its own, and a result the
// caller only reads items of comes back as its items' words, written to an
// array of the caller's frame. `permute(k - 1, xs, [acc[0], acc[1], xs])`
// whose result goes on only as `acc[0]`, `acc[1]` and `acc[2]` then makes
// no list at all: no list object, no item copies in and out, nothing to
// free at the return. The function's own form stays for every other call
// (by name from the runtime, a literal of another length, a result kept
// whole); the second form is translated from the same MIR, so both run the
// same statements in the same order and fail with the same errors. A
// program's functions cannot be redefined while it runs (a loaded script
// may not take a program function's name, and a local of the name is a
// call through a value), so a direct call needs no guard of its own, as
// the calls of the functions' own forms need none.
#include <algorithm>

#include "jit/asmjit_fn.h"
#include "mir/liveness.h"

namespace tovu::jit::asmjit_impl {

namespace {

// The most items a local is held as.
constexpr std::uint32_t kMaxSplitItems = 8;

const FnShape* second_form(const MirStatement& s, const Callees& callees, std::size_t* index) {
    if (s.kind != MirStatementKind::Call || s.callee().tag != MirConstant::FnRef) return nullptr;
    auto it = callees.index.find(s.callee().constant.text);
    if (it == callees.index.end() || it->second >= callees.split_forms.size()) return nullptr;
    const std::size_t v = callees.split_forms[it->second];
    if (v == Callees::kNoSplit) return nullptr;
    *index = v;
    return &callees.shapes[v];
}

// Whether the call may take the second form, given the locals that may
// be held as items (`cand`): its list parameter's argument one of them,
// read nowhere else in the call, and with a split result, its destination
// one of them.
bool call_splits(const MirStatement& s, const FnShape& v, const std::vector<char>& cand) {
    if (s.arg_count() != v.number_params.size()) return false;
    if (v.split_result && (s.dest >= cand.size() || !cand[s.dest])) return false;
    if (v.split_param) {
        const MirOperand& o = s.arg(v.split_param - 1);
        if (!o.reads_local() || o.local >= cand.size() || !cand[o.local]) return false;
        for (std::size_t i = 0; i < s.arg_count(); ++i)
            if (i != v.split_param - 1 && s.arg(i).reads_local() && s.arg(i).local == o.local) return false;
    }
    return true;
}

std::optional<double> whole_constant(const MirOperand& o) {
    if (o.tag != MirConstant::Int && o.tag != MirConstant::Float) return std::nullopt;
    const double c = o.tag == MirConstant::Int ? static_cast<double>(o.constant.i) : o.constant.f;
    if (!(c >= 0 && c < kMaxSplitItems && c == static_cast<double>(static_cast<std::uint32_t>(c)))) return std::nullopt;
    return c;
}

// Whether some call of `f` may take a second form: only then can its own
// form hold a local as items.
bool calls_second_form(const MirFunction& f, const Callees& callees) {
    for (const auto& blk : f.blocks)
        for (const auto& st : blk.statements) {
            std::size_t v = 0;
            if (second_form(st, callees, &v)) return true;
        }
    return false;
}

}  // namespace

std::vector<std::uint32_t> split_locals(const MirFunction& f, const NumericTypes& types, const Callees& callees,
                                        const FnShape& shape) {
    const LocalId n = f.local_count();
    std::vector<std::uint32_t> out(n, 0);
    if (shape.closure || shape.packed || f.blocks.empty() || (!shape.split && !calls_second_form(f, callees)))
        return out;
    std::vector<char> cand(n, 0);
    for (LocalId l = 0; l < n; ++l)
        cand[l] = !types.is_number(f.name, l) &&
                  (l == 0 ? shape.split_result > 0 : l > f.param_count || (l == shape.split_param && shape.split_items));
    const std::vector<bool> reachable = reachable_blocks(f);
    for (std::size_t rounds = 0; rounds <= n; ++rounds) {
        std::vector<std::uint32_t> want(n, 0);
        std::vector<char> bad(n, 0);
        if (shape.split_param && shape.split_param < n) want[shape.split_param] = static_cast<std::uint32_t>(shape.split_items);
        auto merge = [&](LocalId d, std::uint32_t c) {
            if (c == 0 || (want[d] && want[d] != c)) bad[d] = 1;
            else want[d] = c;
        };
        // What each assignment makes: a literal, a second form's result, a
        // copy (worked out below); anything else a whole value.
        for (std::size_t b = 0; b < f.blocks.size(); ++b) {
            if (!reachable[b]) continue;
            for (const MirStatement& st : f.blocks[b].statements) {
                if (!is_assign(st.kind) || st.dest >= n || !cand[st.dest]) continue;
                std::size_t v = 0;
                if (st.kind == MirStatementKind::Aggregate) {
                    merge(st.dest, st.operands.empty() || st.operands.size() > kMaxSplitItems
                                       ? 0
                                       : static_cast<std::uint32_t>(st.operands.size()));
                } else if (st.kind == MirStatementKind::Use && st.operands[0].reads_local()) {
                    if (st.operands[0].local >= n || !cand[st.operands[0].local]) bad[st.dest] = 1;
                } else if (const FnShape* form = second_form(st, callees, &v);
                           form && form->split_result && call_splits(st, *form, cand)) {
                    merge(st.dest, static_cast<std::uint32_t>(form->split_result));
                } else {
                    bad[st.dest] = 1;
                }
            }
        }
        for (bool changed = true; changed;) {
            changed = false;
            for (std::size_t b = 0; b < f.blocks.size(); ++b) {
                if (!reachable[b]) continue;
                for (const MirStatement& st : f.blocks[b].statements) {
                    if (st.kind != MirStatementKind::Use || st.dest >= n || !cand[st.dest] ||
                        !st.operands[0].reads_local() || st.operands[0].local >= n)
                        continue;
                    const LocalId from = st.operands[0].local;
                    if (!want[from]) continue;
                    if (!want[st.dest]) want[st.dest] = want[from], changed = true;
                    else if (want[st.dest] != want[from]) bad[st.dest] = bad[from] = 1;
                }
            }
        }
        for (LocalId l = 0; l < n; ++l)
            if (cand[l] && !want[l]) bad[l] = 1;
        if (shape.split_result && want[0] != shape.split_result) bad[0] = 1;
        // Every reading: an item at a constant index below the count, a
        // copy into another such local, a second form's list parameter,
        // the split result's return.
        auto reading = [&](LocalId l) { return l < n && cand[l]; };
        for (std::size_t b = 0; b < f.blocks.size(); ++b) {
            if (!reachable[b]) continue;
            const MirBlock& blk = f.blocks[b];
            for (const MirStatement& st : blk.statements) {
                if ((st.kind == MirStatementKind::Borrow || st.kind == MirStatementKind::BorrowMut ||
                     st.kind == MirStatementKind::Drop) &&
                    reading(st.local))
                    bad[st.local] = 1;
                std::size_t v = 0;
                const FnShape* form = second_form(st, callees, &v);
                for (std::size_t i = 0; i < st.operands.size(); ++i) {
                    const MirOperand& o = st.operands[i];
                    if (!o.reads_local() || !reading(o.local)) continue;
                    const LocalId l = o.local;
                    bool fine = false;
                    if (st.kind == MirStatementKind::IndexGet && i == 0) {
                        const std::optional<double> c = whole_constant(st.operands[1]);
                        fine = c && *c < want[l] && st.dest != l;
                    } else if (st.kind == MirStatementKind::Use) {
                        fine = st.dest < n && cand[st.dest];
                    } else if (form && form->split_param && i == form->split_param) {
                        fine = call_splits(st, *form, cand) && want[l] == form->split_items;
                    }
                    if (!fine) bad[l] = 1;
                }
            }
            if (blk.terminator && blk.terminator->kind == MirTerminator::Switch && blk.terminator->discr.reads_local() &&
                reading(blk.terminator->discr.local))
                bad[blk.terminator->discr.local] = 1;
        }
        bool any = false;
        for (LocalId l = 0; l < n; ++l)
            if (cand[l] && bad[l]) cand[l] = 0, any = true;
        if (!any) {
            for (LocalId l = 0; l < n; ++l) out[l] = cand[l] ? want[l] : 0;
            return out;
        }
    }
    return out;
}

std::size_t split_call_target(const MirStatement& s, const Callees& callees, const std::vector<std::uint32_t>& split) {
    std::size_t v = 0;
    const FnShape* form = second_form(s, callees, &v);
    if (!form) return Callees::kNoSplit;
    std::vector<char> cand(split.size(), 0);
    for (std::size_t l = 0; l < split.size(); ++l) cand[l] = split[l] != 0;
    if (!call_splits(s, *form, cand)) return Callees::kNoSplit;
    if (form->split_param && split[s.arg(form->split_param - 1).local] != form->split_items) return Callees::kNoSplit;
    if (form->split_result && split[s.dest] != form->split_result) return Callees::kNoSplit;
    if (!form->split_param && !form->split_result) return Callees::kNoSplit;
    return v;
}

void add_signature(a::FuncSignatureBuilder& sig, const FnShape& shape) {
    if (shape.packed) {
        sig.addArg(kWordType);
    } else {
        for (std::size_t i = 0; i < shape.number_params.size(); ++i)
            if (!shape.split || i + 1 != shape.split_param) sig.addArg(shape.number_params[i] ? kDoubleType : kWordType);
        if (shape.split)
            for (std::size_t i = 0; i < shape.split_items; ++i) sig.addArg(kWordType);
        if (shape.split && shape.split_result) sig.addArg(kWordType);
    }
    if (shape.closure) sig.addArg(kWordType);
    sig.setRet(shape.number_result ? kDoubleType : kWordType);
}

void find_split_forms(Callees& callees, const NumericTypes& types) {
    const std::size_t own = callees.shapes.size();
    callees.split_forms.assign(own, Callees::kNoSplit);
    // Per function, the items of the one list literal each local is
    // made from (0: none, or assigned otherwise too).
    std::vector<std::vector<std::uint32_t>> literals(own);
    for (std::size_t g = 0; g < own; ++g) {
        const MirFunction& f = *callees.functions[g];
        std::vector<std::uint32_t> defs(f.local_count(), 0);
        std::vector<std::uint32_t>& items = literals[g];
        items.assign(f.local_count(), 0);
        for (const auto& blk : f.blocks)
            for (const auto& st : blk.statements)
                if (is_assign(st.kind) && st.dest < items.size()) {
                    ++defs[st.dest];
                    if (st.kind == MirStatementKind::Aggregate && st.operands.size() <= kMaxSplitItems)
                        items[st.dest] = static_cast<std::uint32_t>(st.operands.size());
                }
        for (LocalId l = 0; l < items.size(); ++l)
            if (defs[l] != 1) items[l] = 0;
    }
    // Proposals: the first literal some call passes for a word parameter,
    // and the items of the first literal a return copies.
    std::vector<FnShape> forms(callees.shapes.begin(), callees.shapes.end());
    for (FnShape& form : forms) form.split = true;
    for (std::size_t g = 0; g < own; ++g) {
        for (const auto& blk : callees.functions[g]->blocks)
            for (const auto& st : blk.statements) {
                if (st.kind != MirStatementKind::Call || st.callee().tag != MirConstant::FnRef) continue;
                auto it = callees.index.find(st.callee().constant.text);
                if (it == callees.index.end() || it->second >= own) continue;
                FnShape& form = forms[it->second];
                if (form.split_param || st.arg_count() != form.number_params.size()) continue;
                for (std::size_t a = 0; a < st.arg_count() && !form.split_param; ++a) {
                    const MirOperand& o = st.arg(a);
                    if (form.number_params[a] || !o.reads_local() || o.local >= literals[g].size()) continue;
                    if (const std::uint32_t k = literals[g][o.local]) form.split_param = a + 1, form.split_items = k;
                }
            }
    }
    for (std::size_t i = 0; i < own; ++i) {
        const MirFunction& f = *callees.functions[i];
        const FnShape& shape = callees.shapes[i];
        FnShape& form = forms[i];
        if (shape.closure || shape.packed || f.name == "__main__") continue;
        if (!shape.number_result)
            for (const auto& blk : f.blocks)
                for (const auto& st : blk.statements)
                    if (!form.split_result && st.kind == MirStatementKind::Use && st.dest == 0 &&
                        st.operands[0].reads_local() && st.operands[0].local < literals[i].size())
                        form.split_result = literals[i][st.operands[0].local];
        if (form.split_param) form.borrowed_params[form.split_param - 1] = false;
        const std::size_t args = shape.number_params.size() - (form.split_param ? 1 : 0) + form.split_items +
                                 (form.split_result ? 1 : 0);
        if ((!form.split_param && !form.split_result) || args > kMaxArgs) continue;
        callees.split_forms[i] = callees.shapes.size();
        callees.shapes.push_back(form);
        callees.functions.push_back(&f);
    }
    // A form whose locals cannot hold what it takes or gives as items
    // drops its split result, then its split parameter, then goes; each
    // change may undo the calls of others, so until none changes.
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t i = 0; i < own; ++i) {
            const std::size_t v = callees.split_forms[i];
            if (v == Callees::kNoSplit) continue;
            FnShape& form = callees.shapes[v];
            const std::vector<std::uint32_t> split = split_locals(*callees.functions[v], types, callees, form);
            const bool param_ok = !form.split_param || split[form.split_param] == form.split_items;
            const bool result_ok = !form.split_result || split[0] == form.split_result;
            if (param_ok && result_ok) continue;
            changed = true;
            if (form.split_result && form.split_param && param_ok) form.split_result = 0;
            else if (form.split_result && form.split_param) {
                form.split_param = 0, form.split_items = 0;
                form.borrowed_params = callees.shapes[i].borrowed_params;
            } else callees.split_forms[i] = Callees::kNoSplit;
        }
    }
    // Only the forms some translated function calls are translated: from
    // the functions' own forms, the second forms their calls reach.
    std::vector<char> used(callees.shapes.size(), 0);
    std::vector<std::size_t> work;
    for (std::size_t i = 0; i < own; ++i) work.push_back(i);
    while (!work.empty()) {
        const std::size_t i = work.back();
        work.pop_back();
        const MirFunction& f = *callees.functions[i];
        const std::vector<std::uint32_t> split = split_locals(f, types, callees, callees.shapes[i]);
        if (std::none_of(split.begin(), split.end(), [](std::uint32_t c) { return c != 0; })) continue;
        for (const auto& blk : f.blocks)
            for (const auto& st : blk.statements)
                if (const std::size_t v = split_call_target(st, callees, split); v != Callees::kNoSplit && !used[v])
                    used[v] = 1, work.push_back(v);
    }
    // The unused forms leave (the used keep their order, after the own).
    std::vector<FnShape> shapes(callees.shapes.begin(), callees.shapes.begin() + static_cast<std::ptrdiff_t>(own));
    std::vector<const MirFunction*> functions(callees.functions.begin(),
                                              callees.functions.begin() + static_cast<std::ptrdiff_t>(own));
    for (std::size_t i = 0; i < own; ++i) {
        const std::size_t v = callees.split_forms[i];
        if (v == Callees::kNoSplit || !used[v]) {
            callees.split_forms[i] = Callees::kNoSplit;
            continue;
        }
        callees.split_forms[i] = shapes.size();
        shapes.push_back(callees.shapes[v]);
        functions.push_back(callees.functions[v]);
    }
    callees.shapes = std::move(shapes);
    callees.functions = std::move(functions);
    callees.slots = std::make_unique<void*[]>(callees.shapes.size());
}

// ---- FnAsm: locals held as items ----

void FnAsm::find_split_locals() {
    split_.clear();
    split_words_.clear();
    if (inlined_) return;
    split_ = split_locals(f_, in_.types, code_.callees, shape_);
    if (shape_.split && ((shape_.split_param && split_of(shape_.split_param) != shape_.split_items) ||
                         (shape_.split_result && split_of(0) != shape_.split_result))) {
        refused_ = "second form whose locals changed in " + f_.name;
        return;
    }
    if (std::none_of(split_.begin(), split_.end(), [](std::uint32_t c) { return c != 0; })) {
        split_.clear();
        return;
    }
    split_words_.resize(split_.size());
    for (LocalId l = 0; l < split_.size(); ++l)
        if (split_[l] && !alias_[l])
            for (std::uint32_t i = 0; i < split_[l]; ++i) split_words_[l].push_back(cc_.newGpq());
    for (LocalId l = 0; l < split_.size(); ++l)
        if (split_[l] && alias_[l]) split_words_[l] = split_words_[alias_[l]];
    if (shape_.split && shape_.split_result) split_out_ = cc_.newGpq();
    std::uint32_t most = 0;
    for (const auto& blk : f_.blocks)
        for (const auto& st : blk.statements)
            if (const std::size_t v = split_call_target(st, code_.callees, split_); v != Callees::kNoSplit)
                most = std::max(most, static_cast<std::uint32_t>(code_.callees.shapes[v].split_result));
    if (most) split_results_ = cc_.newStack(8 * most, 8);
}

// Whether no statement after the one being emitted reads `l` before it is
// assigned again.
bool FnAsm::dies_here(LocalId l) const {
    if (block_ >= f_.blocks.size()) return false;
    const std::vector<LocalSet>& live = const_cast<FnAsm*>(this)->statement_live(block_);
    return statement_k_ + 1 < live.size() && !live[statement_k_ + 1].contains(l);
}

// A word local the statement reads once and for the last time, whose
// reference may move instead of being counted again.
bool FnAsm::movable_word(const MirStatement& s, const MirOperand& o) const {
    if (!release_ || !o.reads_local()) return false;
    const LocalId l = o.local;
    if (l == 0 || l >= f_.local_count() || number_[l] || split_of(l) || never_record(l) || alias_[l] || aliased_[l] ||
        view_keeps(l) || borrowed(l) || (is_assign(s.kind) && l == s.dest))
        return false;
    std::size_t reads = 0;
    for (const MirOperand& x : s.operands) reads += x.reads_local() && x.local == l;
    return reads == 1 && dies_here(l);
}

// The items' new words, owned, into the local's; the old ones released.
void FnAsm::split_assign(LocalId dest, const std::vector<x86::Gp>& owned) {
    const std::vector<x86::Gp>& words = split_words_[dest];
    const bool first = !maybe_assigned(dest);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const bool was_unit = unit_before(words[i]) || known_unit(words[i]);
        unit_now_.erase(words[i].id());
        if (first || was_unit) {
            cc_.mov(words[i], owned[i]);
            continue;
        }
        // Taken out after the body when the items are unit at every edge.
        a::BaseNode* edge = edge_release_begin(dest, statement_k_);
        note_release(dest, statement_k_, edge != nullptr);
        x86::Gp old = word_reg();
        cc_.mov(old, words[i]);
        cc_.mov(words[i], owned[i]);
        if (edge) edge = cc_.cursor();
        release_word(old);
        edge_release_end(dest, edge);
    }
}

bool FnAsm::split_statement(const MirStatement& s) {
    if (is_assign(s.kind) && split_of(s.dest)) {
        const LocalId d = s.dest;
        std::vector<x86::Gp> owned;
        if (s.kind == MirStatementKind::Aggregate) {
            std::vector<LocalId> moved;
            for (const MirOperand& o : s.operands) {
                if (movable_word(s, o)) {
                    x86::Gp r = word_reg();
                    cc_.mov(r, words_[o.local]);
                    owned.push_back(r);
                    moved.push_back(o.local);
                } else {
                    owned.push_back(owned_argument(o));
                }
            }
            for (LocalId l : moved) set_unit(words_[l]);
            split_assign(d, owned);
            return true;
        }
        if (s.kind == MirStatementKind::Use) {
            if (alias_[d]) return true;
            const LocalId from = s.operands[0].local;
            const bool move = release_ && !alias_[from] && !aliased_[from] && dies_here(from);
            for (const x86::Gp& word : split_words_[from]) {
                if (!move) {
                    owned.push_back(retain_word(word));
                    continue;
                }
                x86::Gp r = word_reg();
                cc_.mov(r, word);
                set_unit(word, /*entry_move=*/true);
                owned.push_back(r);
            }
            split_assign(d, owned);
            return true;
        }
        if (s.kind == MirStatementKind::Call) {
            const std::size_t v = split_call_target(s, code_.callees, split_);
            if (v == Callees::kNoSplit) {
                refused_ = "split local without its form in " + f_.name;
                return true;
            }
            split_call(s, v);
            return true;
        }
        refused_ = "split local's assignment in " + f_.name;
        return true;
    }
    if (s.kind == MirStatementKind::IndexGet && s.operands[0].reads_local() && split_of(s.operands[0].local)) {
        const LocalId base = s.operands[0].local;
        const MirOperand& at = s.operands[1];
        const double c = at.tag == MirConstant::Int ? static_cast<double>(at.constant.i) : at.constant.f;
        const x86::Gp& word = split_words_[base][static_cast<std::size_t>(c)];
        if (release_ && !alias_[base] && !aliased_[base] && base > f_.param_count && item_never_read_again(s)) {
            // Nothing reads the item again: its word moves.
            x86::Gp r = word_reg();
            cc_.mov(r, word);
            set_unit(word);
            assign_word(s.dest, r);
        } else {
            assign_word(s.dest, retain_word(word));
        }
        return true;
    }
    if (s.kind == MirStatementKind::Call) {
        const std::size_t v = split_call_target(s, code_.callees, split_);
        if (v == Callees::kNoSplit) return false;
        split_call(s, v);
        return true;
    }
    return false;
}

// Whether the second form `target` is the one being translated.
bool FnAsm::same_form(std::size_t target) const {
    const FnShape& t = code_.callees.shapes[target];
    return shape_.split && code_.callees.functions[target] == &f_ && t.split_param == shape_.split_param &&
           t.split_items == shape_.split_items && t.split_result == shape_.split_result;
}

// A call of a second form: the list parameter's items and the others as
// the function's own form takes them, the result's items from the frame
// array the callee wrote them to.
void FnAsm::split_call(const MirStatement& s, std::size_t target) {
    const Callees& callees = code_.callees;
    const FnShape& form = callees.shapes[target];
    const std::size_t n = s.arg_count();
    std::vector<a::BaseReg> values;
    std::vector<LocalId> emptied, dropped;
    for (std::size_t i = 0; i < n; ++i) {
        if (i + 1 == form.split_param) continue;
        const MirOperand& o = s.arg(i);
        if (form.number_params[i]) {
            values.push_back(double_of(o));
        } else if (form.borrowed_params[i]) {
            values.push_back(word_of(o));
            if (movable_word(s, o) && (!form.split_result ? o.local != s.dest : true)) dropped.push_back(o.local);
        } else if (movable_word(s, o)) {
            values.push_back(words_[o.local]);
            emptied.push_back(o.local);
        } else {
            values.push_back(owned_argument(o));
        }
    }
    std::vector<x86::Gp> items_moved;
    if (form.split_param) {
        const LocalId from = s.arg(form.split_param - 1).local;
        const bool move = release_ && !alias_[from] && !aliased_[from] && (from == s.dest || dies_here(from));
        for (const x86::Gp& word : split_words_[from]) {
            if (move) {
                x86::Gp r = word_reg();
                cc_.mov(r, word);
                values.push_back(r);
                items_moved.push_back(word);
            } else {
                values.push_back(retain_word(word));
            }
        }
    }
    if (form.split_result) {
        x86::Gp p = word_reg();
        cc_.lea(p, split_results_);
        values.push_back(p);
    }
    a::FuncSignatureBuilder sig(a::CallConvId::kHost);
    add_signature(sig, form);
    std::vector<a::BaseReg> args;
    for (const auto& v : values) args.push_back(call_copy(v));
    for (const x86::Gp& word : items_moved) set_unit(word);
    set_callee_depth();
    if (frame_) write_copied_frames(true);
    a::InvokeNode* node = nullptr;
    if (same_form(target)) {
        cc_.invoke(&node, shape_.node->label(), sig);
    } else {
        invoke_through_slot(&node, &callees.slots[target], sig);
    }
    for (std::size_t i = 0; i < args.size(); ++i) node->setArg(i, args[i]);
    if (frame_) write_copied_frames(false);
    unit_after_call(emptied, dropped);
    if (form.split_result) {
        x86::Gp ignored = word_reg();
        node->setRet(0, ignored);
        release_temps();
        std::vector<x86::Gp> owned;
        for (std::size_t i = 0; i < form.split_result; ++i) {
            x86::Gp r = word_reg();
            x86::Mem at = split_results_;
            at.addOffset(static_cast<std::int64_t>(8 * i));
            cc_.mov(r, at);
            owned.push_back(r);
        }
        split_assign(s.dest, owned);
    } else if (form.number_result) {
        x86::Xmm r = double_reg();
        node->setRet(0, r);
        release_temps();
        assign_double(s.dest, r);
    } else {
        x86::Gp r = word_reg();
        node->setRet(0, r);
        release_temps();
        assign_word(s.dest, r);
    }
}

// A split result's return: the items' words go to the caller's array.
void FnAsm::split_return() {
    const std::vector<x86::Gp>& words = split_words_[0];
    for (std::size_t i = 0; i < words.size(); ++i) {
        cc_.mov(x86::qword_ptr(split_out_, static_cast<std::int32_t>(8 * i)), words[i]);
        set_unit(words[i]);
    }
}

// At a return: the words of the locals held as items, but the result's
// (of the parameter, and of the locals in `assigned`).
void FnAsm::release_split_words(const std::vector<bool>& assigned) {
    if (!release_) return;
    for (LocalId l = 1; l < split_.size(); ++l) {
        if (!split_[l] || alias_[l] || (l > f_.param_count && !assigned[l])) continue;
        a::BaseNode* edge = edge_release_begin(l, kBlockEnd);
        note_release(l, kBlockEnd, edge != nullptr);
        for (const x86::Gp& word : split_words_[l]) release_word(word);
        edge_release_end(l, edge);
    }
}

}  // namespace tovu::jit::asmjit_impl
