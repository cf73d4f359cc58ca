// Writing and reading the body session's files.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "body/bytes_le.h"

namespace tovu::body {

// "{path}: {message}", the text of every file failure.
std::string body_io_error_text(const std::string& path, std::string_view message);
// Creates missing parent folders, then replaces the file atomically;
// failure: "{path}: {system error}".
std::optional<std::string> write_file_with_dirs(const std::string& path, std::span<const std::uint8_t> bytes);
// The same without creating folders.
std::optional<std::string> write_file_plain(const std::string& path, std::span<const std::uint8_t> bytes);
// The whole file (at most 1 GiB), or "{path}: {system error}".
std::optional<std::string> read_whole_file(const std::string& path, std::string& out);
// The path's ending compared without regard to ASCII letter case.
bool path_ends_with(const std::string& path, std::string_view ending);

}  // namespace tovu::body
