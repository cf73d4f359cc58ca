// Branch fusion: a block that ends in a two-way switch on a comparison it
// has just computed branches on the comparison itself, instead of building
// a boolean word, storing it and testing it again.
//
// Only comparisons of two proven numbers fuse (the type inference proves no
// integers apart from numbers, so every fused comparison is a float one);
// equality keeps the interpreter's tolerance. And/Or of fused parts become
// short-circuit branches: their parts cannot fail, so skipping the right
// part when the left decides changes nothing.
//
// A guarded fusion takes And/Or of comparisons whose operands are word
// locals not proven numbers (a list's item, a top-level binding's read, a
// parameter some caller hands anything): the words are tested to be
// numbers first, all of them before any part runs, and the fused jumps run
// only then; any other word runs the block's own statements and branch,
// which give the operators' answers and errors as they are.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "jit/numtypes.h"
#include "mir/mir.h"

namespace tovu::jit {

struct FusedCondition {
    enum Kind : std::uint8_t { Compare, And, Or, Operand };
    Kind kind = Operand;
    std::uint8_t op = 0;  // the comparison's MirBinOp code (Eq to Ge), float lane
    mir::MirOperand left, right;  // Compare: the two operands; Operand: `left`
    std::unique_ptr<FusedCondition> a, b;  // And / Or: `b` runs only when `a` does not decide
};

struct FusedBranch {
    FusedCondition condition;
    std::unordered_set<std::size_t> skipped;  // statement positions the condition takes over
    std::vector<mir::LocalId> guarded;  // a guarded fusion's word locals, each tested to be a number
};

using FusedBranches = std::unordered_map<std::size_t, FusedBranch>;

// Deepest nesting of And/Or levels a fused condition may have.
inline constexpr std::uint32_t kMaxFusionDepth = 16;

FusedBranches jit_branch_fuse(const mir::MirFunction& f, const NumericTypes& types);

// The guarded fusions of the blocks `proven` (jit_branch_fuse's) leaves
// out. Their skipped statements are the block's last ones, which the
// code still emits for the words that are not numbers.
FusedBranches jit_guarded_branch_fuse(const mir::MirFunction& f, const NumericTypes& types, const FusedBranches& proven);

// "a < b" etc.; "Compare(copy _1 < 2.0)", "And(...)" for tests and traces.
std::string fused_text(const FusedCondition& c);

}  // namespace tovu::jit
