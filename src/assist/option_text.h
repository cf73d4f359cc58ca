// Switches of the import production pipeline, given as one text of
// "key=value" segments separated by ';'.
#pragma once

#include <optional>
#include <string_view>

namespace tovu::assist {

// The trimmed value of the first segment whose trimmed key equals `key`.
std::optional<std::string_view> option_value(std::string_view options, std::string_view key);
// True for the values "1", "on", "yes" and "true".
bool option_flag(std::string_view options, std::string_view key);

}  // namespace tovu::assist
