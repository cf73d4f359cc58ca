// The interpreter's graphics state: the window facility (SDL, or the
// headless one under TOVU_HEADLESS), the canvas and draw list, the frame
// counters and the pad input of the window and input built-ins.
#pragma once

#include <memory>

#include "gfx/context.h"
#include "gfx/gamepad_state.h"
#include "gfx/window_session.h"
#include "platform/window.h"

namespace tovu::runtime {

struct Interpreter;

struct GraphicsState {
    std::unique_ptr<platform::WindowSystem> system;
    std::unique_ptr<gfx::WindowHost> host;
    gfx::GfxContext ctx = gfx::gfx_context_new();
    gfx::FrameState frame;
    gfx::PadInput pads;
    std::unique_ptr<gfx::ShowPhases> phases;  // the context's timing hooks
};

// The interpreter's graphics state, built at the first call that needs it.
GraphicsState& graphics(Interpreter& interp);

// The calling thread's gamepad state (built on first use, with the gamepad
// library chosen like the window facility); nullptr from `existing_gamepads`
// while it has not been built.
gfx::GamepadState& thread_gamepads(Interpreter& interp);
gfx::GamepadState* existing_gamepads();

}  // namespace tovu::runtime
