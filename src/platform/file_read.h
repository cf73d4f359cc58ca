// Reading a whole file with the system's own error text on failure.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tovu::platform {

struct FileReadResult {
    std::string bytes;
    std::optional<std::string> error;  // the system's reason, e.g. "No such file or directory"
    bool ok() const { return !error.has_value(); }
};

// Reads every byte of the file. A folder fails with the system's
// "Is a directory" reason.
FileReadResult read_file(const std::filesystem::path& path);

}  // namespace tovu::platform
