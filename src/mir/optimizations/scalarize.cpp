// Scalar replacement: a list literal that a function builds once and then
// only reads (or writes) at constant indexes becomes one local per element
// used. The literal is never built; reading element k becomes a copy of
// its local.
//
// Lists are values with copy-on-write: after `x = t`, a store through x
// leaves t alone. One local per element cannot keep two versions, so stores
// are accepted only while the literal has no other alias. An index that is
// not a whole number inside the literal, or a field access, is an error or
// another element at run time: such a literal is left alone. Every read must
// run after the literal was built (and, through a copy, after the copy), and
// copies are accepted only outside cycles, where no read can see an earlier
// build of the literal.
#include <map>
#include <set>
#include <string>
#include <unordered_map>

#include "mir/loop_utils.h"
#include "mir/optimizations/facts.h"
#include "mir/optimizations/passes.h"

namespace tovu::mir {

namespace {

bool place_of(const MirOperand& o, const std::set<LocalId>& aliases) {
    return o.reads_local() && aliases.count(o.local) != 0;
}

bool mentions(const MirStatement& s, const std::set<LocalId>& aliases) {
    if (is_assign(s.kind) && aliases.count(s.dest)) return true;
    for (const auto& o : s.operands)
        if (place_of(o, aliases)) return true;
    switch (s.kind) {
        case MirStatementKind::Borrow:
        case MirStatementKind::BorrowMut:
        case MirStatementKind::StorageLive:
        case MirStatementKind::StorageDead:
        case MirStatementKind::Drop: return aliases.count(s.local) != 0;
        default: return false;
    }
}

// The element an index constant names, when it is a whole number inside a
// literal of `length` elements.
std::optional<std::size_t> element_index(const MirOperand& o, std::size_t length) {
    if (o.tag == MirConstant::Int) {
        if (o.constant.i < 0 || static_cast<std::uint64_t>(o.constant.i) >= length) return std::nullopt;
        return static_cast<std::size_t>(o.constant.i);
    }
    if (o.tag == MirConstant::Float) {
        const double d = o.constant.f;
        if (!(d >= 0) || d >= static_cast<double>(length) || d != static_cast<double>(static_cast<std::uint64_t>(d)))
            return std::nullopt;
        return static_cast<std::size_t>(d);
    }
    return std::nullopt;
}

bool in_cycle(const MirFunction& f, BlockId b) {
    std::vector<bool> seen(f.blocks.size(), false);
    std::vector<BlockId> work = successors(f.blocks[b]);
    while (!work.empty()) {
        BlockId x = work.back();
        work.pop_back();
        if (x >= f.blocks.size() || seen[x]) continue;
        if (x == b) return true;
        seen[x] = true;
        for (BlockId y : successors(f.blocks[x])) work.push_back(y);
    }
    return false;
}

MirType stored_type(const MirFunction& f, const MirOperand& v) {
    MirType t;
    switch (v.tag) {
        case MirConstant::Int: t.code = MirType::Int; break;
        case MirConstant::Float: t.code = MirType::Float; break;
        case MirConstant::Bool: t.code = MirType::Bool; break;
        case MirConstant::Str: t.code = MirType::Str; break;
        case MirOperand::kCopy:
        case MirOperand::kMove:
            if (const MirLocalDecl* d = f.decl(v.local)) t = d->ty;
            break;
        default: break;
    }
    return t;
}

// Replaces one candidate; false (function untouched) when it does not
// qualify.
bool replace(MirFunction& f, LocalId candidate) {
    // The literal itself.
    Place lit{};
    const MirStatement* literal = nullptr;
    for (BlockId b = 0; b < f.blocks.size() && !literal; ++b)
        for (std::size_t k = 0; k < f.blocks[b].statements.size(); ++k) {
            const MirStatement& s = f.blocks[b].statements[k];
            if (s.kind == MirStatementKind::Aggregate && s.dest == candidate) {
                lit = {b, k};
                literal = &s;
                break;
            }
        }
    if (!literal || literal->op != static_cast<std::uint8_t>(MirAggregateKind::List)) return false;
    for (const auto& o : literal->operands)
        if (!o.reads_local() && !is_plain_constant(o)) return false;  // a look-up that may fail must stay
    const std::size_t length = literal->operands.size();

    std::set<LocalId> aliases{candidate};
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& b : f.blocks)
            for (const auto& s : b.statements)
                if (s.kind == MirStatementKind::Use && place_of(s.operands[0], aliases) && !aliases.count(s.dest)) {
                    aliases.insert(s.dest);
                    grew = true;
                }
    }
    for (LocalId a : aliases)
        if (a <= f.param_count || a >= f.local_count()) return false;  // the return slot or an argument
    const bool single = aliases.size() == 1;

    // Escape check, collecting the accesses.
    const Dominators dom = compute_dominators(f);
    std::vector<Place> reads;  // statements reading an alias's value
    for (BlockId b = 0; b < f.blocks.size(); ++b) {
        const MirBlock& blk = f.blocks[b];
        bool touched = false;
        for (std::size_t k = 0; k < blk.statements.size(); ++k) {
            const MirStatement& s = blk.statements[k];
            if (!mentions(s, aliases)) continue;
            touched = true;
            bool ok = false;
            switch (s.kind) {
                case MirStatementKind::Aggregate: ok = s.dest == candidate && b == lit.block && k == lit.index; break;
                case MirStatementKind::Use: ok = aliases.count(s.dest) && place_of(s.operands[0], aliases); break;
                case MirStatementKind::IndexGet:
                    ok = place_of(s.operands[0], aliases) && element_index(s.operands[1], length) &&
                         !aliases.count(s.dest);
                    break;
                case MirStatementKind::IndexSet:
                    ok = single && place_of(s.operands[0], aliases) && element_index(s.operands[1], length) &&
                         !place_of(s.operands[2], aliases);
                    break;
                case MirStatementKind::StorageLive:
                case MirStatementKind::StorageDead:
                case MirStatementKind::Drop: ok = true; break;
                default: ok = false; break;
            }
            if (!ok) return false;
            if (s.kind == MirStatementKind::Use || s.kind == MirStatementKind::IndexGet ||
                s.kind == MirStatementKind::IndexSet)
                reads.push_back({b, k});
        }
        if (blk.terminator && blk.terminator->kind == MirTerminator::Switch &&
            place_of(blk.terminator->discr, aliases))
            return false;
        if (touched && !single && in_cycle(f, b)) return false;
    }
    // Every read sees the literal: it runs after the literal was built and,
    // through a copy, after a copy into that alias.
    for (Place p : reads) {
        const MirStatement& s = f.blocks[p.block].statements[p.index];
        if (!strictly_dominates(dom, lit, p)) return false;
        const LocalId from = s.operands[0].local;
        if (from == candidate) continue;
        bool covered = false;
        for (Place q : reads) {
            const MirStatement& c = f.blocks[q.block].statements[q.index];
            if (c.kind == MirStatementKind::Use && c.dest == from && strictly_dominates(dom, q, p)) {
                covered = true;
                break;
            }
        }
        if (!covered) return false;
    }

    // Field table: element -> (order, type), in order of first access.
    std::map<std::size_t, std::pair<std::size_t, MirType>> fields;
    for (const auto& b : f.blocks)
        for (const auto& s : b.statements) {
            if (s.kind != MirStatementKind::IndexGet && s.kind != MirStatementKind::IndexSet) continue;
            if (!place_of(s.operands[0], aliases)) continue;
            const std::size_t e = *element_index(s.operands[1], length);
            if (fields.count(e)) continue;
            MirType t = s.kind == MirStatementKind::IndexSet ? stored_type(f, s.operands[2]) : MirType{};
            fields.emplace(e, std::make_pair(fields.size(), std::move(t)));
        }
    if (fields.empty()) return false;
    std::vector<std::pair<std::size_t, MirType>> by_order(fields.size());
    for (const auto& [e, ot] : fields) by_order[ot.first] = {e, ot.second};
    std::unordered_map<std::size_t, LocalId> local_of;
    for (auto& [e, t] : by_order) local_of[e] = f.add_local(MirLocalDecl{std::nullopt, std::move(t), true, true});

    for (auto& blk : f.blocks) {
        std::vector<MirStatement> out;
        out.reserve(blk.statements.size());
        for (auto& s : blk.statements) {
            if (!mentions(s, aliases)) {
                out.push_back(std::move(s));
                continue;
            }
            auto emit = [&](MirStatement n) {
                n.span = s.span;
                out.push_back(std::move(n));
            };
            switch (s.kind) {
                case MirStatementKind::Aggregate:
                    for (const auto& [e, ot] : by_order) emit(MirStatement::storage_live(local_of[e]));
                    for (std::size_t e = 0; e < s.operands.size(); ++e)
                        if (auto it = local_of.find(e); it != local_of.end())
                            emit(MirStatement::use(it->second, s.operands[e]));
                    break;
                case MirStatementKind::IndexSet:
                    emit(MirStatement::use(local_of[*element_index(s.operands[1], length)], s.operands[2]));
                    break;
                case MirStatementKind::IndexGet:
                    emit(MirStatement::use(s.dest, MirOperand::copy(local_of[*element_index(s.operands[1], length)])));
                    break;
                default: break;  // copies between aliases and storage markers go
            }
        }
        blk.statements = std::move(out);
    }
    return true;
}

}  // namespace

bool mir_scalarize(MirFunction& f) {
    std::map<LocalId, unsigned> literals;  // ascending: the order candidates are taken in
    for (const auto& b : f.blocks)
        for (const auto& s : b.statements)
            if (s.kind == MirStatementKind::Aggregate) ++literals[s.dest];
    bool changed = false;
    for (const auto& [l, count] : literals)
        if (count == 1) changed |= replace(f, l);
    return changed;
}

}  // namespace tovu::mir
