// Small builders for hand-written MIR in the optimiser's tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "lang/parser.h"
#include "mir/lower.h"
#include "mir/mir.h"

namespace mir_builders {

using namespace tovu::mir;

using Op = MirOperand;
using St = MirStatement;

inline Op c(LocalId l) { return Op::copy(l); }
inline Op mv(LocalId l) { return Op::move(l); }
inline Op i(std::int64_t v) { return Op::integer(v); }
inline Op fl(double v) { return Op::number(v); }
inline Op s(const char* t) { return Op::str(t); }
// Writes the tag MirConstant::Name twice, on the operand and on the constant inside it, so that
// the two agree.
inline Op name(const char* t) {
    Op o;
    o.tag = MirConstant::Name;
    o.constant.tag = MirConstant::Name;
    o.constant.text = t;
    return o;
}
inline St use(LocalId d, Op o) { return St::use(d, std::move(o)); }
inline St bin(LocalId d, MirBinOp op, Op l, Op r) { return St::binary(d, op, std::move(l), std::move(r)); }
inline St call(LocalId d, const char* f, std::vector<Op> args) { return St::call(d, Op::fn_ref(f), std::move(args)); }
// The callee is read from a local at run time, where call names it by text: call_local(3, 2,
// {c(1)}) prints as _3 = call copy _2(copy _1).
inline St call_local(LocalId d, LocalId callee, std::vector<Op> args) {
    return St::call(d, Op::copy(callee), std::move(args));
}
inline St list(LocalId d, std::vector<Op> elems) { return St::aggregate(d, std::move(elems)); }
inline St get(LocalId d, Op base, Op idx) { return St::index_get(d, std::move(base), std::move(idx)); }
// The operands go in the order base, index, value; dest keeps its default, as a store gives no
// result.
inline St set(Op base, Op idx, Op v) {
    St st;
    st.kind = MirStatementKind::IndexSet;
    st.operands = {std::move(base), std::move(idx), std::move(v)};
    return st;
}
// Fills in the kind and the local alone, so it suits statement kinds that need no operands and no
// dest.
inline St marker(MirStatementKind k, LocalId l) {
    St st;
    st.kind = k;
    st.local = l;
    return st;
}

// A block written without a terminator returns.
struct Blk {
    std::vector<St> statements;
    MirTerminator terminator = MirTerminator::ret();
};

inline MirTerminator go(BlockId t) { return MirTerminator::go_to(t); }
// A branch is a switch with one pair: br(c(1), 1, 2) prints as switch copy _1 [1: bb1, else: bb2].
inline MirTerminator br(Op cond, BlockId t, BlockId e) { return MirTerminator::branch(std::move(cond), t, e); }
inline MirTerminator unreachable() { return MirTerminator::unreachable(); }

// A function with `params` arguments and `locals` declared temporaries.
inline MirFunction fn(std::uint64_t params, std::size_t locals, std::vector<Blk> blocks, std::string fname = "f") {
    // Local _0 is the return value, the arguments follow from _1 and the temporaries come last:
    // fn(1, 3, ...) has argument _1 and temporaries _2 to _4.
    MirFunction f(std::move(fname), params);
    for (std::size_t k = 0; k < locals; ++k) f.add_local(MirLocalDecl{std::nullopt, MirType{}, true, true});
    // A block's place in the list is the id that go and br refer to, so the list has to start
    // empty.
    f.blocks.clear();
    for (auto& bl : blocks) {
        MirBlock mb;
        mb.statements = std::move(bl.statements);
        mb.terminator = std::move(bl.terminator);
        f.blocks.push_back(std::move(mb));
    }
    return f;
}

// The blocks only: "bb0: s; s; term | bb1: ...".
inline std::string body(const MirFunction& f) {
    std::string out;
    for (std::size_t k = 0; k < f.blocks.size(); ++k) {
        if (k) out += " | ";
        out += "bb" + std::to_string(k) + ":";
        for (const auto& st : f.blocks[k].statements) out += " " + mir_text(st) + ";";
        out += " " + (f.blocks[k].terminator ? mir_text(*f.blocks[k].terminator) : std::string("(open)"));
    }
    return out;
}

// The text of function `fname` of a whole program's source as the JIT
// road lowers it at each of `levels`; empty when the source does not parse
// or has no such function.
inline std::vector<std::string> lowered_texts(const std::string& source, const std::string& fname,
                                              const std::vector<int>& levels) {
    auto parsed = tovu::lang::tokenize_and_parse(source);
    if (!parsed.ok()) return {};
    std::vector<std::string> texts;
    for (int level : levels) {
        // The level is narrowed to eight bits, so callers have to stay within 0 to 255.
        const MirProgram p = lower_reached_and_optimize(parsed.items, static_cast<std::uint8_t>(level));
        const MirFunction* f = p.find(fname);
        // One level without the function drops the texts gathered so far; a result that is not
        // empty has one text for each level, in the order of levels.
        if (!f) return {};
        texts.push_back(mir_text(*f));
    }
    return texts;
}

}  // namespace mir_builders
