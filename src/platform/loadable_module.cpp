/*
 * Finds and opens shared objects at run time and resolves symbols in them, reporting loader
 * failures as text. Modules are looked up by path, beside the executable or in the build folder,
 * and system libraries by soname through the loader. cached_library builds on load_symbols, which
 * builds on SystemLibrary, and keeps one result per library, name list and type.
 */
#include "platform/loadable_module.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/executable.h"

namespace tovu::platform {

namespace {

namespace fs = std::filesystem;

// True when `path` is `root` or lies below it (compared by components).
bool inside(const fs::path& path, const fs::path& root) {
    // An empty root would skip the loop and count every path as inside.
    if (root.empty()) return false;
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        if (r->empty()) continue;  // trailing separator
        // Whole components are compared, so /a/buildx is not inside /a/build.
        if (p == path.end() || *p != *r) return false;
    }
    return true;
}

}  // namespace

std::optional<fs::path> find_module_file(std::string_view file_name, const ModulePlaces& places,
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
        if (fs::is_regular_file(path, ec)) return path;
    }
    error = std::string(file_name) + " not found beside the executable";
    return std::nullopt;
}

void* open_module_symbol(std::string_view file_name, const ModulePlaces& places, const char* symbol,
                         std::string& error) {
    const std::optional<fs::path> path = find_module_file(file_name, places, error);
    if (!path) return nullptr;
    // RTLD_NOW makes an unresolved function fail here rather than at some later call.
    void* handle = dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror clears its message once read, so it is called once and the result kept.
        const char* why = dlerror();
        error = why ? why : "cannot open " + path->string();
        return nullptr;
    }
    void* address = dlsym(handle, symbol);
    if (!address) error = path->string() + " has no " + symbol;
    return address;
}

}  // namespace tovu::platform

namespace tovu::platform {

SystemLibrary::SystemLibrary(const char* soname) {
    handle_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = dlerror();
        error_ = why ? why : std::string("cannot open ") + soname;
    }
}

void* SystemLibrary::symbol(const char* name) {
    if (!handle_) return nullptr;
    void* address = dlsym(handle_, name);
    if (!address) error_ = std::string("no ") + name + " in the library";
    return address;
}

bool load_symbols(const char* soname, std::span<const char* const> names, std::span<void*> table,
                  std::string& error) {
    SystemLibrary lib(soname);
    // With the library open, a size mismatch skips the loop and leaves lib.error() empty, which
    // selects the "wrong symbol table" text below.
    bool ok = lib.ok() && names.size() == table.size();
    for (std::size_t i = 0; ok && i < names.size(); ++i) {
        table[i] = lib.symbol(names[i]);
        ok = table[i] != nullptr;
    }
    if (!ok) {
        // If the third name is missing, two pointers are already filled; clearing them all leaves
        // no half-filled table.
        for (void*& p : table) p = nullptr;
        error = lib.error().empty() ? std::string(soname) + ": wrong symbol table" : lib.error();
    }
    return ok;
}

const CachedLibrary& cached_library(const char* soname, std::span<const char* const> names, std::type_index type,
                                    ApiFromTable make) {
    // Entries are never erased, so a reference handed out stays valid.
    static std::mutex lock;
    static std::map<std::pair<std::string, std::type_index>, CachedLibrary> loaded;
    // The library and every name, each ended by a NUL (no name holds one).
    std::string key(soname);
    // Without the separators, the names ab, c and a, bc would give the same key.
    for (const char* name : names) key.append(1, '\0').append(name);
    // Held while the library is opened, so a second thread waits for the finished entry instead of
    // reading an empty one. The mutex is not recursive: make must not call back into this
    // function.
    const std::lock_guard<std::mutex> hold(lock);
    auto [entry, inserted] = loaded.try_emplace({std::move(key), type});
    CachedLibrary& lib = entry->second;
    if (inserted) {
        std::vector<void*> table(names.size());
        if (load_symbols(soname, names, table, lib.error)) lib.api = make(table);
    }
    return lib;
}

}  // namespace tovu::platform
