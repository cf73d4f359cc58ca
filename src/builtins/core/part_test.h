// The searches list_find and list_filter make with a test of one part of
// each item, or of the item itself, against a value the test works out
// without the item: `|r| r.id == key`, `|p| p[0] == name`, `|o| o.kind ==
// c.kind`, `|t| t == tag`, `|o| o.id != gone`. Such a test
// is read once from the closure's body, its value found among the
// captures, and each item's part compared where the item holds it, with
// no call, no copy of the item and no copy of the part.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "runtime/value.h"

namespace tovu::lang {
struct Expr;
}

namespace tovu::runtime {

class PartTest {
public:
    // A captured name's value, or nothing when the closure does not hold it.
    using Captured = std::function<std::optional<Value>(std::string_view)>;

    // The test of the closure `|param| body`, or nothing when the body is
    // not of that shape or its value cannot be had without running code (a
    // name the captures lack, a field a captured record lacks).
    static std::optional<PartTest> of(std::string_view param, const lang::Expr& body, const Captured& captured);
    // The same of a closure value of the interpreter's.
    static std::optional<PartTest> of(const Value& fn);

    // Whether the item's part equals the value as `==` compares them (or
    // differs from it, for `!=`);
    // nothing when the item has no such part where it is plainly found
    // (not a record with the field, not a list that long), for the caller
    // to run the closure on that item as it would have.
    std::optional<bool> test(const Value& item) const;

private:
    bool same(const Value& part) const;

    bool whole_ = false;           // the item itself (`|x| x == v`)
    bool differ_ = false;          // `!=`: true where the part is not the value
    std::string_view field_;       // the record's field, or empty: a list index
    std::uint64_t index_ = 0;
    Value value_;
    // Where the field was found in the last record met: records of one
    // form share their names, so the next one of that form has it there.
    mutable const FormNames* names_ = nullptr;
    mutable std::size_t at_ = 0;
};

}  // namespace tovu::runtime
