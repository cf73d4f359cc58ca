// The map list_map makes with a closure that reads an item of a captured
// list at its parameter, `|i| xs[i]`: the guide's way to the list without
// its last item is `list_map(list_iota(len(xs) - 1), |i| xs[i])`, a stack's
// pop in a loop. Each answer is the captured list's item where it lies,
// with no call of the closure. A closure that answers a literal whatever
// it is given, `|i| 0`, is the guide's list of `n` equal items
// (`list_map(list_iota(n), |i| 0)`, a scratch list made with its size):
// each answer is that constant, again with no call.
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
    // Whether a closure's body may be one: an item read or a literal (list_map
    // asks at every call; any other body is turned down at once).
    static bool body_may_gather(const lang::Expr& body);

    // The item the closure reads for `i`, or null where it would not plainly
    // find one there (not a whole number within the list), for the caller
    // to call the closure on it as it would have.
    const Value* at(const Value& i) const;

private:
    static ItemGather constant(Value v);

    Value list_;  // the captured list, or the constant answer
    bool constant_ = false;
};

}  // namespace tovu::runtime
