// Operating-system error codes and the short kind texts that file built-ins
// show to programs ("entity not found", "permission denied", ...).
#pragma once

#include <string_view>

namespace tovu::platform {

// Kind text of an errno value; codes without a kind of their own give
// "uncategorized error".
std::string_view io_error_kind_text(int errno_value);

}  // namespace tovu::platform
