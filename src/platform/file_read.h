// Reading a whole file with the system's own error text on failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <cstdint>
#include <string>
#include <vector>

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

// Reads a regular file of at most max_bytes. Other kinds fail without being
// read: a folder with the system's "Is a directory" reason, a device, pipe or
// socket with "not a regular file" (opening never waits on a pipe); a longer
// file fails with "file too large".
FileReadResult read_regular_file(const std::filesystem::path& path, std::size_t max_bytes);

// Reads every byte of the file into `out` for contents that must not linger
// in memory: storage given up while growing is overwritten with zeros, and
// the caller wipes `out` when done. Answers 0, or the errno of the failure
// (then `out` is wiped and empty).
int read_file_wiping(const std::string& path, std::vector<std::uint8_t>& out);

}  // namespace tovu::platform
