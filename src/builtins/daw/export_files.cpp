/*
 * Creates an export's folder and writes its files one at a time, giving back nothing on success or
 * a message that names what failed.
 */
#include "builtins/daw/export_files.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <span>
#include <system_error>

#include "platform/atomic_file.h"

namespace tovu::runtime {

std::optional<std::string> make_export_folder(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return folder + ": " + ec.message();
    // A path that exists but is no directory is reported as ENOTDIR, even if create_directories
    // set no error for it.
    if (!std::filesystem::is_directory(folder, ec)) return folder + ": " + std::strerror(ENOTDIR);
    return std::nullopt;
}

std::optional<std::string> write_export_file(const std::filesystem::path& dir, const std::string& file,
                                             std::string_view text) {
    // Views the text as bytes without copying it, so nothing is converted on the way to disk.
    std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (int err = platform::write_file_atomic((dir / file).string(), bytes); err != 0)
        return file + ": " + std::strerror(err);
    return std::nullopt;
}

}  // namespace tovu::runtime
