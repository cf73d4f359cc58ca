// The built-in library the dispatcher calls into. The runtime knows only
// this table; src/builtins fills it and the process entry (or a test) installs
// it once, before the first interpreter runs.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "runtime/builtin_fns.h"
#include "runtime/families.h"
#include "runtime/store_calls.h"

namespace tovu::runtime {

struct Interpreter;

struct BuiltinLibrary {
    // One function per row of the name table, indexed by BuiltinId.
    std::span<const BuiltinFn, kBuiltinCount> core;
    // The family dispatchers, in the order the dispatcher asks them.
    std::array<FamilyFn, kFamilyCount> families{};
    // The dispatcher's shape-name fallback (runtime/shapes.h).
    std::optional<std::string_view> (*shape_kind)(std::string_view name) = nullptr;
    void (*draw_shape)(Interpreter&, std::string_view kind, const std::array<float, 9>& transform,
                       std::int32_t colour, const std::array<float, 3>& params) = nullptr;
    // The st_ store's look-ups for the compact machine's own st_get, st_set,
    // st_add and st_has (runtime/store_calls.h); null: the family does all.
    const StoreAccess* store = nullptr;
    // The family that answers hex_u8, hex_text, text_hex and u8_hex, which
    // the compact machine answers itself for short texts (kFamilyCount: none).
    std::uint8_t hex_family = kFamilyCount;
};

// Makes `library` the process's built-in library; it must outlive every
// interpreter. Until one is installed every core built-in fails with
// "built-in library not installed" and every family declines.
void install_builtin_library(const BuiltinLibrary& library);

// The installed library, or nullptr.
const BuiltinLibrary* installed_builtin_library();

}  // namespace tovu::runtime
