/*
 * Reads call arguments by position, giving the default for a missing one and passing a failed
 * number conversion on to the caller.
 */
#include "runtime/args.h"

#include "runtime/display.h"

namespace tovu::runtime {

std::string arg_text(const Args& args, std::size_t i, std::string_view def) {
    if (i >= args.size()) return std::string(def);
    const Value& v = args[i];
    if (v.is_str()) return v.as_str();
    return value_to_string(v);
}

std::string_view arg_text_view(const Args& args, std::size_t i, std::string& shown, std::string_view def) {
    // This view points into args and leaves shown untouched, so it lasts only while that argument
    // is unchanged.
    if (i < args.size() && args[i].is_str()) return args[i].as_str();
    shown = arg_text(args, i, def);
    return shown;
}

Result<double> arg_number(const Args& args, std::size_t i, double def) {
    if (i >= args.size()) return def;
    return value_as_number(args[i]);
}

Result<std::uint64_t> arg_count(const Args& args, std::size_t i, std::uint64_t def) {
    if (i >= args.size()) return def;
    auto n = value_as_number(args[i]);
    if (!n) return n.take_flow();
    return number_to_index(n.value());
}

}  // namespace tovu::runtime
