// Where a file that a document names may be read from. A glTF model names
// its buffers and images itself, and the model may come from anywhere: the
// name is taken relative to the model's folder and must stay inside it. (The
// workstation's projects and sampler patches name files anywhere by design,
// absolute paths included, and resolve them as daw/project/load.h says.)
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

namespace tovu::platform {

// The reasons a name is refused.
inline constexpr const char* kMemberAbsolute = "absolute path in document";
inline constexpr const char* kMemberOutside = "path leaves the document's folder";
// A folder, pipe or device: kNotRegularFile (platform/file_read.h).

// True when `path` lies strictly inside `folder`, both already resolved
// (absolute, without `..` or links); the folder itself is not inside.
bool lies_inside_folder(const std::filesystem::path& folder, const std::filesystem::path& path);

// The file `name` names inside `folder` (the folder of the document), or why
// it may not be read: an empty or absolute name, a name whose `..` climbs
// above the folder, or a name that is not a regular file once followed. A
// symbolic link counts as the file it leads to: it is read only when that
// file is a regular file inside the folder (a link leading out, or to a
// folder or device, is refused). The answer is the resolved path, so the
// caller opens the file that was checked. A missing file answers the
// system's own reason ("No such file or directory").
std::variant<std::filesystem::path, std::string> document_member_path(const std::filesystem::path& folder,
                                                                      std::string_view name);

}  // namespace tovu::platform
