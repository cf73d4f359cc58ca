// Module imports for compilation: replaces every `use` and `mod` item by the
// items they stand for, giving one flat list with qualified names
// ("a::b::f"). Each module file is loaded once per resolution.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "lang/ast.h"
#include "lang/compile_error.h"
#include "lang/module_folder.h"

namespace tovu::lang {

struct ProgramResult {
    Program items;
    std::optional<CompileError> error;  // set on failure; items then empty
    bool ok() const { return !error.has_value(); }
};

// Canonical paths of the module files loaded so far in one resolution.
using LoadedModules = std::set<std::string>;

// File extensions tried for a module path, in order.
inline constexpr std::array<std::string_view, 5> kModuleExtensions = {"tovu", "陀", "토", "拓", "โทวู"};

// `name` qualified by `prefix` ("p::name"), or `name` alone for an empty prefix.
std::string qualify(std::string_view prefix, std::string_view name);

// The merged item list of a parsed main file whose `use` paths are
// resolved against `base_folder`. The first error ends the resolution.
ProgramResult resolve_imports(const Program& items, const std::filesystem::path& base_folder,
                              const ModuleFolder& folder = disk_modules());

// Appends `items` to `merged` under `prefix`: bindings and functions get
// qualified names, modules are flattened under their qualified name, type,
// form and choose items are copied unchanged, `use` items are loaded.
std::optional<CompileError> flatten_items(const Program& items, const std::string& prefix,
                                          const std::filesystem::path& base_folder, LoadedModules& loaded,
                                          Program& merged, const ModuleFolder& folder = disk_modules());

// Finds, reads and parses the module `path` (as written in the `use` item)
// and flattens its items. A module already loaded is skipped, which also
// ends import cycles.
std::optional<CompileError> load_imports(const std::string& path, const std::optional<std::string>& alias,
                                         const std::string& prefix, const std::filesystem::path& base_folder,
                                         LoadedModules& loaded, Program& merged,
                                         const ModuleFolder& folder = disk_modules());

}  // namespace tovu::lang
