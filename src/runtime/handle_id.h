// Handle texts: the names by which programs hold channel ends, isolates and
// key objects. 16 bytes of the operating system's random generator written
// as 32 lowercase hexadecimal digits, so that handles are never guessable.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tovu::runtime {

inline constexpr std::size_t kHandleIdLen = 32;

// A new handle text (never fails: a broken random source stops the process).
std::string new_handle_id();

// True for a text of exactly 32 lowercase hexadecimal digits.
bool is_handle_id(std::string_view text);

}  // namespace tovu::runtime
