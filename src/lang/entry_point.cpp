/*
 * Chooses the binding a program starts from, and turns source text into one flat program without
 * repeated definitions. Parsing comes first, then merging of imports, then removal of duplicates,
 * and an error at either of the first two steps is returned at once.
 */
#include "lang/entry_point.h"

#include <set>
#include <utility>
#include <vector>

#include "lang/parser.h"

namespace tovu::lang {

std::optional<std::string> find_entry_point(const Program& items) {
    // Names form the outer loop, so precedence beats position: with `main` first in the file and
    // `start` last, `start` is chosen.
    for (std::string_view name : kEntryNames) {
        for (const Item& item : items) {
            const auto* bind = std::get_if<BindItem>(&item.node);
            if (bind != nullptr && bind->name == name) return bind->name;
        }
    }
    for (const Item& item : items) {
        const auto* bind = std::get_if<BindItem>(&item.node);
        if (bind != nullptr && bind->value.kind() == Expr::Do) return bind->name;
    }
    return std::nullopt;
}

void remove_duplicate_definitions(Program& items) {
    std::set<std::pair<int, std::string>> seen;
    std::vector<bool> keep(items.size(), true);
    // Walks backwards so that the first sighting of a name is its last definition. The item kind
    // is part of the key, so a `fn f` and a `bind f` both stay.
    for (std::size_t i = items.size(); i-- > 0;) {
        const Item& item = items[i];
        const std::string* name = nullptr;
        if (const auto* b = std::get_if<BindItem>(&item.node)) name = &b->name;
        if (const auto* f = std::get_if<FnItem>(&item.node)) name = &f->name;
        if (name == nullptr) continue;
        if (!seen.emplace(static_cast<int>(item.kind()), *name).second) keep[i] = false;
    }
    std::size_t out = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!keep[i]) continue;
        // Skips the move while nothing has been dropped yet, which avoids moving an item onto
        // itself.
        if (out != i) items[out] = std::move(items[i]);
        ++out;
    }
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(out), items.end());
}

ProgramResult parse_with_imports(std::string_view source, const std::filesystem::path& base_folder,
                                 const ModuleFolder& folder) {
    ParseResult parsed = tokenize_and_parse(source);
    if (!parsed.ok()) {
        ProgramResult r;
        r.error = CompileError{CompileError::Kind::Parse, *parsed.error};
        return r;
    }
    ProgramResult r = resolve_imports(parsed.items, base_folder, folder);
    // Runs after the merge so that equal qualified names from different modules are caught too.
    if (r.ok()) remove_duplicate_definitions(r.items);
    return r;
}

}  // namespace tovu::lang
