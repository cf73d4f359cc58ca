/*
 * Answers whether a module file exists, which key identifies it and what text it holds, either
 * from the disk or from a map of texts in memory. Both report a missing file through return
 * values.
 */
#include "lang/module_folder.h"

#include <system_error>
#include <utility>

#include "lang/utf8.h"

namespace tovu::lang {

namespace fs = std::filesystem;

namespace {

class DiskModuleFolder final : public ModuleFolder {
public:
    bool exists(const fs::path& file) const override {
        std::error_code ec;
        // The error_code overload makes a failed lookup, such as a denied directory, read as false
        // instead of throwing.
        return fs::exists(file, ec);
    }
    std::string key(const fs::path& file) const override {
        std::error_code ec;
        fs::path canon = fs::canonical(file, ec);
        // canonical fails for a path that does not exist; the key is then the path as spelled.
        return ec ? file.string() : canon.string();
    }
    SourceText read(const fs::path& file) const override { return read_source_text(file); }
};

// Works on the spelling alone, without the disk: a/../b/./m becomes b/m. Adding and looking up
// must both go through it to meet on the same key.
std::string memory_key(const fs::path& file) { return file.lexically_normal().generic_string(); }

}  // namespace

const ModuleFolder& disk_modules() {
    static const DiskModuleFolder disk;
    return disk;
}

void MemoryModuleFolder::add(const fs::path& file, std::string text) {
    // Adding a file again under the same key replaces its text.
    files_[memory_key(file)] = std::move(text);
}

bool MemoryModuleFolder::exists(const fs::path& file) const { return files_.count(memory_key(file)) != 0; }

std::string MemoryModuleFolder::key(const fs::path& file) const { return memory_key(file); }

SourceText MemoryModuleFolder::read(const fs::path& file) const {
    auto it = files_.find(memory_key(file));
    if (it == files_.end()) {
        SourceText out;
        out.error = "No such file or directory";
        return out;
    }
    return source_text_from_bytes(it->second);
}

}  // namespace tovu::lang
