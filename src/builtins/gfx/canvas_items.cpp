/*
 * Turns one list item into a number according to its kind, giving 0 for a missing, unparsable or
 * unsupported item so that callers need no error path.
 */
#include "builtins/gfx/canvas_items.h"

namespace tovu::runtime {

double list_item_as_f64(const std::vector<Value>& items, std::size_t i) {
    if (i >= items.size()) return 0.0;
    const Value& v = items[i];
    switch (v.kind()) {
        case Value::Number: return v.as_number();
        case Value::Bool: return v.as_bool() ? 1.0 : 0.0;
        case Value::Str: {
            auto n = value_as_number(v);
            return n ? n.value() : 0.0;
        }
        default: return 0.0;
    }
}

}  // namespace tovu::runtime
