// The table the runtime's dispatcher calls into: every core built-in, the
// family dispatchers in the order they are asked, and the shape table.
#include <array>
#include <cstdint>
#include <mutex>

#include "builtins/daw/daw_store.h"
#include "builtins/families.h"
#include "builtins/install.h"
#include "builtins/gfx/shape_table.h"
#include "platform/headless_gamepad.h"
#include "platform/headless_window.h"
#include "runtime/builtin_fns.h"
#include "runtime/builtin_library.h"

namespace tovu::builtins {

namespace {

using runtime::BuiltinFn;

constexpr BuiltinFn kFns[] = {
#define TOVU_BUILTIN(id, cap, ...) &runtime::builtin_##id,
#include "runtime/builtin_names.inc"
#undef TOVU_BUILTIN
};
static_assert(std::size(kFns) == runtime::kBuiltinCount);

// The family dispatchers, in the order they are asked; a family's place
// is found by its function, so the order may change.
constexpr std::array<runtime::FamilyFn, runtime::kFamilyCount> kFamilies{
    runtime::daw_builtin,  runtime::video_builtin, runtime::sleep_builtin, runtime::fs_builtin,
    runtime::keys_builtin, runtime::p2p_builtin,   runtime::body_builtin,  runtime::game3d_builtin};

std::uint8_t family_index(runtime::FamilyFn f) {
    for (std::size_t i = 0; i < kFamilies.size(); ++i)
        if (kFamilies[i] == f) return static_cast<std::uint8_t>(i);
    return runtime::kFamilyCount;
}

// The daw family answers the st_ names.
const runtime::StoreAccess kStore{
    .family = family_index(runtime::daw_builtin),
    .find = runtime::store_find,
    .slot = runtime::store_slot,
    .copy = runtime::store_copy_value,
};

const runtime::BuiltinLibrary kLibrary{
    .core = kFns,
    .families = kFamilies,
    .shape_kind = runtime::shape_table_kind,
    .draw_shape = runtime::shape_table_draw,
    .store = &kStore,
    .hex_family = family_index(runtime::fs_builtin),  // the encoders' and decoders' family
};

std::mutex g_devices_mutex;
Devices& devices_slot() {
    static Devices d = headless_devices();
    return d;
}

}  // namespace

Devices headless_devices() {
    Devices d;
    d.window_system = [] { return platform::make_headless_window_system(); };
    d.gamepad_library = [] { return std::make_unique<platform::HeadlessGamepads>(); };
    d.audio_host = [] { return platform::make_empty_audio_host(); };
    d.midi_host = [] { return platform::make_empty_midi_host(); };
    d.headless = true;
    return d;
}

void install(Devices devices) {
    {
        std::lock_guard lock(g_devices_mutex);
        devices_slot() = std::move(devices);
    }
    runtime::install_builtin_library(kLibrary);
}

Devices installed_devices() {
    std::lock_guard lock(g_devices_mutex);
    return devices_slot();
}

}  // namespace tovu::builtins
