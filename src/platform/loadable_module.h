// Code built as a shared module of its own and opened only when a process
// needs it, so that processes which never use a large library (the JIT's
// code generator) do not pay for loading it at start-up.
#pragma once

#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>

namespace tovu::platform {

// Where to look for a module: the running executable's folder (the run
// folder ships executable and modules side by side) and, only for an
// executable that itself lies inside `build_root`, the folder the build put
// the module in (a build tree keeps executables and modules apart).
struct ModulePlaces {
    std::filesystem::path build_root;
    std::filesystem::path build_folder;
};

// The path of `file_name` in the first of those places that holds it (a
// module, or a helper program shipped beside the executable), or nothing
// with the reason in `error`.
std::optional<std::filesystem::path> find_module_file(std::string_view file_name, const ModulePlaces& places,
                                                      std::string& error);

// Opens `file_name` from the first of those places that holds it and
// returns the address of its `symbol`, or null with the reason in `error`.
// A module is never closed: code and data it made may live to the end.
void* open_module_symbol(std::string_view file_name, const ModulePlaces& places, const char* symbol,
                         std::string& error);

}  // namespace tovu::platform

namespace tovu::platform {

// A shared library of the system opened by its file name (a soname such as
// "libfreetype.so.6", found on the loader's usual paths) on first use
// instead of at start-up, where each library costs every process its
// mappings, relocations and page faults. Opening one that is already loaded
// (a module's dependency) yields that same copy, with its state. `error`
// holds the loader's reason when it cannot be opened. Never closed.
class SystemLibrary {
public:
    explicit SystemLibrary(const char* soname);
    bool ok() const { return handle_ != nullptr; }
    const std::string& error() const { return error_; }
    // The address of `name`, or null (the reason then in error()).
    void* symbol(const char* name);

private:
    void* handle_ = nullptr;
    std::string error_;
};

// Fills `table`'s function pointers, in order, from `names` (as many as the
// table has pointers); false, with the reason in `error`, when the library
// or any name is missing, and then every pointer is null.
bool load_symbols(const char* soname, std::span<const char* const> names, std::span<void*> table,
                  std::string& error);

// A library's table as the process resolved it the first time it was asked
// for: `api` points at the filled struct, or is null with the loader's
// reason in `error`. Kept, failures included, to the end of the process.
struct CachedLibrary {
    std::shared_ptr<const void> api;
    std::string error;
};

// Makes the struct of a table whose pointers were all found.
using ApiFromTable = std::shared_ptr<const void> (*)(std::span<void* const> table);

// The table `names` of `soname` as the struct `type`, resolved once per
// process and shared by every caller and thread: the library is opened on
// the first call for that library, names and type only, and later calls
// answer what that one found.
const CachedLibrary& cached_library(const char* soname, std::span<const char* const> names, std::type_index type,
                                    ApiFromTable make);

// The struct of N function pointers named by `names` in `soname`, opened and
// filled once per process, or null (the reason copied to `error` when given)
// when the library or any name is missing. Each call takes a lock: a caller
// that calls through the table often keeps the pointer in a static of its own.
template <class Api, std::size_t N>
const Api* cached_api(const char* soname, const char* const (&names)[N], std::string* error = nullptr) {
    static_assert(sizeof(Api) == N * sizeof(void*), "one name per function pointer");
    const ApiFromTable make = [](std::span<void* const> table) -> std::shared_ptr<const void> {
        auto api = std::make_shared<Api>();
        std::memcpy(static_cast<void*>(api.get()), table.data(), sizeof(Api));
        return api;
    };
    const CachedLibrary& lib = cached_library(soname, names, typeid(Api), make);
    if (error != nullptr) *error = lib.error;
    return static_cast<const Api*>(lib.api.get());
}

}  // namespace tovu::platform
