// Files that hold secrets or trust decisions: read whole, written 0600 in
// 0700 folders through the one atomic write.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tovu::net {

// Makes the folder (and missing ancestors) for a file; new folders 0700.
// Failures are left for the write that follows to report.
void make_private_parent(const std::string& path);
// 0 with the whole regular file in `out`, ENOENT when absent, else the
// errno (EISDIR for a folder, EINVAL for a device, pipe or socket; never
// waiting on a pipe).
int read_private_file(const std::string& path, std::string& out);
// Writes the bytes as a new 0600 file in place of `path` (parent folders
// made 0700); 0 or the errno of the step that failed.
int write_private_file(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace tovu::net
