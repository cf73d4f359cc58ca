// Finding the entry binding of a program, and parsing a program together
// with its imported modules for the compiler.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lang/ast.h"
#include "lang/imports.h"

namespace tovu::lang {

// Entry binding names, highest precedence first.
inline constexpr std::array<std::string_view, 19> kEntryNames = {
    "start", "main", "启", "เริ่ม", "시작", "начать", "начало", "inicio", "comenzar", "début",
    "commencer", "démarrer", "anfang", "starten", "início", "शुरू", "ابدأ", "شروع", "התחל",
};

// The first entry name (in kEntryNames order) that some top-level `bind`
// carries; else the name of the first `bind` whose value is a `do` block;
// else nothing. Function definitions never count.
std::optional<std::string> find_entry_point(const Program& items);

// Of several `fn` items, or several `bind` items, with the same name only the
// last remains, where it stands (the interpreter's loader moves a binding
// met again to the later place too). Order is otherwise kept.
void remove_duplicate_definitions(Program& items);

// Parses `source` (a failure is a Parse error with the parser's message),
// merges the modules it imports relative to `base_folder`, then removes
// duplicate definitions.
ProgramResult parse_with_imports(std::string_view source, const std::filesystem::path& base_folder,
                                 const ModuleFolder& folder = disk_modules());

}  // namespace tovu::lang
