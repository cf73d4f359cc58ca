/*
 * Builds an export in stages: make creates folders, add writes temporary files and commit puts
 * them in place. Until commit succeeds, the destructor undoes the folders.
 */
#include "builtins/daw/export_folder.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <span>
#include <system_error>

namespace tovu::runtime {

namespace fs = std::filesystem;

ExportFolder::~ExportFolder() {
    // Temporary files must go first, because fs::remove deletes a directory only when it is empty.
    // The reverse order then takes inner folders before outer ones.
    staged_.clear();  // each unfinished temporary file removes itself
    if (committed_) return;
    std::error_code ec;
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) fs::remove(*it, ec);
}

std::optional<std::string> ExportFolder::make(const fs::path& sub) {
    const fs::path target = sub.empty() ? folder_ : folder_ / sub;
    std::error_code ec;
    std::vector<fs::path> missing;
    // Walks up to the first existing parent before anything is created. If /a exists, /a/b/c gives
    // /a/b and then /a/b/c. The inner check stops at a root, which is its own parent.
    for (fs::path p = target; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
        missing.insert(missing.begin(), p);
        if (p.parent_path() == p) break;
    }
    fs::create_directories(target, ec);
    // Runs after a failed creation too, so folders made before the failure are also remembered.
    for (const fs::path& p : missing) {
        std::error_code probe;
        if (fs::is_directory(p, probe)) made_.push_back(p);
    }
    if (ec || !fs::is_directory(target)) return target.string() + ": " + (ec ? ec.message() : std::strerror(ENOTDIR));
    return std::nullopt;
}

std::optional<std::string> ExportFolder::add(const std::string& name, std::string_view bytes) {
    // The earlier temporary file is dropped before a new one is opened for the same name.
    std::erase_if(staged_, [&](const Staged& s) { return s.name == name; });
    auto file = std::make_unique<platform::AtomicFileWriter>((folder_ / name).string());
    std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (int err = file->error() != 0 ? file->error() : file->write(data); err != 0) {
        return name + ": " + std::strerror(err);
    }
    staged_.push_back({name, std::move(file)});
    return std::nullopt;
}

std::optional<std::string> ExportFolder::commit() {
    std::vector<std::string> placed;
    for (Staged& s : staged_) {
        if (int err = s.file->commit(); err != 0) {
            std::error_code ec;
            for (const std::string& name : placed) fs::remove(folder_ / name, ec);
            staged_.clear();
            return s.name + ": " + std::strerror(err);
        }
        placed.push_back(s.name);
    }
    staged_.clear();
    committed_ = true;
    return std::nullopt;
}

}  // namespace tovu::runtime
