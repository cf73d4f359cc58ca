// A second copy of a looping function's body for calls whose parameters
// that work as numbers are numbers.
//
// A helper called from a closure (`list_map(0..(w), |x| box(img, x, y, w,
// h))`) gets its parameters as words: the closure's own are words, and so
// the helper's cannot be proved numbers over the program. Every `y + dy`,
// `w - 1` and the sums read from them then test tags, and what is worked
// out of them is a word as well; the window of a box blur summed in loops
// over -1..1 ran a quarter slower for it.
//
// The function is given two bodies. The entry tests, once per call, that
// each parameter its body does arithmetic on is a number (the word of a
// number: a boxed one, as +inf travels, takes the first body); when all
// are, each is copied into a local of its own as `p - 0` (the same number,
// -0 and NaN included) and the second body runs, which reads those locals
// and has locals of its own throughout, so that the proof of numbers sees
// its assignments apart from the first body's. The lowering's copies of
// the parameters into their locals stay in the entry, ahead of the tests,
// and any other parameter's local, and the return slot, is the same in
// both: a list handed in still moves into its local, keeps its one
// holder and may change in place.
//
// Only parameters worked out with in a loop, of functions of at most
// kMaxSplitStatements statements (the code doubles), neither closures
// nor the entry, and only for parameters not proved numbers already (the
// caller tells). Every statement keeps its frame and span, so a failure in
// either body reports what it reported, in the same frames.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "mir/optimizations/passes.h"

namespace tovu::mir {

namespace {

constexpr std::size_t kMaxSplitStatements = 400;

bool np_numeric_builtin(const std::string& name) {
    static const std::set<std::string> names{"clamp", "floor", "ceil", "round", "abs", "min", "max", "sqrt"};
    return names.count(name) > 0;
}

// A cycle among the blocks the entry reaches (the joins of `if` are
// numbered before their branches, so the numbers alone do not tell).
bool np_has_loop(const MirFunction& f) {
    enum : char { kUnseen, kOnPath, kDone };
    std::vector<char> state(f.blocks.size(), kUnseen);
    std::vector<std::pair<BlockId, std::vector<BlockId>>> path;
    state[0] = kOnPath;
    path.emplace_back(0, successors(f.blocks[0]));
    while (!path.empty()) {
        auto& [b, next] = path.back();
        if (next.empty()) {
            state[b] = kDone;
            path.pop_back();
            continue;
        }
        const BlockId s = next.back();
        next.pop_back();
        if (s >= f.blocks.size()) continue;
        if (state[s] == kOnPath) return true;
        if (state[s] == kUnseen) {
            state[s] = kOnPath;
            path.emplace_back(s, successors(f.blocks[s]));
        }
    }
    return false;
}

// The blocks that lie on a cycle: each one that reaches itself again.
std::vector<char> np_in_loop(const MirFunction& f) {
    const std::size_t n = f.blocks.size();
    std::vector<char> out(n, 0);
    for (BlockId b = 0; b < n; ++b) {
        std::vector<char> seen(n, 0);
        std::vector<BlockId> todo = successors(f.blocks[b]);
        while (!todo.empty() && !out[b]) {
            const BlockId t = todo.back();
            todo.pop_back();
            if (t >= n || seen[t]) continue;
            seen[t] = 1;
            if (t == b) out[b] = 1;
            for (BlockId s : successors(f.blocks[t])) todo.push_back(s);
        }
    }
    return out;
}

// The parameters the body does arithmetic on in a loop, read itself or
// through a local it was copied into. Order alone (`while i < n`) costs a
// tag test a round and leaves nothing worked out of it a word, so it
// does not pay for a second body.
std::vector<LocalId> np_numeric_params(const MirFunction& f) {
    std::vector<LocalId> holds(f.local_count(), 0);  // the parameter a local was copied from
    for (LocalId p = 1; p <= f.param_count; ++p) holds[p] = p;
    for (const auto& b : f.blocks)
        for (const auto& s : b.statements)
            if (s.kind == MirStatementKind::Use && s.operands[0].reads_local() && s.operands[0].local <= f.param_count &&
                s.operands[0].local >= 1 && s.dest < holds.size() && s.dest > f.param_count)
                holds[s.dest] = s.operands[0].local;
    std::vector<char> numeric(f.param_count + 1, 0);
    auto mark = [&](const MirOperand& o) {
        if (o.reads_local() && o.local < holds.size() && holds[o.local]) numeric[holds[o.local]] = 1;
    };
    const std::vector<char> looping = np_in_loop(f);
    for (BlockId bi = 0; bi < f.blocks.size(); ++bi) {
        if (!looping[bi]) continue;
        for (const auto& s : f.blocks[bi].statements) {
            if (s.kind == MirStatementKind::Binary && s.op <= static_cast<std::uint8_t>(MirBinOp::Rem)) {
                mark(s.operands[0]);
                mark(s.operands[1]);
            } else if (s.kind == MirStatementKind::Unary && s.op == static_cast<std::uint8_t>(MirUnOp::Neg)) {
                mark(s.operands[0]);
            } else if (s.kind == MirStatementKind::Call && s.callee().tag == MirConstant::FnRef &&
                       np_numeric_builtin(s.callee().constant.text)) {
                for (std::size_t a = 0; a < s.arg_count(); ++a) mark(s.arg(a));
            }
        }
    }
    std::vector<LocalId> out;
    for (LocalId p = 1; p <= f.param_count; ++p)
        if (numeric[p]) out.push_back(p);
    return out;
}

bool np_splittable(const MirFunction& f, const std::set<std::string>& taken) {
    if (f.closure || f.name == "__main__" || f.name == "main" || f.param_count == 0 || f.blocks.empty()) return false;
    if (f.statement_count() > kMaxSplitStatements || !np_has_loop(f)) return false;
    for (const auto& b : f.blocks) {
        // A jump back to the entry would run the shared copies again.
        if (!b.terminator) return false;
        for (BlockId t : successors(b))
            if (t == 0) return false;
        for (const auto& s : b.statements)
            if (s.kind == MirStatementKind::InlineAsm) return false;
    }
    // The builtins that count as arithmetic must be the built-ins.
    for (const auto& name : taken)
        if (np_numeric_builtin(name)) return false;
    return true;
}

template <typename Map>
void np_retarget(MirTerminator& t, Map&& to) {
    if (t.kind == MirTerminator::Goto) t.target = to(t.target);
    if (t.kind == MirTerminator::Switch) {
        for (auto& [key, b] : t.targets) b = to(b);
        t.default_target = to(t.default_target);
    }
}

// The leading statements of the entry that copy or move a parameter into a
// local of its own (the lowering's `_6 = copy _1` for each): they stay in
// the entry, before the tests, so that a parameter read once there still
// moves into its local, and both bodies read that local.
std::size_t np_prefix(const MirFunction& f) {
    const auto& sts = f.blocks[0].statements;
    std::size_t k = 0;
    while (k < sts.size() && sts[k].kind == MirStatementKind::Use && sts[k].operands[0].reads_local() &&
           sts[k].operands[0].local >= 1 && sts[k].operands[0].local <= f.param_count && sts[k].dest > f.param_count &&
           sts[k].dest < f.local_count())
        ++k;
    return k;
}

void np_split(MirFunction& f, const std::vector<LocalId>& params) {
    const LocalId count = f.local_count();
    const std::size_t prefix = np_prefix(f);
    std::vector<MirStatement> shared(f.blocks[0].statements.begin(),
                                     f.blocks[0].statements.begin() + static_cast<std::ptrdiff_t>(prefix));
    f.blocks[0].statements.erase(f.blocks[0].statements.begin(),
                                 f.blocks[0].statements.begin() + static_cast<std::ptrdiff_t>(prefix));
    // What holds each tested parameter once the shared statements ran: the
    // last local it went into, else itself.
    std::vector<LocalId> held(params.begin(), params.end());
    std::vector<char> is_param(count, 0), shared_local(count, 0);
    for (LocalId p : params) is_param[p] = 1;
    std::vector<std::pair<LocalId, LocalId>> copies_of;  // (local, what it holds) of tested parameters
    for (const auto& st : shared) {
        shared_local[st.dest] = 1;
        const LocalId from = st.operands[0].local;
        for (std::size_t i = 0; i < params.size(); ++i)
            if (params[i] == from) {
                held[i] = st.dest;
                copies_of.emplace_back(st.dest, from);
            }
    }
    std::vector<LocalId> local(count);
    for (LocalId l = 0; l < count; ++l) local[l] = l;
    // The second body: tested parameters and their locals as numbers of
    // its own, the other shared locals and parameters as they are,
    // everything else its own.
    std::vector<char> read_past(count, 0);
    for (const auto& b : f.blocks) {
        for (const auto& st : b.statements)
            for (const auto& o : st.operands)
                if (o.reads_local() && o.local < count) read_past[o.local] = 1;
        if (b.terminator && b.terminator->discr.reads_local() && b.terminator->discr.local < count)
            read_past[b.terminator->discr.local] = 1;
    }
    std::vector<LocalId> numbered;
    for (LocalId p : params)
        if (read_past[p]) numbered.push_back(p);
    for (const auto& [l, from] : copies_of) numbered.push_back(l);
    for (LocalId l : numbered) local[l] = f.add_local(MirLocalDecl{});
    for (LocalId l = f.param_count + 1; l < count; ++l) {
        if (shared_local[l]) continue;
        MirLocalDecl d = *f.decl(l);
        local[l] = f.add_local(std::move(d));
    }
    for (const auto& [l, from] : copies_of) {
        const MirLocalDecl* d = f.decl(l);
        if (d) f.locals[local[l] - f.param_count - 1] = *d;
    }
    auto renamed = [&](MirOperand o) {
        if (o.reads_local() && o.local < count) o.local = local[o.local];
        return o;
    };
    const BlockId n = f.blocks.size();
    std::vector<MirBlock> old = std::move(f.blocks);
    // The first body keeps its blocks but the entry, which moves to the
    // end; the second follows, then the copies' block and the tests.
    const BlockId first_entry = n, second = n + 1, copies = 2 * n + 1;
    auto in_first = [&](BlockId b) { return b == 0 ? first_entry : b; };
    auto in_second = [&](BlockId b) { return second + b; };
    f.blocks.assign(2 * n + 1 + params.size(), MirBlock{});
    for (BlockId b = 0; b < n; ++b) {
        MirBlock two = old[b];
        for (auto& st : two.statements) {
            for (auto& o : st.operands) o = renamed(o);
            if (st.dest < count) st.dest = local[st.dest];
            if (st.local < count) st.local = local[st.local];
        }
        two.terminator->discr = renamed(two.terminator->discr);
        np_retarget(*two.terminator, in_second);
        np_retarget(*old[b].terminator, in_first);
        f.blocks[in_second(b)] = std::move(two);
        f.blocks[in_first(b)] = std::move(old[b]);
    }
    // The copies: a parameter moved into its local is read no more.
    std::vector<char> moved(count, 0);
    for (const auto& st : shared)
        if (st.operands[0].tag == MirOperand::kMove) moved[st.operands[0].local] = 1;
    for (LocalId l : numbered)
        if (!moved[l])
            push_statement(f, copies, MirStatement::binary(local[l], MirBinOp::Sub, MirOperand::copy(l), MirOperand::number(0.0)));
    set_terminator(f, copies, MirTerminator::go_to(in_second(0)));
    f.blocks[0].statements = std::move(shared);
    // Block 0 tests the first parameter, each block after the copies the next.
    for (std::size_t i = 0; i < params.size(); ++i) {
        const BlockId at = i == 0 ? 0 : copies + i;
        const BlockId next = i + 1 < params.size() ? copies + i + 1 : copies;
        const LocalId is_number = f.add_local(MirLocalDecl{});
        push_statement(f, at, MirStatement::call(is_number, MirOperand::fn_ref(std::string(kIterationCounts)),
                                                 {MirOperand::copy(held[i])}));
        set_terminator(f, at, MirTerminator::branch(MirOperand::copy(is_number), next, first_entry));
    }
}

}  // namespace

std::size_t mir_split_number_params(std::vector<MirFunction>& functions, const std::set<std::string>& taken,
                                    const std::function<bool(const MirFunction&, LocalId)>& proved) {
    std::size_t split = 0;
    for (MirFunction& f : functions) {
        if (!np_splittable(f, taken)) continue;
        std::vector<LocalId> params = np_numeric_params(f);
        // Parameters every call hands a number are numbers in the one body.
        params.erase(std::remove_if(params.begin(), params.end(), [&](LocalId p) { return proved(f, p); }),
                     params.end());
        if (params.empty()) continue;
        np_split(f, params);
        ++split;
    }
    return split;
}

}  // namespace tovu::mir
