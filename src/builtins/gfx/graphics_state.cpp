/*
 * Creates graphics and gamepad state on first use and hands out references to it. Graphics state
 * hangs on the interpreter, while gamepad state is thread-local, so interpreters on one thread
 * share their pads. Both are built from the installed devices, and resetting the pads lets the
 * next use build them again with a given library and clock.
 */
#include "builtins/gfx/graphics_state.h"

#include "builtins/install.h"
#include "gfx/show_phases.h"
#include "runtime/interpreter.h"
#include "runtime/profiler.h"

namespace tovu::runtime {
namespace {

struct ThreadPads {
    platform::ManualClock headless_clock;  // rumble expiry of the headless pads
    std::unique_ptr<platform::GamepadLibrary> library;
    platform::Clock* clock = nullptr;  // chosen at the first use when null
    // Declared last so that it is destroyed first, since it was built on the library and clock
    // above.
    std::unique_ptr<gfx::GamepadState> state;
};
thread_local ThreadPads t_pads;

// Feeds the phase timer of the thread that flushes and presents: an
// interpreter's graphics run on its own thread only.
class ThreadShowPhases final : public gfx::ShowPhases {
public:
    bool timing() const override { return tls_init_phase_timing().enabled; }
    void frame_start() override { show_phase_report(); }
    void add_sort(std::uint64_t ns) override { phase_add(Phase::sort, ns); }
    void add_flush(std::uint64_t ns) override { phase_add(Phase::flush, ns); }
    void add_toon(std::uint64_t ns) override { phase_add(Phase::toon, ns); }
    void add_blit(std::uint64_t ns) override { phase_add(Phase::blit, ns); }
};

}  // namespace

GraphicsState& graphics(Interpreter& interp) {
    if (!interp.graphics) {
        auto g = std::make_shared<GraphicsState>();
        g->system = builtins::installed_devices().window_system();
        // The system has to be set before this line, because the host is built from it.
        g->host = std::make_unique<gfx::WindowHost>(gfx::WindowHost{*g->system});
        g->phases = std::make_unique<ThreadShowPhases>();
        // The context gets a bare pointer, and g->phases keeps ownership of the object.
        g->ctx.phases = g->phases.get();
        interp.graphics = std::move(g);
    }
    return *interp.graphics;
}

gfx::GamepadState& thread_gamepads(Interpreter&) {
    if (!t_pads.state) {
        const builtins::Devices devices = builtins::installed_devices();
        if (!t_pads.library) t_pads.library = devices.gamepad_library();
        // A clock given to reset_thread_gamepads is kept; otherwise headless devices get the
        // manual clock and others the system clock.
        if (!t_pads.clock)
            t_pads.clock = devices.headless ? static_cast<platform::Clock*>(&t_pads.headless_clock)
                                                          : &platform::system_clock();
        t_pads.state = std::make_unique<gfx::GamepadState>(*t_pads.library, *t_pads.clock);
    }
    return *t_pads.state;
}

// Null until thread_gamepads has run on this thread, and again after a reset.
gfx::GamepadState* existing_gamepads() { return t_pads.state.get(); }

void reset_thread_gamepads(std::unique_ptr<platform::GamepadLibrary> library, platform::Clock* clock) {
    t_pads.state.reset();  // before the library it uses
    t_pads.library = std::move(library);
    t_pads.clock = clock;
}

}  // namespace tovu::runtime
