// The byte-encoding built-ins behind the file and encoding family: hex,
// fixed-width and variable-length integers, base32, base64url and the
// unsigned 256-bit arithmetic. Both groups answer a value or the message
// text; "unknown builtin" for a name that is not theirs.
#pragma once

#include <string_view>
#include <vector>

#include "codec/result.h"
#include "runtime/value.h"

namespace tovu::runtime {

// Encoders: the family turns a message into the runtime error "<name>: <message>".
codec::Result<Value> encoding_builtins(std::string_view name, const std::vector<Value>& args);
// Decoders: answers the result wrapped in Ok; the family turns a message into Err.
codec::Result<Value> decoding_builtins(std::string_view name, const std::vector<Value>& args);

bool is_encoding_builtin(std::string_view name);
bool is_decoding_builtin(std::string_view name);
// The names of both groups, encoders first.
std::vector<std::string_view> encoding_builtin_names();

}  // namespace tovu::runtime
