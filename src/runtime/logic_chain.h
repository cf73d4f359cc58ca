// `b[0] == p && b[1] == p && b[2] == p || ...`: a tree of `&&` and `||`
// whose leaves are comparisons of operands that only read the frame (a
// named slot, a constant, `xs[k]` of a named list at a constant k, at a
// named slot or at `+`, `-` and `*` of those (`b[r * 3 + 1]`),
// `xs[ks[k]]`, an item at an index read from a named list, or `+`, `-`
// and `*` of names and numbers). Both sides of
// `&&` and `||` are always worked out, but where no leaf can fail nor
// change anything, the value is the same when the leaves are tested only
// until it is known: the compact machine then tests them in one operation,
// each item compared where its list holds it. Whether no leaf can fail is
// asked at run time, before the first test (each slot holds a value, each
// list is a list long enough, each index read is a number within its list);
// when it cannot be told, the ops of the whole expression run as written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "lang/ast.h"

namespace tovu::runtime {

struct Value;

namespace compact {

// The places a chain reads from, each a row of values: the frame's slots,
// the constants, one row per top-level name read (its value), then the
// items of each list read (its kList needs, in order).
inline constexpr std::size_t kMostChainLists = 8;
inline constexpr std::size_t kMostChainGlobals = 4;
inline constexpr std::uint8_t kChainFrameRow = 0;
inline constexpr std::uint8_t kChainConstRow = 1;
inline constexpr std::uint8_t kChainGlobalRow = 2;
inline constexpr std::uint8_t kChainListRow = kChainGlobalRow + kMostChainGlobals;
// Last, the row of numbers worked out from names (`s + 2 < w`).
inline constexpr std::uint8_t kChainValueRow = kChainListRow + kMostChainLists;
inline constexpr std::size_t kChainRows = kChainValueRow + 1;
inline constexpr std::size_t kMostChainValues = 8;
// The indexes one chain may work out before its tests.
inline constexpr std::size_t kMostChainIndexes = 16;

// An operand: the value at `at` of row `row`, or, with `worked_out`, at
// the index worked out in place `at` (by the chain's needs).
struct ChainOperand {
    std::uint8_t row = kChainFrameRow;
    bool worked_out = false;
    std::uint32_t at = 0;
};

// A step of an index worked out (`r * 3 + 1`), in postfix order: a named
// slot's number, a constant, or `+`, `-` or `*` of the two before.
struct ChainStep {
    enum Kind : std::uint8_t { kSlot, kNumber, kOp };
    Kind kind = kNumber;
    lang::BinaryOp op = lang::BinaryOp::Add;
    std::int32_t slot = 0;
    double number = 0;
};

// An index of `+`, `-` and `*` (`r * 3 + 1`): ChainSteps from `first`.
struct ChainCalc {
    std::uint32_t first = 0;
    std::uint32_t steps = 0;
};

// One comparison, and the test to go on to when it holds and when not
// (kChainTrue / kChainFalse: the value of the whole tree is known).
inline constexpr std::int16_t kChainTrue = -1;
inline constexpr std::int16_t kChainFalse = -2;

struct ChainTest {
    ChainOperand left, right;
    lang::BinaryOp op = lang::BinaryOp::Eq;
    std::int16_t if_true = kChainTrue;
    std::int16_t if_false = kChainFalse;
};

// What must hold before a leaf may go untested, and the indexes worked
// out (in `index`, a place of kMostChainIndexes) that the tests read at:
// - kPresent: `slot` holds a value;
// - kList: `slot` holds a list of at least `n` items, row `row`;
// - kKey, for `xs[ks[k]]`: item `n` of row `row` (`ks`, with its own
//   kList) is a number that indexes an item of row `list_row` (`xs`);
// - kIndex, for `xs[j]`: `slot` (`j`) holds such a number;
// - kCalc, for `xs[r * 3 + 1]`: the names of ChainCalc `n` hold numbers
//   and the index comes out within row `list_row`;
// - kValue, for an operand `s + 2`: the names of ChainCalc `n` hold
//   numbers, and the number worked out is place `index` of the value row;
// - kNumbers, for an order (`<`, `<=`, `>`, `>=`), which fails on values
//   that are not numbers (or texts of numbers): both operands of test `n`
//   are numbers. These come last, once every other need has read its
//   rows and indexes.
struct ChainNeed {
    enum Kind : std::uint8_t { kPresent, kList, kKey, kIndex, kCalc, kValue, kNumbers };
    Kind kind = kPresent;
    std::uint8_t row = 0;
    std::uint8_t list_row = 0;
    std::uint8_t index = 0;
    std::int32_t slot = 0;
    std::uint32_t n = 0;
};

struct Chain {
    std::vector<ChainTest> tests;
    std::vector<ChainNeed> needs;
    std::vector<ChainCalc> calcs;
    std::vector<ChainStep> steps;
    // Names no slot of the frame binds (`b[0] == X`, a top-level `X`), and
    // their reads' places in CompactFn::names: the kName ops of the
    // expression's own ops, whose last find the chain reads while it
    // holds (as theirs do); -1 where none was found, and the chain then
    // leaves every run to the ops.
    std::vector<std::string_view> global_names;
    std::vector<std::int32_t> globals;
    std::int16_t start = 0;
    // Set when the op after the expression's ops is the kJumpUnless of its
    // value: the chain jumps where that one would, and writes nothing.
    bool jumps = false;
};

// The chain of `e`, an `&&` or `||`, when every leaf is a comparison of
// such operands and there are at least two; `named` is the frame's count of
// named slots, `constant` adds a constant and gives its operand.
std::optional<Chain> plan_logic_chain(const lang::Expr& e, std::int32_t named,
                                      const std::function<std::int32_t(const lang::Expr&)>& constant);

// The chain's value: 1 or 0, or -1 when some leaf could fail (an order of
// two values that are not both numbers among them) and the expression's
// ops must run instead. `globals`: the values of the
// chain's globals, in order.
int logic_chain_value(const Chain& chain, const Value* base, const Value* consts, const Value* const* globals);

}  // namespace compact
}  // namespace tovu::runtime
