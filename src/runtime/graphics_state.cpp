#include "runtime/graphics_state.h"

#include "platform_sdl/select.h"
#include "runtime/interpreter.h"

namespace tovu::runtime {
namespace {

struct ThreadPads {
    platform::ManualClock headless_clock;  // rumble expiry of the headless pads
    std::unique_ptr<platform::GamepadLibrary> library;
    platform::Clock* clock = nullptr;  // chosen at the first use when null
    std::unique_ptr<gfx::GamepadState> state;
};
thread_local ThreadPads t_pads;

}  // namespace

GraphicsState& graphics(Interpreter& interp) {
    if (!interp.graphics) {
        auto g = std::make_shared<GraphicsState>();
        g->system = platform::make_window_system();
        g->host = std::make_unique<gfx::WindowHost>(gfx::WindowHost{*g->system});
        interp.graphics = std::move(g);
    }
    return *interp.graphics;
}

gfx::GamepadState& thread_gamepads(Interpreter&) {
    if (!t_pads.state) {
        if (!t_pads.library) t_pads.library = platform::make_gamepad_library();
        if (!t_pads.clock)
            t_pads.clock = platform::headless_requested() ? static_cast<platform::Clock*>(&t_pads.headless_clock)
                                                          : &platform::system_clock();
        t_pads.state = std::make_unique<gfx::GamepadState>(*t_pads.library, *t_pads.clock);
    }
    return *t_pads.state;
}

gfx::GamepadState* existing_gamepads() { return t_pads.state.get(); }

void reset_thread_gamepads(std::unique_ptr<platform::GamepadLibrary> library, platform::Clock* clock) {
    t_pads.state.reset();  // before the library it uses
    t_pads.library = std::move(library);
    t_pads.clock = clock;
}

}  // namespace tovu::runtime
