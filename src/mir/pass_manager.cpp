#include "mir/pass_manager.h"

#include <charconv>
#include <cstring>

#include "mir/optimizations/passes.h"

namespace tovu::mir {

namespace {

bool trivial_entry(const MirFunction& f) {
    if (f.name != "__main__" || f.blocks.size() > 2) return false;
    for (const auto& b : f.blocks)
        for (const auto& s : b.statements)
            switch (s.kind) {
                case MirStatementKind::Use:
                case MirStatementKind::Call:
                case MirStatementKind::StorageLive:
                case MirStatementKind::StorageDead:
                case MirStatementKind::Drop: break;
                default: return false;
            }
    return true;
}

}  // namespace

PassManager mir_pass_manager_new(std::uint8_t level) {
    PassManager pm;
    pm.level = level;
    pm.inline_enabled = level >= 2;
    pm.passes = {&copy_prop_pass(),     &const_prop_pass(),  &const_fold_pass(),   &algebraic_pass(),
                 &strength_reduce_pass(), &local_cse_pass(), &identity_fold_pass(), &gvn_pass(),
                 &simplify_cfg_pass(),  &dead_assign_pass(), &move_elision_pass(), &sink_store_pass(),
                 &uniform_switch_pass()};
    // The self tail call pass is left out of the lists: a call turned into a
    // jump no longer counts toward the call depth limit nor shows in an
    // error's trace, and both are part of a program's output.
    if (level >= 2) {
        pm.loop_passes = {&licm_pass()};
        if (level >= 3) {
            pm.loop_passes.push_back(&vectorize_pass(kCodeGeneratorsLowerVectors));
            pm.loop_passes.push_back(&loop_unroll_pass());
        }
        for (const MirPass* p : {&simplify_cfg_pass(), &dead_assign_pass(), &copy_prop_pass(), &const_prop_pass(),
                                 &const_fold_pass(), &strength_reduce_pass(), &identity_fold_pass(),
                                 &dead_assign_pass()})
            pm.loop_passes.push_back(p);
    }
    return pm;
}

PassManager mir_pass_manager_default() { return mir_pass_manager_new(2); }

void mir_pass_manager_run(const PassManager& pm, std::vector<MirFunction>& functions) {
    FunctionTable table;
    table.reserve(functions.size());
    for (const auto& f : functions) table.insert_or_assign(f.name, f);
    CallDepthFacts depth;
    if (pm.inline_enabled) depth = call_depth_facts(table);
    const std::size_t sweeps = pm.level == 3 ? 15 : 10;
    for (auto& f : functions) {
        // Functions this long are left as lowered: the JIT leaves them to
        // the interpreter anyway, and the passes' cost grows faster than
        // the function.
        if (f.statement_count() > kMaxOptimizedStatements) continue;
        if (trivial_entry(f)) {
            simplify_cfg_pass().run(f);
            dead_assign_pass().run(f);
            continue;
        }
        if (pm.inline_enabled) mir_inline(f, table, kInlineLimit, depth);
        for (std::size_t i = 0; i < sweeps; ++i) {
            bool changed = false;
            for (const MirPass* p : pm.passes) changed |= p->run(f);
            if (!changed) break;
        }
        mir_scalarize(f);
        for (const MirPass* p : pm.loop_passes) p->run(f);
    }
}

std::uint8_t parse_opt_level(const char* text) {
    if (!text || !*text) return 0;
    const std::size_t n = std::strlen(text);
    for (std::size_t i = 0; i < n; ++i)
        if (text[i] < '0' || text[i] > '9') return 0;
    unsigned v = 0;
    auto [p, ec] = std::from_chars(text, text + n, v);
    if (ec != std::errc() || p != text + n || v > 255) return 0;
    return static_cast<std::uint8_t>(v);
}

}  // namespace tovu::mir
