// Code built as a shared module of its own and opened only when a process
// needs it, so that processes which never use a large library (the JIT's
// code generator) do not pay for loading it at start-up.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tovu::platform {

// Where to look for a module: the running executable's folder (the run
// folder ships executable and modules side by side) and, only for an
// executable that itself lies inside `build_root`, the folder the build put
// the module in (a build tree keeps executables and modules apart).
struct ModulePlaces {
    std::filesystem::path build_root;
    std::filesystem::path build_folder;
};

// Opens `file_name` from the first of those places that holds it and
// returns the address of its `symbol`, or null with the reason in `error`.
// A module is never closed: code and data it made may live to the end.
void* open_module_symbol(std::string_view file_name, const ModulePlaces& places, const char* symbol,
                         std::string& error);

}  // namespace tovu::platform
