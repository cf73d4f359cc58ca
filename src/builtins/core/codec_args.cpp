/*
 * Checks one call argument at a time and passes its content to the codec helpers, which parse it
 * and enforce ranges. Presence is tested before type, so an index past the end gives a fault and
 * is never read. Faults travel back as text inside the Result, and a caller that wants to raise
 * one can turn it into a Flow with runtime_error_named.
 */
#include "builtins/core/codec_args.h"

#include "codec/messages.h"

namespace tovu::runtime {

codec::Result<std::string_view> arg_expect_str(const std::vector<Value>& args, std::size_t i) {
    if (i >= args.size()) return codec::Error{codec::missing_argument(i + 1)};
    if (!args[i].is_str()) return codec::Error{codec::argument_must_be_string(i + 1)};
    // The view borrows the argument's own text, so it must not outlive args or a change to that
    // value.
    return std::string_view(args[i].as_str());
}

codec::Result<codec::SecureBytes> arg_hex_bytes(const std::vector<Value>& args, std::size_t i) {
    auto text = arg_expect_str(args, i);
    if (!text) return codec::Error{text.error()};
    return codec::decode_hex_argument(text.value(), i + 1);
}

codec::Result<std::uint64_t> arg_int_in_range(const std::vector<Value>& args, std::size_t i, std::uint64_t max) {
    if (i >= args.size()) return codec::Error{codec::missing_argument(i + 1)};
    if (!args[i].is_number()) return codec::Error{codec::argument_must_be_number(i + 1)};
    return codec::check_int_in_range(args[i].as_number(), max, i + 1);
}

// The first bad item ends the whole decode and no partial list is returned; an empty list is valid
// and gives an empty result. With the list as argument 0, a non-list is reported as argument 1,
// but a bad third item as item 2.
codec::Result<std::vector<codec::SecureBytes>> arg_hex_list(const std::vector<Value>& args, std::size_t i) {
    if (i >= args.size()) return codec::Error{codec::missing_argument(i + 1)};
    if (!args[i].is_list()) return codec::Error{codec::argument_must_be_list(i + 1)};
    const std::vector<Value>& items = args[i].as_list().items();
    std::vector<codec::SecureBytes> out;
    out.reserve(items.size());
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (!items[k].is_str()) return codec::Error{codec::list_item_must_be_hex_string(k)};
        auto bytes = codec::hex_decode(items[k].as_str());
        if (!bytes) return codec::Error{codec::list_item_not_valid_hex(k)};
        out.push_back(std::move(*bytes));
    }
    return out;
}

codec::Result<codec::U256> arg_u256(const std::vector<Value>& args, std::size_t i) {
    if (i >= args.size()) return codec::Error{codec::missing_argument(i + 1)};
    const Value& v = args[i];
    // The type picks the parser: text "12" and the number 12 take different routes.
    if (v.is_str()) return codec::u256_from_text_argument(v.as_str(), i + 1);
    if (v.is_number()) return codec::u256_from_number_argument(v.as_number(), i + 1);
    return codec::Error{codec::argument_must_be_decimal_string(i + 1)};
}

Flow runtime_error_named(std::string_view name, std::string_view message) {
    return Flow::runtime(codec::named_error_text(name, message));
}

}  // namespace tovu::runtime
