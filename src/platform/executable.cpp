/*
 * Reads the target of the /proc/self/exe link, which Linux provides for each process.
 */
#include "platform/executable.h"

#include <system_error>

namespace tovu::platform {

std::optional<std::filesystem::path> executable_path() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || p.empty()) return std::nullopt;
    return p;
}

}  // namespace tovu::platform
