// Files for tests: a fresh temporary folder per test, and a whole file's
// bytes.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/file_read.h"

namespace tovu::daw::test {

// A fresh folder under the system's temporary folder, removed with
// everything in it when the value goes.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        path = std::filesystem::temp_directory_path() /
               ("tovu-daw-test-" + std::to_string(::getpid()) + "-" +
                std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(path);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string file(const char* name) const { return (path / name).string(); }
};

// The file's bytes; empty when it cannot be read.
inline std::string slurp(const std::filesystem::path& p) { return platform::read_file(p, SIZE_MAX).bytes; }

}  // namespace tovu::daw::test
