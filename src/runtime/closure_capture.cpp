/*
 * Looks a captured name up by its position among the layout's captures, then in the captured
 * scope.
 */
#include "runtime/closure_capture.h"

#include "runtime/scope.h"

namespace tovu::runtime {

const Value* closure_capture(const FnValue& f, std::string_view name) {
    // Unequal sizes cannot be paired by position, so the scope alone answers.
    if (f.layout && f.capture_values.size() == f.layout->captures.size())
        for (std::size_t i = 0; i < f.capture_values.size(); ++i)
            if (f.layout->names[static_cast<std::size_t>(f.layout->captures[i].second)] == name)
                return f.capture_values[i].is_absent() ? f.captures->find(name) : &f.capture_values[i];
    return f.captures->find(name);
}

}  // namespace tovu::runtime
