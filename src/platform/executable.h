// Where the running executable lives.
#pragma once

#include <filesystem>
#include <optional>

namespace tovu::platform {

// Absolute path of the running executable, or nullopt when the system
// cannot tell.
std::optional<std::filesystem::path> executable_path();

}  // namespace tovu::platform
