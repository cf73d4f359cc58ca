// The optimisation passes, one file each. Every rewrite keeps the program's
// output exactly: values are dynamic (a number runs as an f64, texts and
// lists flow through the same operators), so a pass only rewrites what it
// has proven to mean the same for every value that can reach it.
#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "mir/pass.h"

namespace tovu::mir {

const MirPass& copy_prop_pass();
const MirPass& const_prop_pass();
const MirPass& const_fold_pass();
const MirPass& algebraic_pass();
const MirPass& strength_reduce_pass();
const MirPass& local_cse_pass();
const MirPass& identity_fold_pass();
const MirPass& gvn_pass();
const MirPass& simplify_cfg_pass();
const MirPass& dead_assign_pass();
const MirPass& move_elision_pass();
const MirPass& sink_store_pass();
const MirPass& uniform_switch_pass();
// A truth a join only copies and tests, set by the block jumping there to a
// comparison or a constant: the block takes the copies and the test.
const MirPass& tests_where_set_pass();
const MirPass& short_tests_pass();
const MirPass& tail_call_pass();
const MirPass& licm_pass();
const MirPass& loop_unroll_pass();
// The pass for a code generator that lowers Splat, VecLoad, VecStore and
// Ternary; for one that does not, a pass that changes nothing.
const MirPass& vectorize_pass(bool lowers_vectors);
// Neither the JIT nor the bytecode compiler lowers the vector statements.
inline constexpr bool kCodeGeneratorsLowerVectors = false;

// Longest chain of distinct functions a program may have before any chain
// could reach the call depth limit (100000 frames) without a cycle.
inline constexpr std::size_t kMaxCallDepthChain = 99000;

// The functions a call chain may reach at any depth: those on a cycle of the
// program's call graph and everything they may call. Calls through values,
// names and built-ins may reach every function whose name appears other than
// as a direct callee.
struct CallDepthFacts {
    std::unordered_set<std::string> deep;
    bool all_deep = false;
    bool may_run_deep(const std::string& fn) const { return all_deep || deep.count(fn) != 0; }
};
CallDepthFacts call_depth_facts(const FunctionTable& table);
// The same over the functions themselves (the first of a name counts);
// functions left out count as calling none of them.
CallDepthFacts call_depth_facts(const std::vector<const MirFunction*>& functions);

// What the inliner may do beyond copying leaves that cannot fail into
// callers that cannot run deep.
struct InlineRules {
    // Copies that may fail, and copies in callers that may run deep, are
    // made all the same, their statements naming the callee's frame
    // (MirStatement::frame, MirFunction::frames), which keeps the trace and
    // the depth limit the call would have had. Only for code generators
    // that honour the frames, after which no pass runs that could lose them.
    bool frames = false;
    // Built-ins a leaf may call: they never call back into the program, and
    // the program can give these names no other meaning.
    const std::unordered_set<std::string>* fixed_builtins = nullptr;
    // With frames, a leaf may read a value's parts after a point (`b.w`,
    // `xs.len`), which the code generator reads where the value lies.
    bool part_reads = false;
    // With frames, built-ins a leaf that pushes onto a list may call
    // besides `fixed_builtins` where its answer goes straight on into one
    // of them (`list_set(gs, i, bump(g, v))`, `Group(g.key, add(g.items,
    // v))`): the program's record constructors and the list built-ins that
    // never call back. Elsewhere such a helper stays a call, which hands it
    // what it changes in place; at such a put back the copy lets the form
    // stay where it lies in the list, read by its fields, and the list it
    // grows be let go of there.
    const std::unordered_set<std::string>* put_back_builtins = nullptr;
};

// Inlines up to `limit` calls of leaf functions whose statements cannot fail
// into `f`, which must not run deep (widened by `rules`); returns how many
// it inlined.
std::size_t mir_inline(MirFunction& f, const FunctionTable& table, std::size_t limit, const CallDepthFacts& depth,
                       const InlineRules& rules = {});

// The inliner alone over every function, callees before their callers
// (mir/optimizations/inline_leaves.cpp), each caller then one block where
// a copy ran straight on: returns how many calls it copied.
inline constexpr std::size_t kLeafInlineLimit = 32;
inline constexpr std::size_t kMaxLeafCaller = 240;  // statements of a caller copied into
// Whether a copy of `f` may stand for its calls under `rules`, whatever
// the call: a leaf (calling only `rules.fixed_builtins`) of the shape the
// inliner copies; or one copied only at a put back, calling
// `rules.put_back_builtins` as well.
bool may_copy(const MirFunction& f, const InlineRules& rules);
std::size_t mir_inline_leaves(std::vector<MirFunction>& functions, const InlineRules& rules);

// A jump to a block that does nothing but test a truth the jumping block
// has set to a constant goes to the block the test picks (the joins of a
// copied helper's early returns); returns how many jumps it moved.
std::size_t mir_thread_decided_jumps(MirFunction& f);

// Built-ins that only work out a value from their arguments: no callback,
// no output, no change of the program's names.
const std::unordered_set<std::string>& pure_builtin_names();

// Whether some function names script_load, which may give any name of the
// program or of the built-ins another meaning while it runs.
bool names_script_load(const std::vector<MirFunction>& functions);

// Inlines, into every function that cannot run deep, the calls of small
// program functions and the calls through locals that hold a closure of a
// known function, where nothing the copy runs can fail and the copy pays
// (mir/optimizations/known_calls.cpp); returns how many it inlined.
std::size_t mir_inline_known_calls(std::vector<MirFunction>& functions);

// Gives every plain jump to a block that only copies into the result and
// returns a copy of that block (mir/optimizations/return_tails.cpp), so
// that each path returns on its own; returns how many it copied.
std::size_t mir_copy_return_tails(MirFunction& f);

// Makes a store command whose key is a text joined for it alone one call of
// the runtime's given the key's two parts (mir/optimizations/joined_keys.cpp);
// returns how many it made.
std::size_t mir_join_store_keys(std::vector<MirFunction>& functions);

// Makes `st_set(k, st_get(k, d) + n)` (or `- n`) whose get and sum nothing
// else reads one call of the runtime's, which changes the kept number with
// one lookup of the key (mir/optimizations/joined_keys.cpp); returns how
// many it made.
std::size_t mir_fuse_store_bumps(std::vector<MirFunction>& functions);

// Makes a `format` call of a text constant with `{}` places only, one for
// each value, the joins of texts it stands for
// (mir/optimizations/format_joins.cpp); the caller runs it only while the
// program and its scripts give `format` no meaning of their own. Returns
// how many it made.
std::size_t mir_join_format_texts(std::vector<MirFunction>& functions);

// Makes a member read of a value (`a.x`) that an earlier read of the same
// unchanged value answers on every path a copy of that answer
// (mir/optimizations/field_reads.cpp); returns how many it made.
std::size_t mir_reuse_field_reads(std::vector<MirFunction>& functions);

// Makes the item read, operator or negation whose answer a copied helper
// returns through its own slot write the call's destination itself
// (mir/optimizations/copied_returns.cpp); returns how many it changed.
std::size_t mir_fold_copied_returns(std::vector<MirFunction>& functions);

// Makes `len(xs)` in a loop, of a local that keeps its value through the
// call, read a count worked out once in the entry block, and `len(xs[k])`
// of a constant index there count the item the first time only
// (mir/optimizations/kept_lengths.cpp); only where `len` is the built-in.
// Returns how many it changed.
std::size_t mir_keep_lengths(std::vector<MirFunction>& functions);

// Gives a looping function a second body for calls whose parameters that
// it does arithmetic on are numbers, the entry testing them once
// (mir/optimizations/number_params.cpp); only where the number built-ins
// it counts as arithmetic are the built-ins (`taken` names the program's
// own), and for parameters `proved` does not already know are numbers.
// Returns how many it split.
std::size_t mir_split_number_params(std::vector<MirFunction>& functions, const std::set<std::string>& taken,
                                    const std::function<bool(const MirFunction&, LocalId)>& proved);

// Gives each web of a named local's assignments (those reaching one
// reading, and those worked out from the local's own value) a local of its
// own; true when it made one (mir/optimizations/split_webs.cpp).
bool mir_split_webs(MirFunction& f);

// Makes an item read of a member read again in one block read the first
// read's answer, and drops the second read (`tb.buckets[h]` after
// `tb.buckets`; mir/optimizations/item_list_reads.cpp); returns how many.
std::size_t mir_share_item_lists(std::vector<MirFunction>& functions);

// Makes each `xs = list_map(list_iota(len(xs) - 1), |i| xs[i])` one call of
// the runtime's, `__tovu_pop_last(xs)`, where no name of `taken` (the
// program's own functions and top-level bindings) is one of the three
// called and nothing of the program names script_load
// (mir/optimizations/list_pops.cpp); returns how many it made.
std::size_t mir_pop_lists(std::vector<MirFunction>& functions, const std::set<std::string>& taken);

// Makes each `list_map(list_iota(n), |i| v)` of a literal v one call of the
// runtime's, `__tovu_filled_list(n, v)`, where neither name is one of
// `taken` and nothing names script_load (mir/optimizations/filled_lists.cpp);
// returns how many it made.
std::size_t mir_fill_lists(std::vector<MirFunction>& functions, const std::set<std::string>& taken);
// Makes each `list_map(list_iota(n), f)` whose list of indexes only the map
// reads one call of the runtime's, `__tovu_map_count(n, f)`, where neither
// name is one of `taken` and nothing names script_load
// (mir/optimizations/list_map_counts.cpp); returns how many it made.
std::size_t mir_map_counts(std::vector<MirFunction>& functions, const std::set<std::string>& taken);

// Makes each swap of two items of a list written as two reads and two
// list_sets one call of the runtime's, `__tovu_swap_items(xs, i, j)`, where
// list_set is no name of `taken` and nothing names script_load
// (mir/optimizations/list_swaps.cpp); returns how many it made.
std::size_t mir_swap_list_items(std::vector<MirFunction>& functions, const std::set<std::string>& taken);

// Makes each list_find, list_filter and list_map of a closure made for that
// call alone a walk over the list in the caller, the closure's body copied
// in with its frame kept, where none of those names nor list_push is a name
// of `taken` and nothing names script_load (mir/optimizations/
// list_walks.cpp); returns how many it made.
std::size_t mir_walk_closure_lists(std::vector<MirFunction>& functions, const std::set<std::string>& taken);

// Replaces a list literal read only at constant in-range indexes by one local
// per element read; true when it replaced one.
bool mir_scalarize(MirFunction& f);

}  // namespace tovu::mir
