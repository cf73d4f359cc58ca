// Inlining of known calls, on every optimisation level: a call of a small
// program function, and a call through a local that provably holds a
// closure of a known function, are replaced by a copy of the body, with the
// closure's captured values read where it was made.
//
// What a call that disappears may change in a program's output, and why it
// cannot here:
//  * an error's trace would lose the callee's frame: a trial copy takes
//    every call inside it the same way, and is kept only when no call
//    stays in it (but closure creations) and none of its statements can
//    fail with the caller's own facts (numbers proven in the caller, now
//    through the copied bodies);
//  * the call depth limit would fire one frame later: the caller must not
//    be reachable from a cycle of the call graph, so its frames stay far
//    below the limit;
//  * a captured value is the one the closure was made with: the creation
//    copies each captured local into a local of its own (written nowhere
//    else), and the copy reads that one, so rebinding the name between
//    making and calling changes nothing.
// A local holds a known closure when it has exactly one assignment, which
// runs before the read on every path, and that assignment makes the
// closure or copies such a local; the value read is then the one made
// last at that point, with the captured copies of that same time.
// Only calls that pay are tried: a closure's, one inside a loop, or one
// whose copy exposes a closure (the callee makes one, or is handed one).
#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "mir/loop_utils.h"
#include "mir/optimizations/facts.h"
#include "mir/optimizations/inline_site.h"
#include "mir/optimizations/passes.h"
#include "mir/pass_manager.h"

namespace tovu::mir {

namespace {

constexpr std::size_t kMaxKnownStatements = 32;
constexpr std::size_t kMaxKnownBlocks = 8;
// Copies per caller (and calls taken inside one copy), trial copies per
// caller (each copies the caller), and calls nested in a body.
constexpr std::size_t kMaxKnownCopies = 16;
constexpr std::size_t kMaxKnownTrials = 16;
// A trial of a caller this long counts as two, twice as long as three...
constexpr std::size_t kTrialStatements = 500;
// The copies may grow a caller to twice its length and this many
// statements more, never past what the optimiser and the JIT take whole.
constexpr std::size_t kMaxKnownGrowth = 512;
constexpr std::size_t kMaxKnownNesting = 4;
// Copies and closures followed back through assignments.
constexpr std::size_t kMaxFactDepth = 8;
constexpr std::uint32_t kManyDefs = 2;

using KnownIndex = std::unordered_map<std::string_view, const MirFunction*>;

// The closure function a statement makes a closure of, when it is the
// runtime's closure call in the form the lowering writes.
const MirFunction* made_closure(const MirStatement& s, const KnownIndex& index) {
    if (s.kind != MirStatementKind::Call || s.callee().tag != MirConstant::FnRef ||
        s.callee().constant.text != kMakeClosure || s.arg_count() == 0 || s.arg(0).tag != MirConstant::Str)
        return nullptr;
    auto it = index.find(s.arg(0).constant.text);
    if (it == index.end()) return nullptr;
    const MirFunction* fn = it->second;
    if (!fn->closure || fn->captures.size() + 1 != s.arg_count() ||
        fn->param_count != fn->params.size() + fn->captures.size())
        return nullptr;
    for (std::size_t k = 1; k < s.arg_count(); ++k)
        if (!s.arg(k).reads_local() && !is_plain_constant(s.arg(k))) return nullptr;
    return fn;
}

bool makes_closure(const MirFunction& f, const KnownIndex& index) {
    for (const auto& b : f.blocks)
        for (const auto& s : b.statements)
            if (made_closure(s, index)) return true;
    return false;
}

// Where each local of a function is assigned, and its dominator tree, as
// the function stands.
class KnownClosures {
public:
    KnownClosures(const MirFunction& f, const KnownIndex& index) : f_(f), index_(index), dom_(compute_dominators(f)) {
        const LocalId n = f.local_count();
        defs_.assign(n, 0);
        at_.assign(n, Place{});
        for (BlockId b = 0; b < f.blocks.size(); ++b)
            for (std::size_t i = 0; i < f.blocks[b].statements.size(); ++i) {
                const MirStatement& s = f.blocks[b].statements[i];
                if (!is_assign(s.kind) || s.dest >= n) continue;
                defs_[s.dest] = std::min(defs_[s.dest] + 1, kManyDefs);
                at_[s.dest] = {b, i};
            }
    }

    // The statement that made the closure a read of `l` at `at` holds:
    // each local on the way is assigned once, by a copy of the next or by
    // the closure's creation, before the read on every path.
    std::optional<Place> creation(LocalId l, Place at) const {
        for (std::size_t depth = 0; depth <= kMaxFactDepth; ++depth) {
            std::optional<Place> def = only_def(l, at);
            if (!def) return std::nullopt;
            const MirStatement& s = f_.blocks[def->block].statements[def->index];
            if (made_closure(s, index_)) return def;
            if (s.kind != MirStatementKind::Use || !s.operands[0].reads_local()) return std::nullopt;
            l = s.operands[0].local;
            at = *def;
        }
        return std::nullopt;
    }

private:
    // The one assignment of a declared local, when it runs before `at` on
    // every path.
    std::optional<Place> only_def(LocalId l, Place at) const {
        if (l <= f_.param_count || l >= defs_.size() || defs_[l] != 1) return std::nullopt;
        if (!strictly_dominates(dom_, at_[l], at)) return std::nullopt;
        return at_[l];
    }

    const MirFunction& f_;
    const KnownIndex& index_;
    Dominators dom_;
    std::vector<std::uint32_t> defs_;
    std::vector<Place> at_;
};

bool small_body(const MirFunction& f) {
    return !f.blocks.empty() && f.blocks.size() <= kMaxKnownBlocks && f.statement_count() <= kMaxKnownStatements;
}

// A cheap test before a trial: every statement of `g` is of a kind that
// may run clean, and each of its calls makes a closure, goes through a
// local, or calls a small program function that passes this test too.
// The answers are kept per function; one that changes since (a caller
// that took copies) may be judged by its old body, which costs at most a
// trial that fails or one not made: the trial decides.
using CleanCache = std::unordered_map<const MirFunction*, bool>;

bool may_run_clean(const MirFunction& g, const KnownIndex& index, CleanCache& cache, std::size_t depth = 0) {
    if (depth > kMaxKnownNesting) return false;
    if (auto it = cache.find(&g); it != cache.end()) return it->second;
    bool& answer = cache[&g];
    answer = false;  // while judged, a call back into `g` is no clean call
    if (!small_body(g) || g.name == "__main__" || !inline_shape_ok(g)) return false;
    for (const auto& b : g.blocks)
        for (const auto& s : b.statements) {
            switch (s.kind) {
                case MirStatementKind::Use:
                case MirStatementKind::Binary:
                case MirStatementKind::Unary:
                case MirStatementKind::Aggregate:
                case MirStatementKind::StorageLive:
                case MirStatementKind::StorageDead: continue;
                case MirStatementKind::Call: break;
                default: return false;
            }
            if (made_closure(s, index) || s.callee().reads_local()) continue;
            if (s.callee().tag != MirConstant::FnRef) return false;
            auto it = index.find(s.callee().constant.text);
            if (it == index.end() || it->second == &g || it->second->closure ||
                !may_run_clean(*it->second, index, cache, depth + 1))
                return false;
        }
    cache[&g] = true;
    return true;
}

// A call the copies can take: the function it runs and, for a call through
// a local, where the closure it holds was made.
struct KnownSite {
    const MirFunction* callee = nullptr;
    std::optional<Place> made;
};

std::optional<KnownSite> known_site(const MirFunction& f, const KnownClosures& known, Place at,
                                    const KnownIndex& index) {
    const MirStatement& s = f.blocks[at.block].statements[at.index];
    if (s.kind != MirStatementKind::Call || made_closure(s, index)) return std::nullopt;
    KnownSite out;
    const MirOperand& callee = s.callee();
    if (callee.tag == MirConstant::FnRef) {
        auto it = index.find(callee.constant.text);
        if (it == index.end() || it->second == &f || it->second->closure || it->second->param_count != s.arg_count() ||
            !small_body(*it->second))
            return std::nullopt;
        out.callee = it->second;
        return out;
    }
    if (!callee.reads_local()) return std::nullopt;
    out.made = known.creation(callee.local, at);
    if (!out.made) return std::nullopt;
    out.callee = made_closure(f.blocks[out.made->block].statements[out.made->index], index);
    if (out.callee->params.size() != s.arg_count()) return std::nullopt;
    return out;
}

// Reads of the copy's arguments, and of its locals assigned once by a copy
// of one, read the caller's operand instead (a local the copy never writes,
// or a plain constant), so the copy does not move every value through
// fresh locals. The callee of a call keeps its local: a value that is no
// function is called by the name of the local holding it.
void forward_arguments(MirFunction& f, BlockId first, BlockId last, LocalId base, std::uint64_t params,
                       LocalId dest) {
    std::unordered_map<LocalId, std::uint32_t> defs;
    for (BlockId b = first; b < last; ++b)
        for (const auto& s : f.blocks[b].statements)
            if (is_assign(s.kind) && s.dest > base) ++defs[s.dest];
    std::unordered_map<LocalId, MirOperand> to;
    for (const auto& s : f.blocks[first].statements) {
        if (s.kind != MirStatementKind::Use || s.dest <= base || s.dest > base + params || defs[s.dest] != 1) continue;
        MirOperand o = s.operands[0];
        if (o.reads_local()) {
            if (o.local == dest) continue;
            o.tag = MirOperand::kCopy;
        } else if (!is_plain_constant(o)) {
            continue;
        }
        to.emplace(s.dest, std::move(o));
    }
    for (bool grew = true; grew;) {
        grew = false;
        for (BlockId b = first; b < last; ++b)
            for (const auto& s : f.blocks[b].statements) {
                if (s.kind != MirStatementKind::Use || !s.operands[0].reads_local() || to.count(s.dest)) continue;
                auto d = defs.find(s.dest);
                auto from = to.find(s.operands[0].local);
                if (d == defs.end() || d->second != 1 || from == to.end()) continue;
                MirOperand o = from->second;
                to.emplace(s.dest, std::move(o));
                grew = true;
            }
    }
    if (to.empty()) return;
    auto rewrite = [&](MirOperand& o) {
        if (!o.reads_local()) return;
        if (auto it = to.find(o.local); it != to.end()) o = it->second;
    };
    for (BlockId b = first; b < last; ++b) {
        for (auto& s : f.blocks[b].statements) {
            const std::size_t from = s.kind == MirStatementKind::Call ? 1 : 0;
            for (std::size_t k = from; k < s.operands.size(); ++k) rewrite(s.operands[k]);
        }
        auto& t = f.blocks[b].terminator;
        if (t && t->kind == MirTerminator::Switch) rewrite(t->discr);
    }
}

// Deletes copies and closure creations whose local nothing reads, when all
// they read was assigned on every path before (a read of a local that may
// be unassigned is the interpreter's look-up of the name, which may fail).
// Deleting one such statement assigns nothing anything reads, so the
// assignment facts hold throughout; a deletion may leave what it read
// unread, and the sweeps go on while they delete.
// How often each local is read (statements and switch terminators), and,
// given `defs`, how often each is assigned.
std::vector<std::uint32_t> local_reads(const MirFunction& f, std::vector<std::uint32_t>* defs = nullptr) {
    const LocalId n = f.local_count();
    std::vector<std::uint32_t> reads(n, 0);
    if (defs) defs->assign(n, 0);
    std::vector<LocalId> uses;
    for (const auto& b : f.blocks) {
        for (const auto& s : b.statements) {
            uses.clear();
            statement_uses(s, uses);
            for (LocalId l : uses)
                if (l < n) ++reads[l];
            if (defs && is_assign(s.kind) && s.dest < n) ++(*defs)[s.dest];
        }
        if (b.terminator && b.terminator->kind == MirTerminator::Switch && b.terminator->discr.reads_local() &&
            b.terminator->discr.local < n)
            ++reads[b.terminator->discr.local];
    }
    return reads;
}

void drop_dead_copies(MirFunction& f, const KnownIndex& index) {
    const LocalId n = f.local_count();
    std::vector<std::uint32_t> reads = local_reads(f);
    if (n > 0) reads[0] = 1;
    std::vector<LocalId> uses;
    const std::vector<LocalSet> in = definitely_assigned_in(f);
    for (bool changed = true; changed;) {
        changed = false;
        for (BlockId b = 0; b < f.blocks.size(); ++b) {
            LocalSet cur = in[b];
            auto safe = [&](const MirOperand& o) {
                return o.reads_local() ? cur.contains(o.local) : is_plain_constant(o);
            };
            auto& st = f.blocks[b].statements;
            std::size_t keep = 0;
            for (std::size_t i = 0; i < st.size(); ++i) {
                MirStatement& s = st[i];
                bool dead = false;
                if (is_assign(s.kind) && s.dest > f.param_count && s.dest < n && reads[s.dest] == 0) {
                    if (s.kind == MirStatementKind::Use) {
                        dead = safe(s.operands[0]);
                    } else if (made_closure(s, index)) {
                        dead = true;
                        for (std::size_t k = 1; k < s.arg_count(); ++k) dead = dead && safe(s.arg(k));
                    }
                }
                if (dead) {
                    uses.clear();
                    statement_uses(s, uses);
                    for (LocalId l : uses)
                        if (l < n) --reads[l];
                    changed = true;
                    continue;
                }
                if (is_assign(s.kind)) cur.insert(s.dest);
                if (keep != i) st[keep] = std::move(s);
                ++keep;
            }
            st.resize(keep);
        }
    }
}

// `a = ...; b = copy a`, where `a` is a local the copies made, assigned
// and read only there: the first statement assigns `b` itself. The copies
// end in such chains (the callee's result into its return slot, into the
// call's destination), and each link would be a move at run time.
void join_copy_chains(MirFunction& f, LocalId first_new) {
    const LocalId n = f.local_count();
    std::vector<std::uint32_t> defs;
    const std::vector<std::uint32_t> reads = local_reads(f, &defs);
    for (auto& b : f.blocks) {
        auto& st = b.statements;
        for (std::size_t i = 0; i + 1 < st.size();) {
            const MirStatement& next = st[i + 1];
            const LocalId a = st[i].dest;
            if (is_assign(st[i].kind) && a >= first_new && a < n && reads[a] == 1 && defs[a] == 1 &&
                next.kind == MirStatementKind::Use && next.operands[0].reads_local() && next.operands[0].local == a) {
                st[i].dest = next.dest;
                st.erase(st.begin() + static_cast<std::ptrdiff_t>(i) + 1);
                continue;
            }
            ++i;
        }
    }
}

// Gives each captured local of the closure made at `at` a local of its own,
// assigned right before the creation; returns how many statements went in
// before it.
std::size_t capture_by_value(MirFunction& f, Place at, std::unordered_set<LocalId>& own) {
    std::vector<MirStatement> copies;
    MirStatement& make = f.blocks[at.block].statements[at.index];
    for (std::size_t k = 1; k < make.arg_count(); ++k) {
        MirOperand& o = make.operands[k + 1];
        if (!o.reads_local() || own.count(o.local)) continue;
        const LocalId l = f.add_local(MirLocalDecl{std::nullopt, MirType{}, false, true});
        own.insert(l);
        MirStatement copy = MirStatement::use(l, MirOperand::copy(o.local));
        copy.span = make.span;
        copies.push_back(std::move(copy));
        o = MirOperand::copy(l);
    }
    auto& st = f.blocks[at.block].statements;
    st.insert(st.begin() + static_cast<std::ptrdiff_t>(at.index), copies.begin(), copies.end());
    return copies.size();
}

// Copies the body the call at `at` runs into `f` (for a closure, with the
// values it was made with); returns the first block of the copy.
BlockId copy_site(MirFunction& f, Place at, const KnownSite& site, std::unordered_set<LocalId>& own) {
    std::size_t index = at.index;
    if (site.made) {
        Place made = *site.made;
        const std::size_t before = capture_by_value(f, made, own);
        if (made.block == at.block && made.index < index) index += before;
        made.index += before;
        const MirStatement& make = f.blocks[made.block].statements[made.index];
        std::vector<MirOperand> captured(make.operands.begin() + 2, make.operands.end());
        auto& call = f.blocks[at.block].statements[index].operands;
        call.insert(call.end(), captured.begin(), captured.end());
    }
    const LocalId base = f.local_count();
    const LocalId dest = f.blocks[at.block].statements[index].dest;
    auto [first, last] = inline_site(f, at.block, index, *site.callee);
    forward_arguments(f, first, last, base, site.callee->param_count, dest);
    return first;
}

// Takes every call in the blocks from `region` on (the copy, and the
// copies made inside it) and then requires that nothing there can fail;
// false when a call stays or something may fail.
bool complete_copy(MirFunction& f, BlockId region, const KnownIndex& index, CleanCache& cache,
                   std::unordered_set<LocalId>& own) {
    std::size_t nested = 0;
    for (BlockId b = region; b < f.blocks.size(); ++b)
        for (std::size_t i = 0; i < f.blocks[b].statements.size(); ++i) {
            const MirStatement& s = f.blocks[b].statements[i];
            if (s.kind != MirStatementKind::Call || made_closure(s, index)) continue;
            if (++nested > kMaxKnownCopies) return false;
            const KnownClosures known(f, index);
            std::optional<KnownSite> site = known_site(f, known, {b, i}, index);
            if (!site || !may_run_clean(*site->callee, index, cache)) return false;
            copy_site(f, {b, i}, *site, own);
            break;  // the rest of the block moved to a continuation past it
        }
    const NumberFacts numbers(f);
    for (BlockId b = region; b < f.blocks.size(); ++b)
        for (const auto& s : f.blocks[b].statements) {
            switch (s.kind) {
                case MirStatementKind::StorageLive:
                case MirStatementKind::StorageDead: continue;
                default: break;
            }
            if (made_closure(s, index)) continue;
            if (!cannot_fail(s, numbers)) return false;
        }
    return true;
}

// Inlines the known calls of one caller; returns how many. The statements
// after a copied call are looked at next (they moved to the continuation),
// so calls are met in the order they run in straight-line code; a second
// sweep takes calls that a later copy made known (a closure made after
// the loop that calls it, in block order).
std::size_t inline_known_in(MirFunction& f, const KnownIndex& index, CleanCache& cache) {
    std::optional<KnownClosures> known;
    std::vector<bool> in_loop;
    bool loops_found = false;
    std::unordered_set<LocalId> own;
    std::size_t copies = 0, trials = 0;
    const LocalId first_new = f.local_count();
    const std::size_t longest = std::min(kMaxOptimizedStatements, 2 * f.statement_count() + kMaxKnownGrowth);
    for (std::size_t sweep = 0; sweep < 2 && trials < kMaxKnownTrials && copies < kMaxKnownCopies; ++sweep) {
        const std::size_t copies_before = copies;
        std::vector<bool> done(f.blocks.size(), false);
        std::vector<BlockId> next;
        BlockId outer = 0;
        while (trials < kMaxKnownTrials && copies < kMaxKnownCopies) {
            BlockId b = 0;
            if (!next.empty()) {
                b = next.back();
                next.pop_back();
            } else {
                while (outer < done.size() && done[outer]) ++outer;
                if (outer >= done.size()) break;
                b = outer++;
            }
            done[b] = true;
            for (std::size_t i = 0; i < f.blocks[b].statements.size(); ++i) {
                const MirStatement& s = f.blocks[b].statements[i];
                if (s.kind != MirStatementKind::Call || made_closure(s, index)) continue;
                if (s.callee().tag == MirConstant::FnRef && !index.count(s.callee().constant.text)) continue;
                if (!known) known.emplace(f, index);
                std::optional<KnownSite> site = known_site(f, *known, {b, i}, index);
                if (!site || !may_run_clean(*site->callee, index, cache)) continue;
                if (!site->made) {
                    if (!loops_found) {
                        in_loop.assign(f.blocks.size(), false);
                        for (BlockId l : loop_blocks(f)) in_loop[l] = true;
                        loops_found = true;
                    }
                    bool pays = in_loop[b] || makes_closure(*site->callee, index);
                    for (std::size_t k = 0; k < s.arg_count(); ++k)
                        pays = pays || (s.arg(k).reads_local() && known->creation(s.arg(k).local, {b, i}));
                    if (!pays) continue;
                }
                // Each trial copies the caller: a long one gets fewer.
                trials += 1 + f.statement_count() / kTrialStatements;
                if (trials > kMaxKnownTrials) break;
                MirFunction trial = f;
                std::unordered_set<LocalId> trial_own = own;
                const BlockId region = copy_site(trial, {b, i}, *site, trial_own);
                if (!complete_copy(trial, region, index, cache, trial_own) || trial.statement_count() > longest) continue;
                // Only the body changed; the name stays where the index's
                // key points (a moved-in name longer than the string's own
                // buffer would leave the key pointing into freed memory).
                f.locals = std::move(trial.locals);
                f.blocks = std::move(trial.blocks);
                own = std::move(trial_own);
                if (loops_found) in_loop.resize(f.blocks.size(), in_loop[b]);
                known.reset();
                ++copies;
                // The copy holds no call; the continuation is looked at next.
                done.resize(f.blocks.size(), true);
                done[region - 1] = false;
                next.push_back(region - 1);
                break;
            }
        }
        if (copies == copies_before) break;
    }
    if (copies) {
        drop_dead_copies(f, index);
        // The copies' jumps: each merge may open the next.
        for (std::size_t round = 0; round < kMaxKnownNesting && simplify_cfg_pass().run(f); ++round) {
        }
        join_copy_chains(f, first_new);
    }
    return copies;
}

}  // namespace

std::size_t mir_inline_known_calls(std::vector<MirFunction>& functions) {
    KnownIndex index;
    index.reserve(functions.size());
    bool any = false;
    for (const auto& f : functions) {
        index.emplace(f.name, &f);
        any = any || f.closure || small_body(f);
    }
    if (!any) return 0;
    std::vector<const MirFunction*> all;
    all.reserve(functions.size());
    for (const auto& f : functions) all.push_back(&f);
    const CallDepthFacts depth = call_depth_facts(all);
    std::size_t copies = 0;
    CleanCache cache;
    for (auto& f : functions) {
        if (f.blocks.empty() || f.statement_count() > kMaxOptimizedStatements || depth.may_run_deep(f.name)) continue;
        if (const std::size_t n = inline_known_in(f, index, cache)) {
            copies += n;
            cache.erase(&f);
        }
    }
    return copies;
}

}  // namespace tovu::mir
