// Path texts of the file built-ins: slash normalisation, the last component
// and its extension, absolute forms and folder entries, and the reading of
// "--name value" command-line options. Pure functions of their texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::runtime {

// Every backslash replaced by a forward slash.
std::string normalise_slashes(std::string_view path);

// The last component, ignoring trailing slashes and "." components; empty
// for an empty path, a root, or a last component "..". Invalid UTF-8 becomes
// U+FFFD.
std::string path_file_name(std::string_view path);

// The text after the last dot of the last component, when that component
// has a dot that is not its first character; else empty.
std::string path_extension(std::string_view path);

// `path` when it is absolute, else `cwd` joined with it (or `path` itself
// without a cwd); backslashes replaced by slashes; not resolved.
std::string absolute_path_text(std::string_view path, const std::optional<std::string>& cwd);

// The path of entry `name` in `folder`.
std::string join_entry(std::string_view folder, std::string_view name);

// The argument after the first one equal to "--" + name, or `def` when there
// is none or nothing follows it.
std::string cli_option(const std::vector<std::string>& args, std::string_view name, std::string_view def);

}  // namespace tovu::runtime
