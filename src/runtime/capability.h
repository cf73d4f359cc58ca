// Which capability an isolate needs to call a built-in by a given name.
#pragma once

#include <optional>
#include <string_view>

namespace tovu::runtime {

// "gui", "fs", "net", "db", "proc", "clipboard", ... or nullopt when the
// built-in needs none. Pure; allocates nothing.
std::optional<std::string_view> capability_for(std::string_view name);

}  // namespace tovu::runtime
