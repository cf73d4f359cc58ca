// Unrolls one small counted loop by four: three more copies of the loop's
// work go into the latch, each after a step of the counter, so one test of
// the exit covers four rounds.
//
// The copies run without the test, so the loop is unrolled only where that
// is proven to change nothing:
//  * the counter starts at a whole-number constant (its one write outside
//    the loop, which runs before the loop) and is written nowhere else but
//    by the latch's step of one;
//  * the header ends in `t = counter < bound` with a constant bound and
//    leaves the loop when t is false; the number of rounds is a multiple of
//    four, so every copy runs a round the loop would have run;
//  * the work runs straight through once per round (the middle blocks as a
//    chain in block order, or the header's statements before its test) and
//    the latch does nothing but the step; anything that runs only once per
//    four rounds would otherwise run too rarely.
// Numbers are f64 at run time: the counter stays exact below 2^52.
#include <cmath>

#include "mir/loop_utils.h"
#include "mir/optimizations/facts.h"
#include "mir/optimizations/passes.h"

namespace tovu::mir {

namespace {

constexpr std::size_t kMaxBodyBlocks = 6;
constexpr std::size_t kMaxBodyStatements = 30;
constexpr double kExact = 4503599627370496.0;  // 2^52

// The step is the integer constant 1; a float 1.0 is another statement.
bool is_one(const MirOperand& o) { return o.tag == MirConstant::Int && o.constant.i == 1; }

bool is_induction(const MirStatement& s) {
    return s.kind == MirStatementKind::Binary && s.bin_op() == MirBinOp::Add && s.operands[0].tag == MirOperand::kCopy &&
           s.operands[0].local == s.dest && is_one(s.operands[1]);
}

std::optional<double> numeric_value(const MirOperand& o) {
    if (o.tag == MirConstant::Int) return static_cast<double>(o.constant.i);
    if (o.tag == MirConstant::Float) return o.constant.f;
    return std::nullopt;
}

// The rounds a counter starting at `start` runs while below `bound`, when
// both are exact; nothing otherwise.
std::optional<double> rounds(double start, double bound) {
    if (!std::isfinite(bound) || std::fabs(bound) > kExact || std::fabs(start) > kExact) return std::nullopt;
    if (start != std::floor(start)) return std::nullopt;
    if (bound <= start) return 0.0;
    return std::ceil(bound - start);
}

// The loop runs its work for rounds the unrolled form runs too.
bool proven(const MirFunction& f, const LoopInfo& loop, LocalId x, const std::vector<BlockId>& middle, bool from_middle) {
    const MirBlock& h = f.blocks[loop.header];
    const BlockId latch = loop.latches[0];
    if (f.blocks[latch].statements.size() != 1) return false;
    if (!f.blocks[latch].terminator || f.blocks[latch].terminator->kind != MirTerminator::Goto ||
        f.blocks[latch].terminator->target != loop.header)
        return false;
    // The header's test.
    if (h.statements.empty() || !h.terminator || h.terminator->kind != MirTerminator::Switch) return false;
    if (from_middle && h.statements.size() != 1) return false;
    const MirStatement& test = h.statements.back();
    if (test.kind != MirStatementKind::Binary || test.bin_op() != MirBinOp::Lt ||
        test.operands[0].tag != MirOperand::kCopy || test.operands[0].local != x)
        return false;
    const std::optional<double> bound = numeric_value(test.operands[1]);
    if (!bound) return false;
    const MirTerminator& sw = *h.terminator;
    if (!sw.discr.reads_local() || sw.discr.local != test.dest) return false;
    const BlockId stay = switch_target(sw, true), leave = switch_target(sw, false);
    if (loop.body.count(leave)) return false;
    // The work as a chain: header -> middle blocks in order -> latch.
    BlockId at = stay;
    for (BlockId m : middle) {
        if (at != m) return false;
        const MirBlock& mb = f.blocks[m];
        if (!mb.terminator || mb.terminator->kind != MirTerminator::Goto) return false;
        if (!from_middle && !mb.statements.empty()) return false;
        at = mb.terminator->target;
    }
    if (at != latch) return false;
    // The counter: one constant start before the loop, the step in the loop.
    const LocalId n = f.local_count();
    if (x <= f.param_count || x >= n || test.dest == x) return false;
    std::optional<Place> start_at;
    std::optional<double> start;
    std::vector<LocalId> w;
    for (BlockId b = 0; b < f.blocks.size(); ++b)
        for (std::size_t k = 0; k < f.blocks[b].statements.size(); ++k) {
            const MirStatement& s = f.blocks[b].statements[k];
            w.clear();
            statement_writes(s, w);
            bool writes_x = false;
            for (LocalId l : w) writes_x |= l == x;
            if (!writes_x) continue;
            if (b == latch) continue;  // the step itself (the latch holds nothing else)
            if (start_at || loop.body.count(b) || s.kind != MirStatementKind::Use) return false;
            start = numeric_value(s.operands[0]);
            if (!start) return false;
            start_at = Place{b, k};
        }
    if (!start_at) return false;
    const Dominators dom = compute_dominators(f);
    if (!dom.dominates(start_at->block, loop.header) || start_at->block == loop.header) return false;
    const std::optional<double> r = rounds(*start, *bound);
    return r && std::fmod(*r, 4.0) == 0.0;
}

class LoopUnroll final : public MirPass {
public:
    bool run(MirFunction& f) const override {
        for (const LoopInfo& loop : find_loops(f)) {
            if (loop.header == 0 || loop.body.size() > kMaxBodyBlocks || loop.exits.size() > 1 ||
                loop.latches.size() != 1)
                continue;
            const BlockId latch = loop.latches[0];
            std::size_t inductions = 0, total = 0;
            LocalId x = 0;
            bool calls = false;
            for (const MirStatement& s : f.blocks[latch].statements)
                if (is_induction(s)) {
                    ++inductions;
                    x = s.dest;
                }
            for (BlockId b : loop.body)
                for (const MirStatement& s : f.blocks[b].statements) {
                    ++total;
                    calls |= s.kind == MirStatementKind::Call;
                }
            if (inductions != 1 || total > kMaxBodyStatements || calls) continue;
            std::vector<BlockId> middle;
            for (BlockId b : loop.body)
                if (b != loop.header && b != latch) middle.push_back(b);
            if (middle.empty() && loop.header == latch) continue;
            std::vector<MirStatement> work;
            for (BlockId m : middle)
                for (const MirStatement& s : f.blocks[m].statements) work.push_back(s);
            const bool from_middle = !work.empty();
            if (!from_middle) {
                const auto& hs = f.blocks[loop.header].statements;
                if (hs.size() > 1) work.assign(hs.begin(), hs.end() - 1);
            }
            if (work.empty() || !proven(f, loop, x, middle, from_middle)) continue;

            const MirStatement& step = f.blocks[latch].statements.front();
            MirStatement inc = MirStatement::binary(x, MirBinOp::Add, MirOperand::copy(x), step.operands[1]);
            std::vector<MirStatement> out;
            out.reserve(3 * (work.size() + 1) + f.blocks[latch].statements.size());
            for (int k = 0; k < 3; ++k) {
                out.push_back(inc);
                out.insert(out.end(), work.begin(), work.end());
            }
            for (auto& s : f.blocks[latch].statements) out.push_back(std::move(s));
            f.blocks[latch].statements = std::move(out);
            return true;
        }
        return false;
    }
};

}  // namespace

const MirPass& loop_unroll_pass() {
    static const LoopUnroll pass;
    return pass;
}

}  // namespace tovu::mir
