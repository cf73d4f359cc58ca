// The files of an export command, written one by one into its folder: each
// file is replaced whole or not at all, and a failure names what failed
// ("{name}: {reason}") while the files written before it stay.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tovu::runtime {

// The folder and its missing parents; the error is "{folder}: {reason}".
std::optional<std::string> make_export_folder(const std::string& folder);
// One file of an export; the error is "{file}: {reason}".
std::optional<std::string> write_export_file(const std::filesystem::path& dir, const std::string& file,
                                             std::string_view text);

}  // namespace tovu::runtime
