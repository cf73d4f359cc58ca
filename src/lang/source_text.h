// Reading a source file as UTF-8 text.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tovu::lang {

struct SourceText {
    std::string text;
    std::optional<std::string> error;  // the reason the file could not be read
    bool ok() const { return !error.has_value(); }
};

// Reads the whole file; text that is not well-formed UTF-8 is a read
// failure with the reason "the file is not valid UTF-8".
SourceText read_source_text(const std::filesystem::path& path);

}  // namespace tovu::lang
