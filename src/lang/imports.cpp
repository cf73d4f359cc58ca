/*
 * Flattens a parsed program into one list by walking its items depth first. flatten_items and
 * load_imports call each other: a `use` item loads a file, whose items are flattened in turn into
 * the same `merged` list. One set of loaded modules is shared by the whole resolution, and the
 * first error travels straight back up through the recursion.
 */
#include "lang/imports.h"

#include <system_error>
#include <utility>
#include <vector>

#include "lang/parser.h"
#include "lang/source_text.h"

namespace tovu::lang {

namespace fs = std::filesystem;

namespace {

// Lists the places to look, best first. For path `util` and base `src` that is src/util.tovu, the
// four other extensions, src/util, and then util.tovu and util relative to the working directory.
std::vector<fs::path> candidate_files(const std::string& path, const fs::path& base_folder) {
    std::vector<fs::path> out;
    for (std::string_view ext : kModuleExtensions) {
        std::string file = path;
        file += '.';
        file += ext;
        out.push_back(base_folder / file);
    }
    out.push_back(base_folder / path);
    out.push_back(fs::path(path + ".tovu"));
    out.push_back(fs::path(path));
    return out;
}

// Without an alias the module's names land directly under the importer's prefix; alias `m` under
// prefix `p` gives `p::m`.
std::string module_prefix(const std::string& prefix, const std::optional<std::string>& alias) {
    if (!alias) return prefix;
    return qualify(prefix, *alias);
}

}  // namespace

std::string qualify(std::string_view prefix, std::string_view name) {
    std::string out;
    if (!prefix.empty()) {
        out.reserve(prefix.size() + 2 + name.size());
        out += prefix;
        out += "::";
    }
    out += name;
    return out;
}

ProgramResult resolve_imports(const Program& items, const fs::path& base_folder, const ModuleFolder& folder) {
    ProgramResult result;
    result.items.reserve(items.size());
    LoadedModules loaded;
    if (auto err = flatten_items(items, "", base_folder, loaded, result.items, folder)) {
        // Items merged before the failure are dropped, as a failed result must hold none.
        result.items.clear();
        result.error = std::move(err);
    }
    return result;
}

std::optional<CompileError> flatten_items(const Program& items, const std::string& prefix, const fs::path& base_folder,
                                          LoadedModules& loaded, Program& merged, const ModuleFolder& folder) {
    // Imported items land where their `use` stands. That order matters to
    // remove_duplicate_definitions, which keeps the last of equal names: a binding after the `use`
    // replaces an imported one.
    for (const Item& item : items) {
        switch (item.kind()) {
            case Item::Bind: {
                BindItem copy = std::get<BindItem>(item.node);
                copy.name = qualify(prefix, copy.name);
                merged.push_back(Item{std::move(copy)});
                break;
            }
            case Item::Fn: {
                FnItem copy = std::get<FnItem>(item.node);
                copy.name = qualify(prefix, copy.name);
                merged.push_back(Item{std::move(copy)});
                break;
            }
            case Item::Mod: {
                const ModItem& mod = std::get<ModItem>(item.node);
                // The base folder stays the same, because an inline module lives in the same file.
                if (auto err = flatten_items(mod.items, qualify(prefix, mod.name), base_folder, loaded, merged, folder)) {
                    return err;
                }
                break;
            }
            case Item::Type:
            case Item::Form:
            case Item::Choose:
                merged.push_back(item);
                break;
            case Item::Use: {
                const UseItem& use = std::get<UseItem>(item.node);
                if (auto err = load_imports(use.path, use.alias, prefix, base_folder, loaded, merged, folder)) return err;
                break;
            }
        }
    }
    return std::nullopt;
}

std::optional<CompileError> load_imports(const std::string& path, const std::optional<std::string>& alias,
                                         const std::string& prefix, const fs::path& base_folder,
                                         LoadedModules& loaded, Program& merged, const ModuleFolder& folder) {
    std::optional<fs::path> module_file;
    for (const fs::path& candidate : candidate_files(path, base_folder)) {
        if (folder.exists(candidate)) {
            module_file = candidate;
            break;
        }
    }
    if (!module_file) {
        return CompileError{CompileError::Kind::Io, "use: cannot find module '" + path + "'"};
    }

    // Recorded before the file is read and its own imports are followed, so two modules that use
    // each other do not recurse for ever. The first `use` reached decides the prefix of the
    // module's names.
    if (!loaded.insert(folder.key(*module_file)).second) return std::nullopt;

    SourceText source = folder.read(*module_file);
    if (!source.ok()) {
        return CompileError{CompileError::Kind::Io, "use: failed to read '" + path + "': " + *source.error};
    }
    ParseResult parsed = tokenize_and_parse(source.text);
    if (!parsed.ok()) {
        return CompileError{CompileError::Kind::Parse, "use: parse error in '" + path + "': " + *parsed.error};
    }

    // Imports inside the module are resolved from its own folder. A bare file name such as
    // `util.tovu` has no parent path, so the importer's base folder is kept.
    fs::path module_base = module_file->parent_path();
    if (module_base.empty()) module_base = base_folder;
    return flatten_items(parsed.items, module_prefix(prefix, alias), module_base, loaded, merged, folder);
}

}  // namespace tovu::lang
