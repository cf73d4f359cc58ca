/*
 * Decides whether a function body can be copied into a caller, and makes that copy by splitting
 * the calling block in two. The shape check runs first and changes nothing; the copying step
 * relies on what it established and does not check again. The copy shares the caller's local and
 * block numbering, so each callee local is shifted by the caller's old local count and each callee
 * jump by the caller's old block count plus one. Control then runs from the cut block into the
 * copy's entry, and from each copied return to the continuation.
 */
#include "mir/optimizations/inline_site.h"

#include <algorithm>
#include <iterator>

#include "mir/optimizations/facts.h"

namespace tovu::mir {

namespace {

// Renumbers every local a statement mentions by `base`.
void shift_locals(MirStatement& s, LocalId base) {
    if (is_assign(s.kind)) s.dest += base;
    for (auto& o : s.operands)
        if (o.reads_local()) o.local += base;
    // These kinds name their local in `local`, not in `dest` or an operand; unshifted, a mark
    // would apply to the caller's local of the same number.
    switch (s.kind) {
        case MirStatementKind::Borrow:
        case MirStatementKind::BorrowMut:
        case MirStatementKind::StorageLive:
        case MirStatementKind::StorageDead:
        case MirStatementKind::Drop: s.local += base; break;
        default: break;
    }
}

MirStatement with_span(MirStatement s, Span span) {
    s.span = span;
    return s;
}

MirStatement storage_live(LocalId l, Span span) { return with_span(MirStatement::storage_live(l), span); }

}  // namespace

bool inline_shape_ok(const MirFunction& c) {
    if (c.blocks.empty()) return false;
    const std::size_t nb = c.blocks.size();
    const LocalId n = c.local_count();
    for (const auto& b : c.blocks) {
        if (!b.terminator || b.terminator->kind == MirTerminator::Unreachable) return false;
        for (BlockId t : successors(b))
            if (t >= nb) return false;
        for (const auto& s : b.statements) {
            if (is_assign(s.kind) && s.dest >= n) return false;
            for (const auto& o : s.operands)
                if (o.reads_local() && o.local >= n) return false;
        }
        if (b.terminator->kind == MirTerminator::Switch && b.terminator->discr.reads_local() &&
            b.terminator->discr.local >= n)
            return false;
    }
    // Runs only after the loop above has shown that terminators exist and that jump targets are in
    // range.
    const std::vector<LocalSet> in = definitely_assigned_in(c);
    for (BlockId b = 0; b < nb; ++b) {
        LocalSet cur = in[b];
        auto assigned = [&](const MirOperand& o) { return !o.reads_local() || cur.contains(o.local); };
        for (const auto& s : c.blocks[b].statements) {
            // Operands are tested before the destination is added, so `x = x + 1` with x
            // unassigned is refused.
            for (const auto& o : s.operands)
                if (!assigned(o)) return false;
            if (is_assign(s.kind)) cur.insert(s.dest);
        }
        const MirTerminator& t = *c.blocks[b].terminator;
        if (t.kind == MirTerminator::Switch && !assigned(t.discr)) return false;
        // Local 0 is the return slot, which inline_site reads at each return.
        if (t.kind == MirTerminator::Return && !cur.contains(0)) return false;
    }
    return true;
}

// The callee must have passed inline_shape_ok, take as many parameters as the call has arguments,
// and be a different object from `f`, whose vectors grow while the callee's are read.
std::pair<BlockId, BlockId> inline_site(MirFunction& f, BlockId b, std::size_t s, const MirFunction& callee,
                                        std::uint32_t* frame) {
    // Taken by value, since the statement is erased from its block below and the block list may
    // reallocate.
    const MirStatement call = f.blocks[b].statements[s];
    // The copy's frame, and its callee's own copies' frames after it.
    std::uint32_t own = 0;
    if (frame) {
        f.frames.push_back({callee.name, call.frame, false});
        // Frame numbers start at 1, and 0 means the function itself. With two frames already in
        // `f`, own is 3, and the callee's frame 1 becomes 3 + 1 = 4.
        own = static_cast<std::uint32_t>(f.frames.size());
        for (const auto& inner : callee.frames)
            f.frames.push_back({inner.callee, inner.parent == 0 ? own : own + inner.parent, inner.depth_tested});
        *frame = own;
    }
    auto in_copy = [&](MirStatement st) {
        if (frame) st.frame = st.frame == 0 ? own : own + st.frame;
        return st;
    };
    const Span span = call.span;
    const LocalId dest = call.dest;
    const std::uint64_t params = callee.param_count;
    const LocalId base = f.local_count();
    // The continuation takes index n and callee block j takes n + 1 + j: with 5 blocks in `f`, the
    // continuation is 5 and callee block 2 becomes 8.
    const BlockId n = f.blocks.size();

    // One slot more than the parameters, for the return slot. With base 10 and two parameters, 10
    // is the return slot, 11 and 12 the arguments, and the callee's own locals start at 13.
    for (std::uint64_t k = 0; k <= params; ++k) f.locals.push_back(MirLocalDecl{std::nullopt, MirType{}, true, true});
    for (const auto& d : callee.locals) f.locals.push_back(d);

    MirBlock cont;
    auto& st = f.blocks[b].statements;
    cont.statements.assign(std::make_move_iterator(st.begin() + static_cast<std::ptrdiff_t>(s) + 1),
                           std::make_move_iterator(st.end()));
    st.erase(st.begin() + static_cast<std::ptrdiff_t>(s), st.end());
    // Moved out before the jump into the copy replaces it, so the block's old successors now
    // follow the continuation.
    cont.terminator = std::move(f.blocks[b].terminator);
    MirTerminator jump = MirTerminator::go_to(n + 1);
    jump.span = span;
    f.blocks[b].terminator = std::move(jump);

    // The arguments are worked out in the caller's frame, before the call.
    std::vector<MirStatement> prologue;
    for (std::uint64_t k = 1; k <= call.arg_count(); ++k) {
        if (!frame) prologue.push_back(storage_live(base + k, span));
        MirStatement bind = with_span(MirStatement::use(base + k, call.arg(k - 1)), span);
        bind.frame = call.frame;
        prologue.push_back(std::move(bind));
    }
    if (!frame) {
        for (std::size_t k = 0; k < callee.locals.size(); ++k)
            prologue.push_back(storage_live(base + params + 1 + k, span));
        prologue.push_back(storage_live(base, span));
    }

    std::vector<MirBlock> copies;
    copies.reserve(callee.blocks.size());
    for (BlockId j = 0; j < callee.blocks.size(); ++j) {
        const MirBlock& src = callee.blocks[j];
        MirBlock blk;
        if (j == 0) blk.statements = prologue;
        for (MirStatement cs : src.statements) {
            shift_locals(cs, base);
            if (frame && (cs.kind == MirStatementKind::StorageLive || cs.kind == MirStatementKind::StorageDead))
                continue;
            blk.statements.push_back(in_copy(std::move(cs)));
        }
        if (!src.terminator) {
            MirTerminator g = MirTerminator::go_to(n);
            g.span = span;
            blk.terminator = std::move(g);
            copies.push_back(std::move(blk));
            continue;
        }
        MirTerminator t = *src.terminator;
        switch (t.kind) {
            case MirTerminator::Goto: t.target += n + 1; break;
            case MirTerminator::Switch:
                for (auto& p : t.targets) p.second += n + 1;
                t.default_target += n + 1;
                if (t.discr.reads_local()) t.discr.local += base;
                break;
            case MirTerminator::Return: {
                auto& bs = blk.statements;
                // The return slot must stay live until the copy into the call's destination, added
                // next, has read it.
                bs.erase(std::remove_if(bs.begin(), bs.end(),
                                        [&](const MirStatement& x) {
                                            return x.kind == MirStatementKind::StorageDead && x.local == base;
                                        }),
                         bs.end());
                bs.push_back(in_copy(with_span(MirStatement::use(dest, MirOperand::copy(base)), t.span)));
                const Span rs = t.span;
                t = MirTerminator::go_to(n);
                t.span = rs;
                break;
            }
            case MirTerminator::Unreachable: break;
        }
        blk.terminator = std::move(t);
        copies.push_back(std::move(blk));
    }
    // The continuation goes first, to match the indices already written into the jumps.
    f.blocks.push_back(std::move(cont));
    for (auto& c : copies) f.blocks.push_back(std::move(c));
    return {n + 1, f.blocks.size()};
}

}  // namespace tovu::mir
