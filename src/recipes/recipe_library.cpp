/*
 * Finds the recipe folders, turns their JSON files into checked recipes and holds the result as
 * one shared library. Data runs from recipe_folders into build_recipe_library, which reads each
 * file as text, hands it to parse_recipe_file and then settles what needs the whole set: duplicate
 * ids and switching sets that name other recipes. Problems travel alongside as messages, so one
 * bad file or recipe leaves the others loaded. cached_recipes and reload_recipes share a single
 * slot guarded by one mutex, and the slot is empty until either of them fills it.
 */
#include "recipes/recipe_library.h"

#include "json/error.h"
#include "json/value.h"
#include "platform/environment.h"
#include "platform/file_read.h"
#include "recipes/recipe_check.h"
#include "recipes/recipe_reader.h"
#include "text/text_case.h"
#include "text/utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>

namespace tovu::recipes {

namespace fs = std::filesystem;

namespace {

// A recipe file is a small hand-written text; anything far larger is not one.
constexpr std::size_t kMaxRecipeFileBytes = 16u << 20;

// The error_code form does not throw, so a path that cannot be examined simply counts as no
// folder. Relative paths are taken from the working directory of the process.
bool is_dir(const char* path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// Judges the part after the last dot: "Kick.JSON" passes and "kick.json.bak" fails. A bare ".json"
// fails too, because its dot is the first character.
bool has_json_extension(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    const std::string_view ext = std::string_view(name).substr(dot + 1);
    if (ext.size() != 4) return false;
    static constexpr char kJson[] = "json";
    for (std::size_t i = 0; i < 4; ++i) {
        char c = ext[i];
        // Folding A to Z by hand keeps the test independent of the locale.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kJson[i]) return false;
    }
    return true;
}

// The whole file as text, or the system's reason it cannot be read (a
// pipe or device is refused at once, never waited on).
bool read_text_file(const fs::path& path, std::string& text, std::string& error) {
    platform::FileReadResult read = platform::read_regular_file(path, kMaxRecipeFileBytes);
    if (!read.ok()) {
        error = *read.error == platform::kFileTooLarge ? "file is too large for a recipe file" : *read.error;
        return false;
    }
    // Checked before the text leaves this function, so parse_recipe_file is handed valid UTF-8
    // when called from the library build.
    if (!text::utf8_valid(read.bytes)) {
        error = "stream did not contain valid UTF-8";
        return false;
    }
    text = std::move(read.bytes);
    return true;
}

// A static inside a function is built on the first call, which keeps the lock usable even while
// other files' globals are still being set up.
std::mutex& recipe_lock() {
    static std::mutex m;
    return m;
}

// Holds a null pointer until the first build. Read or assign it with recipe_lock held, since the
// shared_ptr object itself is not protected against simultaneous use.
RecipeLibrary& recipe_slot() {
    static RecipeLibrary slot;
    return slot;
}

}  // namespace

std::vector<std::string> recipe_folders() {
    std::vector<std::string> out;
    const std::optional<std::string> env = platform::process_environment().get("TOVU_RECIPES");
    // A blank value, or one that is not valid UTF-8, is treated as unset and falls through to the
    // built-in folders.
    if (env && text::utf8_valid(*env) && !text::utf8_trim(*env).empty()) {
        std::size_t start = 0;
        // Running while start equals the size lets a trailing ";" end normally with an empty last
        // piece. For "a; ;b" the pieces are "a", a blank that is dropped, and "b".
        while (start <= env->size()) {
            std::size_t end = env->find(';', start);
            if (end == std::string::npos) end = env->size();
            const std::string_view piece = text::utf8_trim(std::string_view(*env).substr(start, end - start));
            if (!piece.empty()) out.emplace_back(piece);
            start = end + 1;
        }
        return out;
    }
    for (const char* dir : {"assets/recipes", "../TovuDeskX/assets/recipes", "../../../TovuDeskX/assets/recipes"}) {
        if (is_dir(dir)) {
            out.emplace_back(dir);
            // The three places are alternatives, so the search stops at the first hit; "recipes"
            // below is added on top of it.
            break;
        }
    }
    if (is_dir("recipes")) out.emplace_back("recipes");
    return out;
}

ParsedRecipeFile parse_recipe_file(std::string_view text, const std::string& file_name) {
    ParsedRecipeFile out;
    json::Value doc;
    try {
        doc = json::parse(text);
    } catch (const json::ParseError& e) {
        out.messages.push_back(file_name + ": not valid JSON (" + e.what() + ")");
        return out;
    }
    // These pointers refer into doc, which therefore has to stay alive and unchanged until the
    // loop below is done.
    std::vector<const json::Value*> values;
    if (doc.is_array()) {
        for (const json::Value& v : doc.items()) values.push_back(&v);
    } else if (doc.is_object()) {
        // An object without a "recipes" key is taken as one recipe by itself.
        if (const json::Value* list = doc.find("recipes")) {
            if (list->is_array())
                for (const json::Value& v : list->items()) values.push_back(&v);
        } else {
            values.push_back(&doc);
        }
    } else {
        out.messages.push_back(file_name + ": expected a recipe object, a list or {\"recipes\": [...]}");
        return out;
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        ReadResult<Recipe> read = recipe_from_json(*values[i]);
        if (!read.ok()) {
            out.messages.push_back(file_name + ": recipe #" + std::to_string(i + 1) + ": " + read.error);
            // A recipe that cannot be read is passed over by its number, counted from 1, and the
            // rest of the file still loads.
            continue;
        }
        // Recorded here because the JSON does not carry it; build_recipe_library later begins its
        // switching messages with it.
        read.value->file = file_name;
        CheckResult checked = check_recipe(std::move(*read.value));
        // Messages are passed on whether or not the check gives a recipe back.
        for (std::string& m : checked.messages) out.messages.push_back(std::move(m));
        if (checked.recipe) out.recipes.push_back(std::move(*checked.recipe));
    }
    return out;
}

RecipeLibraryData build_recipe_library(const std::vector<std::string>& folders) {
    RecipeLibraryData lib;
    // Shared by all folders, so an id from an earlier folder wins over the same id in a later one.
    // Recipes that failed the check never get here and so do not reserve their id.
    std::set<std::string> ids;
    for (const std::string& folder : folders) {
        std::error_code ec;
        fs::directory_iterator it(folder, ec);
        if (ec) {
            lib.messages.push_back(folder + ": not a folder");
            continue;
        }
        std::vector<fs::path> files;
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) break;
            // A pipe, device or socket (or a link to one) is no recipe file
            // and is passed over unread; a folder or a dangling link of
            // that name is still told.
            std::error_code kind_ec;
            const fs::file_status kind = it->status(kind_ec);
            const std::string name = it->path().filename().string();
            if (has_json_extension(name) && !fs::is_other(kind)) files.push_back(it->path());
        }
        // Directory order is unspecified. Sorting makes the load order, and with it the choice
        // between duplicate ids, repeatable.
        std::sort(files.begin(), files.end());
        for (const fs::path& path : files) {
            // File names need not be valid UTF-8, so messages use a repaired copy while the file
            // is opened through the original path.
            const std::string name = text::utf8_lossy(path.filename().string());
            std::string text, error;
            if (!read_text_file(path, text, error)) {
                lib.messages.push_back(name + ": " + error);
                continue;
            }
            ParsedRecipeFile parsed = parse_recipe_file(text, name);
            for (std::string& m : parsed.messages) lib.messages.push_back(std::move(m));
            for (Recipe& r : parsed.recipes) {
                if (!ids.insert(r.id).second) {
                    lib.messages.push_back(name + ": recipe '" + r.id + "' is defined twice (the first one is kept)");
                    continue;
                }
                lib.recipes.push_back(std::move(r));
            }
        }
    }
    // Switching sets may only name recipes the library holds.
    for (Recipe& r : lib.recipes) {
        if (!r.composition.switching) continue;
        std::vector<std::string>& set = r.composition.switching->set;
        std::vector<std::string> removed;
        // Runs after all folders are loaded, so a set may name a recipe from a later file. Removed
        // names are gathered in their order for the message.
        std::erase_if(set, [&](const std::string& n) {
            if (ids.count(n)) return false;
            removed.push_back(n);
            return true;
        });
        if (!removed.empty()) {
            std::string joined;
            for (std::size_t i = 0; i < removed.size(); ++i) joined += (i ? ", " : "") + removed[i];
            lib.messages.push_back(r.file + ": " + r.id + ": switching set names unknown recipes " + joined);
        }
        // Switching needs at least two recipes to alternate between. With only "a" and "b" loaded,
        // a set of "a", "b" and "x" keeps two names and stays, while "a" and "x" shrinks to one
        // and is dropped.
        if (set.size() < 2) r.composition.switching.reset();
    }
    return lib;
}

RecipeLibrary cached_recipes() {
    std::lock_guard<std::mutex> lock(recipe_lock());
    RecipeLibrary& slot = recipe_slot();
    // Building under the lock makes simultaneous first callers wait for one build instead of each
    // reading the files.
    if (!slot) slot = std::make_shared<const RecipeLibraryData>(build_recipe_library(recipe_folders()));
    return slot;
}

RecipeLibrary reload_recipes() {
    // Reading files before taking the lock means cached_recipes can go on handing out the old
    // library meanwhile. When two reloads overlap, the last one to take the lock stays in the
    // slot.
    auto fresh = std::make_shared<const RecipeLibraryData>(build_recipe_library(recipe_folders()));
    std::lock_guard<std::mutex> lock(recipe_lock());
    recipe_slot() = fresh;
    return fresh;
}

}  // namespace tovu::recipes
