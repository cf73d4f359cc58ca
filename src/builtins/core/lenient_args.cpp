/*
 * Reads one argument as text: a missing one gives an empty text, a text comes back unchanged.
 */
#include "builtins/core/lenient_args.h"

#include "runtime/display.h"

namespace tovu::runtime {

std::string lenient_arg_text(const std::vector<Value>& args, std::size_t i) {
    if (i >= args.size()) return {};
    if (args[i].is_str()) return args[i].as_str();
    std::string out;
    value_display(args[i], out);
    return out;
}

}  // namespace tovu::runtime
