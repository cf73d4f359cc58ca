#include "platform/loadable_module.h"

#include <dlfcn.h>

#include <system_error>
#include <vector>

#include "platform/executable.h"

namespace tovu::platform {

namespace {

namespace fs = std::filesystem;

// True when `path` is `root` or lies below it (compared by components).
bool inside(const fs::path& path, const fs::path& root) {
    if (root.empty()) return false;
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        if (r->empty()) continue;  // trailing separator
        if (p == path.end() || *p != *r) return false;
    }
    return true;
}

}  // namespace

void* open_module_symbol(std::string_view file_name, const ModulePlaces& places, const char* symbol,
                         std::string& error) {
    std::vector<fs::path> candidates;
    const auto exe = executable_path();
    if (exe) {
        candidates.push_back(exe->parent_path() / file_name);
        std::error_code ec;
        const fs::path root = fs::weakly_canonical(places.build_root, ec);
        if (!ec && !places.build_folder.empty() && inside(fs::weakly_canonical(*exe, ec), root))
            candidates.push_back(places.build_folder / file_name);
    }
    error.clear();
    for (const auto& path : candidates) {
        std::error_code ec;
        if (!fs::is_regular_file(path, ec)) continue;
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            error = why ? why : "cannot open " + path.string();
            return nullptr;
        }
        void* address = dlsym(handle, symbol);
        if (!address) error = path.string() + " has no " + symbol;
        return address;
    }
    error = std::string(file_name) + " not found beside the executable";
    return nullptr;
}

}  // namespace tovu::platform
