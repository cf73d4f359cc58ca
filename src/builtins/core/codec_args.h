// Argument decoders of the byte, key and number built-ins: they read one
// argument of a call and answer its value or the fault text, never raising.
// The callers decide whether a fault becomes an Err value or a runtime error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "codec/hex.h"
#include "codec/result.h"
#include "codec/u256.h"
#include "codec/wipe.h"
#include "runtime/value.h"

namespace tovu::runtime {

// Argument i (counted from 0; messages count from 1) as text.
codec::Result<std::string_view> arg_expect_str(const std::vector<Value>& args, std::size_t i);
codec::Result<codec::SecureBytes> arg_hex_bytes(const std::vector<Value>& args, std::size_t i);
// A whole Number in 0..=max and below 2^53.
codec::Result<std::uint64_t> arg_int_in_range(const std::vector<Value>& args, std::size_t i, std::uint64_t max);
// Each item a hex text; item faults name the item position from 0.
codec::Result<std::vector<codec::SecureBytes>> arg_hex_list(const std::vector<Value>& args, std::size_t i);
// A decimal text of 1 to 100 digits below 2^256, or a whole Number below 2^53.
codec::Result<codec::U256> arg_u256(const std::vector<Value>& args, std::size_t i);

// Exactly W bytes of hex; the decoded buffer is wiped on both outcomes.
template <std::size_t W>
codec::Result<codec::FixedBytes<W>> arg_hex_fixed(const std::vector<Value>& args, std::size_t i) {
    auto text = arg_expect_str(args, i);
    if (!text) return codec::Error{text.error()};
    return codec::decode_hex_fixed<W>(text.value(), i + 1);
}
inline auto arg_hex16(const std::vector<Value>& args, std::size_t i) { return arg_hex_fixed<16>(args, i); }
inline auto arg_hex24(const std::vector<Value>& args, std::size_t i) { return arg_hex_fixed<24>(args, i); }
inline auto arg_hex32(const std::vector<Value>& args, std::size_t i) { return arg_hex_fixed<32>(args, i); }
inline auto arg_hex96(const std::vector<Value>& args, std::size_t i) { return arg_hex_fixed<96>(args, i); }

// Result wrappers.
inline Value box_value(Value v) { return Value::ok(std::move(v)); }
inline Value box_str_value(std::string_view message) { return Value::err(Value::str(std::string(message))); }
inline Value make_list_value(std::vector<Value> items) { return Value::list(std::move(items)); }
// "<name>: <message>" as a runtime error.
Flow runtime_error_named(std::string_view name, std::string_view message);

}  // namespace tovu::runtime
