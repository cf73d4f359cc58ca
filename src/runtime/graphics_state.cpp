/*
 * Builds an interpreter's graphics state, and the calling thread's gamepad state, the first time
 * each is asked for. `graphics` stores its result in the interpreter, while the pads live in a
 * thread-local record, so `thread_gamepads` ignores its argument. The timing hooks pass the
 * context's phase times on to the profiler.
 */
#include "runtime/graphics_state.h"

#include "gfx/show_phases.h"
#include "platform_sdl/select.h"
#include "runtime/interpreter.h"
#include "runtime/profiler.h"

namespace tovu::runtime {
namespace {

struct ThreadPads {
    platform::ManualClock headless_clock;  // rumble expiry of the headless pads
    // Declared before `state`, as the clock is, so that both outlive the object built over them.
    std::unique_ptr<platform::GamepadLibrary> library;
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
        g->system = platform::make_window_system();
        g->host = std::make_unique<gfx::WindowHost>(gfx::WindowHost{*g->system});
        g->phases = std::make_unique<ThreadShowPhases>();
        g->ctx.phases = g->phases.get();
        // Stored last: if a step above throws, the interpreter still has no graphics and the next
        // call starts afresh.
        interp.graphics = std::move(g);
    }
    return *interp.graphics;
}

gfx::GamepadState& thread_gamepads(Interpreter&) {
    if (!t_pads.state) {
        t_pads.library = platform::make_gamepad_library();
        // The cast gives both arms one type, so that the choice yields a reference.
        platform::Clock& clock =
            platform::headless_requested() ? static_cast<platform::Clock&>(t_pads.headless_clock) : platform::system_clock();
        t_pads.state = std::make_unique<gfx::GamepadState>(*t_pads.library, clock);
    }
    return *t_pads.state;
}

gfx::GamepadState* existing_gamepads() { return t_pads.state.get(); }

}  // namespace tovu::runtime
