// Reading a source file as UTF-8 text.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace tovu::lang {

struct SourceText {
    std::string text;
    std::optional<std::string> error;  // the reason the file could not be read
    bool ok() const { return !error.has_value(); }
};

// Largest program or module file read.
inline constexpr std::size_t kMaxSourceBytes = std::size_t{16} << 20;

// Reads a program or module file: only a regular file of at most
// kMaxSourceBytes ("file too large", "not a regular file" and the system's
// reasons otherwise); text that is not well-formed UTF-8 is a read failure
// with the reason "the file is not valid UTF-8". A leading byte-order mark,
// which some editors write at the start of every UTF-8 file, is dropped.
SourceText read_source_text(const std::filesystem::path& path);

// The checks and the byte-order mark rule of read_source_text applied to
// bytes already in memory.
SourceText source_text_from_bytes(std::string bytes);

}  // namespace tovu::lang
