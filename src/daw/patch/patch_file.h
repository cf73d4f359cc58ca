// Patch files on disk: read whole as UTF-8 text, written whole through a
// temporary file renamed over the target, so a failed write never leaves a
// torn patch behind.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tovu::daw {

// Far above any patch; keeps a device or a stray huge file from being read.
inline constexpr std::size_t kMaxPatchFileBytes = std::size_t{64} << 20;

// The file's text, or "<path>: <the system's reason>".
std::variant<std::string, std::string> read_patch_file(const std::string& path);

// Nothing on success, else the system's reason.
std::optional<std::string> write_patch_file(const std::string& path, std::string_view text);

}  // namespace tovu::daw
