/*
 * Keeps a pointer to the installed library of built-ins and answers lookups from it. Each lookup
 * reads the pointer anew and has a fallback for when nothing is installed: an error, a refusal, no
 * kind or no drawing.
 */
#include "runtime/builtin_library.h"

#include <atomic>

#include "runtime/shapes.h"

namespace tovu::runtime {

namespace {

std::atomic<const BuiltinLibrary*> g_library{nullptr};

// Overrides belong to the thread that sets them; other threads keep the library's families.
thread_local std::array<FamilyFn, kFamilyCount> g_overrides{};

BuiltinResult not_installed(Interpreter&, std::vector<Value>&) {
    return Flow::runtime("built-in library not installed");
}

FamilyAnswer declines(Interpreter&, std::string_view, const std::vector<Value>&) { return std::nullopt; }

}  // namespace

// Only the address is kept, so the library must outlive every use. The release store pairs with
// the acquire load, so a thread that sees the pointer also sees the tables filled before it.
void install_builtin_library(const BuiltinLibrary& library) { g_library.store(&library, std::memory_order_release); }

const BuiltinLibrary* installed_builtin_library() { return g_library.load(std::memory_order_acquire); }

BuiltinFn builtin_fn(BuiltinId id) {
    const BuiltinLibrary* lib = installed_builtin_library();
    return lib ? lib->core[static_cast<std::size_t>(id)] : &not_installed;
}

FamilyFn family_at(std::size_t index) {
    // An override wins over the library, and a null entry in either falls through, so the result
    // is never null. The index is not checked here and must be below kFamilyCount.
    if (FamilyFn o = g_overrides[index]) return o;
    const BuiltinLibrary* lib = installed_builtin_library();
    FamilyFn f = lib ? lib->families[index] : nullptr;
    return f ? f : &declines;
}

void set_family_override_for_test(std::size_t index, FamilyFn fn) {
    // A null fn removes the override.
    if (index < g_overrides.size()) g_overrides[index] = fn;
}

std::optional<std::string_view> shape_kind_from_name(std::string_view name) {
    const BuiltinLibrary* lib = installed_builtin_library();
    return lib && lib->shape_kind ? lib->shape_kind(name) : std::nullopt;
}

void draw_named_shape(Interpreter& interp, std::string_view kind, const std::array<float, 9>& transform,
                      std::int32_t colour, const std::array<float, 3>& params) {
    const BuiltinLibrary* lib = installed_builtin_library();
    if (lib && lib->draw_shape) lib->draw_shape(interp, kind, transform, colour, params);
}

}  // namespace tovu::runtime
