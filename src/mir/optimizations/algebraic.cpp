// t = u * c1 (t written once) and y = t / c2 becomes y = u * (c1 / c2) when
// c2 divides c1 exactly and the f64 result is unchanged. Every number runs as
// an f64, so with a u of unknown value the product may round or overflow
// where the rewritten one does not ((0.1 * 6) / 3 is not 0.1 * 2). The fold
// is made only when every value u can hold is known: u is a constant, or a
// local (not an argument) whose every write is an integer constant, read in
// t's block with no write of it between t and the division. Each of those
// values is checked.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <vector>

#include "mir/optimizations/facts.h"
#include "mir/optimizations/fold_rules.h"
#include "mir/optimizations/passes.h"

namespace tovu::mir {

namespace {

std::optional<double> as_double(const MirOperand& o) {
    if (o.tag == MirConstant::Int) return exact_double(o.constant.i);
    if (o.tag == MirConstant::Float) return o.constant.f;
    return std::nullopt;
}

// Same f64 bits from (u * c1) / c2 and u * (c1 / c2).
bool unchanged(const MirOperand& u, std::int64_t c1, std::int64_t c2, std::int64_t q) {
    auto du = as_double(u);
    auto d1 = exact_double(c1), d2 = exact_double(c2), dq = exact_double(q);
    if (!du || !d1 || !d2 || !dq) return false;
    const double before = (*du * *d1) / *d2;
    const double after = *du * *dq;
    return std::memcmp(&before, &after, sizeof before) == 0;
}

// The integer constants a local may hold, when every write of it is one
// (none when it is an argument, borrowed, stored into or given another value).
std::optional<std::vector<std::int64_t>> constant_values(const MirFunction& f, LocalId u) {
    if (u <= f.param_count) return std::nullopt;
    std::vector<std::int64_t> values;
    std::vector<LocalId> w;
    for (const auto& b : f.blocks)
        for (const auto& s : b.statements) {
            w.clear();
            statement_writes(s, w);
            if (std::find(w.begin(), w.end(), u) == w.end()) continue;
            if (s.kind != MirStatementKind::Use || s.dest != u || s.operands[0].tag != MirConstant::Int)
                return std::nullopt;
            values.push_back(s.operands[0].constant.i);
        }
    if (values.empty()) return std::nullopt;
    return values;
}

bool writes_between(const MirBlock& b, std::size_t from, std::size_t to, LocalId u) {
    std::vector<LocalId> w;
    for (std::size_t k = from + 1; k < to; ++k) {
        w.clear();
        statement_writes(b.statements[k], w);
        if (std::find(w.begin(), w.end(), u) != w.end()) return true;
    }
    return false;
}

// Same f64 bits for every value u may hold at the division.
bool exact_for(const MirFunction& f, const MirOperand& u, Place def, Place use, std::int64_t c1, std::int64_t c2,
               std::int64_t q) {
    if (u.is_constant()) return unchanged(u, c1, c2, q);
    if (u.tag != MirOperand::kCopy || def.block != use.block ||
        writes_between(f.blocks[def.block], def.index, use.index, u.local))
        return false;
    auto values = constant_values(f, u.local);
    if (!values) return false;
    for (std::int64_t v : *values)
        if (!unchanged(MirOperand::integer(v), c1, c2, q)) return false;
    return true;
}

class Algebraic final : public MirPass {
public:
    bool run(MirFunction& f) const override {
        if (f.blocks.empty()) return false;
        // A product is the same wherever its one write runs, in a loop or not.
        const WriteCounts count(f, {});
        const Dominators dom = compute_dominators(f);
        std::unordered_map<LocalId, std::pair<MirStatement, Place>> def;
        for (BlockId b = 0; b < f.blocks.size(); ++b)
            for (std::size_t i = 0; i < f.blocks[b].statements.size(); ++i) {
                const MirStatement& s = f.blocks[b].statements[i];
                if (is_assign(s.kind) && count.of(s.dest) == 1) def[s.dest] = {s, {b, i}};
            }
        bool changed = false;
        for (BlockId bi = 0; bi < f.blocks.size(); ++bi)
            for (std::size_t si = 0; si < f.blocks[bi].statements.size(); ++si) {
                MirStatement& s = f.blocks[bi].statements[si];
                if (s.kind != MirStatementKind::Binary || s.bin_op() != MirBinOp::Div) continue;
                const MirOperand& t = s.operands[0];
                const MirOperand& c2o = s.operands[1];
                if (t.tag != MirOperand::kCopy || c2o.tag != MirConstant::Int || c2o.constant.i == 0) continue;
                auto it = def.find(t.local);
                if (it == def.end() || it->second.first.kind != MirStatementKind::Binary ||
                    it->second.first.bin_op() != MirBinOp::Mul || !strictly_dominates(dom, it->second.second, {bi, si}))
                    continue;
                const MirStatement& prod = it->second.first;
                const std::int64_t c2 = c2o.constant.i;
                std::optional<MirOperand> u;
                std::int64_t c1 = 0;
                if (prod.operands[1].tag == MirConstant::Int) {
                    c1 = prod.operands[1].constant.i;
                    if (c1 % c2 != 0) continue;
                    u = prod.operands[0];
                } else if (prod.operands[0].tag == MirConstant::Int && prod.operands[0].constant.i % c2 == 0) {
                    c1 = prod.operands[0].constant.i;
                    u = prod.operands[1];
                } else {
                    continue;
                }
                if (c2 == -1 && c1 == INT64_MIN) continue;
                const std::int64_t q = c1 / c2;
                if (!exact_for(f, *u, it->second.second, {bi, si}, c1, c2, q)) continue;
                MirStatement r = MirStatement::binary(s.dest, MirBinOp::Mul, *u, MirOperand::integer(q));
                r.span = s.span;
                s = std::move(r);
                changed = true;
            }
        return changed;
    }
};

}  // namespace

const MirPass& algebraic_pass() {
    static const Algebraic pass;
    return pass;
}

}  // namespace tovu::mir
