// Vectorisation of one counted loop that walks lists element by element:
// four elements per round while `counter < bound - 3`, then an unchanged
// copy of the loop for the rest.
//
// Only for a code generator that lowers the vector statements (Splat,
// VecLoad, VecStore, Ternary): the pass object made for one that does not
// leaves every function alone. Where it runs, it takes only loops in which
// the four lanes are proven independent:
//  * the loop is a header holding just `t = counter < bound` and a latch
//    (the only other block) holding the work and the step of one, entered
//    from outside (its header is not the entry);
//  * every statement of the work is rewritten: element loads at the
//    counter, arithmetic (+ - * /) on loaded values and on locals the loop
//    never writes, and element stores of computed values at the counter;
//  * the lists stored into are neither loaded from nor otherwise written in
//    the loop, each is stored once per round, and the bound is not written
//    in it; a value computed in the loop is read only inside it, and a
//    product fused into a multiply-add is read by nothing but the add.
#include <map>
#include <set>
#include <unordered_map>

#include "mir/loop_utils.h"
#include "mir/optimizations/facts.h"
#include "mir/optimizations/passes.h"

namespace tovu::mir {

namespace {

constexpr std::uint64_t kLanes = 4;

// The step is the integer constant 1; a float 1.0 is another statement.
bool vectorize_is_one(const MirOperand& o) { return o.tag == MirConstant::Int && o.constant.i == 1; }
bool vectorize_is_induction(const MirStatement& s) {
    return s.kind == MirStatementKind::Binary && s.bin_op() == MirBinOp::Add && s.operands[0].tag == MirOperand::kCopy &&
           s.operands[0].local == s.dest && vectorize_is_one(s.operands[1]);
}
bool is_vector_kind(MirStatementKind k) {
    return k == MirStatementKind::Splat || k == MirStatementKind::VecLoad || k == MirStatementKind::VecStore ||
           k == MirStatementKind::Ternary;
}
bool reads_counter(const MirOperand& o, LocalId x) { return o.tag == MirOperand::kCopy && o.local == x; }
bool is_lane_arith(MirBinOp op) {
    return op == MirBinOp::Add || op == MirBinOp::Sub || op == MirBinOp::Mul || op == MirBinOp::Div;
}

struct VectorizeCandidate {
    BlockId header = 0, latch = 0;
    LocalId x = 0;
    std::size_t test = 0;  // position of the test in the header
};

// The selection's own conditions, in order; the loop's counter on success.
std::optional<VectorizeCandidate> select(const MirFunction& f, const LoopInfo& loop) {
    for (BlockId b : loop.body)
        for (const auto& s : f.blocks[b].statements)
            if (is_vector_kind(s.kind)) return std::nullopt;
    VectorizeCandidate c;
    c.header = loop.header;
    c.latch = loop.latches.at(0);
    std::size_t inductions = 0;
    for (const auto& s : f.blocks[c.latch].statements)
        if (vectorize_is_induction(s)) {
            ++inductions;
            c.x = s.dest;
        }
    if (inductions != 1) return std::nullopt;
    const MirBlock& h = f.blocks[c.header];
    if (!h.terminator || h.terminator->kind != MirTerminator::Switch) return std::nullopt;
    bool test = false;
    for (std::size_t k = 0; k < h.statements.size(); ++k) {
        const MirStatement& s = h.statements[k];
        if (s.kind == MirStatementKind::Binary && s.bin_op() == MirBinOp::Lt && reads_counter(s.operands[0], c.x) &&
            !test) {
            test = true;
            c.test = k;
        }
    }
    if (!test) return std::nullopt;
    bool load = false;
    for (BlockId b : loop.body)
        for (const auto& s : f.blocks[b].statements)
            load |= s.kind == MirStatementKind::IndexGet && reads_counter(s.operands[1], c.x);
    if (!load || loop.exits.size() > 1) return std::nullopt;
    return c;
}

// Lane independence and the other facts the rewrite relies on.
bool vectorize_proven(const MirFunction& f, const LoopInfo& loop, const VectorizeCandidate& c) {
    if (c.header == 0 || loop.body.size() != 2 || c.header == c.latch) return false;
    const MirBlock& h = f.blocks[c.header];
    if (h.statements.size() != 1) return false;
    const MirStatement& test = h.statements[0];
    const MirTerminator& sw = *h.terminator;
    if (!sw.discr.reads_local() || sw.discr.local != test.dest) return false;
    if (switch_target(sw, true) != c.latch || loop.body.count(switch_target(sw, false))) return false;
    const MirBlock& l = f.blocks[c.latch];
    if (!l.terminator || l.terminator->kind != MirTerminator::Goto || l.terminator->target != c.header) return false;
    if (l.statements.empty() || !vectorize_is_induction(l.statements.back())) return false;

    std::set<LocalId> written_in_loop;  // by anything but the stores
    std::vector<LocalId> w;
    for (BlockId b : loop.body)
        for (const auto& s : f.blocks[b].statements) {
            if (s.kind == MirStatementKind::IndexSet) continue;
            w.clear();
            statement_writes(s, w);
            written_in_loop.insert(w.begin(), w.end());
        }
    const MirOperand& bound = test.operands[1];
    if (bound.reads_local() && written_in_loop.count(bound.local)) return false;
    if (!bound.reads_local() && bound.tag != MirConstant::Int && bound.tag != MirConstant::Float) return false;

    // Walk the work in order, tracking which locals hold four lanes.
    std::set<LocalId> lanes, loaded_from, stored_into;
    for (std::size_t k = 0; k + 1 < l.statements.size(); ++k) {
        const MirStatement& s = l.statements[k];
        auto invariant = [&](const MirOperand& o) {
            return o.tag == MirOperand::kCopy && !written_in_loop.count(o.local) && o.local != c.x;
        };
        auto lane = [&](const MirOperand& o) { return o.tag == MirOperand::kCopy && lanes.count(o.local); };
        switch (s.kind) {
            case MirStatementKind::IndexGet:
                if (!reads_counter(s.operands[1], c.x) || !invariant(s.operands[0]) || lanes.count(s.dest)) return false;
                loaded_from.insert(s.operands[0].local);
                lanes.insert(s.dest);
                break;
            case MirStatementKind::Binary: {
                const MirOperand& a = s.operands[0];
                const MirOperand& b = s.operands[1];
                if (!is_lane_arith(s.bin_op()) || !(lane(a) || lane(b))) return false;
                if (!(lane(a) || invariant(a)) || !(lane(b) || invariant(b)) || lanes.count(s.dest)) return false;
                lanes.insert(s.dest);
                break;
            }
            case MirStatementKind::IndexSet:
                if (!reads_counter(s.operands[1], c.x) || !lane(s.operands[2])) return false;
                if (!s.operands[0].reads_local() || s.operands[0].tag != MirOperand::kCopy) return false;
                if (!stored_into.insert(s.operands[0].local).second) return false;
                break;
            default: return false;
        }
    }
    for (LocalId b : stored_into)
        if (loaded_from.count(b) || written_in_loop.count(b) || b == c.x) return false;
    // Lane values live only in the loop, each written once in the function.
    std::map<LocalId, std::size_t> writes, reads_outside, reads_inside;
    std::vector<LocalId> u;
    for (BlockId b = 0; b < f.blocks.size(); ++b) {
        for (const auto& s : f.blocks[b].statements) {
            w.clear();
            statement_writes(s, w);
            for (LocalId x : w) ++writes[x];
            u.clear();
            statement_uses(s, u);
            for (LocalId x : u) ++(loop.body.count(b) ? reads_inside : reads_outside)[x];
        }
        if (f.blocks[b].terminator && f.blocks[b].terminator->kind == MirTerminator::Switch &&
            f.blocks[b].terminator->discr.reads_local())
            ++(loop.body.count(b) ? reads_inside : reads_outside)[f.blocks[b].terminator->discr.local];
    }
    for (LocalId v : lanes)
        if (writes[v] != 1 || reads_outside[v] != 0 || v == 0) return false;
    // A product fused into the next add is read by that add only.
    for (std::size_t k = 0; k + 1 < l.statements.size(); ++k) {
        const MirStatement& m = l.statements[k];
        const MirStatement& a = l.statements[k + 1];
        if (m.kind != MirStatementKind::Binary || m.bin_op() != MirBinOp::Mul) continue;
        if (a.kind != MirStatementKind::Binary || a.bin_op() != MirBinOp::Add) continue;
        const bool fused = a.operands[0] == MirOperand::copy(m.dest) || a.operands[1] == MirOperand::copy(m.dest);
        if (fused && reads_inside[m.dest] != 1) return false;
    }
    return true;
}

MirStatement spanned(MirStatement s, Span span) {
    s.span = span;
    return s;
}

void transform(MirFunction& f, const LoopInfo& loop, const VectorizeCandidate& c) {
    const BlockId h = c.header;
    const std::map<BlockId, BlockId> copies = copy_loop_blocks(f, loop.body);
    std::set<BlockId> copy_blocks;
    for (const auto& [from, to] : copies) copy_blocks.insert(to);
    const BlockId h_copy = copies.at(h);

    MirLocalDecl limit_decl{std::string("vec_limit"), MirType{MirType::Int, {}}, false, true};
    const LocalId v = f.add_local(std::move(limit_decl));
    const MirOperand bound = f.blocks[h].statements[c.test].operands[1];
    const BlockId pre = f.blocks.size();
    MirBlock pb;
    pb.statements.push_back(MirStatement::binary(v, MirBinOp::Sub, bound, MirOperand::integer(3)));
    pb.terminator = MirTerminator::go_to(h);
    f.blocks.push_back(std::move(pb));

    for (BlockId b = 0; b < f.blocks.size(); ++b) {
        if (b == pre || loop.body.count(b) || copy_blocks.count(b) || !f.blocks[b].terminator) continue;
        MirTerminator& t = *f.blocks[b].terminator;
        if (t.kind == MirTerminator::Goto && t.target == h) t.target = pre;
        if (t.kind == MirTerminator::Switch) {
            for (auto& p : t.targets)
                if (p.second == h) p.second = pre;
            if (t.default_target == h) t.default_target = pre;
        }
    }

    MirStatement& test = f.blocks[h].statements[c.test];
    test.operands = {MirOperand::copy(c.x), MirOperand::copy(v)};
    f.blocks[h].terminator->default_target = h_copy;

    std::unordered_map<LocalId, LocalId> vec;
    auto new_vector = [&] { return f.add_local(MirLocalDecl{std::nullopt, MirType{}, true, true}); };
    for (BlockId b : loop.body) {
        std::vector<MirStatement> out;
        for (auto& s : f.blocks[b].statements) {
            const Span span = s.span;
            if (s.kind == MirStatementKind::IndexGet && reads_counter(s.operands[1], c.x)) {
                const LocalId w = new_vector();
                vec[s.dest] = w;
                MirStatement n;
                n.kind = MirStatementKind::VecLoad;
                n.dest = w;
                n.operands = {s.operands[0], s.operands[1]};
                n.lanes = kLanes;
                out.push_back(spanned(std::move(n), span));
                continue;
            }
            if (s.kind == MirStatementKind::Binary && s.operands[0].tag == MirOperand::kCopy &&
                s.operands[1].tag == MirOperand::kCopy &&
                (vec.count(s.operands[0].local) || vec.count(s.operands[1].local))) {
                LocalId va = 0, vb = 0;
                for (int side = 0; side < 2; ++side) {
                    const LocalId l = s.operands[side].local;
                    auto it = vec.find(l);
                    LocalId lv;
                    if (it != vec.end()) {
                        lv = it->second;
                    } else {
                        lv = new_vector();
                        vec[l] = lv;
                        MirStatement sp;
                        sp.kind = MirStatementKind::Splat;
                        sp.dest = lv;
                        sp.operands = {MirOperand::copy(l)};
                        sp.lanes = kLanes;
                        out.push_back(spanned(std::move(sp), span));
                    }
                    (side == 0 ? va : vb) = lv;
                }
                const LocalId w = new_vector();
                vec[s.dest] = w;
                out.push_back(spanned(MirStatement::binary(w, s.bin_op(), MirOperand::copy(va), MirOperand::copy(vb)), span));
                continue;
            }
            if (s.kind == MirStatementKind::IndexSet && reads_counter(s.operands[1], c.x) &&
                s.operands[2].tag == MirOperand::kCopy && vec.count(s.operands[2].local)) {
                MirStatement n;
                n.kind = MirStatementKind::VecStore;
                n.operands = {s.operands[0], s.operands[1], MirOperand::copy(vec[s.operands[2].local])};
                out.push_back(spanned(std::move(n), span));
                continue;
            }
            out.push_back(std::move(s));
        }
        f.blocks[b].statements = std::move(out);
    }

    for (BlockId b : loop.body) {
        auto& st = f.blocks[b].statements;
        for (std::size_t k = 0; k + 1 < st.size(); ++k) {
            const MirStatement& m = st[k];
            MirStatement& a = st[k + 1];
            if (m.kind != MirStatementKind::Binary || m.bin_op() != MirBinOp::Mul) continue;
            if (a.kind != MirStatementKind::Binary || a.bin_op() != MirBinOp::Add) continue;
            MirOperand addend;
            if (a.operands[0] == MirOperand::copy(m.dest)) addend = a.operands[1];
            else if (a.operands[1] == MirOperand::copy(m.dest)) addend = a.operands[0];
            else continue;
            MirStatement t;
            t.kind = MirStatementKind::Ternary;
            t.dest = a.dest;
            t.span = a.span;
            t.operands = {m.operands[0], m.operands[1], addend};
            st[k + 1] = std::move(t);
            st.erase(st.begin() + static_cast<std::ptrdiff_t>(k));
        }
    }

    for (auto& s : f.blocks[c.latch].statements)
        if (vectorize_is_induction(s) && s.dest == c.x) s.operands[1] = MirOperand::integer(4);
}

class Vectorize final : public MirPass {
public:
    explicit Vectorize(bool lowers_vectors) : lowers_vectors_(lowers_vectors) {}

    bool run(MirFunction& f) const override {
        if (!lowers_vectors_) return false;
        for (const LoopInfo& loop : find_loops(f)) {
            std::optional<VectorizeCandidate> c = select(f, loop);
            if (!c || !vectorize_proven(f, loop, *c)) continue;
            transform(f, loop, *c);
            return true;
        }
        return false;
    }

private:
    bool lowers_vectors_;
};

}  // namespace

const MirPass& vectorize_pass(bool lowers_vectors) {
    static const Vectorize with(true), without(false);
    return lowers_vectors ? with : without;
}

}  // namespace tovu::mir
