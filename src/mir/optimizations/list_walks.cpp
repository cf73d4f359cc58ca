// `list_find(xs, |x| ...)`, `list_filter(xs, |x| ...)` and `list_map(xs,
// |x| ...)` of a closure written at the call: lowered, each makes a
// closure value (a record and its captures) and hands it to the built-in,
// which calls it back through the runtime once per item. On the short
// lists programs search most (a chord's notes, a row's parts) making the
// closure and the way in and out of the runtime cost more than the items'
// tests. Where the closure is made for that call alone, a list of fewer
// than kLeastWhole items is walked in the caller's own code, the closure's
// body copied into it with the closure's frame kept for the trace and the
// captures read where they lie; a longer one is handed to the built-in.
//
// The walk gives what the built-in gives: a value that is not a list finds
// unit and maps and filters to the empty list; a find or a filter keeps an
// item only for an answer of `true` itself; a map's answers are pushed in
// order onto a list the walk alone holds.
#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "lang/ast.h"
#include "mir/optimizations/facts.h"
#include "mir/optimizations/inline_site.h"
#include "mir/optimizations/passes.h"

namespace tovu::mir {

namespace list_walks {

enum class Walk { Find, Filter, Map };

// Items of the shortest list left to the built-in. The built-in reads a
// closure's shape from 8 items on, but the tables searched most (the eight
// lines of a board of nine, the cells of a board) are a little longer than
// that and their tests seldom a shape: walked here, their items are read
// where they lie and no closure is made per search.
constexpr std::size_t kLeastWhole = 16;

std::optional<Walk> walk_of(const MirStatement& s) {
    if (calls_named(s, "list_find", 2)) return Walk::Find;
    if (calls_named(s, "list_filter", 2)) return Walk::Filter;
    if (calls_named(s, "list_map", 2)) return Walk::Map;
    return std::nullopt;
}

// The closure's function may be copied into a walk: one parameter of its
// own and one per capture, a body the copier takes, and no closure made
// inside it (which would capture the caller's names). A function the body
// calls takes the index past the copy's `<closure>` frame, which stands
// in its trace, as the closure's call would have left them.
bool copyable(const MirFunction& fn, std::size_t captures) {
    if (!fn.closure || !fn.source || fn.source->params.size() != 1 || fn.captures.size() != captures ||
        fn.param_count != 1 + captures || !inline_shape_ok(fn))
        return false;
    for (const MirBlock& b : fn.blocks)
        for (const MirStatement& s : b.statements)
            if (s.kind == MirStatementKind::Call && s.callee().tag == MirConstant::FnRef &&
                s.callee().constant.text == kMakeClosure)
                return false;
    return true;
}

// Whether the closure's body may call back into `host`: a call of a value,
// or of a function from which `host` is reached by calls by name. Such a
// walk stays a call, whose frames a run into the depth limit names as the
// interpreter does.
bool may_reach(const std::vector<MirFunction>& functions, const MirFunction& body, const std::string& host) {
    std::unordered_map<std::string_view, const MirFunction*> by_name;
    for (const MirFunction& g : functions) by_name.insert_or_assign(g.name, &g);
    std::vector<const MirFunction*> todo{&body};
    std::set<std::string_view> seen;
    while (!todo.empty()) {
        const MirFunction* g = todo.back();
        todo.pop_back();
        for (const MirBlock& b : g->blocks)
            for (const MirStatement& x : b.statements) {
                if (x.kind != MirStatementKind::Call) continue;
                if (x.callee().tag != MirConstant::FnRef) return true;
                const std::string& name = x.callee().constant.text;
                if (name == host) return true;
                const auto it = by_name.find(name);
                if (it != by_name.end() && seen.insert(it->first).second) todo.push_back(it->second);
            }
    }
    return false;
}

LocalId temp(MirFunction& f, bool mut) { return f.add_local(MirLocalDecl{std::nullopt, MirType{}, mut, true}); }

MirStatement in_frame(MirStatement s, std::uint32_t frame) {
    s.frame = frame;
    return s;
}

MirOperand read_of(const MirOperand& o) {
    if (o.tag == MirOperand::kMove) return MirOperand::copy(o.local);
    return o;
}

// In the copy's blocks [first, last), a local of the copy (from `base`
// on) whose one assignment copies a caller's local or a constant (the
// parameters bound to the item and the captures, and the body's own copy
// of its parameter) is read as what it copies: the caller's locals do not
// change inside the copy, and each copy of a list or a record would count
// a holder more and let it go again every round.
void read_through_copies(MirFunction& f, LocalId base, BlockId first, BlockId last) {
    for (bool changed = true; changed;) {
        changed = false;
        std::vector<std::uint32_t> defs(f.local_count(), 0);
        for (const MirBlock& blk : f.blocks)
            for (const MirStatement& x : blk.statements)
                if (std::optional<LocalId> d = statement_def(x); d && *d < defs.size()) ++defs[*d];
        for (BlockId b = first; b < last && !changed; ++b) {
            std::vector<MirStatement>& st = f.blocks[b].statements;
            for (std::size_t i = 0; i < st.size(); ++i) {
                const MirStatement& x = st[i];
                if (x.kind != MirStatementKind::Use || x.dest < base || defs[x.dest] != 1 || x.operands.size() != 1)
                    continue;
                const MirOperand& from = x.operands[0];
                if (!(from.is_constant() || (from.reads_local() && from.local < base))) continue;
                const LocalId l = x.dest;
                const MirOperand to = read_of(from);
                st.erase(st.begin() + static_cast<std::ptrdiff_t>(i));
                for (BlockId c = first; c < last; ++c) {
                    for (MirStatement& y : f.blocks[c].statements)
                        for (MirOperand& o : y.operands)
                            if (o.reads_local() && o.local == l) o = to;
                    if (MirTerminator* t = f.blocks[c].terminator ? &*f.blocks[c].terminator : nullptr;
                        t && t->kind == MirTerminator::Switch && t->discr.reads_local() && t->discr.local == l)
                        t->discr = to;
                }
                changed = true;
                break;
            }
        }
    }
}

// A range of a few whole numbers written with constants (`0..9`), made
// in block b before statement k into the walk's list and read by the walk
// alone: the statement that makes it, taken out of the block, with its
// first number and its count. The walk then counts through the numbers
// instead of making the list of them per search (`list_filter(0..9, |i|
// b[i] == 0)`, a board's free cells); a range this short cannot fail.
struct CountedRange {
    MirStatement made;
    double first = 0;
    std::size_t count = 0;
};

std::optional<CountedRange> take_counted_range(MirFunction& f, BlockId b, std::size_t& k, const MirOperand& list,
                                               const std::vector<std::size_t>& reads) {
    if (!list.reads_local() || list.local >= reads.size() || reads[list.local] != 1) return std::nullopt;
    std::vector<MirStatement>& st = f.blocks[b].statements;
    std::vector<LocalId> writes;
    for (std::size_t j = k; j-- > 0;) {
        writes.clear();
        statement_writes(st[j], writes);
        if (std::find(writes.begin(), writes.end(), list.local) == writes.end()) continue;
        const MirStatement& s = st[j];
        if (!calls_named(s, "__tovu_range", 2) || s.dest != list.local) return std::nullopt;
        const MirOperand& lo = s.arg(0);
        const MirOperand& hi = s.arg(1);
        auto number = [](const MirOperand& o) -> std::optional<double> {
            if (o.tag == MirConstant::Float) return o.constant.f;
            if (o.tag == MirConstant::Int) return static_cast<double>(o.constant.i);
            return std::nullopt;
        };
        const std::optional<double> from = number(lo), to = number(hi);
        if (!from || !to) return std::nullopt;
        const double a = *from, z = *to;
        if (!(a == std::floor(a) && z == std::floor(z) && std::fabs(a) < 1e9 && std::fabs(z) < 1e9)) return std::nullopt;
        const double n = z > a ? z - a : 0;
        if (n >= static_cast<double>(kLeastWhole)) return std::nullopt;
        CountedRange r{s, a, static_cast<std::size_t>(n)};
        st.erase(st.begin() + static_cast<std::ptrdiff_t>(j));
        --k;
        return r;
    }
    return std::nullopt;
}

// Replaces statements k (the closure made) and k + 1 (the call) of block
// b by the walk.
BlockId make_walk(MirFunction& f, BlockId b, std::size_t k, Walk walk, const MirFunction& fn,
                  const std::vector<std::size_t>& reads) {
    const std::optional<CountedRange> range =
        take_counted_range(f, b, k, read_of(f.blocks[b].statements[k + 1].arg(0)), reads);
    const MirStatement make = f.blocks[b].statements[k];
    const MirStatement call = f.blocks[b].statements[k + 1];
    const std::uint32_t frame = call.frame;
    const MirOperand list = read_of(call.arg(0));
    const LocalId dest = call.dest;

    const LocalId rounds = temp(f, false), counts = temp(f, false), at = temp(f, true), answer = temp(f, true);
    const LocalId item = temp(f, true), more = temp(f, true), result = temp(f, true), hit = temp(f, true);

    // The statements after the call, and the block's end, go on after the walk.
    MirBlock after;
    auto& st = f.blocks[b].statements;
    after.statements.assign(st.begin() + static_cast<std::ptrdiff_t>(k) + 2, st.end());
    after.terminator = std::move(f.blocks[b].terminator);
    st.erase(st.begin() + static_cast<std::ptrdiff_t>(k), st.end());

    const BlockId head = f.add_block(), body = f.add_block(), keep = f.add_block(), step = f.add_block(),
                  done = f.add_block(), test_short = f.add_block(), whole = f.add_block();
    // A list's rounds are its items; a number "counts", and anything else
    // has no rounds: neither is walked.
    if (range) {
        push_statement(f, b, in_frame(MirStatement::use(rounds, MirOperand::number(static_cast<double>(range->count))), frame));
        push_statement(f, b, in_frame(MirStatement::use(counts, MirOperand::boolean(false)), frame));
    } else {
        push_statement(f, b, in_frame(MirStatement::call(rounds, MirOperand::fn_ref(std::string(kIterationRounds)), {list}), frame));
        push_statement(f, b, in_frame(MirStatement::call(counts, MirOperand::fn_ref(std::string(kIterationCounts)), {list}), frame));
    }
    push_statement(f, b, in_frame(MirStatement::use(at, MirOperand::number(0.0)), frame));
    if (walk == Walk::Find) push_statement(f, b, in_frame(MirStatement::use(answer, MirOperand::unit()), frame));
    else push_statement(f, b, in_frame(MirStatement::aggregate(answer, {}), frame));
    set_terminator(f, b, MirTerminator::branch(MirOperand::copy(counts), done, test_short));

    // A long list goes to the built-in as written: it reads the closure's
    // shape (a part compared where it lies, sums worked out natively)
    // instead of running the body per item.
    push_statement(f, test_short, in_frame(MirStatement::binary(more, MirBinOp::Lt, MirOperand::copy(rounds), MirOperand::number(static_cast<double>(kLeastWhole))), frame));
    set_terminator(f, test_short, MirTerminator::branch(MirOperand::copy(more), head, whole));
    MirStatement whole_call = call;
    whole_call.dest = answer;
    // (Never taken for a counted range, which is shorter; its list is made
    // here all the same, so that the block reads what it names.)
    if (range) f.blocks[whole].statements.push_back(range->made);
    f.blocks[whole].statements.push_back(make);
    f.blocks[whole].statements.push_back(std::move(whole_call));
    set_terminator(f, whole, MirTerminator::go_to(done));

    push_statement(f, head, in_frame(MirStatement::binary(more, MirBinOp::Lt, MirOperand::copy(at), MirOperand::copy(rounds)), frame));
    set_terminator(f, head, MirTerminator::branch(MirOperand::copy(more), body, done));

    // The item of a counted range is its number.
    auto item_at = [&](LocalId to) {
        return range ? MirStatement::binary(to, MirBinOp::Add, MirOperand::number(range->first), MirOperand::copy(at))
                     : MirStatement::index_get(to, list, MirOperand::copy(at));
    };
    push_statement(f, body, in_frame(item_at(item), frame));
    std::vector<MirOperand> args{MirOperand::copy(item)};
    for (std::size_t c = 1; c < make.arg_count(); ++c) args.push_back(read_of(make.arg(c)));
    push_statement(f, body, in_frame(MirStatement::call(result, MirOperand::fn_ref(fn.name), std::move(args)), frame));
    const std::size_t call_at = f.blocks[body].statements.size() - 1;
    if (walk == Walk::Map) {
        set_terminator(f, body, MirTerminator::go_to(keep));
    } else {
        push_statement(f, body, in_frame(MirStatement::binary(hit, MirBinOp::Eq, MirOperand::copy(result), MirOperand::boolean(true)), frame));
        set_terminator(f, body, MirTerminator::branch(MirOperand::copy(hit), keep, step));
    }

    switch (walk) {
        case Walk::Find:
            // The answer is the item read again where it lies: the item's
            // local is then read only by the body, so the code generator
            // may show it where it lies in the list (a line of a table
            // read for three cells) instead of copying it every round.
            // Nothing changes the list during the walk.
            push_statement(f, keep, in_frame(item_at(answer), frame));
            set_terminator(f, keep, MirTerminator::go_to(done));
            break;
        case Walk::Filter:
        case Walk::Map: {
            const MirOperand kept = walk == Walk::Map ? MirOperand::copy(result) : MirOperand::copy(item);
            push_statement(f, keep, in_frame(MirStatement::call(answer, MirOperand::fn_ref("list_push"), {MirOperand::move(answer), kept}), frame));
            set_terminator(f, keep, MirTerminator::go_to(step));
            break;
        }
    }
    push_statement(f, step, in_frame(MirStatement::binary(at, MirBinOp::Add, MirOperand::copy(at), MirOperand::number(1.0)), frame));
    set_terminator(f, step, MirTerminator::go_to(head));

    // The walk's answer. Its item and the copy's locals keep what they
    // last held, as a `for` loop's name does: each has one assignment, so
    // the code generator may read an item where it lies in its list.
    push_statement(f, done, in_frame(MirStatement::use(dest, MirOperand::move(answer)), frame));
    const BlockId rest = f.add_block();
    set_terminator(f, done, MirTerminator::go_to(rest));
    f.blocks[rest] = std::move(after);

    std::uint32_t own = 0;
    const LocalId base = f.local_count();
    const auto [first, last] = inline_site(f, body, call_at, fn, &own);
    if (own != 0) {
        f.frames[own - 1].callee = "<closure>";
        // The closure's call would have tested the depth limit (a body
        // that calls back into its caller may run deep).
        for (std::size_t k = own; k <= f.frames.size(); ++k) f.frames[k - 1].depth_tested = true;
    }
    read_through_copies(f, base, first, last);
    return whole;
}

}  // namespace list_walks

std::size_t mir_walk_closure_lists(std::vector<MirFunction>& functions, const std::set<std::string>& taken) {
    for (const char* name : {"list_find", "list_filter", "list_map", "list_push"})
        if (taken.count(name)) return 0;
    if (names_script_load(functions)) return 0;
    std::unordered_map<std::string, std::size_t> closures;
    for (std::size_t i = 0; i < functions.size(); ++i) {
        const MirFunction& f = functions[i];
        if (f.name == "list_find" || f.name == "list_filter" || f.name == "list_map" || f.name == "list_push")
            return 0;
        if (f.closure) closures.emplace(f.name, i);
    }
    std::size_t made = 0;
    for (std::size_t fi = 0; fi < functions.size(); ++fi) {
        // A closure's own searches and maps (rows of rows mapped by nested
        // list_maps) stay calls: there the walk cost more than it spared.
        // A closure's own searches and filters are walked too (a test of
        // each note inside a test of each type makes one closure per item
        // otherwise); its maps stay calls, whose answers a walk inside a
        // map's closure was found to build dearer.
        const bool in_closure = functions[fi].closure;
        std::vector<std::size_t> reads;
        // The blocks that hand a long list to the built-in keep its call.
        std::set<BlockId> whole;
        for (BlockId b = 0; b < functions[fi].blocks.size(); ++b) {
            if (whole.count(b)) continue;
            for (std::size_t k = 0; k + 1 < functions[fi].blocks[b].statements.size(); ++k) {
                MirFunction& f = functions[fi];
                const std::vector<MirStatement>& st = f.blocks[b].statements;
                const MirStatement& make = st[k];
                const MirStatement& call = st[k + 1];
                if (make.kind != MirStatementKind::Call || make.callee().tag != MirConstant::FnRef ||
                    make.callee().constant.text != kMakeClosure || make.arg_count() < 1 ||
                    make.arg(0).tag != MirConstant::Str)
                    continue;
                const std::optional<list_walks::Walk> walk = list_walks::walk_of(call);
                if (!walk || !call.arg(1).reads_local() || call.arg(1).local != make.dest) continue;
                if (in_closure && *walk == list_walks::Walk::Map) continue;
                if (!call.arg(0).reads_local() || call.arg(0).local == make.dest || call.arg(0).local == call.dest)
                    continue;
                if (make.frame != call.frame) continue;
                const auto c = closures.find(make.arg(0).constant.text);
                if (c == closures.end() || c->second == fi) continue;
                if (!list_walks::copyable(functions[c->second], make.arg_count() - 1)) continue;
                if (list_walks::may_reach(functions, functions[c->second], f.name)) continue;
                if (reads.empty()) reads = local_read_counts(f);
                if (make.dest >= reads.size() || reads[make.dest] != 1) continue;
                // The callee is copied from a function of the same vector:
                // take a copy first, since the vector is not grown here but
                // the caller is changed in place.
                const MirFunction fn = functions[c->second];
                whole.insert(list_walks::make_walk(f, b, k, *walk, fn, reads));
                reads.clear();
                ++made;
            }
        }
    }
    return made;
}

}  // namespace tovu::mir
