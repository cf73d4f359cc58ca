// Where `use` finds module files: the file system, or an in-memory folder
// of texts (tests, tools and the fuzz targets resolve imports without
// touching the disk).
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "lang/source_text.h"

namespace tovu::lang {

class ModuleFolder {
public:
    virtual ~ModuleFolder() = default;
    virtual bool exists(const std::filesystem::path& file) const = 0;
    // One text per file however it is spelled, so a module loads once.
    virtual std::string key(const std::filesystem::path& file) const = 0;
    // The file as a program text, with the same checks as a file read.
    virtual SourceText read(const std::filesystem::path& file) const = 0;
};

// The real file system (canonical paths as keys).
const ModuleFolder& disk_modules();

// Files kept as texts under lexically normal paths; relative paths are
// relative to the folder's root.
class MemoryModuleFolder final : public ModuleFolder {
public:
    void add(const std::filesystem::path& file, std::string text);
    bool exists(const std::filesystem::path& file) const override;
    std::string key(const std::filesystem::path& file) const override;
    SourceText read(const std::filesystem::path& file) const override;

private:
    std::map<std::string, std::string> files_;
};

}  // namespace tovu::lang
