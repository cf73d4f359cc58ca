// File-system operations behind the file built-ins. Paths are byte strings
// as the program gave them; failures are reported in the results, never
// thrown.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tovu::platform {

// Creates every missing parent folder of `path`; failures are ignored (the
// operation that follows reports its own).
void make_parent_dirs(const std::string& path);

// Replaces or creates `to` with the bytes of the regular file `from`
// (permission bits copied) through the atomic write: a failed copy leaves
// `to` as it was. Copying a file onto itself is refused.
bool copy_file(const std::string& from, const std::string& to);
// The same copy answering 0 or the errno of the failure (EINVAL for a source
// that is no regular file, or the destination itself).
int copy_file_errno(const std::string& from, const std::string& to);

// Renames; when that fails (another file system, for one), copies and then
// removes `from`. True when the rename or the copy succeeded. A target that
// is a device, FIFO or socket is refused (false), never replaced.
bool move_file(const std::string& from, const std::string& to);

bool remove_file(const std::string& path);

// Removes the folder and everything below it without following symbolic
// links. A missing path counts as removed; a path that is a file is refused.
bool remove_dir_all(const std::string& path);

// Creates the folder and its parents; true when it exists afterwards.
bool make_dirs(const std::string& path);

bool is_dir(const std::string& path);
bool is_regular_file(const std::string& path);
bool exists(const std::string& path);

std::optional<std::uint64_t> file_size(const std::string& path);

// Seconds since 1970-01-01 UTC with the fraction; nothing when the metadata
// cannot be read, the file system keeps no such time, or it is before 1970.
std::optional<double> modified_time(const std::string& path);
std::optional<double> created_time(const std::string& path);

// Names of the folder's entries ("." and ".." left out), unsorted; nothing
// when the folder cannot be read.
std::optional<std::vector<std::string>> dir_entries(const std::string& folder);

// Writes the bytes, appending or replacing (creating the file either way;
// replacing through write_file_atomic, so a failure keeps the old file);
// 0, or the errno of the step that failed. An append opens as
// open_for_writing says: a FIFO without a reader fails at once (ENXIO).
int write_bytes(const std::string& path, std::span<const std::uint8_t> bytes, bool append);

// Copies the regular file `src` to the end of `dst` (created when
// missing, opened as open_for_writing says); the number of bytes copied,
// or nothing on failure. A file appended to itself gains one copy of what
// it held when the call started.
std::optional<std::uint64_t> append_file(const std::string& dst, const std::string& src);

// Up to `max` bytes from one read of the start of a regular file; nothing
// when it cannot be opened or is no regular file. A failed read gives no
// bytes.
std::optional<std::string> read_head(const std::string& path, std::size_t max);

// Streams a regular file's bytes to `sink` in blocks; false on any open or
// read failure, and for a device, pipe or socket.
bool read_blocks(const std::string& path, void (*sink)(void* ctx, const std::uint8_t* p, std::size_t n), void* ctx);

// The process's current working directory, or nothing.
std::optional<std::string> current_dir();

}  // namespace tovu::platform
