#include "app/window_devices.h"

#include <mutex>
#include <string>

#include "platform/clock.h"
#include "platform/headless_gamepad.h"
#include "platform/headless_window.h"
#include "platform/loadable_module.h"

namespace tovu::app {

namespace {

using platform::GamepadLibrary;
using platform::WindowSystem;

// The two pointers are either both set or both null; when they are null, `error` holds what
// open_module_symbol reported.
struct SdlModule {
    WindowSystem* (*window_system)() = nullptr;
    GamepadLibrary* (*gamepad_library)() = nullptr;
    std::string error;
};

// The lambda returns normally on failure too, so call_once counts it as done: a module that didn't
// load is not tried again in this process.
const SdlModule& sdl_module() {
    static SdlModule m;
    static std::once_flag once;
    std::call_once(once, [] {
        const platform::ModulePlaces places{TOVU_BUILD_ROOT, TOVU_SDL_MODULE_BUILD_FOLDER};
        void* w = platform::open_module_symbol(TOVU_SDL_MODULE_FILE, places, "tovu_sdl_window_system", m.error);
        if (!w) return;
        void* g = platform::open_module_symbol(TOVU_SDL_MODULE_FILE, places, "tovu_sdl_gamepad_library", m.error);
        if (!g) return;
        // Stored only after both symbols were found, so a module that lacks the gamepad symbol
        // gives no window system either.
        m.window_system = reinterpret_cast<WindowSystem* (*)()>(w);
        m.gamepad_library = reinterpret_cast<GamepadLibrary* (*)()>(g);
    });
    return m;
}

// Without the module the process behaves as SDL does without a display:
// no window opens (with the reason), the display measures zero, no gamepad
// library starts.
class UnavailableWindowSystem final : public WindowSystem {
public:
    explicit UnavailableWindowSystem(std::string why) : why_(std::move(why)) {}
    std::unique_ptr<platform::Window> open(const std::string&, uint64_t, uint64_t, const platform::WindowOptions&,
                                           std::string& error) override {
        error = why_;
        return nullptr;
    }
    platform::RawDisplayMetrics display_metrics(bool) override { return {}; }
    uint64_t active_window() override { return 0; }
    uint64_t foreground_window() override { return 0; }
    uint16_t async_key_state(uint8_t) override { return 0; }
    std::pair<int32_t, int32_t> cursor_position() override { return {0, 0}; }
    void set_cursor_position(int32_t, int32_t) override {}
    void release_cursor_clip() override {}
    // Time still runs without a display, so callers get the real system clock.
    platform::Clock& clock() override { return platform::system_clock(); }

private:
    std::string why_;
};

class UnavailableGamepads final : public GamepadLibrary {
public:
    std::string name() const override { return "SDL2"; }
    // A null context is how this library reports that it can't start.
    std::unique_ptr<platform::GamepadContext> create() override { return nullptr; }
};

}  // namespace

std::unique_ptr<WindowSystem> make_window_system() {
    if (platform::headless_requested()) return platform::make_headless_window_system();
    const SdlModule& m = sdl_module();
    if (!m.window_system) return std::make_unique<UnavailableWindowSystem>("no window system: " + m.error);
    // The module's function gives a raw pointer, which the unique_ptr owns from here on and
    // deletes through the base class.
    return std::unique_ptr<WindowSystem>(m.window_system());
}

std::unique_ptr<GamepadLibrary> make_gamepad_library() {
    if (platform::headless_requested()) return std::make_unique<platform::HeadlessGamepads>();
    const SdlModule& m = sdl_module();
    if (!m.gamepad_library) return std::make_unique<UnavailableGamepads>();
    return std::unique_ptr<GamepadLibrary>(m.gamepad_library());
}

}  // namespace tovu::app
