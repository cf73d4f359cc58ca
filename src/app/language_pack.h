// Language packs: guessing which keyword language a source is written in,
// and laying a pack's files out in a folder of their own under the system's
// temporary folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::app {

// The display name of the pack whose keyword forms occur most often in
// `source` ("Chinese (中文)", "Japanese (日本語)", ...), or "English" when
// none occurs. On a tie the pack listed first wins (Chinese first).
std::string guess_pack_language(std::string_view source);

struct PackFile {
    std::string name;   // relative path inside the pack folder
    std::string bytes;
};

struct PackWriteReport {
    std::vector<std::string> written;
    std::vector<std::string> kept;      // already there with the same content
    std::vector<std::string> rejected;  // would leave the pack folder, or could not be written
};

// "<temp>/tovu-pack-<name>", or nullopt when `name` could name another
// folder (it holds a path separator or NUL, or is empty).
std::optional<std::filesystem::path> pack_folder(std::string_view name);

// Writes the files under `folder`. A file already there with the same
// length is kept when its bytes are equal or it is larger than 4 MiB.
// Names that are absolute, contain "..", or lead through a symbolic link
// are rejected rather than written.
PackWriteReport write_pack_files(const std::filesystem::path& folder, const std::vector<PackFile>& files);

// Writes the pack into pack_folder(name) and makes that folder the working
// directory. An empty file list does nothing; failures are not fatal.
PackWriteReport materialize_pack(std::string_view name, const std::vector<PackFile>& files);

}  // namespace tovu::app
