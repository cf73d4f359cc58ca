// Reading a whole file with the system's own error text on failure.
#pragma once

#include <cstddef>
#include <cstdint>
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
// "Is a directory" reason; a file longer than max_bytes with its
// "File too large" reason.
FileReadResult read_file(const std::filesystem::path& path, std::size_t max_bytes = SIZE_MAX);

}  // namespace tovu::platform
