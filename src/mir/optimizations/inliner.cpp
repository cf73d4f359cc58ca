// Inlining of small leaf functions.
//
// A call that disappears changes two things a program prints: the trace of
// a runtime error (the callee's frame is gone) and the depth at which "call
// depth limit exceeded" fires. So a call site is inlined only when neither
// can show:
//  * the callee makes no calls and, bound to the caller's actual arguments,
//    none of its statements can fail, so no error ever names its frame;
//  * the caller cannot run deep: it is not reachable from any cycle of the
//    program's call graph, so the frame it saves can never be the one that
//    would have crossed the limit.
// Where the code generator keeps copies' frames (InlineRules::frames), a
// copy that may fail, or one in a caller that may run deep, is made all
// the same: its statements name the callee's frame (MirStatement::frame),
// which the code generator gives the trace and tests against the depth
// limit as the call would have. The arguments are bound in the caller's
// frame, as the caller works them out before any call. A leaf may then
// also call the built-ins that never call back.
// Argument and parameter counts must match; a call with another count keeps
// its run-time error.
#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "mir/optimizations/facts.h"
#include "mir/optimizations/inline_site.h"
#include "mir/loop_utils.h"
#include "mir/optimizations/passes.h"
#include "mir/pass_manager.h"

namespace tovu::mir {

namespace {

constexpr std::size_t kMaxCalleeBlocks = 99;
// Trial inlinings (each copies the caller) per caller, accepted or not.
constexpr std::size_t kMaxTrials = 48;

constexpr std::size_t kNoFunction = static_cast<std::size_t>(-1);

// A read of a value's part after a point with nothing after it (`b.w`,
// `p.rating`, `xs.len`, `v.tag`, a result's value): it answers from the
// value alone and calls nothing of the program, and no function of the
// program can take a name with a point. The members that build a value
// (`.push`, `.push_str`) and the one that searches (`.contains`) take an
// argument besides the value; one called without it stays a call.
bool is_part_read(const MirStatement& s) {
    static const std::unordered_set<std::string_view> kNoFunctions;
    const std::string_view member = member_read(s, kNoFunctions);
    if (member.empty() || s.callee().constant.text.find("::") != std::string::npos) return false;
    static constexpr std::string_view kBuilders[] = {"push", "推", "添加", "追加", "추가", "เพิ่ม",
                                                     "push_str", "推_文", "contains", "包含"};
    return std::find(std::begin(kBuilders), std::end(kBuilders), member) == std::end(kBuilders);
}

// A call other than of a built-in the rules let a leaf call (by its own
// name, which no function of the program takes), or, with frames, a part
// read: reading a record's fields is what most small helpers of records
// do, and where a copy reads the field in the caller's local no record is
// handed over and let go of.
// With `put_back`, the calls of rules.put_back_builtins are allowed too.
bool has_call(const MirFunction& f, const FunctionTable& table, const InlineRules& rules, bool put_back = false) {
    for (const auto& b : f.blocks)
        for (const auto& s : b.statements) {
            if (s.kind != MirStatementKind::Call) continue;
            const MirOperand& callee = s.callee();
            if (rules.frames && rules.part_reads && is_part_read(s) && !table.count(callee.constant.text)) continue;
            const std::string& name = callee.constant.text;
            const bool fixed =
                rules.frames && callee.tag == MirConstant::FnRef && !table.count(name) &&
                ((rules.fixed_builtins && rules.fixed_builtins->count(name)) ||
                 (put_back && rules.put_back_builtins && rules.put_back_builtins->count(name)));
            if (!fixed) return true;
        }
    return false;
}

// Kosaraju over an adjacency list, iteratively (call graphs can be long
// chains); returns the component of each node.
std::vector<std::size_t> components(const std::vector<std::vector<std::size_t>>& out) {
    const std::size_t n = out.size();
    std::vector<std::vector<std::size_t>> in(n);
    for (std::size_t u = 0; u < n; ++u)
        for (std::size_t v : out[u]) in[v].push_back(u);
    std::vector<std::size_t> order;
    order.reserve(n);
    std::vector<bool> seen(n, false);
    for (std::size_t root = 0; root < n; ++root) {
        if (seen[root]) continue;
        std::vector<std::pair<std::size_t, std::size_t>> stack{{root, 0}};
        seen[root] = true;
        while (!stack.empty()) {
            auto& [u, next] = stack.back();
            if (next < out[u].size()) {
                std::size_t v = out[u][next++];
                if (!seen[v]) {
                    seen[v] = true;
                    stack.push_back({v, 0});
                }
            } else {
                order.push_back(u);
                stack.pop_back();
            }
        }
    }
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::size_t> comp(n, kNone);
    std::size_t c = 0;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        if (comp[*it] != kNone) continue;
        std::vector<std::size_t> stack{*it};
        comp[*it] = c;
        while (!stack.empty()) {
            std::size_t u = stack.back();
            stack.pop_back();
            for (std::size_t v : in[u])
                if (comp[v] == kNone) {
                    comp[v] = c;
                    stack.push_back(v);
                }
        }
        ++c;
    }
    return comp;
}

// Statements of a callee copied between frame marks, storage marks aside.
constexpr std::size_t kMaxMarkedStatements = 48;

// A helper of a few statements and no loop: its caller's code generator
// keeps what it knows across the copy, as across straight-line code of
// its own, where a longer callee with loops of its own is better compiled
// on its own than as part of its caller.
bool few_statements(const MirFunction& c) {
    std::size_t n = 0;
    for (const auto& b : c.blocks)
        for (const auto& s : b.statements)
            n += s.kind != MirStatementKind::StorageLive && s.kind != MirStatementKind::StorageDead;
    return n <= kMaxMarkedStatements;
}
bool small_and_straight(const MirFunction& c) { return few_statements(c) && loop_blocks(c).empty(); }

bool calls_itself(const MirFunction& f) {
    for (const auto& b : f.blocks)
        for (const auto& s : b.statements)
            if (s.kind == MirStatementKind::Call && s.callee().tag == MirConstant::FnRef &&
                s.callee().constant.text == f.name)
                return true;
    return false;
}

// The callee's shape allows inlining here: a leaf of at most 99 blocks
// (with frame marks, a small one without loops).
// Whether `c` pushes onto a list: a copy of it at a put back lets the
// list be grown where it lies. A helper that only makes a record from
// another's numbers and texts stays a call, which builds the new record
// over the old one its argument hands it.
bool grows_list(const MirFunction& c) {
    for (const auto& b : c.blocks)
        for (const auto& s : b.statements)
            if (s.kind == MirStatementKind::Call && s.callee().tag == MirConstant::FnRef &&
                s.callee().constant.text == "list_push")
                return true;
    return false;
}

// With `put_back`, a helper that grows a list may call
// rules.put_back_builtins as well.
bool callee_shape_ok(const MirFunction& c, const FunctionTable& table, const InlineRules& rules,
                     bool put_back = false) {
    return !c.blocks.empty() && c.blocks.size() <= kMaxCalleeBlocks && !has_call(c, table, rules, put_back) &&
           inline_shape_ok(c) && (!rules.frames || small_and_straight(c)) && (!put_back || grows_list(c));
}

// Whether the call at statement `s` of block `b` hands its answer straight
// on to one of rules.put_back_builtins (storage marks, and one copy into a
// name of its own, between): as the value list_set puts back, a value
// list_push adds, or a field of a new record (`Group(g.key, add(g.items,
// v))`). There a helper that calls them is copied too.
// Whether `c`'s answer is a list_set of its first parameter (`fn put(gs,
// i, g, v) { list_set(gs, i, Group(g.key, ..., list_push(g.members, v)))
// }`): a helper that does the put back itself. The answer is the call's
// destination copied into the return slot, the list the parameter itself
// or a name the entry block binds to it.
bool puts_back_first_param(const MirFunction& c) {
    if (c.param_count < 3 || c.blocks.empty()) return false;
    std::unordered_set<LocalId> first{1};
    for (const auto& st : c.blocks[0].statements)
        if (st.kind == MirStatementKind::Use && st.operands.size() == 1 && st.operands[0].reads_local() &&
            first.count(st.operands[0].local))
            first.insert(st.dest);
    for (const auto& b : c.blocks) {
        if (!b.terminator || b.terminator->kind != MirTerminator::Return) continue;
        const auto& sts = b.statements;
        std::size_t k = sts.size();
        auto skip_marks = [&] {
            while (k > 0 && (sts[k - 1].kind == MirStatementKind::StorageLive ||
                             sts[k - 1].kind == MirStatementKind::StorageDead))
                --k;
        };
        skip_marks();
        if (k == 0) return false;
        LocalId answer = 0;
        if (sts[k - 1].kind == MirStatementKind::Use && sts[k - 1].dest == 0 && sts[k - 1].operands.size() == 1 &&
            sts[k - 1].operands[0].reads_local()) {
            answer = sts[k - 1].operands[0].local;
            --k;
            skip_marks();
        }
        if (k == 0) return false;
        const MirStatement& put = sts[k - 1];
        if (put.kind != MirStatementKind::Call || put.dest != answer || put.callee().tag != MirConstant::FnRef ||
            put.callee().constant.text != "list_set" || put.arg_count() != 3 || !put.arg(0).reads_local() ||
            !first.count(put.arg(0).local))
            return false;
    }
    return true;
}

bool put_back_site(const MirFunction& f, BlockId b, std::size_t s, const InlineRules& rules,
                   const MirFunction* callee = nullptr) {
    if (!rules.frames || !rules.put_back_builtins) return false;
    const std::vector<MirStatement>& sts = f.blocks[b].statements;
    LocalId answer = sts[s].dest;
    std::size_t k = s + 1;
    auto skip_marks = [&] {
        while (k < sts.size() &&
               (sts[k].kind == MirStatementKind::StorageLive || sts[k].kind == MirStatementKind::StorageDead))
            ++k;
    };
    skip_marks();
    if (k < sts.size() && sts[k].kind == MirStatementKind::Use && sts[k].operands.size() == 1 &&
        sts[k].operands[0].reads_local() && sts[k].operands[0].local == answer) {
        answer = sts[k].dest;
        ++k;
        skip_marks();
    }
    // The answer of a helper that puts back itself, handed back as the
    // caller's answer (`return put(gs, i, g, v)` in a walk): its copy is
    // the walk's own put back.
    if (callee && answer == 0 && k == sts.size() && f.blocks[b].terminator &&
        f.blocks[b].terminator->kind == MirTerminator::Return && puts_back_first_param(*callee))
        return true;
    if (k == sts.size()) return false;
    const MirStatement& put = sts[k];
    if (put.kind != MirStatementKind::Call || put.callee().tag != MirConstant::FnRef ||
        !rules.put_back_builtins->count(put.callee().constant.text))
        return false;
    // An argument read out of the list in the call's own block
    // (`list_set(gs, i, bump(gs[i], v))`) is taken out of its place by the
    // call, which then holds the form alone: that call stays.
    if (put.callee().constant.text == "list_set" && put.arg_count() == 3 && put.arg(0).reads_local()) {
        const MirStatement& call = sts[s];
        for (std::size_t a = 0; a < call.arg_count(); ++a) {
            if (!call.arg(a).reads_local()) continue;
            for (std::size_t j = 0; j < s; ++j)
                if (sts[j].kind == MirStatementKind::IndexGet && sts[j].dest == call.arg(a).local &&
                    sts[j].operands[0].reads_local() && sts[j].operands[0].local == put.arg(0).local)
                    return false;
        }
    }
    for (std::size_t a = 0; a < put.arg_count(); ++a)
        if (put.arg(a).reads_local() && put.arg(a).local == answer) return true;
    return false;
}

// In the copy at blocks [first, last), a local of the copy (from
// `own_from` on) its entry block sets once
// to the caller's local or a plain constant (a parameter bound to its
// argument, a parameter's name bound to the parameter), and that nothing
// else in the copy sets, is read as that local or constant itself, and its
// setting goes. The caller's local cannot change while the copy runs (the
// copy sets its own locals, and the call's destination only after its last
// read), so each read sees the same value; and a list the caller holds is
// not held by a second local for the copy's sake, which the code generator
// would count and let go of at every call.
void forward_bound_arguments(MirFunction& f, BlockId first, BlockId last, LocalId own_from) {
    std::unordered_map<LocalId, std::size_t> writes;
    std::unordered_set<LocalId> borrowed;
    for (BlockId b = first; b < last; ++b) {
        for (const auto& st : f.blocks[b].statements) {
            if (is_assign(st.kind)) ++writes[st.dest];
            if (st.kind == MirStatementKind::Borrow || st.kind == MirStatementKind::BorrowMut) borrowed.insert(st.local);
        }
        // The copy's entry block is entered once per call.
        for (BlockId t : successors(f.blocks[b]))
            if (t == first) return;
    }
    std::unordered_map<LocalId, MirOperand> as;
    std::vector<std::size_t> gone;
    std::vector<MirStatement>& entry = f.blocks[first].statements;
    for (std::size_t k = 0; k < entry.size(); ++k) {
        const MirStatement& st = entry[k];
        if (st.kind != MirStatementKind::Use || st.dest < own_from || writes[st.dest] != 1 || borrowed.count(st.dest))
            continue;
        MirOperand v = st.operands[0];
        if (v.reads_local()) {
            if (auto it = as.find(v.local); it != as.end()) v = it->second;
            // A value the caller hands over (its last read) stays the
            // copy's own, which may then change it in place as the callee
            // would have.
            else if (v.tag == MirOperand::kMove || writes.count(v.local) || borrowed.count(v.local)) continue;
        } else if (!is_plain_constant(v)) {
            continue;
        }
        as.emplace(st.dest, std::move(v));
        gone.push_back(k);
    }
    if (as.empty()) return;
    auto forward = [&](MirOperand& o) {
        if (!o.reads_local()) return;
        if (auto it = as.find(o.local); it != as.end()) o = it->second;
    };
    for (BlockId b = first; b < last; ++b) {
        for (auto& st : f.blocks[b].statements)
            for (auto& o : st.operands) forward(o);
        if (auto& t = f.blocks[b].terminator; t && t->kind == MirTerminator::Switch) forward(t->discr);
    }
    for (std::size_t k = gone.size(); k-- > 0;) entry.erase(entry.begin() + static_cast<std::ptrdiff_t>(gone[k]));
}

// In the copy at blocks [first, last), a local of the copy (from
// `own_from` on) set once and read once, by a copy into another local right
// after it (the value handed to the return slot, the return slot to the
// call's destination), is set in that local's place instead. The code
// generator reads an item or a part where it lies when its temporary is
// used once, which a chain of copies would hide.
void fold_copies(MirFunction& f, BlockId first, BlockId last, LocalId own_from) {
    std::vector<std::uint32_t> reads(f.local_count(), 0), writes(f.local_count(), 0);
    auto read = [&](const MirOperand& o) {
        if (o.reads_local() && o.local < reads.size()) ++reads[o.local];
    };
    for (const auto& b : f.blocks) {
        for (const auto& st : b.statements) {
            for (const auto& o : st.operands) read(o);
            if (is_assign(st.kind) && st.dest < writes.size()) ++writes[st.dest];
            if (st.kind == MirStatementKind::Borrow || st.kind == MirStatementKind::BorrowMut) reads[st.local] += 2;
        }
        if (b.terminator && b.terminator->kind == MirTerminator::Switch) read(b.terminator->discr);
    }
    auto plain = [](const MirStatement& st) {
        return st.kind == MirStatementKind::StorageLive || st.kind == MirStatementKind::StorageDead;
    };
    for (BlockId b = first; b < last; ++b) {
        std::vector<MirStatement>& sts = f.blocks[b].statements;
        for (std::size_t i = 0; i < sts.size(); ++i) {
            if (!is_assign(sts[i].kind)) continue;
            const LocalId x = sts[i].dest;
            if (x < own_from || reads[x] != 1 || writes[x] != 1) continue;
            std::size_t j = i + 1;
            while (j < sts.size() && plain(sts[j])) ++j;
            if (j == sts.size() || sts[j].kind != MirStatementKind::Use || !sts[j].operands[0].reads_local() ||
                sts[j].operands[0].local != x)
                continue;
            sts[i].dest = sts[j].dest;
            sts.erase(sts.begin() + static_cast<std::ptrdiff_t>(j));
            // The merged setting may fold again into the copy after it.
            reads[x] = 0;
            --i;  // (wraps to the same statement after the loop's step)
        }
    }
}

// True when nothing the copy at blocks [first, last) does can fail, with
// the caller's own facts about the arguments it passed.
bool copy_cannot_fail(const MirFunction& f, BlockId first, BlockId last) {
    const NumberFacts facts(f);
    for (BlockId b = first; b < last; ++b)
        for (const auto& s : f.blocks[b].statements) {
            switch (s.kind) {
                case MirStatementKind::StorageLive:
                case MirStatementKind::StorageDead: continue;
                default: break;
            }
            if (!cannot_fail(s, facts)) return false;
        }
    return true;
}

}  // namespace

CallDepthFacts call_depth_facts(const FunctionTable& table) {
    std::vector<const MirFunction*> fns;
    fns.reserve(table.size());
    for (const auto& entry : table) fns.push_back(&entry.second);
    return call_depth_facts(fns);
}

CallDepthFacts call_depth_facts(const std::vector<const MirFunction*>& fns) {
    CallDepthFacts out;
    std::unordered_map<std::string_view, std::size_t> index;
    index.reserve(fns.size());
    for (std::size_t k = 0; k < fns.size(); ++k) index.emplace(fns[k]->name, k);
    auto named = [&](const MirOperand& o) -> std::size_t {
        if (o.tag != MirConstant::FnRef && o.tag != MirConstant::Name && o.tag != MirConstant::Str) return kNoFunction;
        auto it = index.find(o.constant.text);
        return it == index.end() ? kNoFunction : it->second;
    };
    const std::size_t n = fns.size();
    // Past this many functions a chain without cycles could itself reach the
    // depth limit.
    if (n >= kMaxCallDepthChain) {
        out.all_deep = true;
        return out;
    }
    // Functions that a call through a value, a name or a built-in may reach:
    // every one whose name shows up anywhere but as a direct callee.
    std::vector<std::size_t> taken;
    std::vector<bool> is_taken(n, false);
    auto take = [&](const MirOperand& o) {
        const std::size_t k = named(o);
        if (k == kNoFunction) return;
        if (!is_taken[k]) {
            is_taken[k] = true;
            taken.push_back(k);
        }
    };
    std::vector<bool> indirect(n, false);
    std::vector<std::vector<std::size_t>> out_edges(n);
    for (std::size_t u = 0; u < n; ++u) {
        for (const auto& b : fns[u]->blocks) {
            for (const auto& s : b.statements) {
                for (std::size_t k = 0; k < s.operands.size(); ++k) {
                    const MirOperand& o = s.operands[k];
                    const bool direct_callee =
                        s.kind == MirStatementKind::Call && k == 0 && o.tag == MirConstant::FnRef;
                    if (!direct_callee) take(o);
                }
                if (s.kind != MirStatementKind::Call) continue;
                const MirOperand& callee = s.callee();
                if (const std::size_t k = callee.tag == MirConstant::FnRef ? named(callee) : kNoFunction;
                    k != kNoFunction)
                    out_edges[u].push_back(k);
                else
                    indirect[u] = true;
            }
            if (b.terminator && b.terminator->kind == MirTerminator::Switch) take(b.terminator->discr);
        }
    }
    for (std::size_t u = 0; u < n; ++u)
        if (indirect[u]) out_edges[u].insert(out_edges[u].end(), taken.begin(), taken.end());
    const std::vector<std::size_t> comp = components(out_edges);
    std::vector<std::size_t> comp_size(n, 0);
    for (std::size_t u = 0; u < n; ++u) ++comp_size[comp[u]];
    std::vector<bool> deep(n, false);
    std::vector<std::size_t> work;
    for (std::size_t u = 0; u < n; ++u) {
        bool cyclic = comp_size[comp[u]] > 1 ||
                      std::find(out_edges[u].begin(), out_edges[u].end(), u) != out_edges[u].end();
        if (cyclic) {
            deep[u] = true;
            work.push_back(u);
        }
    }
    while (!work.empty()) {
        std::size_t u = work.back();
        work.pop_back();
        for (std::size_t v : out_edges[u])
            if (!deep[v]) {
                deep[v] = true;
                work.push_back(v);
            }
    }
    for (std::size_t u = 0; u < n; ++u)
        if (deep[u]) out.deep.insert(fns[u]->name);
    return out;
}

std::size_t mir_inline(MirFunction& f, const FunctionTable& table, std::size_t limit, const CallDepthFacts& depth,
                       const InlineRules& rules) {
    const bool deep = depth.may_run_deep(f.name);
    if (limit == 0 || f.blocks.empty() || (deep && !rules.frames)) return 0;
    std::size_t inlined = 0, trials = 0;
    // Sites found unsafe stay calls; positions follow the block splits.
    std::set<std::pair<BlockId, std::size_t>> refused;
    // Whether each callee may be copied anywhere (1) or only at a put back
    // (2), asked once.
    std::unordered_map<const MirFunction*, int> shape_ok;
    // With frames, a copy pays where its call runs again and again: in a
    // loop, in a caller that calls itself, or in a helper that may itself
    // be copied into its callers. Elsewhere it only costs the translation.
    std::vector<bool> repeats;
    if (rules.frames && !calls_itself(f)) {
        const std::set<BlockId> loops = loop_blocks(f);
        if (!few_statements(f) || !loops.empty()) {
            repeats.assign(f.blocks.size(), false);
            for (BlockId l : loops) repeats[l] = true;
        }
    }
    BlockId b = 0;
    std::size_t s = 0;
    while (b < f.blocks.size()) {
        if (s >= f.blocks[b].statements.size()) {
            ++b;
            s = 0;
            continue;
        }
        const MirStatement& st = f.blocks[b].statements[s];
        const MirFunction* callee = nullptr;
        if (st.kind == MirStatementKind::Call && st.callee().tag == MirConstant::FnRef &&
            st.callee().constant.text != f.name && !refused.count({b, s})) {
            auto it = table.find(st.callee().constant.text);
            if (it != table.end() && it->second.param_count == st.arg_count()) {
                auto [known, fresh] = shape_ok.try_emplace(&it->second, 0);
                if (fresh)
                    known->second = callee_shape_ok(it->second, table, rules)               ? 1
                                    : callee_shape_ok(it->second, table, rules, /*put_back=*/true) ? 2
                                                                                                   : 0;
                // A put back's copy pays wherever it runs: the form it is
                // handed stays where it lies in the list.
                if ((known->second == 1 && (repeats.empty() || repeats[b])) ||
                    (known->second == 2 && put_back_site(f, b, s, rules, &it->second)))
                    callee = &it->second;
            }
        }
        if (!callee) {
            ++s;
            continue;
        }
        if (trials++ == kMaxTrials) break;
        // Refused sites after the call move into the continuation block,
        // which the copy appends.
        const BlockId cont = f.blocks.size();
        auto follow_refused = [&] {
            std::set<std::pair<BlockId, std::size_t>> moved;
            for (auto [rb, rs] : refused) {
                if (rb == b && rs > s) moved.insert({cont, rs - s - 1});
                else moved.insert({rb, rs});
            }
            refused = std::move(moved);
        };
        if (rules.frames) {
            // Every copy is made (its frame kept), so in place.
            const auto own_from = static_cast<LocalId>(f.local_count());
            std::uint32_t frame = 0;
            auto [first, last] = inline_site(f, b, s, *callee, &frame);
            // The continuation and the copy run where the call ran.
            if (!repeats.empty()) repeats.resize(f.blocks.size(), repeats[b]);
            // The depth is tested where a frame could be the one past the
            // limit, in a caller that may run deep.
            if (deep)
                for (std::size_t k = frame; k <= f.frames.size(); ++k) f.frames[k - 1].depth_tested = true;
            forward_bound_arguments(f, first, last, own_from);
            fold_copies(f, first, last, own_from);
            follow_refused();
            if (++inlined == limit) break;
            // The rest of the block went to the continuation, appended after
            // the blocks not yet looked at; the copy calls no function.
            ++b;
            s = 0;
            continue;
        } else {
            MirFunction trial = f;
            auto [first, last] = inline_site(trial, b, s, *callee);
            if (!copy_cannot_fail(trial, first, last)) {
                refused.insert({b, s});
                ++s;
                continue;
            }
            follow_refused();
            f = std::move(trial);
        }
        if (++inlined == limit) break;
        b = 0;
        s = 0;
    }
    return inlined;
}

bool may_copy(const MirFunction& f, const InlineRules& rules) {
    return callee_shape_ok(f, {}, rules) || (rules.put_back_builtins && callee_shape_ok(f, {}, rules, true));
}

const std::unordered_set<std::string>& pure_builtin_names() {
    // Only those that answer a number, a truth or an item: a helper that
    // builds a list or a text is handed what it grows by its call, which a
    // copy in the caller's code would not be.
    static const std::unordered_set<std::string> names = {
        "abs",  "acos",     "asin", "atan",  "atan2", "cbrt",  "ceil",  "clamp",       "cos",   "ends_with",
        "exp",  "floor",    "fract", "hash_int", "hash_str", "hypot", "int", "len",    "lerp",  "list_get",
        "ln",   "log10",    "log2", "max",   "min",   "pow",   "round", "sign",        "sin",   "smoothstep",
        "sqrt", "starts_with", "str_find", "tan", "tanh", "to_number"};
    return names;
}

bool names_script_load(const std::vector<MirFunction>& functions) {
    for (const MirFunction& f : functions)
        for (const MirBlock& b : f.blocks)
            for (const MirStatement& s : b.statements)
                for (const MirOperand& o : s.operands)
                    if ((o.tag == MirConstant::FnRef || o.tag == MirConstant::Str) && o.constant.text == "script_load")
                        return true;
    return false;
}

}  // namespace tovu::mir
