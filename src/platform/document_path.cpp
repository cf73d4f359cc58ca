/*
 * Turns a name found in a document into a resolved path under the document's folder, or into a
 * text saying why not. Checks on the name alone come first, then the file system resolves links,
 * and the containment test runs on that result.
 */
#include "platform/document_path.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/file_read.h"

namespace tovu::platform {

namespace fs = std::filesystem;

// Compares whole components, not characters, so /a/bc is not inside /a/b.
bool lies_inside_folder(const fs::path& folder, const fs::path& path) {
    auto r = folder.begin(), q = path.begin();
    for (; r != folder.end(); ++r, ++q) {
        if (r->empty()) continue;  // a trailing separator
        if (q == path.end() || *q != *r) return false;
    }
    return q != path.end();
}

std::variant<fs::path, std::string> document_member_path(const fs::path& folder, std::string_view name) {
    if (name.empty()) return std::string(std::strerror(ENOENT));
    if (name.find('\0') != std::string_view::npos) return std::string(std::strerror(EINVAL));
    const fs::path member(name);
    if (member.has_root_path()) return std::string(kMemberAbsolute);
    const fs::path normal = member.lexically_normal();
    // Normalising leaves a leading `..` only when the name climbs too far: a/../b becomes b and
    // passes, a/../../b becomes ../b and is refused.
    if (!normal.empty() && *normal.begin() == "..") return std::string(kMemberOutside);
    std::error_code ec;
    const fs::path root = fs::canonical(folder.empty() ? fs::path(".") : folder, ec);
    if (ec) return ec.message();
    // Followed through every link, also the folders on the way: a link
    // inside the folder may lead anywhere.
    const fs::path target = fs::canonical(root / normal, ec);
    if (ec) return ec.message();
    // Also refuses the name `.`, which resolves to the folder itself.
    if (!lies_inside_folder(root, target)) return std::string(kMemberOutside);
    if (!fs::is_regular_file(target, ec)) return std::string(kNotRegularFile);
    return target;
}

}  // namespace tovu::platform
