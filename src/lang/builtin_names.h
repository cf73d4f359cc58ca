// Whether a name the type checker cannot resolve is a built-in function.
#pragma once

#include <string_view>

namespace tovu::lang {

// True for the built-in prefix families, the one-byte names of ASCII digits
// and lowercase letters, and the fixed list of exact names. Bytes are
// compared as they are: no case folding, no Unicode normalisation.
// Allocates nothing.
bool is_builtin_name(std::string_view name) noexcept;

}  // namespace tovu::lang
