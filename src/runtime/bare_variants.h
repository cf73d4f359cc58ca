// Variants read where they lie or by a bare name: the two reads the
// compact machine leaves out of its own loop, so that its hot code keeps
// its size and layout.
#pragma once

#include <string_view>

namespace tovu::runtime {

struct Interpreter;
struct Value;

// The value of a variant without parts read by its bare name (`Blank`),
// into `out`: the same at every read while the names stay as they are,
// as nothing changes a variant once it is made. False, with `out` left
// alone, when the name is a function's (resolve_name takes that first) or
// no such variant's.
bool bare_variant_value(const Interpreter& in, std::string_view name, Value& out);

// `v.tag` of a variant: its name written into `dst` (which may be the
// slot holding the variant). False, with nothing done, when `recv` is no
// variant.
bool variant_tag_into(const Value& recv, Value& dst);

}  // namespace tovu::runtime
