// Ids of channel ends, isolates and key objects: 32 lower-case hexadecimal
// digits made from 16 bytes of the secure random source.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/atomic_file.h"

namespace tovu::runtime {

inline constexpr std::size_t kHandleIdLen = 32;

std::string new_handle_id(platform::RandomFill fill = platform::os_random_fill);

// The isolate and thread built-ins call it by this name.
inline std::string random_hex_id(platform::RandomFill fill = platform::os_random_fill) { return new_handle_id(fill); }

// True for a text of exactly 32 lowercase hexadecimal digits.
bool is_handle_id(std::string_view text);

}  // namespace tovu::runtime
