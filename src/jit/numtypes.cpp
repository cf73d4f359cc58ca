#include "jit/numtypes.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace tovu::jit {

namespace {

bool is_num_const(const mir::MirOperand& o) {
    return o.tag == mir::MirConstant::Int || o.tag == mir::MirConstant::Float;
}

bool flag_of(const std::unordered_map<std::string, std::size_t>& index, const std::vector<std::vector<char>>& flags,
             const std::string& fn, mir::LocalId l) {
    auto it = index.find(fn);
    if (it == index.end()) return false;
    const auto& v = flags[it->second];
    return l < v.size() && v[l];
}

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// A direct call of a program function: the calling function's entry and
// the call.
struct CallSite {
    std::size_t caller;
    const mir::MirStatement* call;
};

// An assignment, with the entry of the function it calls by name (kNone
// for none or one outside the program) and whether that one is compiled.
struct Def {
    const mir::MirStatement* s;
    std::size_t callee = kNone;
    bool callee_compiled = false;
    // A built-in outside the program whose calls always give a number.
    bool callee_number = false;
    // Of one that puts an argument in its first one as an item: that
    // argument's index, else 0.
    std::size_t item_at = 0;
};

// A match arm's test as the lowering writes it (a pattern's kind and name
// as texts), which gives a boolean on every road; a program function of
// that name would be called instead.
bool pattern_test(const Def& d) {
    const mir::MirStatement& s = *d.s;
    return s.callee().tag == mir::MirConstant::FnRef && s.callee().constant.text == mir::kPatternTest &&
           d.callee == kNone && !d.callee_compiled && s.arg_count() == 4 &&
           s.arg(1).tag == mir::MirConstant::Str && s.arg(2).tag == mir::MirConstant::Str;
}

}  // namespace

bool NumericTypes::is_number(const std::string& fn, mir::LocalId l) const { return flag_of(index, numbers, fn, l); }

bool NumericTypes::is_bool(const std::string& fn, mir::LocalId l) const { return flag_of(index, bools, fn, l); }

bool NumericTypes::operand_is_number(const std::string& fn, const mir::MirOperand& o) const {
    if (is_num_const(o)) return true;
    return o.reads_local() && is_number(fn, o.local);
}

bool NumericTypes::operand_is_bool(const std::string& fn, const mir::MirOperand& o) const {
    if (o.tag == mir::MirConstant::Bool) return true;
    return o.reads_local() && is_bool(fn, o.local);
}

// Functions are numbered once (functions of one name share an entry) and
// every table below is indexed by that number, so the fixed point costs no
// lookups by name.
NumericTypes infer_numeric_types(const mir::MirProgram& program, const std::set<std::string>& compiled,
                                 const std::set<std::string>& result_maybe_unset,
                                 const std::set<std::string>& number_builtins,
                                 const std::map<std::string, std::size_t>& item_builtins) {
    NumericTypes out;
    const std::size_t nf = program.functions.size();
    std::vector<std::size_t> entry_of(nf);
    std::vector<std::size_t> width;  // per entry: the locals of its widest function
    out.index.reserve(nf);
    for (std::size_t i = 0; i < nf; ++i) {
        const auto& f = program.functions[i];
        auto [it, fresh] = out.index.emplace(f.name, width.size());
        if (fresh) width.push_back(0);
        entry_of[i] = it->second;
        width[it->second] = std::max<std::size_t>(width[it->second], f.local_count());
    }
    const std::size_t ne = width.size();
    auto entry_named = [&](const std::string& name) {
        auto it = out.index.find(name);
        return it == out.index.end() ? kNone : it->second;
    };

    std::vector<char> escaping(ne, 0), unset(ne, 0), is_compiled(ne, 0);
    for (const auto& name : result_maybe_unset)
        if (std::size_t e = entry_named(name); e != kNone) unset[e] = 1;
    for (const auto& name : compiled)
        if (std::size_t e = entry_named(name); e != kNone) is_compiled[e] = 1;
    // A closure's function is called through values only: its parameters
    // and result travel as words.
    for (std::size_t i = 0; i < nf; ++i)
        if (program.functions[i].closure) escaping[entry_of[i]] = unset[entry_of[i]] = 1;
    std::vector<std::vector<CallSite>> sites(ne);
    // Per entry, the assignments of each local: (local, assignment) pairs
    // first, then one flat list grouped by local (`from[l]` to `from[l + 1]`).
    struct Defs {
        std::vector<std::pair<mir::LocalId, Def>> raw;
        std::vector<Def> flat;
        std::vector<std::uint32_t> from;
        std::size_t locals() const { return from.empty() ? 0 : from.size() - 1; }
        std::size_t count(mir::LocalId l) const { return l < locals() ? from[l + 1] - from[l] : 0; }
        const Def* begin(mir::LocalId l) const { return flat.data() + from[l]; }
        const Def* end(mir::LocalId l) const { return flat.data() + from[l + 1]; }
    };
    std::vector<Defs> defs(ne);
    for (std::size_t i = 0; i < nf; ++i) {
        const auto& f = program.functions[i];
        const std::size_t self = entry_of[i];
        auto& fdefs = defs[self];
        for (const auto& b : f.blocks)
            for (const auto& s : b.statements) {
                if (s.kind == mir::MirStatementKind::Use && s.operands[0].tag == mir::MirConstant::FnRef)
                    if (std::size_t e = entry_named(s.operands[0].constant.text); e != kNone) escaping[e] = 1;
                Def d{&s};
                if (s.kind == mir::MirStatementKind::Call) {
                    for (std::size_t a = 0; a < s.arg_count(); ++a)
                        if (s.arg(a).tag == mir::MirConstant::FnRef)
                            if (std::size_t e = entry_named(s.arg(a).constant.text); e != kNone) escaping[e] = 1;
                    if (s.callee().tag == mir::MirConstant::FnRef) {
                        if (std::size_t e = entry_named(s.callee().constant.text); e != kNone) {
                            sites[e].push_back({self, &s});
                            d.callee = e;
                            d.callee_compiled = is_compiled[e];
                        } else {
                            d.callee_compiled = compiled.count(s.callee().constant.text) > 0;
                            d.callee_number = number_builtins.count(s.callee().constant.text) > 0;
                            if (auto it = item_builtins.find(s.callee().constant.text); it != item_builtins.end())
                                d.item_at = it->second;
                        }
                    }
                }
                if (mir::is_assign(s.kind)) fdefs.raw.emplace_back(s.dest, d);
            }
    }
    for (auto& d : defs) {
        mir::LocalId top = 0;
        for (const auto& [l, def] : d.raw) top = std::max<mir::LocalId>(top, l + 1);
        d.from.assign(top + 1, 0);
        for (const auto& [l, def] : d.raw) ++d.from[l + 1];
        for (std::size_t l = 0; l < top; ++l) d.from[l + 1] += d.from[l];
        d.flat.resize(d.raw.size());
        std::vector<std::uint32_t> at(d.from.begin(), d.from.end() - 1);
        for (const auto& [l, def] : d.raw) d.flat[at[l]++] = def;
        std::vector<std::pair<mir::LocalId, Def>>().swap(d.raw);
    }
    // Every local starts as a number; what is assigned past the locals
    // never is.
    auto& nums = out.numbers;
    nums.assign(ne, {});
    for (std::size_t e = 0; e < ne; ++e) {
        nums[e].assign(std::max(width[e], defs[e].locals()), 0);
        std::fill(nums[e].begin(), nums[e].begin() + static_cast<std::ptrdiff_t>(width[e]), 1);
        width[e] = nums[e].size();
    }
    auto local_number = [&](std::size_t e, mir::LocalId l) { return l < nums[e].size() && nums[e][l]; };
    // Locals that always hold a list of numbers nothing changes in place:
    // a list literal of numbers (a pair of results, `return [best_len,
    // best_dist]`, and the local it is bound to at the call), or one such
    // list given a number by list_push or list_set (`bind out =
    // list_push(out, sum / 16)` from `[]`): an item read of one gives a
    // number or fails (out of its range, or of unit, read before any
    // assignment). A local a method call, a borrow or a store reads may be
    // changed in place, and is none.
    std::vector<std::vector<char>> lists(ne);
    for (std::size_t e = 0; e < ne; ++e) lists[e].assign(width[e], 1);
    for (std::size_t i = 0; i < nf; ++i) {
        auto& fl = lists[entry_of[i]];
        auto spoil = [&](mir::LocalId l) {
            if (l < fl.size()) fl[l] = 0;
        };
        for (const auto& b : program.functions[i].blocks)
            for (const auto& s : b.statements) {
                using K = mir::MirStatementKind;
                const bool method = s.kind == K::Call && s.callee().tag == mir::MirConstant::FnRef &&
                                    s.callee().constant.text.find('.') != std::string::npos;
                if (s.kind == K::Borrow || s.kind == K::BorrowMut || s.kind == K::Drop) spoil(s.local);
                if (method || s.kind == K::IndexSet || s.kind == K::FieldSet || s.kind == K::VecStore ||
                    s.kind == K::VecLoad || s.kind == K::Splat || s.kind == K::InlineAsm)
                    for (const auto& o : s.operands)
                        if (o.reads_local()) spoil(o.local);
            }
    }
    auto local_list = [&](std::size_t e, mir::LocalId l) { return l < lists[e].size() && lists[e][l]; };
    auto num_operand = [&](std::size_t e, const mir::MirOperand& o) {
        return is_num_const(o) || (o.reads_local() && local_number(e, o.local));
    };
    // The locals only ever lose the mark, so updating them in place (and
    // a function again until it settles) reaches the same fixed point as
    // recomputing them all from the previous round, in far fewer rounds.
    // Whether local `l` of a function is proved: a parameter by `arg_ok`
    // of the argument at every direct call site, any other local by
    // `def_ok` of each of its assignments.
    auto proved = [&](const mir::MirFunction& f, std::size_t self, mir::LocalId l, auto&& arg_ok, auto&& def_ok) {
        if (l >= 1 && l <= f.param_count) {
            const auto& fsites = sites[self];
            if (fsites.empty() || escaping[self]) return false;
            for (const auto& cs : fsites)
                if (cs.call->arg_count() < l || !arg_ok(cs.caller, cs.call->arg(l - 1))) return false;
            return true;
        }
        if (l >= f.local_count()) return false;
        if (l == 0 && unset[self]) return false;
        const auto& fdefs = defs[self];
        if (fdefs.count(l) == 0) return false;
        for (const Def* d = fdefs.begin(l); d != fdefs.end(l); ++d)
            if (!def_ok(*d)) return false;
        return true;
    };
    auto compiled_result = [&](const Def& d, const std::vector<std::vector<char>>& flags) {
        return d.s->callee().tag == mir::MirConstant::FnRef && d.callee_compiled && d.callee != kNone &&
               !flags[d.callee].empty() && flags[d.callee][0];
    };
    auto number_now = [&](const mir::MirFunction& f, std::size_t self, mir::LocalId l) {
        return proved(f, self, l, num_operand, [&](const Def& d) {
            const mir::MirStatement* s = d.s;
            switch (s->kind) {
                case mir::MirStatementKind::Use: return num_operand(self, s->operands[0]);
                // Arithmetic on numbers. Subtraction, multiplication,
                // division and remainder give a number whatever their
                // operands (a text is read as a number) or fail, and so
                // does negation; only addition may join texts.
                case mir::MirStatementKind::Binary:
                    return (s->op >= 1 && s->op <= 4) ||
                           (s->op == 0 && num_operand(self, s->operands[0]) && num_operand(self, s->operands[1]));
                case mir::MirStatementKind::Unary: return s->op == 0;
                case mir::MirStatementKind::IndexGet:
                    return s->operands[0].reads_local() && local_list(self, s->operands[0].local);
                case mir::MirStatementKind::Call: return d.callee_number || compiled_result(d, nums);
                default: return false;
            }
        });
    };
    auto list_operand = [&](std::size_t e, const mir::MirOperand& o) { return o.reads_local() && local_list(e, o.local); };
    auto list_now = [&](const mir::MirFunction& f, std::size_t self, mir::LocalId l) {
        return proved(f, self, l, list_operand, [&](const Def& d) {
            const mir::MirStatement* s = d.s;
            switch (s->kind) {
                case mir::MirStatementKind::Use: return list_operand(self, s->operands[0]);
                case mir::MirStatementKind::Aggregate:
                    return s->op == static_cast<std::uint8_t>(mir::MirAggregateKind::List) &&
                           std::all_of(s->operands.begin(), s->operands.end(),
                                       [&](const mir::MirOperand& o) { return num_operand(self, o); });
                case mir::MirStatementKind::Call:
                    if (d.item_at)
                        return s->arg_count() == d.item_at + 1 && list_operand(self, s->arg(0)) &&
                               num_operand(self, s->arg(d.item_at));
                    // Two items swapped: the same numbers in another order.
                    if (s->callee().tag == mir::MirConstant::FnRef && s->callee().constant.text == mir::kSwapItems)
                        return s->arg_count() >= 3 && list_operand(self, s->arg(0));
                    return compiled_result(d, lists);
                default: return false;
            }
        });
    };
    bool changed = true;
    while (changed) {
        changed = false;
        for (std::size_t i = 0; i < nf; ++i) {
            const auto& f = program.functions[i];
            const std::size_t self = entry_of[i];
            auto& cur = nums[self];
            auto& curl = lists[self];
            for (bool settled = false; !settled;) {
                settled = true;
                for (mir::LocalId l = 0; l < curl.size(); ++l) {
                    if (!curl[l] || list_now(f, self, l)) continue;
                    curl[l] = 0;
                    settled = false;
                    changed = true;
                }
                for (mir::LocalId l = 0; l < cur.size(); ++l) {
                    if (!cur[l] || number_now(f, self, l)) continue;
                    cur[l] = 0;
                    settled = false;
                    changed = true;
                }
            }
        }
    }

    auto& bools = out.bools;
    bools.assign(ne, {});
    for (std::size_t e = 0; e < ne; ++e) bools[e].assign(width[e], 0);
    auto operand_bool = [&](std::size_t e, const mir::MirOperand& o) {
        return o.tag == mir::MirConstant::Bool || (o.reads_local() && o.local < bools[e].size() && bools[e][o.local]);
    };
    // A call of a compiled program function whose result is always a
    // boolean gives one too (only compiled ones were checked to set their
    // result on every path): the marks only grow, so the functions are
    // gone over again until none grows.
    auto bool_result = [&](const Def& d) {
        return d.callee != kNone && d.callee_compiled && !unset[d.callee] && !bools[d.callee].empty() &&
               bools[d.callee][0];
    };
    for (bool any = true; any;) {
        any = false;
        for (std::size_t i = 0; i < nf; ++i) {
            const auto& f = program.functions[i];
            const std::size_t self = entry_of[i];
            auto& fb = bools[self];
            const auto& fdefs = defs[self];
            bool grew = true;
            while (grew) {
                grew = false;
                for (mir::LocalId l = 0; l < fdefs.locals(); ++l) {
                    if (fb[l] || fdefs.count(l) == 0 || (l >= 1 && l <= f.param_count)) continue;
                    bool all = true;
                    for (const Def* d = fdefs.begin(l); d != fdefs.end(l); ++d) {
                        const mir::MirStatement* s = d->s;
                        bool b = false;
                        if (s->kind == mir::MirStatementKind::Unary) b = s->op == 1;
                        else if (s->kind == mir::MirStatementKind::Binary) b = s->op >= 5 && s->op <= 12;
                        else if (s->kind == mir::MirStatementKind::Use) b = operand_bool(self, s->operands[0]);
                        else if (s->kind == mir::MirStatementKind::Call) b = pattern_test(*d) || bool_result(*d);
                        if (!b) {
                            all = false;
                            break;
                        }
                    }
                    if (all) {
                        fb[l] = 1;
                        grew = any = true;
                    }
                }
            }
        }
    }
    return out;
}

}  // namespace tovu::jit
