#include "jit/branch_fusion.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tovu::jit {

namespace {

bool is_comparison(std::uint8_t op) { return op >= 5 && op <= 10; }
bool is_and_or(std::uint8_t op) { return op == 11 || op == 12; }

// A comparison's operand a fusion may take: a proven number, or with
// `words` a local (tested to be a number before the fused jumps run).
bool fusable_operand(const NumericTypes& types, const std::string& fn, const mir::MirOperand& o, bool words) {
    return types.operand_is_number(fn, o) || (words && o.reads_local());
}

struct Builder {
    const std::unordered_map<mir::LocalId, mir::MirStatement>& defs;
    const NumericTypes& types;
    const std::string& fn;
    bool words = false;

    bool lane(const mir::MirStatement& s) const {
        return fusable_operand(types, fn, s.operands[0], words) && fusable_operand(types, fn, s.operands[1], words);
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

// The top-level name `s` reads (`__tovu_global_read("N")`), or null.
const std::string* global_read_name(const mir::MirStatement& s) {
    if (s.kind != mir::MirStatementKind::Call || s.callee().tag != mir::MirConstant::FnRef ||
        s.callee().constant.text != mir::kGlobalRead || s.arg_count() != 1 || s.arg(0).tag != mir::MirConstant::Str)
        return nullptr;
    return &s.arg(0).constant.text;
}

// The word locals a guarded fusion's comparisons read, each once.
void word_operands(const FusedCondition& c, const NumericTypes& types, const std::string& fn,
                   std::vector<mir::LocalId>& out) {
    if (c.kind == FusedCondition::Compare) {
        for (const mir::MirOperand* o : {&c.left, &c.right})
            if (o->reads_local() && !types.operand_is_number(fn, *o) &&
                std::find(out.begin(), out.end(), o->local) == out.end())
                out.push_back(o->local);
        return;
    }
    if (c.a) word_operands(*c.a, types, fn, out);
    if (c.b) word_operands(*c.b, types, fn, out);
}

FusedBranches fuse(const mir::MirFunction& f, const NumericTypes& types, const FusedBranches* proven);

}  // namespace

FusedBranches jit_branch_fuse(const mir::MirFunction& f, const NumericTypes& types) { return fuse(f, types, nullptr); }

FusedBranches jit_guarded_branch_fuse(const mir::MirFunction& f, const NumericTypes& types, const FusedBranches& proven) {
    return fuse(f, types, &proven);
}

namespace {

// With `proven`, the guarded fusions of the blocks it leaves out.
FusedBranches fuse(const mir::MirFunction& f, const NumericTypes& types, const FusedBranches* proven) {
    const bool words = proven != nullptr;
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
        if (t.targets.empty() || !one || other || (proven && proven->count(b))) continue;
        if (blk.statements.empty() || !t.discr.reads_local()) continue;
        std::unordered_set<mir::LocalId> wanted{t.discr.local};
        std::unordered_map<mir::LocalId, mir::MirStatement> defs;
        std::unordered_set<std::size_t> skipped;
        bool abandon = false;
        // Reads of top-level names among the parts (`x < N && y < N`):
        // they run before the parts.
        std::vector<std::size_t> passed;
        for (std::size_t k = blk.statements.size(); k-- > 0;) {
            const mir::MirStatement& s = blk.statements[k];
            // The test is emitted in the frame of the block's last statement
            // (a copied callee's, or the function's own).
            if (s.frame != blk.statements.back().frame) break;
            if (words && global_read_name(s) && !wanted.count(s.dest)) {
                passed.push_back(k);
                continue;
            }
            if (!mir::is_assign(s.kind) || !wanted.count(s.dest)) break;
            wanted.erase(s.dest);
            if (!read_once(s.dest) || !single_write_at(s.dest, b, k)) break;
            if (s.kind == mir::MirStatementKind::Use && s.operands[0].reads_local()) {
                wanted.insert(s.operands[0].local);
            } else if (s.kind == mir::MirStatementKind::Binary && is_and_or(s.op)) {
                for (const auto& o : s.operands)
                    if (o.reads_local()) wanted.insert(o.local);
            } else if (s.kind == mir::MirStatementKind::Binary && is_comparison(s.op)) {
                if (!(fusable_operand(types, f.name, s.operands[0], words) &&
                      fusable_operand(types, f.name, s.operands[1], words))) {
                    abandon = true;
                    break;
                }
            } else {
                break;
            }
            defs.emplace(s.dest, s);
            skipped.insert(k);
        }
        if (abandon) continue;
        // A read run before the parts must have been made before them
        // already (then it can neither fail nor run a binding's first
        // value): the parts before a read of a name the block has not yet
        // read stay out of the condition.
        std::sort(passed.begin(), passed.end());
        auto first_skipped = [&] {
            std::size_t first = blk.statements.size();
            for (std::size_t k : skipped) first = std::min(first, k);
            return first;
        };
        for (std::size_t p : passed) {
            const std::size_t first = first_skipped();
            if (p < first) continue;
            bool read_before = false;
            for (std::size_t q = 0; q < first && !read_before; ++q)
                if (const std::string* name = global_read_name(blk.statements[q]))
                    read_before = *name == *global_read_name(blk.statements[p]);
            if (read_before) continue;
            for (std::size_t k = 0; k < p; ++k)
                if (skipped.erase(k)) defs.erase(blk.statements[k].dest);
        }
        if (skipped.empty()) continue;
        Builder builder{defs, types, f.name, words};
        std::optional<FusedCondition> c = builder.local(t.discr.local, 0);
        if (!c || c->kind == FusedCondition::Operand) continue;
        std::vector<mir::LocalId> guarded;
        if (words) {
            // A lone comparison's own branch already jumps on a number
            // word (answer_statement).
            if (c->kind == FusedCondition::Compare) continue;
            word_operands(*c, types, f.name, guarded);
            if (guarded.empty()) continue;
            // The statements still run for words that are not numbers:
            // their copies copy only truth values they make themselves,
            // and they are the block's last ones, among those reads.
            bool apart = false;
            for (const auto& [l, s] : defs)
                if (s.kind == mir::MirStatementKind::Use && !defs.count(s.operands[0].local)) apart = true;
            for (std::size_t k = first_skipped(); k < blk.statements.size(); ++k)
                if (!skipped.count(k) && std::find(passed.begin(), passed.end(), k) == passed.end()) apart = true;
            if (apart) continue;
        }
        out.emplace(b, FusedBranch{std::move(*c), std::move(skipped), std::move(guarded)});
    }
    return out;
}

}  // namespace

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
