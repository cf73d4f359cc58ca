// The map list_map makes with a closure whose body is sums and products of
// numbers: the item itself, literals, captured numbers and items of
// captured lists read at the item, `|v| v / p`, `|j| r[j] - f * prow[j]`,
// a captured closure of the same shape called on such terms, `|j|
// g(a[j], b[j])`, and a choice between such sums by comparisons of them,
// `|j| if j == pc { 0 } else { r[j] - f * prow[j] }`, and calls of the
// number built-ins that work out a number from numbers alone, `|x| pow(x
// - m, 2)`, `|x| sqrt(abs(x))`, where the caller says the name means the
// built-in (the interpreter's list_map). A table's rows rebuilt from rows at every step of an
// elimination are of this kind. The whole list is worked out a block of
// items at a time, one term over the block after another, with no call of
// the closure and no value made but the answers; where any item would not
// plainly work out so (an item not a number, an index not a whole number
// within its list), nothing is answered and the caller maps the list by
// calling the closure as it would have.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "builtins/core/part_test.h"
#include "runtime/builtin_table.h"
#include "runtime/value.h"

namespace tovu::lang {
struct Expr;
}

namespace tovu::runtime {

class ItemArith {
public:
    // The core built-in a name called in the body means where the closure
    // runs, or nothing when it may mean anything else (a function of the
    // program, a top-level binding, a family's built-in). Without one, a
    // call is only ever of a captured closure.
    using CoreNames = std::function<std::optional<BuiltinId>(std::string_view)>;

    // The sums of the closure `|param| body`, or nothing when the body is
    // not of that shape or one of its names is not among the captures.
    static std::optional<ItemArith> of(std::string_view param, const lang::Expr& body,
                                       const PartTest::Captured& captured, const CoreNames* core = nullptr);
    // The same of a closure value of the interpreter's.
    static std::optional<ItemArith> of(const Value& fn, const CoreNames* core = nullptr);

    // Whether the body's kind may be of the shape above: asked at every
    // call, before the captures are looked at.
    static bool may_compute(const lang::Expr& body);

    // The answers for every item of `items`, appended to `out`; false, with
    // `out` as it was, when some item would not plainly give a number.
    bool map(const std::vector<Value>& items, std::vector<Value>& out) const;
    // The same for the items from `first` on.
    bool map_from(const std::vector<Value>& items, std::size_t first, std::vector<Value>& out) const;
    // The same for the items 0, 1, ..., count - 1, the list list_iota makes,
    // without that list.
    bool map_places(std::size_t count, std::vector<Value>& out) const;

    // Terms one map works out for each item, and captured lists it reads:
    // bodies with more are left to the closure. (Held in place: the sums
    // are read anew at every call of list_map, often once per row.)
    static constexpr std::size_t kMostTerms = 24;
    static constexpr std::size_t kMostLists = 6;

    enum class Op : std::uint8_t {
        Item, Const, Read, Add, Sub, Mul, Div, Rem,
        // Truths, held as 1 and 0: comparisons of numbers, `&&` and `||`
        // of truths (both sides run, as the operators run them), and the
        // number of one of two terms as a truth picks (`if` with `else`).
        Lt, Gt, Le, Ge, Eq, Ne, And, Or, Pick,
        // The number built-ins, as each works its numbers out: of one
        // number (a) and of two (a and b).
        Sqrt, Abs, Floor, Ceil, Round, Trunc, Exp, Ln, Log10, Log2, Pow, Min, Max,
    };
    // Plain (made with `Term{}`), so that a map's room for terms costs
    // nothing to set up.
    struct Term {
        Op op;
        bool a_const, b_const;  // an operand that is a Const term
        bool whole;             // Const: written over the whole first block,
                                // for a read at it or as the answer (the
                                // operations read only its first number)
        std::uint32_t list;     // Read: which of lists_
        std::uint32_t a, b;     // operands (Read: its index term), earlier terms
        std::uint32_t c;        // Pick: the truth choosing a (1) or b (0)
        double value;           // Const
    };

private:
    friend struct ItemArithBuilder;
    // `items` null: the places 0 .. size - 1.
    bool map_items(const Value* items, std::size_t size, std::vector<Value>& out) const;
    std::array<Term, kMostTerms> terms_;  // each after its operands
    std::size_t n_terms_ = 0;
    std::array<Value, kMostLists> lists_{};  // the captured lists read, held for the map
    std::size_t n_lists_ = 0;
    bool item_places_ = false;  // some read is at the item itself
    // The term answered: most often the last, but an inlined closure that
    // gives one of its parameters (`|x, y| x`) answers an earlier one.
    std::uint32_t answer_ = 0;
};

}  // namespace tovu::runtime
