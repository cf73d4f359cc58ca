// The map list_map makes with a closure that reads an item of a captured
// list at its parameter, `|i| xs[i]`: the guide's way to the list without
// its last item is `list_map(list_iota(len(xs) - 1), |i| xs[i])`, a stack's
// pop in a loop; `|i| xs[i + k]` (k a number written or captured) gives
// the list without its first k items, or a part from its middle; and
// `|k| if k == at { v } else { xs[k] }`, the list with one item replaced. Each answer is the captured list's item where it lies,
// with no call of the closure. So too a closure whose body is a literal or
// a captured name, `|i| 0`, `|x| v`: the guide's list of n equal items,
// `list_map(list_iota(n), |i| 0)`, a board's rows made every round.
#pragma once

#include <optional>
#include <string_view>

#include "builtins/core/part_test.h"
#include "runtime/value.h"

namespace tovu::lang {
struct Expr;
}

namespace tovu::runtime {

class ItemGather {
public:
    // The gather of the closure `|param| body`, or nothing when the body is
    // not of that shape or the list is not among its captures.
    static std::optional<ItemGather> of(std::string_view param, const lang::Expr& body,
                                        const PartTest::Captured& captured);
    // The same of a closure value of the interpreter's.
    static std::optional<ItemGather> of(const Value& fn);
    // The item the closure reads for `i`, or null where it would not plainly
    // find one there (not a whole number within the list), for the caller
    // to call the closure on it as it would have.
    const Value* at(const Value& i) const;

    // Whether the body's kind may be of the shapes above: asked at every
    // call, before the captures are looked at.
    static bool may_gather(const lang::Expr& body);

private:
    Value list_;        // the captured list, or the value every item answers
    bool same_ = false;  // every item answers list_
    double offset_ = 0;  // added to the parameter to make the place
    bool choose_ = false;  // the index equal to when_ answers chosen_
    Value when_;
    Value chosen_;
};

}  // namespace tovu::runtime
