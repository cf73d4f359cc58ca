// The optimiser's driver: which passes run at which level, how often, and on
// which functions.
//  * every level: the main list repeated until a sweep changes nothing (at
//    most 10 sweeps, 15 at level 3), then scalar replacement once;
//  * level 2 and above: the inliner first (leaf callees that cannot fail,
//    into callers that cannot run deep) and the loop list once at the end;
//  * level 3: the loop list also holds the loop-shape passes.
// A "__main__" of at most two blocks holding only uses, calls and storage
// markers gets CFG simplification and dead assignment removal only; a
// function of more than kMaxOptimizedStatements statements nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "mir/pass.h"

namespace tovu::mir {

struct PassManager {
    std::vector<const MirPass*> passes;       // the main list
    std::vector<const MirPass*> loop_passes;  // empty below level 2
    bool inline_enabled = false;
    std::uint8_t level = 0;
};

inline constexpr std::size_t kInlineLimit = 12;
// Functions with more statements are not optimised (the JIT's default
// statement limit).
inline constexpr std::size_t kMaxOptimizedStatements = 6000;

PassManager mir_pass_manager_new(std::uint8_t level);
PassManager mir_pass_manager_default();  // level 2
void mir_pass_manager_run(const PassManager& pm, std::vector<MirFunction>& functions);

// The optimisation level the driver's environment asks for (TOVU_JIT_LEVEL):
// decimal digits naming 0 to 255; unset or anything else is 0.
std::uint8_t parse_opt_level(const char* text);

}  // namespace tovu::mir
