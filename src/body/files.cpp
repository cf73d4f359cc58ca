/*
 * Writes byte blocks to disk, reads whole files back and tests path endings. Failures come back as
 * text built by body_io_error_text and success as nullopt, so a result that holds a value means an
 * error. write_file_with_dirs makes the folders first and then goes through write_file_plain.
 */
#include "body/files.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/file_read.h"

namespace tovu::body {

std::string body_io_error_text(const std::string& path, std::string_view message) {
    return path + ": " + std::string(message);
}

std::optional<std::string> write_file_plain(const std::string& path, std::span<const std::uint8_t> bytes) {
    int err = platform::write_file_atomic(path, bytes);
    if (err != 0) return body_io_error_text(path, std::strerror(err));
    return std::nullopt;
}

std::optional<std::string> write_file_with_dirs(const std::string& path, std::span<const std::uint8_t> bytes) {
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A bare name such as a.obj has an empty parent path and needs no folder.
    if (!parent.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(parent, ec);
        if (ec) return body_io_error_text(path, ec.message());
    }
    return write_file_plain(path, bytes);
}

std::optional<std::string> read_whole_file(const std::string& path, std::string& out) {
    platform::FileReadResult r = platform::read_regular_file(path, std::size_t{1} << 30);
    if (!r.ok()) return body_io_error_text(path, *r.error);
    out = std::move(r.bytes);
    return std::nullopt;
}

// Only the path's letters are lowered, so ending must be given in lower case: ".obj" matches
// A.OBJ, while ".OBJ" would match nothing.
bool path_ends_with(const std::string& path, std::string_view ending) {
    if (path.size() < ending.size()) return false;
    std::string_view tail(path.data() + path.size() - ending.size(), ending.size());
    for (std::size_t i = 0; i < ending.size(); ++i) {
        char a = tail[i], b = ending[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

}  // namespace tovu::body
