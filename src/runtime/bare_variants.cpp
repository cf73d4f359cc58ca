#include "runtime/bare_variants.h"

#include <string>
#include <utility>

#include "runtime/dispatch.h"
#include "runtime/interpreter.h"
#include "runtime/value.h"

namespace tovu::runtime {

bool bare_variant_value(const Interpreter& in, std::string_view name, Value& out) {
    if (in.functions.find(name) != in.functions.end()) return false;
    const auto v = in.variant_defs.find(name);
    if (v == in.variant_defs.end() || v->second.second != 0) return false;
    out = Value::variant(v->second.first, std::string(variant_name_of(name)), {});
    return true;
}

bool variant_tag_into(const Value& recv, Value& dst) {
    if (recv.kind() != Value::Variant) return false;
    // Made before `dst` is written: it may be the slot that holds the variant.
    Value tag = Value::str(recv.as_variant().variant);
    dst = std::move(tag);
    return true;
}

}  // namespace tovu::runtime
