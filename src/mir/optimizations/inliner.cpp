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
// Argument and parameter counts must match; a call with another count keeps
// its run-time error.
#include <algorithm>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "mir/optimizations/facts.h"
#include "mir/optimizations/inline_site.h"
#include "mir/optimizations/passes.h"
#include "mir/pass_manager.h"

namespace tovu::mir {

namespace {

constexpr std::size_t kMaxCalleeBlocks = 99;
// Trial inlinings (each copies the caller) per caller, accepted or not.
constexpr std::size_t kMaxTrials = 48;

constexpr std::size_t kNoFunction = static_cast<std::size_t>(-1);

bool has_call(const MirFunction& f) {
    for (const auto& b : f.blocks)
        for (const auto& s : b.statements)
            if (s.kind == MirStatementKind::Call) return true;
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

// The callee's shape allows inlining here: a leaf of at most 99 blocks.
bool callee_shape_ok(const MirFunction& c) {
    return !c.blocks.empty() && c.blocks.size() <= kMaxCalleeBlocks && !has_call(c) && inline_shape_ok(c);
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

std::size_t mir_inline(MirFunction& f, const FunctionTable& table, std::size_t limit, const CallDepthFacts& depth) {
    if (limit == 0 || f.blocks.empty() || depth.may_run_deep(f.name)) return 0;
    std::size_t inlined = 0, trials = 0;
    // Sites found unsafe stay calls; positions follow the block splits.
    std::set<std::pair<BlockId, std::size_t>> refused;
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
            if (it != table.end() && it->second.param_count == st.arg_count() && callee_shape_ok(it->second))
                callee = &it->second;
        }
        if (!callee) {
            ++s;
            continue;
        }
        if (trials++ == kMaxTrials) break;
        MirFunction trial = f;
        auto [first, last] = inline_site(trial, b, s, *callee);
        if (!copy_cannot_fail(trial, first, last)) {
            refused.insert({b, s});
            ++s;
            continue;
        }
        // Refused sites after the call moved into the continuation block.
        const BlockId cont = f.blocks.size();
        std::set<std::pair<BlockId, std::size_t>> moved;
        for (auto [rb, rs] : refused) {
            if (rb == b && rs > s) moved.insert({cont, rs - s - 1});
            else moved.insert({rb, rs});
        }
        refused = std::move(moved);
        f = std::move(trial);
        if (++inlined == limit) break;
        b = 0;
        s = 0;
    }
    return inlined;
}

}  // namespace tovu::mir
