/*
 * Converts values between the script runtime and the workstation in both directions, and builds
 * list answers from plain numbers and texts. value_to_daw_value and collect_display_strings call
 * each other, so nested lists are converted to their full depth.
 */
#include "builtins/daw/daw_value.h"

#include "builtins/daw/daw_value_lists.h"
#include "runtime/display.h"

namespace tovu::runtime {

DawValue value_to_daw_value(const Value& v) {
    DawValue d;
    switch (v.kind()) {
        case Value::Str: d.kind = DawValue::Text; d.text = v.as_str(); break;
        case Value::Number: d.kind = DawValue::Number; d.number = v.as_number(); break;
        // The type is lost on the way back: true goes in as 1.0, and value_from_daw_value returns
        // the Number 1.0, not a Bool.
        case Value::Bool: d.kind = DawValue::Number; d.number = v.as_bool() ? 1.0 : 0.0; break;
        case Value::List: d.kind = DawValue::List; d.list = collect_display_strings(v.as_list().items()); break;
        default: d.kind = DawValue::Text; d.text = value_to_string(v); break;
    }
    return d;
}

std::vector<DawValue> collect_display_strings(const std::vector<Value>& values) {
    std::vector<DawValue> out;
    out.reserve(values.size());
    for (const Value& v : values) out.push_back(value_to_daw_value(v));
    return out;
}

Value value_from_daw_value(DawValue v) {
    switch (v.kind) {
        case DawValue::Number: return Value::number(v.number);
        case DawValue::Text: return Value::str(std::move(v.text));
        case DawValue::List: {
            std::vector<Value> items;
            items.reserve(v.list.size());
            // v is this function's own copy, so its elements can be moved out and long texts are
            // not copied at each level.
            for (DawValue& e : v.list) items.push_back(value_from_daw_value(std::move(e)));
            return Value::list(std::move(items));
        }
        case DawValue::None: break;
    }
    return Value::unit();
}

void numbers_of_f32(std::vector<DawValue>& out, std::span<const float> values) {
    // Counts what out already holds, because this appends to it.
    out.reserve(out.size() + values.size());
    for (float v : values) out.push_back(DawValue::num(static_cast<double>(v)));
}

DawValue daw_number_list(const std::vector<double>& values) { return DawValue::items(floats_into_values(values)); }

DawValue daw_text_list(const std::vector<std::string>& values) {
    // Starting from items keeps the kind List for empty input, so the caller gets an empty list
    // and not None.
    DawValue out = DawValue::items({});
    out.list.reserve(values.size());
    for (const std::string& s : values) out.list.push_back(DawValue::str(s));
    return out;
}

}  // namespace tovu::runtime
