// Reading named files: only regular files, never more than the caller's
// bound, with the system's own error text on failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::platform {

struct FileReadResult {
    std::string bytes;
    std::optional<std::string> error;  // the system's reason, e.g. "No such file or directory"
    bool ok() const { return !error.has_value(); }
};

// The text every reader here gives for a device, pipe or socket.
inline constexpr const char* kNotRegularFile = "not a regular file";
// read_regular_file's text for a file past the caller's bound.
inline constexpr std::string_view kFileTooLarge = "file too large";

// Opens a named file for reading only when it is a regular file (a link to
// one counts), without ever waiting: a pipe with no writer or a device is
// refused after a non-blocking open. Answers the descriptor (the caller
// closes it) with the file's size, or the reason: the system's text ("No
// such file or directory", "Is a directory", "Invalid argument" for a path
// holding a NUL byte) or kNotRegularFile.
struct RegularFile {
    int fd = -1;
    std::uint64_t size = 0;
    std::optional<std::string> error;
    int errnum = 0;  // the reason as an errno; EINVAL for kNotRegularFile
};
RegularFile open_regular_file(const std::filesystem::path& path);

// Reads every byte of a regular file of at most max_bytes; a longer file
// fails with the system's "File too large" reason, other kinds as
// open_regular_file says.
FileReadResult read_file(const std::filesystem::path& path, std::size_t max_bytes);

// The same read with kFileTooLarge for a longer file.
FileReadResult read_regular_file(const std::filesystem::path& path, std::size_t max_bytes);

// Reads every byte of a regular file of at most max_bytes into `out` for
// contents that must not linger in memory: storage given up while growing
// is overwritten with zeros, and the caller wipes `out` when done. Answers
// 0, or the errno of the failure (EINVAL for a file that is not regular,
// EFBIG past the bound; then `out` is wiped and empty).
int read_file_wiping(const std::string& path, std::vector<std::uint8_t>& out, std::size_t max_bytes);

}  // namespace tovu::platform
