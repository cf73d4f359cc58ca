#include "jit/branch_fusion.h"

#include <string>
#include <vector>

namespace tovu::jit {

namespace {

bool is_comparison(std::uint8_t op) { return op >= 5 && op <= 10; }
bool is_and_or(std::uint8_t op) { return op == 11 || op == 12; }

struct Builder {
    const std::unordered_map<mir::LocalId, mir::MirStatement>& defs;
    const NumericTypes& types;
    const std::string& fn;

    bool lane(const mir::MirStatement& s) const {
        return types.operand_is_number(fn, s.operands[0]) && types.operand_is_number(fn, s.operands[1]);
    }

    std::optional<FusedCondition> operand(const mir::MirOperand& o, std::uint32_t depth) const {
        if (o.reads_local()) {
            if (defs.count(o.local)) return local(o.local, depth);
            FusedCondition c;
            c.left = o;
            return c;
        }
        // Look-ups (names, function references) may fail when read: they
        // stay where the unfused code reads them.
        if (o.tag == mir::MirConstant::FnRef || o.tag == mir::MirConstant::Name || !o.is_constant()) return std::nullopt;
        FusedCondition c;
        c.left = o;
        return c;
    }

    std::optional<FusedCondition> local(mir::LocalId l, std::uint32_t depth) const {
        if (depth > kMaxFusionDepth) return std::nullopt;
        auto it = defs.find(l);
        if (it == defs.end()) return std::nullopt;
        const mir::MirStatement& s = it->second;
        if (s.kind == mir::MirStatementKind::Use) return operand(s.operands[0], depth);
        if (s.kind == mir::MirStatementKind::Binary && is_comparison(s.op)) {
            if (!lane(s)) return std::nullopt;
            FusedCondition c;
            c.kind = FusedCondition::Compare;
            c.op = s.op;
            c.left = s.operands[0];
            c.right = s.operands[1];
            return c;
        }
        if (s.kind == mir::MirStatementKind::Binary && is_and_or(s.op)) {
            auto a = operand(s.operands[0], depth + 1);
            if (!a) return std::nullopt;
            auto b = operand(s.operands[1], depth + 1);
            if (!b) return std::nullopt;
            FusedCondition c;
            c.kind = s.op == 11 ? FusedCondition::And : FusedCondition::Or;
            c.a = std::make_unique<FusedCondition>(std::move(*a));
            c.b = std::make_unique<FusedCondition>(std::move(*b));
            return c;
        }
        FusedCondition c;
        c.left = mir::MirOperand::copy(l);
        return c;
    }
};

}  // namespace

FusedBranches jit_branch_fuse(const mir::MirFunction& f, const NumericTypes& types) {
    // Phase 1: reads and assignments of every local.
    std::unordered_map<mir::LocalId, std::uint32_t> reads;
    std::unordered_map<mir::LocalId, std::vector<std::pair<mir::BlockId, std::size_t>>> writes;
    std::vector<mir::LocalId> used;
    for (mir::BlockId b = 0; b < f.blocks.size(); ++b) {
        const mir::MirBlock& blk = f.blocks[b];
        for (std::size_t k = 0; k < blk.statements.size(); ++k) {
            const mir::MirStatement& s = blk.statements[k];
            if (mir::is_assign(s.kind)) writes[s.dest].push_back({b, k});
            used.clear();
            mir::statement_uses(s, used);
            for (mir::LocalId l : used) ++reads[l];
            switch (s.kind) {
                case mir::MirStatementKind::StorageLive:
                case mir::MirStatementKind::StorageDead:
                case mir::MirStatementKind::Drop: ++reads[s.local]; break;
                default: break;
            }
        }
        if (blk.terminator && blk.terminator->kind == mir::MirTerminator::Switch && blk.terminator->discr.reads_local())
            ++reads[blk.terminator->discr.local];
    }
    auto single_write_at = [&](mir::LocalId l, mir::BlockId b, std::size_t k) {
        auto it = writes.find(l);
        return it != writes.end() && it->second.size() == 1 && it->second[0] == std::make_pair(b, k);
    };
    auto read_once = [&](mir::LocalId l) {
        auto it = reads.find(l);
        return it != reads.end() && it->second == 1;
    };

    // Phase 2: a backward walk from each switch.
    FusedBranches out;
    for (mir::BlockId b = 0; b < f.blocks.size(); ++b) {
        const mir::MirBlock& blk = f.blocks[b];
        if (!blk.terminator || blk.terminator->kind != mir::MirTerminator::Switch) continue;
        const mir::MirTerminator& t = *blk.terminator;
        bool one = false, other = false;
        for (const auto& [v, target] : t.targets) {
            one |= v == 1;
            other |= v != 0 && v != 1;
        }
        if (t.targets.empty() || !one || other) continue;
        if (blk.statements.empty() || !t.discr.reads_local()) continue;
        std::unordered_set<mir::LocalId> wanted{t.discr.local};
        std::unordered_map<mir::LocalId, mir::MirStatement> defs;
        std::unordered_set<std::size_t> skipped;
        bool abandon = false;
        for (std::size_t k = blk.statements.size(); k-- > 0;) {
            const mir::MirStatement& s = blk.statements[k];
            if (!mir::is_assign(s.kind) || !wanted.count(s.dest)) break;
            wanted.erase(s.dest);
            if (!read_once(s.dest) || !single_write_at(s.dest, b, k)) break;
            if (s.kind == mir::MirStatementKind::Use && s.operands[0].reads_local()) {
                wanted.insert(s.operands[0].local);
            } else if (s.kind == mir::MirStatementKind::Binary && is_and_or(s.op)) {
                for (const auto& o : s.operands)
                    if (o.reads_local()) wanted.insert(o.local);
            } else if (s.kind == mir::MirStatementKind::Binary && is_comparison(s.op)) {
                if (!(types.operand_is_number(f.name, s.operands[0]) && types.operand_is_number(f.name, s.operands[1]))) {
                    abandon = true;
                    break;
                }
            } else {
                break;
            }
            defs.emplace(s.dest, s);
            skipped.insert(k);
        }
        if (abandon || skipped.empty()) continue;
        Builder builder{defs, types, f.name};
        std::optional<FusedCondition> c = builder.local(t.discr.local, 0);
        if (!c || c->kind == FusedCondition::Operand) continue;
        out.emplace(b, FusedBranch{std::move(*c), std::move(skipped)});
    }
    return out;
}

std::string fused_text(const FusedCondition& c) {
    static const char* const kOps[] = {"==", "!=", "<", "<=", ">", ">="};
    switch (c.kind) {
        case FusedCondition::Compare:
            return "(" + mir::mir_text(c.left) + " " + kOps[c.op - 5] + " " + mir::mir_text(c.right) + ")";
        case FusedCondition::And: return "And(" + fused_text(*c.a) + ", " + fused_text(*c.b) + ")";
        case FusedCondition::Or: return "Or(" + fused_text(*c.a) + ", " + fused_text(*c.b) + ")";
        case FusedCondition::Operand: return mir::mir_text(c.left);
    }
    return "";
}

}  // namespace tovu::jit
